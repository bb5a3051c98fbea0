#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"

#include <cerrno>
#include <dirent.h>

namespace shellns {

namespace {
// Reads the folder one entry at a time: one statx per entry, nothing opened.
class FileSystemEnumerator : public IEnumIDList {
public:
    FileSystemEnumerator(DIR* dir, DWORD flags) : m_dir(dir), m_flags(flags) {}
    ~FileSystemEnumerator() override { ::closedir(m_dir); }

    HRESULT Next(unsigned long count, IdList* items, unsigned long* fetched) override {
        unsigned long done = 0;
        while (done < count) {
            dirent* entry = ::readdir(m_dir);
            if (!entry)
                break;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (name[0] == '.' && !(m_flags & SHCONTF_INCLUDEHIDDEN))
                continue;
            IdList item = fileItemFromDirEntry(::dirfd(m_dir), name);
            if (!item || !passesEnumFlags(item, m_flags))
                continue; // gone since it was listed, or not asked for
            items[done++] = std::move(item);
        }
        if (fetched)
            *fetched = done;
        return done == count ? com::S_OK : com::S_FALSE;
    }

private:
    DIR* m_dir;
    DWORD m_flags;
};
} // namespace

FileSystemFolder::FileSystemFolder(IdList absolute, QByteArray hostPath)
    : FolderBase(std::move(absolute), ColumnSet::FileSystem, std::move(hostPath)) {}

HRESULT FileSystemFolder::ParseDisplayName(HWND, const QString& name, unsigned long* eaten,
                                           IdList* result, unsigned long* attributes) {
    const HRESULT hr = parseBelowHostPath(name, result);
    if (com::SUCCEEDED(hr)) {
        if (eaten)
            *eaten = static_cast<unsigned long>(name.size());
        if (attributes) {
            const auto items = idListItems(result->view());
            *attributes &= itemAttributes(items->back(), writable());
        }
    }
    return hr;
}

HRESULT FileSystemFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    DIR* dir = ::opendir(hostPath().constData());
    if (!dir)
        return failWith(kernel::winErrorFromErrno(errno));
    *result = com::ComPtr<IEnumIDList>::adopt(new FileSystemEnumerator(dir, flags));
    return com::S_OK;
}

} // namespace shellns
