/*
 * Implements the folder behaviour shared by the namespace's folders, plus helpers the other folder
 * files call: failWith records a Windows error and turns it into an HRESULT, makeStrRet copies
 * text into task memory, passesEnumFlags filters enumerated items, and ListEnumerator hands out a
 * prepared list. A FolderBase holds its own absolute id list, its column set and an optional host
 * path. Methods given relative id lists append them to the items of m_absolute and then bind or
 * resolve the joined list, so any depth below the folder works. Whether the folder is writable is
 * worked out once and kept. Default column states can be overridden for tests through a map
 * guarded by a mutex.
 */
#include "platform/com/Com.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/DataObject.h"
#include "platform/namespace/FolderDropTarget.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/ItemContextMenu.h"
#include "platform/namespace/ItemInfoTip.h"
#include "platform/namespace/ItemOrder.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace shellns {

using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::E_OUTOFMEMORY;
using com::S_FALSE;
using com::S_OK;

// The error is stored as the thread's last error as well as returned, so callers that read either
// one see the same code.
HRESULT failWith(DWORD winError) {
    kernel::SetLastError(winError);
    return com::HRESULT_FROM_WIN32(winError);
}

bool makeStrRet(const QString& text, STRRET* out) {
    // The size includes one extra unit for the terminating zero written below; the caller owns the
    // buffer through the STRRET.
    auto* buffer =
        static_cast<char16_t*>(com::CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    if (!buffer)
        return false;
    std::memcpy(buffer, text.utf16(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    out->uType = STRRET_WSTR;
    out->pOleStr = buffer;
    return true;
}

// Folders are kept only with SHCONTF_FOLDERS and other items only with SHCONTF_NONFOLDERS.
// Example: a hidden file with flags SHCONTF_NONFOLDERS alone passes the type check and is then
// dropped by the hidden check.
bool passesEnumFlags(IdListSpan item, DWORD flags) {
    const bool folder = itemAttributes(item, false) & SFGAO_FOLDER;
    if (folder ? !(flags & SHCONTF_FOLDERS) : !(flags & SHCONTF_NONFOLDERS))
        return false;
    if (!(flags & SHCONTF_INCLUDEHIDDEN)) {
        if (const auto file = decodeFileLike(item); file && file->isHidden())
            return false;
    }
    return true;
}

// Moves out up to count items from m_next onward. Example: 5 items, m_next 3, count 4 gives done
// 2, *fetched 2 and S_FALSE.
HRESULT ListEnumerator::Next(unsigned long count, IdList* items, unsigned long* fetched) {
    unsigned long done = 0;
    while (done < count && m_next < m_items.size())
        items[done++] = std::move(m_items[m_next++]);
    if (fetched)
        *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

FolderBase::FolderBase(IdList absolute, ColumnSet columns, QByteArray hostPath)
    : m_absolute(std::move(absolute)), m_columns(columns), m_hostPath(std::move(hostPath)) {}

// m_writable works as three states: below zero means not yet known, then 0 or 1. A folder with no
// host path is never writable, and a later change in permissions is not seen.
bool FolderBase::writable() const {
    if (m_writable < 0)
        m_writable = !m_hostPath.isEmpty() && ::access(m_hostPath.constData(), W_OK) == 0;
    return m_writable == 1;
}

HRESULT FolderBase::BindToObject(IdListSpan relative, com::ComPtr<IShellFolder>* result) {
    // A relative list that cannot be read as items, or one with no items, is rejected before
    // anything is joined.
    const auto items = soundItems(relative);
    if (!items || items->empty())
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    std::vector<IdListSpan> all = *soundItems(m_absolute.view());
    all.insert(all.end(), items->begin(), items->end());
    return bindAbsolute(IdList::fromItems(all), result);
}

HRESULT FolderBase::CompareIDs(LPARAM column, IdListSpan a, IdListSpan b) {
    // Only the low 16 bits select the column, so 0x10002 compares by column 2.
    const int shellColumn = static_cast<int>(column & 0xFFFF);
    // Items of one folder, the common case, need no list of levels.
    const std::optional<int> r = isSingleSoundItem(a) && isSingleSoundItem(b)
                                     ? compareItems(a, b, shellColumn)
                                     : compareIdLists(a, b, shellColumn);
    if (!r)
        return E_INVALIDARG;
    return compareResult(*r);
}

HRESULT FolderBase::CreateViewObject(HWND, com::ComPtr<IShellDetails>* result) {
    *result = nullptr;
    return E_NOINTERFACE;
}

HRESULT FolderBase::GetAttributesOf(std::span<const IdListSpan> items, unsigned long* inOut) {
    // Starts with every bit set, so each item can only clear bits; an empty span leaves *inOut
    // unchanged.
    DWORD common = ~DWORD{0};
    for (const IdListSpan& item : items) {
        if (!isSingleSoundItem(item))
            return E_INVALIDARG;
        common &= itemAttributes(item, writable());
    }
    *inOut &= common;
    return S_OK;
}

HRESULT FolderBase::GetDisplayNameOf(IdListSpan item, DWORD flags, STRRET* name) {
    // The common case of one item shown in its folder needs no list of levels.
    if (!(flags & SHGDN_FORPARSING) && isSingleSoundItem(item))
        return makeStrRet(itemDisplayName(item), name) ? S_OK : E_OUTOFMEMORY;
    const auto list = soundItems(item);
    if (!list || list->empty())
        return E_INVALIDARG;
    QString text;
    // Three cases follow: a full parsing name built from the absolute path, the name of a single
    // item, or a deeper item whose name is asked of the folder one level above it.
    if ((flags & SHGDN_FORPARSING) && !(flags & SHGDN_INFOLDER)) {
        // The full parsing name: the path, where there is one.
        std::vector<IdListSpan> all = *soundItems(m_absolute.view());
        all.insert(all.end(), list->begin(), list->end());
        // Items without a file-system path fall back to the last item's own parsing name.
        if (!SHGetPathFromIDListW(IdList::fromItems(all), &text))
            text = itemParsingName(list->back());
    } else if (list->size() == 1) {
        text = (flags & SHGDN_FORPARSING) ? itemParsingName(item) : itemDisplayName(item);
    } else {
        com::ComPtr<IShellFolder> parent;
        // All but the last item make up the parent folder, which then names the last item with the
        // same flags.
        std::vector<IdListSpan> head(list->begin(), list->end() - 1);
        if (com::FAILED(BindToObject(IdList::fromItems(head), &parent)))
            return E_FAIL;
        return parent->GetDisplayNameOf(list->back(), flags, name);
    }
    return makeStrRet(text, name) ? S_OK : E_OUTOFMEMORY;
}

HRESULT FolderBase::SetNameOf(HWND, IdListSpan item, const QString& name, DWORD, IdList* result) {
    const std::optional<FileItemData> file = decodeFileItem(item);
    const auto list = soundItems(item);
    // Only single file items in a folder with a host path can be renamed.
    if (!file || !list || list->size() != 1 || m_hostPath.isEmpty())
        return failWith(kernel::ERROR_ACCESS_DENIED);
    const std::optional<QByteArray> newName = kernel::wideNameToHost(name);
    if (!newName || newName->isEmpty() || *newName == "." || *newName == "..")
        return failWith(kernel::ERROR_INVALID_NAME);
    // These paths are built before the name comparison because the result below is made from `to`,
    // even when nothing was renamed.
    const QByteArray from = kernel::joinHostPath(m_hostPath, file->hostName);
    const QByteArray to = kernel::joinHostPath(m_hostPath, *newName);
    // Example: renaming "a.txt" to "A.TXT" differs in bytes, and the lookup finds "a.txt" itself,
    // so it is not counted as taken and the rename goes ahead.
    if (*newName != file->hostName) {
        // Names are matched ignoring case: another file that differs only in case
        // would make the new name ambiguous, so it counts as taken.
        if (const auto taken = kernel::findHostName(m_hostPath, name);
            taken && *taken != file->hostName)
            return failWith(kernel::ERROR_ALREADY_EXISTS);
        // Never replace an existing file: the rename is refused instead.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) !=
            0) {
            const int err = errno;
            // EINVAL and ENOSYS mean RENAME_NOREPLACE itself is not supported, so only these fall
            // through to the check and plain rename below.
            if (err != EINVAL && err != ENOSYS)
                return failWith(err == EEXIST ? kernel::ERROR_ALREADY_EXISTS
                                              : kernel::winErrorFromErrno(err));
            // The file system cannot refuse to replace by itself: check first.
            struct stat st;
            if (::lstat(to.constData(), &st) == 0)
                return failWith(kernel::ERROR_ALREADY_EXISTS);
            if (::rename(from.constData(), to.constData()) != 0)
                return failWith(kernel::winErrorFromErrno(errno));
        }
    }
    // The new id list is rebuilt from disk, so it carries the file's current data.
    if (result) {
        *result = fileItemFromPath(to);
        if (!*result)
            return failWith(kernel::ERROR_FILE_NOT_FOUND);
    }
    return S_OK;
}

HRESULT FolderBase::GetDetailsOf(IdListSpan item, UINT column, SHELLDETAILS* details) {
    const ColumnDef* def = columnDef(m_columns, static_cast<int>(column));
    if (!def)
        return E_FAIL;
    details->fmt = def->format;
    details->cxChar = def->widthChars;
    QString text;
    // An empty item asks for the column header, so the caption is returned instead of an item's
    // text.
    if (item.empty()) {
        text = QString::fromUtf16(def->caption);
    } else {
        if (!isSingleSoundItem(item))
            return E_INVALIDARG;
        text = itemDetailText(item, static_cast<int>(column));
    }
    return makeStrRet(text, &details->str) ? S_OK : E_OUTOFMEMORY;
}

namespace {
std::mutex g_columnStatesMutex;
std::map<UINT, DWORD> g_columnStates; // states tests gave columns
} // namespace

void setDefaultColumnStateForTesting(UINT column, DWORD state) {
    std::lock_guard lock(g_columnStatesMutex);
    g_columnStates[column] = state;
}

void clearDefaultColumnStatesForTesting() {
    std::lock_guard lock(g_columnStatesMutex);
    g_columnStates.clear();
}

// Any column the set does not define is rejected before the test overrides are consulted.
HRESULT FolderBase::GetDefaultColumnState(UINT column, DWORD* state) {
    if (!columnDef(m_columns, static_cast<int>(column)))
        return E_INVALIDARG;
    *state = SHCOLSTATE_ONBYDEFAULT; // every column is shown
    std::lock_guard lock(g_columnStatesMutex);
    if (const auto found = g_columnStates.find(column); found != g_columnStates.end())
        *state = found->second;
    return S_OK;
}

// An IDropTarget is made only for exactly one item that resolves to an existing directory.
HRESULT FolderBase::dropTargetOf(HWND owner, std::span<const IdListSpan> items,
                                 com::ComPtr<com::IUnknown>* result) {
    // One folder of the file system, given by an id list of any depth below
    // this folder (the desktop is asked for absolute ones).
    const auto relative = items.size() == 1 ? soundItems(items.front()) : std::nullopt;
    if (relative) {
        std::vector<IdListSpan> all = *soundItems(m_absolute.view());
        all.insert(all.end(), relative->begin(), relative->end());
        // The first item of the joined list decides whether the item lies in the trash; an item
        // whose kind cannot be told counts as not in the trash.
        const bool inTrash =
            !all.empty() && itemKind(all.front()).value_or(ItemKind::Network) == ItemKind::Trash;
        const std::optional<QByteArray> host =
            inTrash ? std::nullopt : hostPathOfIdList(IdList::fromItems(all));
        if (host && isDirectory(*host)) {
            *result = com::makeCom<FolderDropTarget>(*host, owner);
            return S_OK;
        }
    }
    kernel::SetLastError(kernel::ERROR_NOT_SUPPORTED);
    return E_NOINTERFACE;
}

HRESULT FolderBase::GetUIObjectOf(HWND owner, std::span<const IdListSpan> items, REFIID riid,
                                  com::ComPtr<com::IUnknown>* result) {
    *result = nullptr;
    // Drop targets are handled first because they accept id lists of any depth, while the
    // interfaces below want single items.
    if (riid == REFIID::IID_IDropTarget)
        return dropTargetOf(owner, items, result);
    for (const IdListSpan& item : items) {
        if (!isSingleSoundItem(item))
            return failWith(kernel::ERROR_INVALID_PARAMETER);
    }
    switch (riid) {
    case REFIID::IID_IContextMenu:
    case REFIID::IID_IContextMenu2:
        *result = com::makeCom<ItemContextMenu>(m_absolute.view(), m_hostPath, items, writable());
        return S_OK;
    case REFIID::IID_IDataObject: {
        if (items.empty())
            break;
        QList<QByteArray> hostPaths;
        // Each item is appended to the folder's own items in turn and removed again, so every host
        // path is resolved from this folder's level.
        std::vector<IdListSpan> all = *soundItems(m_absolute.view());
        for (const IdListSpan& item : items) {
            all.push_back(item);
            // Items without a host path are left out; if none remain, the request fails below.
            if (const auto host = hostPathOfIdList(IdList::fromItems(all)))
                hostPaths.append(*host);
            all.pop_back();
        }
        if (hostPaths.isEmpty())
            break;
        *result = com::makeCom<FileListDataObject>(std::move(hostPaths), false);
        return S_OK;
    }
    case REFIID::IID_IQueryInfo:
        if (items.size() != 1)
            break;
        *result = com::makeCom<ItemInfoTip>(items.front());
        return S_OK;
    default:
        break;
    }
    kernel::SetLastError(kernel::ERROR_NOT_SUPPORTED);
    return E_NOINTERFACE;
}

// Resolves a relative name under the host path one part at a time and builds an id list with one
// item per part. "/" and "\" both separate parts and empty parts are skipped, so "sub//File.txt"
// gives "sub" and "File.txt".
HRESULT FolderBase::parseBelowHostPath(const QString& name, IdList* result) const {
    if (m_hostPath.isEmpty())
        return failWith(kernel::ERROR_FILE_NOT_FOUND);
    QString separated = name;
    separated.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = separated.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return failWith(kernel::ERROR_INVALID_NAME);
    std::vector<IdList> items;
    QByteArray host = m_hostPath;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // "." and ".." are refused so that a parsed name cannot leave the folder or repeat a
        // level.
        if (parts[i] == u"." || parts[i] == u"..")
            return failWith(kernel::ERROR_INVALID_NAME);
        const std::optional<QByteArray> hostName = kernel::findHostName(host, parts[i]);
        if (!hostName) {
            // A part that cannot be converted to a host name is reported as an invalid name rather
            // than as missing.
            if (!kernel::wideNameToHost(parts[i]))
                return failWith(kernel::ERROR_INVALID_NAME);
            // A missing last part reports ERROR_FILE_NOT_FOUND, a missing earlier part
            // ERROR_PATH_NOT_FOUND.
            return failWith(i + 1 == parts.size() ? kernel::ERROR_FILE_NOT_FOUND
                                                  : kernel::ERROR_PATH_NOT_FOUND);
        }
        host = kernel::joinHostPath(host, *hostName);
        items.push_back(fileItemFromPath(host));
        if (!items.back())
            return failWith(kernel::ERROR_FILE_NOT_FOUND);
    }
    // Each part's single-item list gives up its item, and these items are joined into one relative
    // list.
    std::vector<IdListSpan> spans;
    for (const IdList& item : items)
        spans.push_back(firstItem(item.view()));
    *result = IdList::fromItems(spans);
    return *result ? S_OK : E_OUTOFMEMORY;
}

} // namespace shellns
