/*
 * Builds the context menu for items of one folder or for the folder's background, and runs the
 * chosen verb. The constructor copies the folder and its items and sorts the selection into a
 * Kind. offeredCommands turns that Kind, the paste target, the clipboard and the rename rules into
 * a list of command offsets, which QueryContextMenu uses to build the menu and InvokeCommand uses
 * to refuse anything not on it. Commands find an item's host path by appending the item's first
 * item to the folder's absolute list.
 */
#include "platform/namespace/ItemContextMenu.h"

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/Clipboard.h"
#include "platform/namespace/DataObject.h"
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/Links.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/shellwindows/PropertiesWindow.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace shellns {

namespace {

// Each offset is both an index into kCommands and the distance of its menu id from idCmdFirst, so
// this order must match kCommands; kCommandCount sizes the table and also marks an unknown verb.
enum Offset : UINT {
    kOpen = 0,
    kCut,
    kCopy,
    kPaste,
    kLink,
    kDelete,
    kRename,
    kProperties,
    kUndelete,
    kCommandCount
};

struct Command {
    const char* verb;
    const char16_t* caption;
    const char16_t* help;
};

const Command kCommands[kCommandCount] = {
    {"open", u"Ö&ffnen", u"Öffnet das ausgewählte Element."},
    {"cut", u"&Ausschneiden",
     u"Entfernt die ausgewählten Elemente und legt sie in die Zwischenablage."},
    {"copy", u"&Kopieren", u"Kopiert die ausgewählten Elemente in die Zwischenablage."},
    {"paste", u"&Einfügen", u"Fügt die Dateien der Zwischenablage in diesen Ordner ein."},
    {"link", u"&Verknüpfung erstellen", u"Erstellt Verknüpfungen mit den ausgewählten Elementen."},
    {"delete", u"&Löschen", u"Verschiebt die ausgewählten Elemente in den Papierkorb."},
    {"rename", u"&Umbenennen", u"Benennt das ausgewählte Element um."},
    {"properties", u"E&igenschaften", u"Zeigt die Eigenschaften der ausgewählten Elemente an."},
    {"undelete", u"&Wiederherstellen",
     u"Stellt die ausgewählten Elemente an ihrem ursprünglichen Ort wieder her."},
};
// Used instead of the delete help text for trash items, which are deleted for good rather than
// moved to the trash.
const char16_t kDeleteForGoodHelp[] = u"Löscht die ausgewählten Elemente endgültig.";

// The command after which a separator follows, in the menu's groups.
bool separatorAfter(UINT offset) {
    // For a Files menu without paste or rename this gives Open | Cut Copy | Link Delete
    // Properties, with one separator at each bar.
    return offset == kOpen || offset == kCopy || offset == kPaste || offset == kRename ||
           offset == kUndelete;
}

// Guards g_presenter; an empty presenter means the properties window of platform/ui is shown.
std::mutex g_presenterMutex;
PropertiesPresenter g_presenter;

HRESULT fromOperationResult(int result) {
    // Zero from the file-operation engine is success; any other value is passed to failWith as a
    // system error code.
    if (result == 0)
        return com::S_OK;
    return failWith(static_cast<DWORD>(result));
}

} // namespace

void setPropertiesPresenterForTesting(PropertiesPresenter presenter) {
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

ItemContextMenu::ItemContextMenu(IdListSpan folderAbsolute, QByteArray folderHostPath,
                                 std::span<const IdListSpan> items, bool folderWritable)
    : m_folder(IdList::copyOf(folderAbsolute)), m_folderHost(std::move(folderHostPath)),
      m_writable(folderWritable) {
    // Each item is copied; a malformed item becomes a null IdList rather than failing
    // construction.
    for (const IdListSpan& item : items)
        m_items.push_back(IdList::copyOf(item));
    // No items means the background menu, which can paste only when the folder has a host path.
    if (m_items.empty()) {
        m_kind = Kind::Background;
        m_pasteTarget = !m_folderHost.isEmpty();
        return;
    }
    // The kind all items share; items of mixed or unknown kinds get the menu
    // of the kinds without one of their own.
    ItemKind common = itemKind(m_items.front()).value_or(ItemKind::Network);
    // Any item whose kind differs from the first, or is unknown, turns the whole selection into
    // Network, which the switch maps to Other, a menu with no commands.
    for (const IdList& item : m_items) {
        const std::optional<ItemKind> kind = itemKind(item);
        if (!kind || *kind != common)
            common = ItemKind::Network;
    }
    switch (common) {
    case ItemKind::File:
        m_kind = Kind::Files;
        break;
    case ItemKind::TrashEntry:
        m_kind = Kind::TrashItems;
        break;
    case ItemKind::Drive:
        m_kind = Kind::Drives;
        break;
    default:
        m_kind = Kind::Other;
        break;
    }
    // An item menu pastes only into a single file-system item that is a folder.
    m_pasteTarget = m_kind == Kind::Files && m_items.size() == 1 &&
                    (itemAttributes(m_items.front(), false) & SFGAO_FOLDER);
}

// Returns offsets in menu order; paste is checked against the clipboard on every call, so the
// answer can change between building and invoking the menu.
std::vector<UINT> ItemContextMenu::offeredCommands(UINT flags) const {
    std::vector<UINT> offered;
    switch (m_kind) {
    case Kind::Files:
        offered = {kOpen, kCut, kCopy};
        if (m_pasteTarget && clipboardHoldsFiles())
            offered.push_back(kPaste);
        offered.insert(offered.end(), {kLink, kDelete});
        // Rename needs the caller's CMF_CANRENAME, exactly one item and a writable folder.
        if ((flags & CMF_CANRENAME) && m_items.size() == 1 && m_writable)
            offered.push_back(kRename);
        offered.push_back(kProperties);
        break;
    case Kind::Background:
        if (m_pasteTarget && clipboardHoldsFiles())
            offered.push_back(kPaste);
        offered.push_back(kProperties);
        break;
    case Kind::TrashItems:
        offered = {kUndelete, kDelete};
        break;
    case Kind::Drives:
        offered = {kOpen, kProperties};
        break;
    case Kind::Other:
        break;
    }
    if (flags & CMF_DEFAULTONLY) {
        // With CMF_DEFAULTONLY only Open survives, so trash items and the background then offer
        // nothing.
        std::erase_if(offered, [](UINT offset) { return offset != kOpen; });
    }
    return offered;
}

HRESULT ItemContextMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst,
                                          UINT idCmdLast, UINT flags) {
    if (!menu)
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    const std::vector<UINT> offered = offeredCommands(flags);
    // An indexMenu past the end is clamped, so the items are appended.
    const UINT existing = static_cast<UINT>(ui::GetMenuItemCount(menu));
    indexMenu = std::min(indexMenu, existing);
    // The shell's items stand apart from items already in the menu.
    const bool itemsBefore = indexMenu > 0 && !offered.empty();
    const bool itemsAfter = indexMenu < existing && !offered.empty();
    // A separator goes before the shell's items when existing items precede them and after when
    // existing items follow; none is added when no command is offered.
    if (itemsBefore)
        ui::InsertMenuW(menu, indexMenu++, ui::MF_SEPARATOR | ui::MF_BYPOSITION, 0, QString());
    UINT position = indexMenu;
    UINT highest = 0;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const UINT offset = offered[i];
        // A command whose id would pass idCmdLast is left out, together with the separator that
        // would follow it.
        if (idCmdFirst + offset > idCmdLast)
            continue;
        UINT itemFlags = ui::MF_STRING;
        if (offset == kOpen)
            itemFlags |= ui::MF_DEFAULT;
        ui::InsertMenuW(menu, position++, itemFlags | ui::MF_BYPOSITION, idCmdFirst + offset,
                        QString::fromUtf16(kCommands[offset].caption));
        // The result is one past the highest offset inserted; e.g. a Files menu ending in
        // Properties (offset 7) returns 8, taking ids idCmdFirst to idCmdFirst + 7.
        highest = std::max(highest, offset + 1);
        if (separatorAfter(offset) && i + 1 < offered.size())
            ui::InsertMenuW(menu, position++, ui::MF_SEPARATOR | ui::MF_BYPOSITION, 0, QString());
    }
    if (itemsAfter)
        ui::InsertMenuW(menu, position, ui::MF_SEPARATOR | ui::MF_BYPOSITION, 0, QString());
    return static_cast<HRESULT>(highest); // success with the offsets used
}

HRESULT ItemContextMenu::GetCommandString(UINT idCmd, UINT type, QString* text, UINT cchMax) {
    // idCmd is an offset, not a menu id.
    if (idCmd >= kCommandCount || !text)
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    QString answer;
    switch (type) {
    case GCS_VERBA:
    case GCS_VERBW:
        answer = QString::fromLatin1(kCommands[idCmd].verb);
        break;
    case GCS_HELPTEXTA:
    case GCS_HELPTEXTW:
        answer = QString::fromUtf16(m_kind == Kind::TrashItems && idCmd == kDelete
                                        ? kDeleteForGoodHelp
                                        : kCommands[idCmd].help);
        break;
    default:
        return failWith(kernel::ERROR_INVALID_PARAMETER);
    }
    // cchMax must count the terminator too: the verb open needs 5.
    if (static_cast<UINT>(answer.size()) + 1 > cchMax)
        return failWith(kernel::ERROR_INSUFFICIENT_BUFFER);
    *text = answer;
    return com::S_OK;
}

HRESULT ItemContextMenu::HandleMenuMsg(UINT, WPARAM, std::intptr_t) {
    return com::S_OK; // no item here is drawn by the handler
}

HRESULT ItemContextMenu::InvokeCommand(const CMINVOKECOMMANDINFO& info) {
    UINT offset = kCommandCount;
    // A verb string is compared without regard to case against every verb.
    if (info.verbIsOffset) {
        offset = info.verbOffset;
    } else {
        for (UINT i = 0; i < kCommandCount; ++i) {
            if (info.lpVerb.compare(kCommands[i].verb, Qt::CaseInsensitive) == 0)
                offset = i;
        }
    }
    // Only what the menu would offer may run (paste needs files to paste).
    const std::vector<UINT> offered = offeredCommands(CMF_CANRENAME);
    // Checked against offeredCommands with CMF_CANRENAME, so rename passes whenever the menu could
    // show it, while any command of an Other menu, or paste with no files on the clipboard, fails
    // with ERROR_INVALID_FUNCTION.
    if (offset >= kCommandCount ||
        std::find(offered.begin(), offered.end(), offset) == offered.end())
        return failWith(kernel::ERROR_INVALID_FUNCTION);
    return invoke(offset, info);
}

HRESULT ItemContextMenu::invoke(UINT offset, const CMINVOKECOMMANDINFO& info) {
    switch (offset) {
    case kOpen:
        return open(info);
    case kCut:
    case kCopy: {
        // Cut and copy put the same file list on the clipboard; the flag tells a later paste to
        // move rather than copy.
        const auto data = com::makeCom<FileListDataObject>(itemHostPaths(), offset == kCut);
        return OleSetClipboard(data.get());
    }
    case kPaste:
        return paste(info);
    case kLink:
        return makeLinks();
    case kDelete:
        return deleteItems(info);
    case kRename:
        // Renaming happens in place in the view that shows the item.
        return failWith(kernel::ERROR_NOT_SUPPORTED);
    case kProperties:
        return showProperties(info);
    case kUndelete: {
        // Trash items are restored by their host paths; a nonzero result is passed on as the error
        // code.
        const DWORD result = fileops::RestoreFromTrash(itemHostPaths());
        return result == 0 ? com::S_OK : failWith(result);
    }
    default:
        return failWith(kernel::ERROR_INVALID_FUNCTION);
    }
}

std::optional<QByteArray> ItemContextMenu::itemHostPath(const IdList& item) const {
    // A malformed folder list counts as empty here, so the path is then resolved from the item
    // alone.
    std::vector<IdListSpan> all = idListItems(m_folder.view()).value_or(std::vector<IdListSpan>{});
    all.push_back(firstItem(item.view()));
    return hostPathOfIdList(IdList::fromItems(all));
}

QList<QByteArray> ItemContextMenu::itemHostPaths() const {
    QList<QByteArray> paths;
    for (const IdList& item : m_items) {
        // Items without a host path are skipped, so the list can be shorter than m_items.
        if (const auto host = itemHostPath(item))
            paths.append(*host);
    }
    return paths;
}

HRESULT ItemContextMenu::open(const CMINVOKECOMMANDINFO& info) {
    bool folderOpened = false;
    HRESULT hr = com::S_OK;
    // Every item is tried even after a failure; hr ends as the last failure or S_OK.
    for (const IdList& item : m_items) {
        // std::exchange returns the old flag, so the first folder opens and every later folder is
        // skipped.
        const bool folder = itemAttributes(item, false) & SFGAO_FOLDER;
        // Several items: every file with its application, but one window of folders only.
        if (folder && std::exchange(folderOpened, true))
            continue;
        const std::optional<QByteArray> host = itemHostPath(item);
        const std::optional<QString> path = host ? kernel::hostToWindows(*host) : std::nullopt;
        if (!path) {
            hr = failWith(kernel::ERROR_PATH_NOT_FOUND);
            continue;
        }
        const int result = fileops::ShellExecuteW(info.hwnd, QStringLiteral("open"), *path,
                                                  QString(), QString(), info.nShow);
        // ShellExecute reports an error as a value of 32 or less, which is passed on as the error
        // code.
        if (result <= 32)
            hr = failWith(static_cast<DWORD>(result));
    }
    return hr;
}

HRESULT ItemContextMenu::paste(const CMINVOKECOMMANDINFO& info) {
    com::ComPtr<FileListDataObject> data;
    if (OleGetClipboard(&data) != com::S_OK)
        return failWith(kernel::ERROR_FILE_NOT_FOUND);
    // An item menu pastes into its single folder item; value(0) gives an empty path when that item
    // had none.
    const QByteArray target = m_kind == Kind::Background ? m_folderHost : itemHostPaths().value(0);
    const std::optional<QString> targetPath = kernel::hostToWindows(target);
    const QByteArray sources = fileOperationList(data->hostPaths());
    // A source list of one byte or less holds no path.
    if (!targetPath || sources.size() <= 1)
        return failWith(kernel::ERROR_PATH_NOT_FOUND);
    fileops::SHFILEOPSTRUCTA operation;
    operation.hwnd = info.hwnd;
    operation.wFunc = data->isCut() ? fileops::FO_MOVE : fileops::FO_COPY;
    operation.pFrom = sources;
    // The target is the ANSI form of the Windows path followed by two zero bytes, which end the
    // engine's list of names.
    operation.pTo = kernel::wideToAnsi(*targetPath) + QByteArray(2, '\0');
    const int result = fileops::SHFileOperationA(&operation);
    // The clipboard is cleared only after a cut whose move finished with no part aborted.
    if (result == 0 && !operation.fAnyOperationsAborted && data->isCut())
        clearClipboardAfterPaste(*data); // the files are gone from where they were cut
    // The engine can return 0 yet report aborted parts; that case is reported as cancelled.
    if (result == 0 && operation.fAnyOperationsAborted)
        return failWith(kernel::ERROR_CANCELLED);
    return fromOperationResult(result);
}

HRESULT ItemContextMenu::makeLinks() {
    // Links are made in the folder itself, so a virtual or read-only folder refuses.
    if (m_folderHost.isEmpty() || !m_writable)
        return failWith(kernel::ERROR_ACCESS_DENIED);
    // Stops at the first item that is not a file item or whose link fails, leaving the links
    // already made in place.
    for (const IdList& item : m_items) {
        const std::optional<FileItemData> file = decodeFileItem(item);
        if (!file)
            return failWith(kernel::ERROR_INVALID_PARAMETER);
        const QByteArray name = file->hostName.toByteArray();
        // The link points to its neighbour by name, so it survives a move of the folder.
        if (const HRESULT hr = makeShortcut(m_folderHost, name, name); com::FAILED(hr))
            return hr;
    }
    return com::S_OK;
}

HRESULT ItemContextMenu::deleteItems(const CMINVOKECOMMANDINFO& info) {
    // Trash items are removed for good through the trash store rather than through the engine.
    if (m_kind == Kind::TrashItems) {
        const DWORD result = fileops::DeleteFromTrash(itemHostPaths());
        return result == 0 ? com::S_OK : failWith(result);
    }
    fileops::SHFILEOPSTRUCTA operation;
    operation.hwnd = info.hwnd;
    operation.wFunc = fileops::FO_DELETE;
    operation.pFrom = fileOperationList(itemHostPaths());
    operation.pTo = QByteArray(2, '\0');
    // To the trash; the engine deletes for good when Shift is held.
    operation.fFlags = fileops::FOF_ALLOWUNDO;
    const int result = fileops::SHFileOperationA(&operation);
    if (result == 0 && operation.fAnyOperationsAborted)
        return failWith(kernel::ERROR_CANCELLED);
    return fromOperationResult(result);
}

HRESULT ItemContextMenu::showProperties(const CMINVOKECOMMANDINFO& info) {
    std::vector<IdList> absolute;
    // The background shows the properties of the folder itself.
    if (m_items.empty())
        absolute.push_back(IdList::copyOf(m_folder.view()));
    std::vector<IdListSpan> folderItems =
        idListItems(m_folder.view()).value_or(std::vector<IdListSpan>{});
    for (const IdList& item : m_items) {
        // Each item's absolute list is the folder's items followed by the item's first item.
        std::vector<IdListSpan> all = folderItems;
        all.push_back(firstItem(item.view()));
        absolute.push_back(IdList::fromItems(all));
    }
    PropertiesPresenter presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    if (presenter)
        return presenter(info.hwnd, absolute);
    return shellwindows::showPropertiesWindow(info.hwnd, std::move(absolute))
               ? com::S_OK
               : failWith(kernel::ERROR_NOT_SUPPORTED);
}

} // namespace shellns
