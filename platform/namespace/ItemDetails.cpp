/*
 * Supplies the names, attributes and detail texts of the namespace's items, and the column table
 * of each folder kind. Each text decodes the item with itemKind and the matching decoder, then
 * picks the column. Drive figures come from GetDiskFreeSpaceExW or from a test reader. While a
 * DriveFiguresScope is open, each thread reads a drive's figures only once, so a sort comparing
 * many drives does not query the disk on every comparison; the figures are dropped when the last
 * scope closes.
 */
#include "platform/namespace/ItemDetails.h"

#include "platform/namespace/DetailsColumns.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/DetailsFormat.h"
#include "platform/namespace/ItemFacts.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/NameCompare.h"

#include <array>
#include <mutex>

namespace shellns {

namespace {
// The trash table repeats these five columns in the same order before adding its own two.
constexpr ColumnDef kFileSystemColumns[] = {
    {u"Name", LVCFMT_LEFT, 30},        {u"Größe", LVCFMT_RIGHT, 10},    {u"Typ", LVCFMT_LEFT, 20},
    {u"Geändert am", LVCFMT_LEFT, 16}, {u"Attribute", LVCFMT_LEFT, 10},
};
constexpr ColumnDef kComputerColumns[] = {
    {u"Name", LVCFMT_LEFT, 30},
    {u"Typ", LVCFMT_LEFT, 20},
    {u"Gesamtgröße", LVCFMT_RIGHT, 12},
    {u"Freier Speicher", LVCFMT_RIGHT, 12},
};
constexpr ColumnDef kTrashColumns[] = {
    {u"Name", LVCFMT_LEFT, 30},        {u"Größe", LVCFMT_RIGHT, 10},
    {u"Typ", LVCFMT_LEFT, 20},         {u"Geändert am", LVCFMT_LEFT, 16},
    {u"Attribute", LVCFMT_LEFT, 10},   {u"Ursprünglicher Ort", LVCFMT_LEFT, 30},
    {u"Gelöscht am", LVCFMT_LEFT, 16},
};
constexpr ColumnDef kNetworkColumns[] = {{u"Name", LVCFMT_LEFT, 30}};

std::span<const ColumnDef> columnsOf(ColumnSet set) {
    switch (set) {
    case ColumnSet::FileSystem:
        return kFileSystemColumns;
    case ColumnSet::Computer:
        return kComputerColumns;
    case ColumnSet::Trash:
        return kTrashColumns;
    case ColumnSet::Network:
        return kNetworkColumns;
    }
    // Reached only for a value outside the enum; no columns, so columnCount gives 0 and columnDef
    // gives null.
    return {};
}

std::mutex g_figuresReaderMutex;
// Guarded by g_figuresReaderMutex; when set it replaces the disk query.
std::function<DriveFigures(int)> g_figuresReader; // tests only

DriveFigures readDriveFigures(int drive) {
    {
        std::lock_guard lock(g_figuresReaderMutex);
        if (g_figuresReader)
            return g_figuresReader(drive);
    }
    DriveFigures figures;
    // Drive 0 is A, so drive 2 queries C:\.
    kernel::GetDiskFreeSpaceExW(QString(QChar(u'A' + drive)) + QStringLiteral(":\\"), &figures.free,
                                &figures.total, nullptr);
    return figures;
}

// The figures read while scopes are open on this thread, per drive.
struct ScopedFigures {
    int depth = 0;
    // One slot per drive letter, empty until that drive is first read within the open scopes.
    std::array<std::optional<DriveFigures>, kernel::DriveTable::kLetters> drives;
};
// Per thread, so scopes on different threads neither share nor clear each other's figures.
thread_local ScopedFigures t_scopedFigures;

} // namespace

// Lower ranks sort first: the virtual folders, then drives, files and trash entries; an unknown
// value ranks last at 7.
int kindRank(ItemKind kind) {
    switch (kind) {
    case ItemKind::Computer:
        return 0;
    case ItemKind::Documents:
        return 1;
    case ItemKind::Network:
        return 2;
    case ItemKind::Trash:
        return 3;
    case ItemKind::Drive:
        return 4;
    case ItemKind::File:
        return 5;
    case ItemKind::TrashEntry:
        return 6;
    }
    return 7;
}

int compareTexts(const QString& a, const QString& b) {
    return sign(QString::compare(a, b, Qt::CaseInsensitive));
}

DriveFigures driveFigures(int drive) {
    // Outside any scope, or for a drive outside the table, every call reads afresh.
    if (t_scopedFigures.depth == 0 || drive < 0 || drive >= kernel::DriveTable::kLetters)
        return readDriveFigures(drive);
    std::optional<DriveFigures>& kept = t_scopedFigures.drives[static_cast<std::size_t>(drive)];
    if (!kept)
        kept = readDriveFigures(drive);
    return *kept;
}

QString driveTypeText(int drive) {
    const auto table = kernel::DriveTable::current();
    const kernel::DriveTable::Drive* d = table->drive(drive);
    // Only these two mount prefixes count as removable; /mnt/ mounts are typed as local, though
    // driveDisplayName names them after their folder.
    if (d && (d->root.startsWith("/media/") || d->root.startsWith("/run/media/")))
        return QStringLiteral("Wechseldatenträger");
    return QStringLiteral("Lokaler Datenträger");
}

QString fileDetail(const FileItemData& f, int column) {
    switch (column) {
    case kColumnName:
        return kernel::hostNameToWide(f.hostName);
    case kColumnSize:
        // Folders have no size text.
        return f.isFolder() ? QString() : formatSizeKB(f.size);
    case kColumnType:
        return fileTypeText(f.hostName, f.isFolder(), f.isLink());
    case kColumnModified:
        return formatFileTime(f.writeTime);
    case kColumnAttributes:
        return attributesText(f.attributes);
    default:
        return {};
    }
}

QByteArrayView baseName(QByteArrayView path) {
    // Everything after the last slash; e.g. /media/usb gives usb.
    return path.sliced(lastIndexIn(path, '/') + 1);
}

DriveFiguresScope::DriveFiguresScope() {
    ++t_scopedFigures.depth;
}

DriveFiguresScope::~DriveFiguresScope() {
    // Only the outermost scope clears the figures, so nested scopes share them.
    if (--t_scopedFigures.depth == 0)
        t_scopedFigures.drives.fill(std::nullopt); // the next sort reads afresh
}

void setDriveFiguresReaderForTesting(std::function<DriveFigures(int drive)> reader) {
    std::lock_guard lock(g_figuresReaderMutex);
    g_figuresReader = std::move(reader);
}

int columnCount(ColumnSet set) {
    return static_cast<int>(columnsOf(set).size());
}

const ColumnDef* columnDef(ColumnSet set, int column) {
    const auto columns = columnsOf(set);
    // An out-of-range column gives null rather than a pointer past the table.
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return nullptr;
    return &columns[column];
}

QString virtualItemName(ItemKind kind) {
    switch (kind) {
    case ItemKind::Computer:
        return QStringLiteral("Arbeitsplatz");
    case ItemKind::Documents:
        return QStringLiteral("Eigene Dateien");
    case ItemKind::Network:
        return QStringLiteral("Netzwerkumgebung");
    case ItemKind::Trash:
        return QStringLiteral("Papierkorb");
    default:
        return {};
    }
}

QString driveDisplayName(int drive) {
    const QString letter = QString(QChar(u'A' + drive)) + QLatin1Char(':');
    const auto table = kernel::DriveTable::current();
    const kernel::DriveTable::Drive* d = table->drive(drive);
    // Mounted media are named after their mount folder, as their label reads.
    QString label = QStringLiteral("Lokaler Datenträger");
    // E.g. drive 4 mounted at /mnt/data shows as data (E:); a drive elsewhere shows as Lokaler
    // Datenträger (E:).
    if (d && (d->root.startsWith("/media/") || d->root.startsWith("/run/media/") ||
              d->root.startsWith("/mnt/")))
        label = kernel::hostNameToWide(baseName(d->root));
    return label + QStringLiteral(" (") + letter + QLatin1Char(')');
}

QString itemDisplayName(IdListSpan item) {
    const std::optional<ItemKind> kind = itemKind(item);
    if (!kind)
        return {};
    switch (*kind) {
    case ItemKind::Drive:
        // itemKind has already matched, so the decoder's result is used without a check.
        return driveDisplayName(*decodeDriveItem(item));
    case ItemKind::File:
        return kernel::hostNameToWide(decodeFileItem(item)->hostName);
    case ItemKind::TrashEntry:
        // A trash entry is shown by the last part of its original path, not by its name inside the
        // trash, which itemParsingName returns instead.
        return kernel::hostNameToWide(baseName(decodeTrashEntry(item)->originalPath));
    default:
        return virtualItemName(*kind);
    }
}

QString itemParsingName(IdListSpan item) {
    const std::optional<ItemKind> kind = itemKind(item);
    if (kind == ItemKind::Drive)
        return QString(QChar(u'A' + *decodeDriveItem(item))) + QStringLiteral(":\\");
    if (kind == ItemKind::TrashEntry)
        return kernel::hostNameToWide(decodeTrashEntry(item)->file.hostName);
    return itemDisplayName(item);
}

DWORD itemAttributes(IdListSpan item, bool parentWritable) {
    const std::optional<ItemKind> kind = itemKind(item);
    if (!kind)
        return 0;
    switch (*kind) {
    case ItemKind::Computer:
        return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    case ItemKind::Documents:
        return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_CANLINK | SFGAO_DROPTARGET;
    case ItemKind::Network:
        return SFGAO_FOLDER;
    case ItemKind::Trash:
        return SFGAO_FOLDER | SFGAO_DROPTARGET;
    case ItemKind::Drive:
        return SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_CANLINK |
               SFGAO_DROPTARGET;
    case ItemKind::File:
    case ItemKind::TrashEntry: {
        // Both kinds decode through decodeFileLike, since a trash entry carries its file's data.
        const FileItemData f = *decodeFileLike(item);
        const bool inFileSystem = *kind == ItemKind::File;
        // Only file-system items can be copied and linked, or renamed and moved below; trash
        // entries get none of these.
        DWORD attributes =
            inFileSystem ? DWORD{SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANLINK} : 0;
        if (f.isFolder())
            attributes |=
                SFGAO_FOLDER | (inFileSystem ? DWORD{SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET} : 0);
        if (f.isLink())
            attributes |= SFGAO_LINK;
        if (f.attributes & kernel::FILE_ATTRIBUTE_HIDDEN)
            attributes |= SFGAO_HIDDEN;
        if (f.attributes & kernel::FILE_ATTRIBUTE_READONLY)
            attributes |= SFGAO_READONLY;
        if (f.attributes & kernel::FILE_ATTRIBUTE_COMPRESSED)
            attributes |= SFGAO_COMPRESSED;
        if (f.attributes & kernel::FILE_ATTRIBUTE_ENCRYPTED)
            attributes |= SFGAO_ENCRYPTED;
        // In a writable parent a file can be renamed, moved and deleted; a trash entry can be
        // deleted whether or not its parent is writable.
        if (parentWritable)
            attributes |=
                (inFileSystem ? DWORD{SFGAO_CANRENAME | SFGAO_CANMOVE} : 0) | SFGAO_CANDELETE;
        else if (!inFileSystem)
            attributes |= SFGAO_CANDELETE; // the trash answers for its items itself
        return attributes;
    }
    }
    return 0;
}

QString itemDetailText(IdListSpan item, int column) {
    const std::optional<ItemKind> kind = itemKind(item);
    if (!kind)
        return {};
    switch (*kind) {
    case ItemKind::File:
        return fileDetail(*decodeFileItem(item), column);
    case ItemKind::TrashEntry: {
        const TrashEntryData entry = *decodeTrashEntry(item);
        if (column == kColumnName)
            return itemDisplayName(item);
        if (column == kColumnOriginalPlace) {
            // The folder part of the original path, keeping at least the leading slash:
            // /home/a/x.txt gives /home/a, /x.txt gives /.
            const QByteArray folder =
                entry.originalPath
                    .first(std::max<qsizetype>(lastIndexIn(entry.originalPath, '/'), 1))
                    .toByteArray();
            return kernel::hostToWindows(folder).value_or(QString());
        }
        if (column == kColumnDeletedOn)
            return formatFileTime(entry.deletionTime);
        return fileDetail(entry.file, column);
    }
    case ItemKind::Drive: {
        const int drive = *decodeDriveItem(item);
        if (column == kDriveColumnName)
            return driveDisplayName(drive);
        if (column == kDriveColumnType)
            return driveTypeText(drive);
        if (column == kDriveColumnTotal || column == kDriveColumnFree) {
            const DriveFigures facts = driveFigures(drive);
            // A total of zero leaves both figure columns blank.
            return facts.total == 0
                       ? QString()
                       : formatCapacity(column == kDriveColumnTotal ? facts.total : facts.free);
        }
        return {};
    }
    default:
        // Virtual folders fill only the name and type columns.
        if (column == kColumnName)
            return virtualItemName(*kind);
        if (column == kColumnType)
            return QStringLiteral("Systemordner");
        return {};
    }
}

} // namespace shellns
