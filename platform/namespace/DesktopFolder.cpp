/*
 * The desktop, root of the namespace. It lists fixed virtual items first, then the entries of the
 * user's desktop directory on disk. Parsing tries Windows paths first, then the virtual items'
 * names, then names inside the desktop directory.
 */
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/UserFolders.h"

#include <cerrno>
#include <dirent.h>

namespace shellns {

namespace {
// This is also the order in which EnumObjects lists them.
constexpr ItemKind kDesktopItems[] = {ItemKind::Computer, ItemKind::Documents, ItemKind::Network,
                                      ItemKind::Trash};

// A drive letter with a colon, or a leading backslash or slash, marks a path, for example "C:\x",
// "\\server" or "/home".
bool looksLikePath(const QString& name) {
    return (name.size() >= 2 && name[1] == QLatin1Char(':')) ||
           name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'));
}
} // namespace

DesktopFolder::DesktopFolder()
    : FolderBase(IdList::empty(), ColumnSet::FileSystem, desktopHostPath()) {}

HRESULT DesktopFolder::ParseDisplayName(HWND, const QString& name, unsigned long* eaten,
                                        IdList* result, unsigned long* attributes) {
    HRESULT hr = com::S_OK;
    if (looksLikePath(name)) {
        *result = idListOfWindowsPath(name);
        if (!*result)
            hr = com::HRESULT_FROM_WIN32(kernel::GetLastError());
    } else {
        hr = failWith(kernel::ERROR_FILE_NOT_FOUND);
        // Names are compared with the virtual items' names, ignoring case. Only when nothing
        // matches, and the desktop directory exists, is the name looked up inside that directory.
        for (ItemKind kind : kDesktopItems) {
            if (name.compare(virtualItemName(kind), Qt::CaseInsensitive) == 0) {
                *result = makeVirtualItem(kind);
                hr = com::S_OK;
            }
        }
        if (com::FAILED(hr) && isDirectory(hostPath()))
            hr = parseBelowHostPath(name, result);
    }
    if (com::SUCCEEDED(hr)) {
        if (eaten)
            *eaten = static_cast<unsigned long>(name.size());
        if (attributes) {
            // An empty list is the desktop itself, which reports only the folder attribute.
            const auto items = idListItems(result->view());
            *attributes &=
                items->empty() ? SFGAO_FOLDER : itemAttributes(items->back(), writable());
        }
    }
    return hr;
}

HRESULT DesktopFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    std::vector<IdList> items;
    if (flags & SHCONTF_FOLDERS) {
        for (ItemKind kind : kDesktopItems)
            items.push_back(makeVirtualItem(kind));
    }
    // Then what lies in the user's desktop folder.
    if (DIR* dir = ::opendir(hostPath().constData())) {
        // Entries are built relative to the open directory through dirfd. Entries that
        // fileItemFromDisk cannot build, or that the flags exclude, are skipped. A missing desktop
        // directory leaves only the virtual items.
        while (dirent* entry = ::readdir(dir)) {
            const QByteArrayView name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            IdList item = fileItemFromDisk(::dirfd(dir), name);
            if (item && passesEnumFlags(item, flags))
                items.push_back(std::move(item));
        }
        ::closedir(dir);
    }
    *result = com::ComPtr<IEnumIDList>::adopt(new ListEnumerator(std::move(items)));
    return com::S_OK;
}

} // namespace shellns
