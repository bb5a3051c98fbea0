// The items, the item array and the columns of the list-view control.

#include "platform/ui/listview/ListViewImpl.h"

#include "platform/rtl/BackgroundDisposal.h"
#include "platform/ui/Guard.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <algorithm>

namespace ui {

using listview::Quiet;

rtl::EGeneralError listIndexError(int index) {
    return rtl::EGeneralError(
        QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

// ---- The array ------------------------------------------------------------------

// An item leaves the array: nothing may point at it any more.
void TListView::Impl::forget(TListItem* item) {
    // Each of these three can hold a raw pointer to the item (the model's editing and asking items
    // among them), so all of them must drop it before the item is disposed of.
    selection.forget(item);
    reports.forget(item);
    model->forgetItem(item);
}

// The counterpart of forget() for Clear(), which has already swapped the whole array out.
void TListView::Impl::forgetAll() {
    selection.forgetAll();
    reports.forgetAll();
    model->forgetAllItems();
}

// The unique_ptr is moved out of its slot before the erase, so the item stays alive while it is
// forgotten and is only handed to reports.dispose() at the end. markStale(row) marks the indexes
// from this row on as out of date; they are renumbered later through ensureIndexes().
void TListView::Impl::removeRow(int row) {
    TListItems& items = q->m_items;
    const auto position = items.m_items.begin() + row;
    std::unique_ptr<TListItem> owned;
    // Counts as a change of the array, so a caller comparing array.generation() before and after
    // (sort(), Delete()) sees it.
    array.changed();
    // Inside an update bracket the views are not told: the model's row count lags behind, and
    // m_changedInUpdate makes the outermost EndUpdate() send one reset instead.
    if (array.updating()) {
        owned = std::move(*position);
        items.m_items.erase(position);
        array.markStale(row);
        forget(owned.get());
        items.m_changedInUpdate = true;
    } else {
        const Quiet quiet(echo);
        // Qt requires the begin/end pair around the erase; endRemoveItem() lowers the model's row
        // count in between.
        model->beginRemoveItem(row);
        owned = std::move(*position);
        items.m_items.erase(position);
        array.markStale(row);
        forget(owned.get());
        model->endRemoveItem();
        selection.syncCurrent(); // Qt moves its current index to a neighbour
    }
    reports.dispose(std::move(owned));
}

// The end of the outermost update bracket: one reset when items were added or
// removed, then the selection mirror and a repaint when they wait.
void TListView::Impl::endUpdate() {
    TListItems& items = q->m_items;
    if (items.m_changedInUpdate) {
        items.m_changedInUpdate = false;
        {
            const Quiet quiet(echo);
            model->resetItems();
        }
        selection.mirrorLater();
        // The reset has just repainted every row, so a waiting repaint would only repeat it.
        repaintWaiting = false;
    }
    // A model reset clears the views' selection, so the mirror is put back after the reset and not
    // before.
    if (selection.mirrorWaiting())
        selection.reapplyMirror();
    if (repaintWaiting) {
        repaintWaiting = false;
        model->allRowsChanged();
    }
}

bool TListView::Impl::sort(const TCompare& compare, std::intptr_t data) {
    auto& items = q->m_items.m_items;
    const std::size_t count = items.size();
    // applyOrder() reads each item's m_index as its old row, so the indexes must be fresh before
    // the pointers are taken.
    array.ensureIndexes();
    std::vector<TListItem*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].get();
    const std::uint64_t before = array.generation();
    // stable_sort keeps items that compare equal in their current order. guardedDeferred returns
    // false when the comparison fails.
    const bool sorted = guardedDeferred([&] {
        std::stable_sort(order.begin(), order.end(),
                         [&](TListItem* a, TListItem* b) { return compare(a, b, data) < 0; });
    });
    // If the comparison changed the array, the pointers in order may no longer match the items, so
    // nothing is applied.
    if (!sorted || array.generation() != before || items.size() != count)
        return false; // a failing comparison, or one that changed the array
    return applyOrder(order);
}

// order must hold exactly the current items, each once; sort() checks this. Example: items A,B,C
// (indexes 0,1,2) and order C,A,B give newRowOfOldRow = {1,2,0}, and afterwards C,A,B carry
// indexes 0,1,2.
bool TListView::Impl::applyOrder(std::vector<TListItem*> order) {
    auto& items = q->m_items.m_items;
    const std::size_t count = items.size();
    array.changed();

    // The views hear of the reorder only when the array's rows are not stale. The top item is
    // remembered only when a scroll bar has moved, because at the origin nothing needs restoring.
    const bool tellViews = !array.rowsStale();
    QAbstractItemView* view = currentView();
    TListItem* top = nullptr;
    if (tellViews &&
        (view->verticalScrollBar()->value() > 0 || view->horizontalScrollBar()->value() > 0))
        top = topItem();

    std::vector<int> newRowOfOldRow(count);
    if (tellViews)
        model->beginReorder();
    // Ownership passes from the old slots to the new ones without deleting anything: every pointer
    // is released here and each one is adopted again below.
    for (auto& owned : items)
        owned.release();
    for (std::size_t row = 0; row < count; ++row) {
        // Each item's old index is read before its own m_index is overwritten, and every item
        // appears once, so no index is read after it has changed.
        newRowOfOldRow[static_cast<std::size_t>(order[row]->m_index)] = static_cast<int>(row);
        items[row].reset(order[row]);
        order[row]->m_index = static_cast<int>(row);
    }
    if (tellViews) {
        const Quiet quiet(echo);
        model->endReorder(newRowOfOldRow);
    }
    if (top) // the item at the top stays there
        view->scrollTo(model->indexOf(top), QAbstractItemView::PositionAtTop);
    return true;
}

// ---- TListItem ------------------------------------------------------------------

QString TListItem::Caption() const {
    // The item's own caption hides the source; an item without an owner or source has an empty
    // caption.
    if (m_caption)
        return *m_caption;
    if (m_owner && m_owner->m_captionSource)
        return m_owner->m_captionSource(this);
    return {};
}

void TListItem::setCaption(const QString& caption) {
    // Effective captions are compared, so setting the text the caption source already gives, or
    // clearing an own caption equal to the source's, causes no repaint and no ctText report.
    const QString before = Caption();
    if (caption.isNull())
        m_caption.reset(); // back to the caption source
    else if (m_caption)
        *m_caption = caption;
    else
        m_caption = std::make_unique<QString>(caption);
    if (Caption() == before)
        return;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.reports.reportOne(this, TItemChange::ctText);
}

QStringList TListItem::SubItems() const {
    // The item's own list hides the source entirely. The source is used only when it has both
    // callbacks.
    if (m_subItems)
        return *m_subItems;
    QStringList texts;
    const TListView::TSubItemSource* source = m_owner ? &m_owner->m_subItemSource : nullptr;
    if (source && source->count && source->text) {
        const int count = source->count(this);
        for (int i = 0; i < count; ++i)
            texts.append(source->text(this, i));
    }
    return texts;
}

QString TListItem::SubItem(int index) const {
    // QStringList::value returns an empty string for an index out of range, so a negative or too
    // large index is no error.
    if (m_subItems)
        return m_subItems->value(index);
    const TListView::TSubItemSource* source = m_owner ? &m_owner->m_subItemSource : nullptr;
    if (!source || !source->count || !source->text || index < 0 || index >= source->count(this))
        return {};
    return source->text(this, index);
}

void TListItem::setSubItems(const QStringList& subItems) {
    // An empty list drops the own list, so the sub-items come from the source again. This always
    // repaints and reports nothing.
    if (subItems.isEmpty())
        m_subItems.reset();
    else
        m_subItems = std::make_unique<QStringList>(subItems);
    m_owner->d->repaint(this);
}

void TListItem::addSubItem(const QString& text) {
    // Once the own list exists, the source's texts are no longer read: adding one text to a
    // source-fed item leaves it with just that text.
    if (!m_subItems)
        m_subItems = std::make_unique<QStringList>();
    m_subItems->append(text);
    m_owner->d->repaint(this);
}

void TListItem::setImageIndex(int index) {
    // Like the other two index setters, this repaints only on a real change and reports nothing.
    if (m_imageIndex == index)
        return;
    m_imageIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setOverlayIndex(int index) {
    if (m_overlayIndex == index)
        return;
    m_overlayIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setStateIndex(int index) {
    if (m_stateIndex == index)
        return;
    m_stateIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setCut(bool value) {
    // Unlike the image indexes, cut and drop-target changes are reported as ctState.
    if (m_cut == value)
        return;
    m_cut = value;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.reports.reportOne(this, TItemChange::ctState);
}

void TListItem::setDropTarget(bool value) {
    if (m_dropTarget == value)
        return;
    m_dropTarget = value;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.reports.reportOne(this, TItemChange::ctState);
}

bool TListItem::Focused() const {
    return m_owner->d->selection.focused() == this;
}

void TListItem::setFocused(bool value) {
    TListView::Impl& d = *m_owner->d;
    TListItem* previous = d.selection.focused();
    // Returns when nothing would change. Unfocusing an item that is not focused leaves another
    // item's focus alone: with A focused, B.setFocused(false) does nothing.
    if (value == (previous == this))
        return;
    if (!d.selection.focus(value ? this : nullptr))
        return; // an item that has left the array takes no focus
    // When focus moves from one item to another, both are reported in one report.
    if (previous && value)
        d.reports.report({previous, this}, TItemChange::ctState);
    else
        d.reports.reportOne(this, TItemChange::ctState);
}

void TListItem::setSelected(bool value) {
    TListView::Impl& d = *m_owner->d;
    // The selection works out which items change state, given multiSelect, and those changes are
    // reported.
    d.reportStates(d.selection.select(this, value, d.multiSelect));
}

int TListItem::Index() const {
    // m_index may be stale after inserts and removals, so the indexes are brought up to date
    // first.
    m_owner->d->array.ensureIndexes();
    return m_index;
}

QRect TListItem::DisplayRect(TDisplayCode code) const {
    return m_owner->d->displayRect(this, code);
}

void TListItem::MakeVisible(bool partialOK) {
    m_owner->d->makeVisible(this, partialOK);
}

bool TListItem::EditCaption() {
    return m_owner->d->editCaption(this);
}

void TListItem::Update() {
    m_owner->d->repaint(this);
}

void TListItem::Delete() {
    // rowOf() gives a negative row for an item no longer in the array, and then nothing happens.
    const int row = m_owner->d->array.rowOf(this);
    if (row >= 0)
        m_owner->m_items.Delete(row);
}

// ---- TListItems -----------------------------------------------------------------

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        throw listIndexError(index);
    return m_items[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add() {
    return Insert(Count());
}

TListItem* TListItems::Insert(int index) {
    // Out-of-range positions are clamped, not rejected: with 3 items, Insert(-5) inserts at 0 and
    // Insert(100) inserts at 3.
    index = std::clamp(index, 0, Count());
    TListView::Impl& d = *m_owner->d;
    std::unique_ptr<TListItem> item(new TListItem(m_owner));
    TListItem* result = item.get();
    result->m_index = index;
    d.array.changed();
    const auto position = m_items.begin() + index;
    if (isUpdating()) {
        m_items.insert(position, std::move(item));
        // The new item's own index is already right; only the items after it moved by one.
        d.array.markStale(index + 1);
        m_changedInUpdate = true;
        return result;
    }
    const Quiet quiet(d.echo);
    d.model->beginInsertItem(index);
    m_items.insert(position, std::move(item));
    d.array.markStale(index + 1);
    d.model->endInsertItem();
    return result;
}

// OnDeletion runs while the item is still in the array; the handler may
// change the array, so the item is looked up again afterwards.
void TListItems::Delete(int index) {
    // Item() throws for an index out of range, before any handler runs.
    TListItem* item = Item(index);
    TListView::Impl& d = *m_owner->d;
    // This guards against a handler that deletes the same item again from its own OnDeletion.
    if (d.reports.isDeleting(item))
        return; // its OnDeletion is running already
    d.reports.startDeleting(item);
    // The scope guard ends the deleting state even when the handler throws.
    const auto done = qScopeGuard([&] { d.reports.finishDeleting(item); });
    const std::uint64_t before = d.array.generation();
    if (const auto handler = m_owner->OnDeletion)
        handler(m_owner, item);
    int row = index;
    // If the generation is unchanged, the item is still at index. Otherwise it is found again by
    // pointer.
    if (d.array.generation() != before) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [item](const auto& owned) { return owned.get() == item; });
        if (found == m_items.end())
            return; // the handler removed it
        row = static_cast<int>(found - m_items.begin());
    }
    d.removeRow(row);
}

// The items leave the array first (one reset for the views), then OnDeletion
// runs for each of them in order.
void TListItems::Clear() {
    if (m_items.empty())
        return;
    TListView::Impl& d = *m_owner->d;
    std::vector<std::unique_ptr<TListItem>> gone;
    // The array is emptied before any handler runs, so OnDeletion already sees an empty list.
    gone.swap(m_items);
    d.array.changed();
    d.array.forgetStale();
    d.forgetAll();
    if (isUpdating()) {
        m_changedInUpdate = true;
    } else {
        const Quiet quiet(d.echo);
        d.model->resetItems();
    }
    // Declared after gone, this guard runs before gone is destroyed, and it also runs when a
    // handler throws.
    const auto dispose = qScopeGuard([&] {
        // An item whose OnDeletion still runs is kept; the rest go with `gone`,
        // a large list's on the disposal thread.
        for (auto& item : gone) {
            // An item whose Delete() is still running in an outer call would be freed under it, so
            // it goes to reports.dispose() instead.
            if (d.reports.isDeleting(item.get()))
                d.reports.dispose(std::move(item));
        }
        if (gone.size() >= static_cast<std::size_t>(rtl::kBackgroundDisposalThreshold))
            rtl::disposeInBackground(std::move(gone));
    });
    if (const auto handler = m_owner->OnDeletion) {
        for (const auto& item : gone)
            handler(m_owner, item.get());
    }
}

void TListItems::BeginUpdate() {
    ++m_updateCount;
}

void TListItems::EndUpdate() {
    // An unmatched EndUpdate is ignored. Only the outermost one applies the waiting changes.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount > 0)
        return;
    m_owner->d->endUpdate();
    VELMORA_LISTVIEW_ASSERT_CONSISTENT(m_owner);
}

void TListItems::renumber(int from) {
    // A negative start counts from 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(0, from)); i < m_items.size(); ++i)
        m_items[i]->m_index = static_cast<int>(i);
}

// ---- TListColumns ---------------------------------------------------------------

TListColumn* TListColumns::Item(int index) const {
    if (index < 0 || index >= Count())
        throw listIndexError(index);
    return m_columns[static_cast<std::size_t>(index)].get();
}

TListColumn* TListColumns::Add() {
    // Like Clear(), this applies the columns at once unless a column update bracket is open.
    m_columns.push_back(std::make_unique<TListColumn>());
    TListColumn* column = m_columns.back().get();
    Changed();
    return column;
}

void TListColumns::Clear() {
    m_columns.clear();
    Changed();
}

void TListColumns::BeginUpdate() {
    ++m_updateCount;
}

void TListColumns::EndUpdate() {
    // Counts like TListItems::EndUpdate: an unmatched call is ignored, and only the outermost call
    // applies the columns.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        m_owner->d->applyColumns();
}

void TListColumns::Changed() {
    if (m_updateCount == 0)
        m_owner->d->applyColumns();
}

} // namespace ui
