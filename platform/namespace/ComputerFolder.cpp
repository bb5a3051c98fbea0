/*
 * Two virtual folders. The computer has the present drives as its children. The network always
 * enumerates nothing and rejects every name.
 */
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"

namespace shellns {

ComputerFolder::ComputerFolder()
    : FolderBase(makeVirtualItem(ItemKind::Computer), ColumnSet::Computer) {}

HRESULT ComputerFolder::ParseDisplayName(HWND, const QString& name, unsigned long* eaten,
                                         IdList* result, unsigned long* attributes) {
    // "C:", "C:\" or a longer path on a drive: the drive and what lies below it.
    if (name.size() < 2 || name[1] != QLatin1Char(':'))
        return failWith(kernel::ERROR_INVALID_NAME);
    // A bare "C:" gets a backslash so that it names the drive root. Names without ':' at index 1,
    // such as "Daten", were already rejected.
    IdList absolute = idListOfWindowsPath(name.size() == 2 ? name + QLatin1Char('\\') : name);
    if (!absolute)
        return com::HRESULT_FROM_WIN32(kernel::GetLastError());
    // The result keeps every item of the absolute list after its first one, and items->back() is
    // the item the whole name leads to.
    const auto items = idListItems(absolute.view());
    *result = IdList::fromItems(std::vector<IdListSpan>(items->begin() + 1, items->end()));
    if (eaten)
        *eaten = static_cast<unsigned long>(name.size());
    // The last item's attributes can only narrow the caller's mask, never widen it.
    if (attributes)
        *attributes &= itemAttributes(items->back(), true);
    return com::S_OK;
}

HRESULT ComputerFolder::EnumObjects(HWND, DWORD flags, com::ComPtr<IEnumIDList>* result) {
    std::vector<IdList> items;
    // Drives are listed only when folders are requested: one item per letter present in the
    // current drive-table snapshot, in letter order. Otherwise the enumerator is empty.
    if (flags & SHCONTF_FOLDERS) {
        const auto table = kernel::DriveTable::current();
        for (int i = 0; i < kernel::DriveTable::kLetters; ++i) {
            if (table->drive(i))
                items.push_back(makeDriveItem(i));
        }
    }
    *result = com::ComPtr<IEnumIDList>::adopt(new ListEnumerator(std::move(items)));
    return com::S_OK;
}

NetworkFolder::NetworkFolder()
    : FolderBase(makeVirtualItem(ItemKind::Network), ColumnSet::Network) {}

HRESULT NetworkFolder::ParseDisplayName(HWND, const QString&, unsigned long*, IdList*,
                                        unsigned long*) {
    return failWith(kernel::ERROR_FILE_NOT_FOUND); // there is no network here
}

HRESULT NetworkFolder::EnumObjects(HWND, DWORD, com::ComPtr<IEnumIDList>* result) {
    *result = com::ComPtr<IEnumIDList>::adopt(new ListEnumerator({}));
    return com::S_OK;
}

} // namespace shellns
