// The pane in drag and drop: dragging the selected items out (to the other
// pane, another folder or another program) and taking drops, on its empty
// space into the shown folder or on a folder item into that folder, with the
// item highlighted and the list scrolled near its edges. Drops are carried
// out by the folders' drop targets; the pane reports what they did.

#include "shelllist/ShellList.h"

#include "platform/kernel/FindFiles.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/DragDrop.h"
#include "shell/IdListUtils.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"

#include <QPointer>
#include <mutex>

using com::ComPtr;
using kernel::DWORD;
using shellns::DROPEFFECT_COPY;
using shellns::DROPEFFECT_LINK;
using shellns::DROPEFFECT_MOVE;
using shellns::DROPEFFECT_NONE;
using ui::TListItem;

namespace {

// Distances from the client rectangle's edges within which a drag scrolls the list, and the least
// time between two scroll steps.
constexpr int kScrollMarginX = 25;
constexpr int kScrollMarginY = 20;
constexpr DWORD kScrollStepMs = 100;

// A tick source that tests can set. tickCount uses it when set, and otherwise the system tick
// count. The lock is released before falling back.
std::mutex g_tickMutex;
std::function<DWORD()> g_tickCount;

DWORD tickCount() {
    {
        std::lock_guard lock(g_tickMutex);
        if (g_tickCount)
            return g_tickCount();
    }
    return kernel::GetTickCount();
}

// The pane's registration as a drop target; the pane may go first.
class PaneDropTarget : public shellns::IDropTarget {
public:
    // The QPointer becomes null when the pane is destroyed. After that, each call refuses with
    // DROPEFFECT_NONE and E_FAIL, and DragLeave just succeeds.
    explicit PaneDropTarget(TDadShellList* pane) : m_pane(pane) {}
    com::HRESULT DragEnter(shellns::IDataObject* data, DWORD keyState, shellns::POINTL pt,
                           DWORD* effect) override {
        if (!m_pane)
            return fail(effect);
        return m_pane->DragEnter(data, keyState, pt, effect);
    }
    com::HRESULT DragOver(DWORD keyState, shellns::POINTL pt, DWORD* effect) override {
        if (!m_pane)
            return fail(effect);
        return m_pane->DragOver(keyState, pt, effect);
    }
    com::HRESULT DragLeave() override { return m_pane ? m_pane->DragLeave() : com::S_OK; }
    com::HRESULT Drop(shellns::IDataObject* data, DWORD keyState, shellns::POINTL pt,
                      DWORD* effect) override {
        if (!m_pane)
            return fail(effect);
        return m_pane->Drop(data, keyState, pt, effect);
    }

private:
    static com::HRESULT fail(DWORD* effect) {
        *effect = DROPEFFECT_NONE;
        return com::E_FAIL;
    }
    QPointer<TDadShellList> m_pane;
};

class PaneDropSource : public shellns::IDropSource {
public:
    explicit PaneDropSource(TDadShellList* pane) : m_pane(pane) {}
    // A drag whose pane is gone is cancelled. Cursors are always left to the default.
    com::HRESULT QueryContinueDrag(bool escapePressed, DWORD keyState) override {
        return m_pane ? m_pane->QueryContinueDrag(escapePressed, keyState)
                      : shellns::DRAGDROP_S_CANCEL;
    }
    com::HRESULT GiveFeedback(DWORD) override { return shellns::DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    QPointer<TDadShellList> m_pane;
};

bool existingFileOrFolder(const QString& path) {
    // Anything whose attributes can be read counts as existing, a file or a folder alike.
    return kernel::GetFileAttributesW(path) != kernel::INVALID_FILE_ATTRIBUTES;
}

} // namespace

void TDadShellList::setTickCountForTesting(std::function<DWORD()> tickCount) {
    std::lock_guard lock(g_tickMutex);
    g_tickCount = std::move(tickCount);
}

DWORD TDadShellList::copyModeEffects() const {
    // cmDefault, and any value not listed, allows copy, move and link together.
    switch (m_copyMode) {
    case cmCopy:
        return DROPEFFECT_COPY;
    case cmMove:
        return DROPEFFECT_MOVE;
    case cmLink:
        return DROPEFFECT_LINK;
    case cmDefault:
        break;
    }
    return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
}

void TDadShellList::setOleDragDrop(bool value) {
    // The flag is always stored, but registering or revoking waits until the window exists.
    m_oleDragDrop = value;
    if (!m_windowCreated)
        return;
    if (value)
        registerDropTarget();
    else
        revokeDropTarget();
}

void TDadShellList::registerDropTarget() {
    if (m_dropTargetRegistered)
        return;
    const auto target = com::makeCom<PaneDropTarget>(this);
    // If registration fails, the flag is turned off, so BeginDragStage will not start drags out
    // either.
    m_dropTargetRegistered = com::SUCCEEDED(ui::RegisterDragDrop(kernel::HWND(this), target.get()));
    if (!m_dropTargetRegistered)
        m_oleDragDrop = false;
}

void TDadShellList::revokeDropTarget() {
    // std::exchange makes sure RevokeDragDrop runs only once per registration. The drag state is
    // cleared either way.
    if (std::exchange(m_dropTargetRegistered, false))
        ui::RevokeDragDrop(kernel::HWND(this));
    clearDragState();
}

void TDadShellList::forgetDropItem(const TListItem* item) {
    // Drops the drag's pointers to this item, along with the item's drop target interface, so a
    // later DragOver or Drop does not touch it.
    if (item == m_dropTargetItem) {
        m_dropTargetItem = nullptr;
        m_itemDropTarget.reset();
    }
    if (item == m_refusedItem)
        m_refusedItem = nullptr;
}

// Drag out.

void TDadShellList::BeginDragStage(TListItem* item, Qt::MouseButton button) {
    ui::TListView::BeginDragStage(item, button);
    // No drag starts when drag and drop is off, nothing is selected, or a drag out is already
    // running. m_dragButton is nonzero only during DoDragDrop.
    if (!m_oleDragDrop || SelCount() == 0 || m_dragButton != 0)
        return;
    std::vector<IdListSpan> items;
    for (int i = 0; i < Items().Count(); ++i) {
        const TListItem* one = Items()[i];
        const TDadShellListItem* rec = record(one);
        // Only selected items with a record and an ID list are dragged. Parent entries are
        // skipped.
        if (one->Selected() && rec && !rec->parentEntry && rec->idList)
            items.push_back(rec->idList);
    }
    shellns::IShellFolder* folder = m_browser.folderInterface();
    if (items.empty() || !folder)
        return;
    unsigned long attributes =
        shellns::SFGAO_CANCOPY | shellns::SFGAO_CANMOVE | shellns::SFGAO_CANLINK;
    // The folder reports which of copy, move and link every dragged item allows. If that fails,
    // the attributes become 0, which leaves no allowed effect, so no drag starts and nothing is
    // reported.
    if (com::FAILED(folder->GetAttributesOf(items, &attributes)))
        attributes = 0;
    const DWORD allowed = copyModeEffects() & attributes;
    ComPtr<com::IUnknown> object;
    if (com::FAILED(folder->GetUIObjectOf(m_browser.OwnerWindow(), items,
                                          shellns::REFIID::IID_IDataObject, &object)))
        return;
    const ComPtr<shellns::IDataObject> data = object.query<shellns::IDataObject>();
    items.clear(); // the drag may remove the items they point into
    DWORD effect = DROPEFFECT_NONE;
    if (data && allowed) {
        const auto source = com::makeCom<PaneDropSource>(this);
        // The button that started the drag, which QueryContinueDrag checks the key state against.
        m_dragButton = button == Qt::RightButton ? shellns::MK_RBUTTON : shellns::MK_LBUTTON;
        // Cleared however the drag ends, an error of a drop included.
        struct ButtonReset {
            DWORD& button;
            ~ButtonReset() { button = 0; }
        } reset{m_dragButton};
        if (com::FAILED(ui::DoDragDrop(data.get(), source.get(), allowed, &effect)))
            effect = DROPEFFECT_NONE;
    }
    TDadShellOperations code = 0;
    // Copy takes precedence over move, and move over link. A link is reported as opDragOut alone,
    // and no effect reports nothing.
    if (effect & DROPEFFECT_COPY)
        code = opDragOut | opCopy;
    else if (effect & DROPEFFECT_MOVE)
        code = opLeaveFolder | opDragOut | opMove;
    else if (effect & DROPEFFECT_LINK)
        code = opDragOut;
    if (code)
        ReportOperation(code, FileNamesFromDataObject(data.get()), QString());
}

com::HRESULT TDadShellList::QueryContinueDrag(bool escapePressed, DWORD keyState) {
    // Example: a left-button drag during which the right button is also pressed has a bit outside
    // m_dragButton, so it is cancelled. Releasing the left button drops. Holding only the left
    // button continues.
    const DWORD buttons =
        keyState & (shellns::MK_LBUTTON | shellns::MK_RBUTTON | shellns::MK_MBUTTON);
    if (escapePressed || (buttons & ~m_dragButton))
        return shellns::DRAGDROP_S_CANCEL;
    if (!(buttons & m_dragButton))
        return shellns::DRAGDROP_S_DROP;
    return com::S_OK;
}

// Drop in.

ComPtr<shellns::IDropTarget> TDadShellList::folderDropTarget() {
    const ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
    // The drop target is asked of the desktop folder for the shown folder's absolute ID list.
    IdList shown = CopyIDList(FolderIdList());
    // The desktop's items live in the user's desktop folder: drops go there.
    if (shown && IDListItemCount(shown) == 0 &&
        com::FAILED(shellns::SHGetSpecialFolderLocation(m_browser.OwnerWindow(),
                                                        shellns::CSIDL_DESKTOPDIRECTORY, &shown)))
        return nullptr;
    // A failed lookup of the desktop directory also returns here, through the null ID list.
    if (!desktop || !shown)
        return nullptr;
    const IdListSpan items[] = {shown.view()};
    ComPtr<com::IUnknown> object;
    if (com::FAILED(desktop->GetUIObjectOf(m_browser.OwnerWindow(), items,
                                           shellns::REFIID::IID_IDropTarget, &object)))
        return nullptr;
    return object.query<shellns::IDropTarget>();
}

ComPtr<shellns::IDropTarget> TDadShellList::itemDropTarget(TListItem* item) {
    const TDadShellListItem* rec = record(item);
    if (!rec)
        return nullptr;
    ComPtr<com::IUnknown> object;
    // The parent entry takes drops into the shown folder's parent: the folder's ID list without
    // its last item. At the root there is no parent, so there is no target. Other items are asked
    // of the current folder.
    if (rec->parentEntry) {
        const IdListSpan folder = FolderIdList();
        const int count = IDListItemCount(folder);
        const ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
        if (count == 0 || !desktop)
            return nullptr;
        const IdList parent = IDListHead(folder, count - 1);
        const IdListSpan items[] = {parent.view()};
        desktop->GetUIObjectOf(m_browser.OwnerWindow(), items, shellns::REFIID::IID_IDropTarget,
                               &object);
    } else if (shellns::IShellFolder* folder = m_browser.folderInterface(); folder && rec->idList) {
        const IdListSpan items[] = {rec->idList};
        folder->GetUIObjectOf(m_browser.OwnerWindow(), items, shellns::REFIID::IID_IDropTarget,
                              &object);
    }
    // Failures of GetUIObjectOf are not checked separately: they leave object null, which gives a
    // null target.
    return object ? object.query<shellns::IDropTarget>() : nullptr;
}

com::HRESULT TDadShellList::DragEnter(shellns::IDataObject* data, DWORD keyState,
                                      shellns::POINTL pt, DWORD* effect) {
    // State left from an earlier drag is dropped. The data object is kept so that DragOver can
    // pass it to item targets it enters later.
    clearDragState();
    m_dragData = ComPtr<shellns::IDataObject>::share(data);
    m_folderDropTarget = folderDropTarget();
    com::HRESULT hr = com::S_OK;
    if (m_folderDropTarget)
        hr = m_folderDropTarget->DragEnter(data, keyState, pt, effect);
    else
        *effect = DROPEFFECT_NONE;
    // Starts the auto-scroll clock, so the first scroll step comes at least kScrollStepMs after
    // entering.
    m_lastScrollTime = tickCount();
    return hr;
}

com::HRESULT TDadShellList::DragOver(DWORD keyState, shellns::POINTL pt, DWORD* effect) {
    // Reset first, so that Drop sees DROPEFFECT_NONE unless this pass ends with an effect.
    m_lastOverEffect = DROPEFFECT_NONE;
    if (ReadOnly()) {
        *effect = DROPEFFECT_NONE;
        return com::S_OK;
    }
    const DWORD allowed = *effect;
    const QPoint at = mapFromGlobal(QPoint(pt.x, pt.y));
    TListItem* item = GetItemAt(at.x(), at.y());
    m_keyState = keyState;
    // An item that refused under the same key state is not asked again. A change of keys, such as
    // pressing Ctrl, gives it another try.
    const bool refused = item && item == m_refusedItem && keyState == m_refusedKeyState;
    if (item != m_dropTargetItem && !refused) {
        // Changing item: the old highlight is cleared and the old target gets DragLeave. The new
        // item becomes the drop item only if its DragEnter succeeds with some effect; otherwise it
        // is remembered as refused.
        if (m_dropTargetItem)
            m_dropTargetItem->setDropTarget(false);
        if (m_itemDropTarget)
            m_itemDropTarget->DragLeave();
        m_itemDropTarget.reset();
        m_dropTargetItem = nullptr;
        m_refusedItem = nullptr;
        if (item) {
            ComPtr<shellns::IDropTarget> target = itemDropTarget(item);
            DWORD itemEffect = allowed;
            if (target &&
                com::SUCCEEDED(target->DragEnter(m_dragData.get(), keyState, pt, &itemEffect)) &&
                itemEffect != DROPEFFECT_NONE) {
                item->setDropTarget(true);
                m_dropTargetItem = item;
                m_itemDropTarget = std::move(target);
            } else {
                if (target)
                    target->DragLeave();
                m_refusedItem = item;
                m_refusedKeyState = keyState;
            }
        }
    }
    // Scrolls at most one step per kScrollStepMs, however often DragOver is called.
    if (tickCount() - m_lastScrollTime > kScrollStepMs) {
        autoScroll(at);
        m_lastScrollTime = tickCount();
    }
    com::HRESULT hr = com::S_OK;
    *effect = allowed;
    // An item target takes precedence. The folder target is used only for drags that did not start
    // in this pane, or when the right button is held.
    if (m_itemDropTarget)
        hr = m_itemDropTarget->DragOver(keyState, pt, effect);
    else if (m_folderDropTarget && (m_dragButton == 0 || (keyState & shellns::MK_RBUTTON)))
        hr = m_folderDropTarget->DragOver(keyState, pt, effect);
    else
        *effect = DROPEFFECT_NONE; // the own items onto the own list's empty space
    if (com::FAILED(hr))
        *effect = DROPEFFECT_NONE;
    m_lastOverEffect = *effect;
    return hr;
}

void TDadShellList::autoScroll(QPoint at) {
    const QRect client = ClientRect();
    // Each axis is handled on its own, so a corner scrolls both ways by one line.
    if (at.x() < client.left() + kScrollMarginX)
        ScrollLine(Qt::Horizontal, -1);
    else if (at.x() > client.right() - kScrollMarginX)
        ScrollLine(Qt::Horizontal, 1);
    if (at.y() < client.top() + kScrollMarginY)
        ScrollLine(Qt::Vertical, -1);
    else if (at.y() > client.bottom() - kScrollMarginY)
        ScrollLine(Qt::Vertical, 1);
}

com::HRESULT TDadShellList::DragLeave() {
    // Both targets get DragLeave, because the folder target had DragEnter and the item target may
    // have had one too.
    if (m_itemDropTarget)
        m_itemDropTarget->DragLeave();
    if (m_folderDropTarget)
        m_folderDropTarget->DragLeave();
    clearDragState();
    return com::S_OK;
}

void TDadShellList::clearDragState() {
    if (m_dropTargetItem)
        m_dropTargetItem->setDropTarget(false);
    m_dropTargetItem = nullptr;
    m_refusedItem = nullptr;
    m_dragData.reset();
    m_folderDropTarget.reset();
    m_itemDropTarget.reset();
    m_keyState = 0;
    m_lastOverEffect = DROPEFFECT_NONE;
}

com::HRESULT TDadShellList::Drop(shellns::IDataObject* data, DWORD keyState, shellns::POINTL pt,
                                 DWORD* effect) {
    // The names are read before the drop runs: the existence check below depends on them after a
    // move.
    const QStringList names = FileNamesFromDataObject(data);
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    // What the last move refused is not dropped (the own items on the own
    // list's empty space, a read-only list, a folder that takes nothing).
    if (m_lastOverEffect == DROPEFFECT_NONE) {
        DragLeave();
        return com::S_OK;
    }
    // Held as values: the drop runs file operations whose reports may
    // re-read the list and free its items.
    const ComPtr<shellns::IDropTarget> target =
        m_itemDropTarget ? m_itemDropTarget : m_folderDropTarget;
    const ComPtr<shellns::IDropTarget> other =
        m_itemDropTarget ? m_folderDropTarget : ComPtr<shellns::IDropTarget>();
    const QString targetCaption = m_dropTargetItem ? m_dropTargetItem->Caption() : QString();
    bool executeDrop = true;
    if (OnBeforeShellDrop) {
        // The handler is called through a local copy. It may set executeDrop to false to cancel
        // the drop.
        const auto handler = OnBeforeShellDrop;
        handler(this, m_dropTargetItem, executeDrop);
    }
    com::HRESULT hr = com::E_FAIL;
    if (executeDrop && target) {
        *effect = copyModeEffects() & allowed;
        if (other)
            other->DragLeave();
        hr = target->Drop(data, keyState, pt, effect);
        if (com::FAILED(hr))
            *effect = DROPEFFECT_NONE;
    } else {
        if (target)
            target->DragLeave();
        if (other)
            other->DragLeave();
    }
    // Cleared before reporting, because ReportOperation may re-read the list.
    clearDragState();
    if (com::SUCCEEDED(hr) && executeDrop && !names.isEmpty()) {
        // The destination is the pane's path plus the drop item's caption, or the path alone for
        // the empty space.
        const QString destination = Path() + targetCaption;
        if (*effect != DROPEFFECT_NONE) {
            TDadShellOperations code = opDropped;
            // Move takes precedence over copy in the report. A link is reported as opDropped
            // alone.
            if (*effect & DROPEFFECT_MOVE)
                code |= opMove;
            else if (*effect & DROPEFFECT_COPY)
                code |= opCopy;
            ReportOperation(code, names, destination);
        } else if (!existingFileOrFolder(names.first())) {
            // Nothing reported, but the files left where they were: a move.
            ReportOperation(opDropped | opMove, names, destination);
        }
    }
    return hr;
}
