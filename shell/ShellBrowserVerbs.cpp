// The folder browser's verbs and context menus: the target set of
// MultiObjects, the shell's context menu merged with the application's, and
// verbs carried out without a menu.

#include "shell/ShellBrowser.h"

#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/UiObjects.h"
#include "platform/rtl/Application.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/PopupMenu.h"
#include "shell/ShellUtils.h"

#include <QScopeGuard>

using namespace shellns;

namespace {
// The shell's items get command ids from kFirstShellCommand to kLastShellCommand, and a chosen id
// minus kFirstShellCommand is the offset the context menu expects: id 5 is offset 4. An id outside
// this range belongs to an application item or means no choice was made.
constexpr UINT kFirstShellCommand = 1;
constexpr UINT kLastShellCommand = 255;
// ExecuteVerb's scratch menu holds no application items, so there the shell may use ids up to this
// wider limit.
constexpr UINT kLastVerbCommand = 0x7FFF;
// These two sizes are passed to GetCommandString as the room for the verb and for the help text.
constexpr UINT kVerbBufferSize = 260;
constexpr UINT kHelpTextBufferSize = 261;

// The names must match exactly apart from letter case, so "Delete" matches "delete" but "deleted"
// does not.
bool isVerb(const QByteArray& verb, const char* name) {
    return verb.compare(name, Qt::CaseInsensitive) == 0;
}

// The HRESULT's bits go unchanged into the thread's last error, so a caller that sees nullptr or
// false reads the failing HRESULT there.
void storeLastError(com::HRESULT hr) {
    kernel::SetLastError(static_cast<kernel::DWORD>(hr));
}

// Copies an application item and its sub-items, with every attribute the
// item shows or acts on; the copy's name is the original's with "2" appended.
void copyMenuItem(const ui::TMenuItem& from, ui::TMenuItem& toParent) {
    auto copy = std::make_unique<ui::TMenuItem>();
    copy->Caption = from.Caption;
    copy->ShortCut = from.ShortCut;
    copy->Name = from.Name + QLatin1Char('2');
    copy->OnClick = from.OnClick;
    copy->Break = from.Break;
    copy->Checked = from.Checked;
    copy->Default = from.Default;
    copy->Enabled = from.Enabled;
    copy->GroupIndex = from.GroupIndex;
    copy->HelpContext = from.HelpContext;
    copy->RadioItem = from.RadioItem;
    copy->Tag = from.Tag;
    copy->Visible = from.Visible;
    copy->ImageIndex = from.ImageIndex;
    copy->Hint = from.Hint;
    copy->Action = from.Action;
    // Add takes ownership of the copy. The recursion adds to `added`, so sub-items end up under
    // the copy and not under its parent.
    ui::TMenuItem* added = toParent.Add(std::move(copy));
    for (int i = 0; i < from.Count(); ++i)
        copyMenuItem(*from.Items(i), *added);
}

// For a wParam of 0x00801234, lowWord gives 0x1234 and highWord gives 0x0080.
UINT lowWord(std::uintptr_t value) {
    return static_cast<UINT>(value & 0xFFFF);
}
UINT highWord(std::uintptr_t value) {
    return static_cast<UINT>((value >> 16) & 0xFFFF);
}
} // namespace

// The result is the folder text joined directly to the current object's name, or to the first
// MultiObjects entry. An entry with a drive is used as it stands. It is empty when Folder() is
// empty. Callers read it before GetUIObject, because GetUIObject empties MultiObjects.
QString TShellBrowser::verbTargetPath() {
    // Objects of a virtual folder (the trash) have no path: a bare name would
    // be looked for in the process's current folder and could find another file.
    const QString folder = Folder();
    if (m_multiObjects.isEmpty())
        return folder.isEmpty() ? QString() : folder + GetObjectName();
    const QString& first = m_multiObjects.first();
    if (!ExtractFileDrive(first).isEmpty())
        return first;
    return folder.isEmpty() ? QString() : folder + first;
}

com::ComPtr<com::IUnknown> TShellBrowser::GetUIObject(REFIID riid) {
    // Every way out empties MultiObjects, also an error raised on the way.
    const auto emptied = qScopeGuard([this] { m_multiObjects.clear(); });
    // The spans passed to GetUIObjectOf borrow from these owned lists, so the lists must outlive
    // that call.
    std::vector<IdList> lists;
    if (m_multiObjects.isEmpty()) {
        if (m_objectIdList)
            lists.push_back(CopyIDList(m_objectIdList));
    } else if (m_multiObjects.size() == 1) {
        const QString entry = m_multiObjects.first();
        IdList item;
        // An entry without a backslash is first parsed as a name in the current folder. If it has
        // one, or parsing fails, setObjectName makes it the current object, and that object's id
        // list is copied. This changes the current object as a side effect.
        if (!entry.contains(QLatin1Char('\\')) && m_folder)
            item = PathToIDList(m_folder.get(), entry);
        if (!item) {
            setObjectName(entry); // a path; or a name the folder lists but does not parse
            item = CopyIDList(m_objectIdList);
        }
        if (item)
            lists.push_back(std::move(item));
    } else {
        const IdList setAside = CopyIDList(m_objectIdList);
        const IdList folderBefore = CopyIDList(m_folderIdList);
        // The loop walks a copy, so changes made to m_multiObjects while it runs cannot disturb
        // the iteration.
        const TFileNames entries = m_multiObjects;
        for (const QString& entry : entries) {
            IdList item;
            // For "C:\A\b.txt" the folder becomes "C:\" and "A\b.txt" parses to two items.
            // SelectIDList then moves to folder "C:\A" with b.txt as the object, and the copied
            // item is one level, relative to that folder. GetUIObjectOf later uses whichever
            // folder is current after the last entry.
            if (entry.contains(QLatin1Char(':')) && !IsRootPath(entry)) {
                const QString root = ExtractFileDrive(entry) + QLatin1Char('\\');
                setFolder(root);
                item = m_folder ? PathToIDList(m_folder.get(), entry.mid(root.size())) : IdList();
                if (IDListItemCount(item) > 1) {
                    // A deeper path: its own folder holds it.
                    const IdList absolute = ConcatIDLists(m_folderIdList, item);
                    SelectIDList(absolute);
                    item = CopyIDList(m_objectIdList);
                }
            } else if (m_folder) {
                item = PathToIDList(m_folder.get(), entry);
            }
            if (!item) {
                setObjectName(entry);
                item = CopyIDList(m_objectIdList);
            }
            if (item)
                lists.push_back(std::move(item));
        }
        // The set-aside object belongs to the folder it was taken in: put it
        // back only there, never as an object of another folder.
        if (sameIdListBytes(folderBefore, m_folderIdList))
            SetObjectIDList(setAside);
    }
    // A missing folder or an empty target set is reported as ERROR_INVALID_PARAMETER, not as an
    // HRESULT.
    if (!m_folder || lists.empty()) {
        kernel::SetLastError(kernel::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<IdListSpan> spans;
    for (const IdList& list : lists)
        spans.push_back(list.view());
    com::ComPtr<com::IUnknown> result;
    const com::HRESULT hr = m_folder->GetUIObjectOf(OwnerWindow(), spans, riid, &result);
    if (com::FAILED(hr)) {
        storeLastError(hr);
        return nullptr;
    }
    return result;
}

QByteArray TShellBrowser::ShowContextMenu(QPoint screenPoint, ui::TPopupMenu* applicationMenu) {
    QByteArray result;
    const QString targetPath = verbTargetPath();
    // This is null when GetUIObject failed or the object gives no IContextMenu. Either way,
    // nothing is shown.
    const auto menu = GetUIObject(REFIID::IID_IContextMenu).query<IContextMenu>();
    if (!menu)
        return {};
    {
        // The menu's state lives only while it is shown, also when an error leaves.
        const auto cleared = qScopeGuard([this] {
            m_menuWindow.reset();
            m_contextMenu2.reset();
            m_popupMenu.reset();
            m_applicationItemCount = 0;
            m_shownMenu = nullptr;
        });
        // When the menu has no IContextMenu2, handleMenuMessage returns at its first test for
        // every message.
        m_contextMenu2 = menu.query<IContextMenu2>();
        // OnPopup runs before the items are copied, so any changes it makes to captions, Enabled
        // or Visible reach the copies.
        if (applicationMenu && applicationMenu->OnPopup)
            applicationMenu->OnPopup(applicationMenu);
        m_popupMenu = std::make_unique<ui::TPopupMenu>();
        if (applicationMenu) {
            for (int i = 0; i < applicationMenu->Items().Count(); ++i)
                copyMenuItem(*applicationMenu->Items().Items(i), m_popupMenu->Items());
            m_popupMenu->Images = applicationMenu->Images;
        }
        const ui::HMENU handle = m_popupMenu->Handle();
        m_shownMenu = handle;
        // The count is taken before QueryContextMenu inserts shell items, so it counts only
        // application items. Inserting at 0 puts the shell items above them, and inserting at the
        // count puts them below.
        m_applicationItemCount = ui::GetMenuItemCount(handle);
        // Rename is offered only when OnRename exists, because a chosen rename is passed to that
        // handler.
        const UINT flags = UINT{CMF_EXPLORE} | (OnRename ? UINT{CMF_CANRENAME} : 0u);
        const com::HRESULT queried = menu->QueryContextMenu(
            handle, m_showContextMenuOnTop ? 0 : static_cast<UINT>(m_applicationItemCount),
            kFirstShellCommand, kLastShellCommand, flags);
        if (com::FAILED(queried)) {
            storeLastError(queried);
            return {};
        }
        m_menuWindow = std::make_unique<ui::TMessageWindow>();
        m_menuWindow->OnMessage = [this](kernel::UINT message, ui::WPARAM wParam,
                                         ui::LPARAM lParam) {
            return handleMenuMessage(message, wParam, lParam);
        };
        // With TPM_RETURNCMD the chosen id comes back as the result instead of being posted, and
        // dismissing the menu gives 0. Messages sent during tracking reach handleMenuMessage
        // through m_menuWindow.
        const UINT chosen =
            ui::TrackPopupMenu(handle, ui::TPM_RETURNCMD | ui::TPM_RIGHTBUTTON, screenPoint.x(),
                               screenPoint.y(), m_menuWindow->handle());
        // The window is dropped as soon as tracking ends, so no more menu messages are forwarded.
        m_menuWindow.reset();
        // Application items are matched first. Clicking one runs its handler and returns an empty
        // verb.
        if (ui::TMenuItem* item =
                m_popupMenu->FindItem(chosen, ui::TPopupMenu::TFindItemKind::fkCommand)) {
            item->Click();
            return {};
        }
        if (chosen < kFirstShellCommand || chosen > kLastShellCommand)
            return {}; // dismissed
        QString verb;
        // If the verb text cannot be read, result stays empty, yet the command is still invoked by
        // offset below.
        if (com::SUCCEEDED(menu->GetCommandString(chosen - 1, GCS_VERBA, &verb, kVerbBufferSize)))
            result = verb.toLatin1();
        bool execute = true;
        // A handler, when set, alone decides. ReadOnly blocks delete, cut and paste only when
        // there is no handler.
        if (OnContextMenuSelect)
            OnContextMenuSelect(this, result, execute);
        else if (m_readOnly &&
                 (isVerb(result, "delete") || isVerb(result, "cut") || isVerb(result, "paste")))
            execute = false;
        if (!execute) {
            result.clear();
        } else if (isVerb(result, "rename") && OnRename) {
            OnRename(this);
        } else {
            CMINVOKECOMMANDINFO info;
            info.hwnd = OwnerWindow();
            info.verbIsOffset = true;
            info.verbOffset = chosen - 1;
            info.nShow = 1;
            if (const com::HRESULT hr = menu->InvokeCommand(info); com::FAILED(hr)) {
                storeLastError(hr);
                result.clear();
            }
        }
    }
    // A delete that the user cancelled, or that failed, left the item where it was.
    if (result.toUpper() == "DELETE" && PathExists(targetPath))
        result.clear();
    return result;
}

bool TShellBrowser::handleMenuMessage(kernel::UINT message, std::uintptr_t wParam,
                                      std::intptr_t lParam) {
    // Every branch below returns false as well, so messages are only observed and forwarded, never
    // claimed.
    if (!m_contextMenu2 || !m_popupMenu || rtl::isApplicationTerminating())
        return false;
    switch (message) {
    case ui::WM_INITMENUPOPUP: {
        const auto sub = reinterpret_cast<ui::HMENU>(wParam);
        // The low word of lParam is the submenu's position in its parent. With 10 items, 3 of them
        // the application's and the shell's on top, positions 0 to 6 go to the shell.
        const int position = static_cast<int>(lowWord(static_cast<std::uintptr_t>(lParam)));
        if (sub == m_shownMenu ||
            position < ui::GetMenuItemCount(m_shownMenu) - m_applicationItemCount)
            m_contextMenu2->HandleMenuMsg(message, wParam, lParam);
        return false;
    }
    case ui::WM_DRAWITEM:
    case ui::WM_MEASUREITEM:
        m_contextMenu2->HandleMenuMsg(message, wParam, lParam);
        return false;
    case ui::WM_MENUSELECT: {
        const UINT id = lowWord(wParam);
        const UINT flags = highWord(wParam);
        QString hint;
        // When flags are 0xFFFF, neither lookup runs and the hint is set empty. Shell ids get
        // their help text; otherwise an application item is found by submenu handle for popups, or
        // by command id.
        if (flags != 0xFFFF && !(flags & ui::MF_POPUP) && id >= kFirstShellCommand &&
            id <= kLastShellCommand) {
            if (com::FAILED(m_contextMenu2->GetCommandString(id - 1, GCS_HELPTEXTW, &hint,
                                                             kHelpTextBufferSize)))
                hint.clear();
        } else if (flags != 0xFFFF) {
            ui::TMenuItem* item = nullptr;
            if (flags & ui::MF_POPUP) {
                const ui::HMENU sub =
                    ui::GetSubMenu(reinterpret_cast<ui::HMENU>(lParam), static_cast<int>(id));
                item = m_popupMenu->FindItem(reinterpret_cast<std::uintptr_t>(sub),
                                             ui::TPopupMenu::TFindItemKind::fkHandle);
            } else {
                item = m_popupMenu->FindItem(id, ui::TPopupMenu::TFindItemKind::fkCommand);
            }
            if (item)
                hint = ui::GetLongHint(item->Hint);
        }
        rtl::setApplicationHint(hint);
        return false;
    }
    default:
        return false;
    }
}

bool TShellBrowser::ExecuteVerb(const QByteArray& verb) {
    bool execute = true;
    // The handler is asked before the object checks, so it runs even when nothing is selected.
    if (OnContextMenuSelect)
        OnContextMenuSelect(this, verb, execute);
    if (!execute || (!m_objectIdList && m_multiObjects.isEmpty()) || !m_folder)
        return false;
    const QByteArray name = verb.isEmpty() ? QByteArray("default") : verb;
    const QByteArray upper = name.toUpper();
    // The delete check applies only to the current object; entries in MultiObjects are not tested.
    if (upper == "DELETE" && m_multiObjects.isEmpty() && HasAttributes(SFGAO_CANDELETE) == 0)
        return false;

    rtl::BusyCursor busy;
    const auto emptied = qScopeGuard([this] { m_multiObjects.clear(); });
    const QString targetPath = verbTargetPath();
    const auto menu = GetUIObject(REFIID::IID_IContextMenu).query<IContextMenu>();
    if (!menu)
        return false;
    // QueryContextMenu needs a menu to fill before InvokeCommand. The guard destroys the menu on
    // every return.
    const ui::HMENU scratch = ui::CreatePopupMenu();
    const auto destroyed = qScopeGuard([scratch] { ui::DestroyMenu(scratch); });
    com::HRESULT hr = com::S_OK;
    CMINVOKECOMMANDINFO info;
    info.hwnd = OwnerWindow();
    info.nShow = 1;
    if (upper == "DEFAULT") {
        hr = menu->QueryContextMenu(scratch, 0, kFirstShellCommand, kLastVerbCommand,
                                    CMF_DEFAULTONLY);
        if (com::SUCCEEDED(hr)) {
            // A found default item's id minus kFirstShellCommand is the offset to invoke. With no
            // default item, hr stays S_OK and the call reports success.
            const UINT id = ui::GetMenuDefaultItem(scratch, false, 0);
            if (id != ui::kNoMenuItem) {
                info.verbIsOffset = true;
                info.verbOffset = id - kFirstShellCommand;
                hr = menu->InvokeCommand(info);
            }
        }
    } else if (isVerb(name, "rename")) {
        // hr stays S_OK, so rename reports success whether or not OnRename is set.
        if (OnRename)
            OnRename(this);
    } else {
        hr = menu->QueryContextMenu(scratch, 0, kFirstShellCommand, kLastVerbCommand, CMF_EXPLORE);
        if (com::SUCCEEDED(hr)) {
            // Verbs other than the default and rename are invoked by their name, not by an offset.
            info.lpVerb = name;
            hr = menu->InvokeCommand(info);
        }
    }
    bool result = com::SUCCEEDED(hr);
    if (!result)
        storeLastError(hr);
    // A delete counts as failed while its target path still exists, for example after the user
    // cancelled it.
    if (upper == "DELETE" && PathExists(targetPath))
        result = false;
    return result;
}
