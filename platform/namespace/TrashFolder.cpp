/*
 * Lists the trash by reading every .trashinfo file in the info directory of each trash the file
 * operations know. Each info file becomes a trash entry item, combining the trashed file's item
 * data with its original path and deletion time. Nothing is cached, so ParseDisplayName and
 * EnumObjects rebuild the whole list on each call.
 */
#include "platform/fileops/Trash.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/UserFolders.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <dirent.h>

namespace shellns {

namespace {
QByteArray percentDecoded(const QByteArray& text) {
    return QByteArray::fromPercentEncoding(text);
}

// "2004-08-31T22:32:08" in local time, as a FILETIME; 0 when unreadable.
std::uint64_t parseDeletionDate(const QByteArray& text) {
    // The date parsed into six fields is adjusted to std::tm form: "2004-08-31T22:32:08" gives
    // tm_year 104 and tm_mon 7. tm_isdst -1 lets mktime settle daylight saving.
    std::tm tm{};
    if (std::sscanf(text.constData(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return 0;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == -1 ? 0 : kernel::FILETIME::fromUnix(t, 0).value();
}

// The entry described by one .trashinfo file, or none when it or its file is broken.
IdList trashEntry(const TrashLocation& location, const QByteArray& infoName) {
    QFile info(QFile::decodeName(location.info + '/' + infoName));
    if (!info.open(QIODevice::ReadOnly))
        return {};
    QByteArray original, deleted;
    bool inSection = false;
    while (!info.atEnd()) {
        const QByteArray line = info.readLine().trimmed();
        // Keys count only inside the [Trash Info] section, and any later header ends it. A
        // repeated key keeps its last value, and a missing DeletionDate leaves the time at 0.
        if (line.startsWith('['))
            inSection = line == "[Trash Info]";
        else if (inSection && line.startsWith("Path="))
            original = percentDecoded(line.mid(5));
        else if (inSection && line.startsWith("DeletionDate="))
            deleted = line.mid(13);
    }
    if (original.isEmpty())
        return {};
    if (!original.startsWith('/'))
        original = kernel::joinHostPath(location.top, original);
    const QByteArray trashed =
        kernel::joinHostPath(location.files, infoName.chopped(int(sizeof ".trashinfo") - 1));
    const IdList file = fileItemFromPath(trashed);
    const std::optional<FileItemData> data = decodeFileItem(file.view());
    if (!data)
        return {};
    TrashEntryData entry;
    entry.file = *data;
    entry.deletionTime = parseDeletionDate(deleted);
    const QByteArray originalPath = kernel::cleanHostPath(original);
    entry.originalPath = originalPath;
    entry.trashedPath = trashed;
    return makeTrashEntry(entry);
}

// Every trash the file operations use: the home trash and those of the top
// directories (mount points) of the file systems.
std::vector<TrashLocation> allTrashLocations() {
    std::vector<TrashLocation> locations;
    for (const fileops::TrashDirectory& trash : fileops::existingTrashDirectories())
        locations.push_back({trash.top, trash.files(), trash.info()});
    return locations;
}

// The entries of every trash, in trash order.
std::vector<IdList> allEntries() {
    std::vector<IdList> items;
    for (const TrashLocation& location : allTrashLocations()) {
        DIR* dir = ::opendir(location.info.constData());
        if (!dir)
            continue;
        std::vector<QByteArray> names;
        while (dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            // A bare ".trashinfo" is skipped, since it would name an empty file. Names are sorted
            // bytewise within each trash.
            if (name.endsWith(".trashinfo") && name.size() > int(sizeof ".trashinfo") - 1)
                names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            if (IdList item = trashEntry(location, name))
                items.push_back(std::move(item));
        }
    }
    return items;
}
} // namespace

TrashFolder::TrashFolder() : FolderBase(makeVirtualItem(ItemKind::Trash), ColumnSet::Trash) {}

// An item of the trash by its name inside the trash (exact first, then
// ignoring letter case), so verbs can address it.
HRESULT TrashFolder::ParseDisplayName(HWND, const QString& name, unsigned long* eaten,
                                      IdList* result, unsigned long* attributes) {
    if (!result)
        return com::E_INVALIDARG;
    std::vector<IdList> entries = allEntries();
    const std::optional<QByteArray> hostName = kernel::wideNameToHost(name);
    IdList* caseMatch = nullptr;
    // An exact host-name match wins at once. Otherwise the first case-insensitive match in trash
    // order is kept. A name with no host form can only match ignoring case.
    for (IdList& item : entries) {
        const std::optional<TrashEntryData> entry = decodeTrashEntry(item.view());
        if (!entry)
            continue;
        if (hostName && entry->file.hostName == *hostName) {
            caseMatch = &item;
            break;
        }
        if (!caseMatch &&
            kernel::hostNameToWide(entry->file.hostName).compare(name, Qt::CaseInsensitive) == 0)
            caseMatch = &item;
    }
    if (!caseMatch)
        return failWith(kernel::ERROR_FILE_NOT_FOUND);
    // The whole name counts as consumed.
    if (eaten)
        *eaten = static_cast<unsigned long>(name.size());
    if (attributes)
        *attributes = 0;
    *result = std::move(*caseMatch);
    return com::S_OK;
}

HRESULT TrashFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    std::vector<IdList> items;
    // Entries failing the enumeration flags are dropped before the enumerator takes the rest.
    for (IdList& item : allEntries()) {
        if (passesEnumFlags(item, flags))
            items.push_back(std::move(item));
    }
    *result = com::ComPtr<IEnumIDList>::adopt(new ListEnumerator(std::move(items)));
    return com::S_OK;
}

} // namespace shellns
