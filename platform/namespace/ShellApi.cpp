/*
 * Maps absolute id lists to host paths and folder objects, and Windows paths back to id lists.
 * hostPathOfIdList picks a root from the first item's kind (drive root, documents folder, desktop
 * or a trash entry's path) and appends the names of the File items after it. bindAbsolute and
 * SHGetPathFromIDListW build on it. idListOfWindowsPath builds Computer, Drive and one File item
 * per component from the disk. A mutex-guarded set of lowercased names lets tests hide libraries
 * or functions from the start-up lookups.
 */
#include "platform/namespace/ShellApi.h"

#include "platform/changes/ShellChangeNotify.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/Wildcards.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/UserFolders.h"

#include <QSet>
#include <mutex>
#include <unistd.h>

namespace shellns {

namespace {
std::mutex g_missingMutex;
// Holds library and function names together, always lowercased; guarded by g_missingMutex.
QSet<QString> g_missing;

bool isMissing(const QString& name) {
    std::lock_guard lock(g_missingMutex);
    return g_missing.contains(name.toLower());
}

// Appends the names of File items to a host folder; none when another kind follows.
std::optional<QByteArray> appendFileItems(QByteArray host, std::span<const IdListSpan> items) {
    // Every item must decode as a File item. For example, desktop + [File "a", File "b"] gives
    // desktop/a/b, but a Drive or TrashEntry item anywhere fails the whole path.
    for (const IdListSpan& item : items) {
        const std::optional<FileItemData> file = decodeFileItem(item);
        if (!file)
            return std::nullopt;
        host = kernel::joinHostPath(host, file->hostName);
    }
    return host;
}

// Goes through the Windows path, so the list is rooted at Computer and a drive, not at the special
// folder. It is empty when the path is not a directory or lies under no drive.
IdList fileSystemIdList(const QByteArray& hostPath) {
    if (!isDirectory(hostPath))
        return {};
    const std::optional<QString> windows = kernel::hostToWindows(hostPath);
    return windows ? idListOfWindowsPath(*windows) : IdList();
}
} // namespace

HRESULT SHGetDesktopFolder(com::ComPtr<IShellFolder>* result) {
    // Built on the first call (a function-local static); every later call hands out the same
    // object.
    static const com::ComPtr<IShellFolder> desktop = com::makeCom<DesktopFolder>();
    *result = desktop;
    return com::S_OK;
}

std::optional<QByteArray> hostPathOfIdList(IdListSpan absolute) {
    const auto items = idListItems(absolute);
    if (!items)
        return std::nullopt;
    // The empty list is the desktop itself.
    if (items->empty()) {
        const QByteArray desktop = desktopHostPath();
        return desktop.isEmpty() ? std::nullopt : std::optional(desktop);
    }
    const std::span<const IdListSpan> all(*items);
    // A malformed first item counts as Network, which reaches the default case, so it has no host
    // path.
    switch (itemKind(all[0]).value_or(ItemKind::Network)) {
    case ItemKind::Computer: {
        // Computer alone is virtual; a path needs its drive item too.
        if (all.size() < 2)
            return std::nullopt;
        const std::optional<int> drive = decodeDriveItem(all[1]);
        const auto table = kernel::DriveTable::current();
        if (!drive || !table->drive(*drive))
            return std::nullopt;
        return appendFileItems(table->drive(*drive)->root, all.subspan(2));
    }
    case ItemKind::Documents:
        return appendFileItems(documentsHostPath(), all.subspan(1));
    // A File item first means a desktop item, so every item, the first included, is appended to
    // the desktop path.
    case ItemKind::File: {
        const QByteArray desktop = desktopHostPath();
        if (desktop.isEmpty())
            return std::nullopt;
        return appendFileItems(desktop, all);
    }
    // The trash entry's own host path is the root; any File items after it descend into a trashed
    // folder.
    case ItemKind::Trash: {
        if (all.size() < 2)
            return std::nullopt;
        const std::optional<TrashEntryData> entry = decodeTrashEntry(all[1]);
        if (!entry)
            return std::nullopt;
        return appendFileItems(entry->trashedPath.toByteArray(), all.subspan(2));
    }
    default:
        return std::nullopt;
    }
}

bool SHGetPathFromIDListW(IdListSpan absolute, QString* path) {
    // Cleared first, so every false return leaves the path empty.
    path->clear();
    const std::optional<QByteArray> host = hostPathOfIdList(absolute);
    if (!host)
        return false;
    const std::optional<QString> windows = kernel::hostToWindows(*host);
    if (!windows)
        return false;
    *path = *windows;
    return true;
}

HRESULT bindAbsolute(IdListSpan absolute, com::ComPtr<IShellFolder>* result) {
    *result = nullptr;
    const auto items = idListItems(absolute);
    if (!items)
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    if (items->empty())
        return SHGetDesktopFolder(result);
    // Only these three single items get their own folder objects. Documents and malformed items
    // fall through to the host path: a malformed one becomes Network there and fails with
    // ERROR_PATH_NOT_FOUND.
    if (items->size() == 1) {
        switch (itemKind((*items)[0]).value_or(ItemKind::File)) {
        case ItemKind::Computer:
            *result = com::makeCom<ComputerFolder>();
            return com::S_OK;
        case ItemKind::Network:
            *result = com::makeCom<NetworkFolder>();
            return com::S_OK;
        case ItemKind::Trash:
            *result = com::makeCom<TrashFolder>();
            return com::S_OK;
        default:
            break;
        }
    }
    const std::optional<QByteArray> host = hostPathOfIdList(absolute);
    if (!host)
        return failWith(kernel::ERROR_PATH_NOT_FOUND);
    // stat follows links, so a link to a folder binds as a folder.
    struct stat st;
    if (::stat(host->constData(), &st) != 0)
        return failWith(kernel::ERROR_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode))
        return failWith(kernel::ERROR_DIRECTORY);
    *result = com::makeCom<FileSystemFolder>(IdList::copyOf(absolute), *host);
    return com::S_OK;
}

IdList idListOfWindowsPath(const QString& path) {
    const kernel::HostPath host = kernel::windowsToHost(path);
    const std::optional<kernel::WindowsPathParts> parts = kernel::parseWindowsPath(path);
    // The mapping's own error is passed on as the last error.
    if (!host.found() || !parts) {
        kernel::SetLastError(host.error);
        return {};
    }
    const QByteArray root = kernel::DriveTable::current()->drive(parts->drive)->root;
    std::vector<IdList> owned;
    owned.push_back(makeVirtualItem(ItemKind::Computer));
    owned.push_back(makeDriveItem(parts->drive));
    QByteArray prefix = root;
    // The part after the drive root. With root "/home/u" and host "/home/u/a/b", rest is "a/b";
    // with root "/" only the leading slash is skipped.
    const QByteArray rest = host.hostPath.mid(root == "/" ? 1 : root.size() + 1);
    if (!rest.isEmpty()) {
        // Each component is read from disk along the growing prefix, so one missing folder fails
        // the whole list.
        for (const QByteArray& name : rest.split('/')) {
            prefix = kernel::joinHostPath(prefix, name);
            owned.push_back(fileItemFromPath(prefix));
            if (!owned.back()) {
                kernel::SetLastError(kernel::ERROR_PATH_NOT_FOUND);
                return {};
            }
        }
    }
    // The spans point into owned, which lives until fromItems returns.
    std::vector<IdListSpan> spans;
    for (const IdList& item : owned)
        spans.push_back(firstItem(item.view()));
    return IdList::fromItems(spans);
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, IdList* result) {
    // Virtual folders always get a list; file-system folders get one only when their directory
    // exists and lies under a drive.
    switch (csidl) {
    case CSIDL_DESKTOP:
        *result = IdList::empty();
        break;
    case CSIDL_DRIVES:
        *result = makeVirtualItem(ItemKind::Computer);
        break;
    case CSIDL_PERSONAL:
        *result = makeVirtualItem(ItemKind::Documents);
        break;
    case CSIDL_BITBUCKET:
        *result = makeVirtualItem(ItemKind::Trash);
        break;
    case CSIDL_NETWORK:
        *result = makeVirtualItem(ItemKind::Network);
        break;
    case CSIDL_DESKTOPDIRECTORY:
        *result = fileSystemIdList(desktopHostPath());
        break;
    case CSIDL_TEMPLATES:
        *result = fileSystemIdList(userDirHostPath("TEMPLATES", "Templates"));
        break;
    case CSIDL_APPDATA:
        *result = fileSystemIdList(configHostPath());
        break;
    case CSIDL_INTERNET_CACHE:
        *result = fileSystemIdList(cacheHostPath());
        break;
    case CSIDL_FONTS:
        *result = fileSystemIdList(dataHostPath() + "/fonts");
        break;
    case CSIDL_PROGRAMS:
        *result = fileSystemIdList(dataHostPath() + "/applications");
        break;
    default:
        *result = IdList();
        break;
    }
    // An unknown CSIDL or a missing folder ends here.
    if (!*result) {
        kernel::SetLastError(kernel::ERROR_FILE_NOT_FOUND);
        return com::E_FAIL;
    }
    return com::S_OK;
}

HRESULT SHGetDataFromIDListW(IShellFolder*, IdListSpan item, int format,
                             kernel::WIN32_FIND_DATAW* data) {
    // Only format 1 is served; format 2 fails here with an invalid parameter.
    if (format != SHGDFIL_FINDDATA || !isSingleSoundItem(item))
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    // Accepts File and TrashEntry items; virtual folders and drives fail.
    const std::optional<FileItemData> file = decodeFileLike(item);
    if (!file)
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    data->dwFileAttributes = file->attributes;
    data->ftLastWriteTime = kernel::FILETIME::fromValue(file->writeTime);
    // The item keeps only the write time, so creation and access times repeat it.
    data->ftCreationTime = data->ftLastWriteTime;
    data->ftLastAccessTime = data->ftLastWriteTime;
    // For a size of 0x100000002 this gives high 1 and low 2.
    data->nFileSizeHigh = static_cast<DWORD>(file->size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(file->size);
    data->cFileName = kernel::hostNameToWide(file->hostName);
    return com::S_OK;
}

HRESULT StrRetToStrW(STRRET* strRet, IdListSpan, char16_t** result) {
    *result = nullptr;
    // Only the wide form is accepted. On success pOleStr is left null, so the STRRET no longer
    // holds the block.
    if (!strRet || strRet->uType != STRRET_WSTR || !strRet->pOleStr)
        return com::E_INVALIDARG;
    // The string already lives in a task-allocator block: it is handed on as it is.
    *result = std::exchange(strRet->pOleStr, nullptr);
    return com::S_OK;
}

bool PathMatchSpecW(const QString& name, const QString& pattern) {
    qsizetype start = 0;
    // Only spaces are skipped, and only at the start: "  *.txt" matches as "*.txt", while trailing
    // spaces stay.
    while (start < pattern.size() && pattern[start] == QLatin1Char(' '))
        ++start;
    return kernel::wildcardMatch(name, QStringView(pattern).mid(start));
}

bool LoadShellLibrary(const QString& name) {
    const QString lower = name.toLower();
    // Only these two names, in any case, and only while the name is not marked missing.
    return (lower == u"shell32" || lower == u"shlwapi") && !isMissing(lower);
}

void* GetShellProcAddress(const QString& library, const char* function) {
    // Checked before the library, so marking a function missing hides it whichever library is
    // asked.
    if (isMissing(QString::fromLatin1(function)))
        return nullptr;
    // From this library only the two change-notification functions are resolved.
    if (library.toLower() == u"shell32") {
        if (std::strcmp(function, "SHChangeNotifyRegister") == 0)
            return reinterpret_cast<void*>(&changes::SHChangeNotifyRegister);
        if (std::strcmp(function, "SHChangeNotifyDeregister") == 0)
            return reinterpret_cast<void*>(&changes::SHChangeNotifyDeregister);
        return nullptr;
    }
    if (library.toLower() != u"shlwapi")
        return nullptr;
    if (std::strcmp(function, "StrRetToStrW") == 0)
        return reinterpret_cast<void*>(&StrRetToStrW);
    if (std::strcmp(function, "PathMatchSpecW") == 0)
        return reinterpret_cast<void*>(&PathMatchSpecW);
    return nullptr;
}

void setShellLibraryMissingForTesting(const QString& name, bool missing) {
    std::lock_guard lock(g_missingMutex);
    // Stored lowercased, as isMissing looks names up.
    if (missing)
        g_missing.insert(name.toLower());
    else
        g_missing.remove(name.toLower());
}

QString resolveShortcutTarget(const QString& linkPath) {
    const kernel::HostPath link = kernel::windowsToHost(linkPath);
    if (!link.found())
        return {};
    char buffer[4096];
    // One byte of the buffer is left unused.
    const ssize_t length = ::readlink(link.hostPath.constData(), buffer, sizeof buffer - 1);
    // Also empty for a path that is not a link, since readlink then fails.
    if (length <= 0)
        return {};
    QByteArray target(buffer, length);
    // A relative target is taken from the link's folder. For link "/d/x/lnk" and target "../y"
    // this gives "/d/x/../y", which is then cleaned before mapping.
    if (!target.startsWith('/'))
        target = link.hostPath.left(link.hostPath.lastIndexOf('/') + 1) + target;
    // A target under no drive gives an empty string.
    return kernel::hostToWindows(kernel::cleanHostPath(target)).value_or(QString());
}

} // namespace shellns
