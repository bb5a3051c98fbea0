#include "platform/kernel/DriveTable.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/UserFolders.h"

#include <QByteArray>
#include <QFile>
#include <ctime>
#include <dirent.h>

namespace shellns {

namespace {
QByteArray percentDecoded(const QByteArray& text) { return QByteArray::fromPercentEncoding(text); }

// "2004-08-31T22:32:08" in local time, as a FILETIME; 0 when unreadable.
std::uint64_t parseDeletionDate(const QByteArray& text) {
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
} // namespace

TrashFolder::TrashFolder() : FolderBase(makeVirtualItem(ItemKind::Trash), ColumnSet::Trash) {}

HRESULT TrashFolder::ParseDisplayName(HWND, const QString&, unsigned long*, IdList*,
                                      unsigned long*) {
    return failWith(kernel::ERROR_FILE_NOT_FOUND);
}

HRESULT TrashFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    std::vector<IdList> items;
    for (const TrashLocation& location : trashLocations()) {
        DIR* dir = ::opendir(location.info.constData());
        if (!dir)
            continue;
        while (dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (!name.endsWith(".trashinfo") || name.size() <= int(sizeof ".trashinfo") - 1)
                continue;
            IdList item = trashEntry(location, name);
            if (item && passesEnumFlags(item, flags))
                items.push_back(std::move(item));
        }
        ::closedir(dir);
    }
    *result = com::ComPtr<IEnumIDList>::adopt(new ListEnumerator(std::move(items)));
    return com::S_OK;
}

} // namespace shellns
