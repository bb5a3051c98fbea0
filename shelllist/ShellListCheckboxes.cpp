// The pane's check boxes: the state images, each item's check state from the
// link's selection list, and toggling a check.

#include "platform/rtl/Application.h"
#include "shelllist/ShellList.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

using ui::TListItem;

// Check boxes need a shell link: without one, a request to turn them on becomes a request to turn
// them off. An unchanged value returns at once. Otherwise FullRefresh re-reads the items, so
// updateCheckState sets each item's state again.
void TDadShellList::setCheckboxes(bool value) {
    if (value && !m_shellLink)
        value = false;
    if (value == m_checkboxes)
        return;
    m_checkboxes = value;
    if (value) {
        // The image list is created before it is handed to the view. On the way off, the click
        // handler and the view's images are dropped before the list is freed, so the view never
        // holds a freed list.
        m_checkStateImages = std::make_unique<TDadSelectionStateImageList>();
        setStateImages(m_checkStateImages.get());
        TListView::OnStateImageClick = [this](ui::TListView*, TListItem* item) {
            ToggleCheck(item);
        };
    } else {
        TListView::OnStateImageClick = nullptr;
        setStateImages(nullptr);
        m_checkStateImages.reset();
    }
    FullRefresh();
}

void TDadShellList::updateCheckState(TListItem* item, const TDadShellListItem& rec) {
    // Parent entries get no check state. The state comes from the selection list, looked up by the
    // absolute ID list: the shown folder's list joined with the item's own.
    if (!m_checkboxes || !m_shellLink || rec.parentEntry)
        return;
    if (TDadSelectionList* selection = m_shellLink->SelectionList())
        item->setStateIndex(selection->SelectionStateOf(ConcatIDLists(FolderIdList(), rec.idList)) &
                            0x7F);
}

void TDadShellList::ToggleCheck(TListItem* item) {
    const TDadShellListItem* rec = record(item);
    TDadSelectionList* selection = m_shellLink ? m_shellLink->SelectionList() : nullptr;
    // Nothing changes for an item without a record, a parent entry, a pane with no selection list,
    // or an item whose state is ssNotSelectable.
    if (!rec || rec->parentEntry || !selection)
        return;
    const rtl::BusyCursor busy;
    const IdList absolute = ConcatIDLists(FolderIdList(), rec->idList);
    const int state = selection->SelectionStateOf(absolute);
    if (state == ssNotSelectable)
        return;
    int newState = state;
    {
        selection->BeginUpdate();
        // The selection list's change refreshes the link's controls; this one
        // has its new state already and keeps its items meanwhile.
        const auto endUpdate = qScopeGuard([&] {
            // The rollback sets m_fullRefreshing only while EndUpdate runs and restores the
            // earlier value afterwards. The scope guard runs EndUpdate even if the changes below
            // throw.
            const QScopedValueRollback refreshing(m_fullRefreshing, true);
            selection->EndUpdate();
        });
        // A selected item is removed. Any other selectable state adds the item, and also its
        // selection root when SelectionRootOfIDList gives one.
        if (state == ssSelected) {
            selection->RemoveIDList(absolute);
        } else {
            selection->AddIDList(absolute);
            if (const IdList root = selection->SelectionRootOfIDList(absolute))
                selection->AddIDList(root);
        }
        // The new state is read back rather than assumed, because adding a root can leave the item
        // in a state other than selected.
        newState = selection->SelectionStateOf(absolute) & 0x7F;
        item->setStateIndex(newState);
    }
    // The listener is called after EndUpdate, with the state as the selection list now reports it.
    if (OnCheckStateChanged)
        OnCheckStateChanged(this, item->Index(), ItemPath(item),
                            static_cast<TDadSelectionState>(newState));
}
