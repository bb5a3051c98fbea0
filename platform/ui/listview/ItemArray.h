#pragma once
// The control's item array as its pieces see it (private to platform/ui): the
// items in row order, their lazily renumbered indices and a generation that
// counts every addition, removal and reordering, so code that ran a handler
// can tell whether the array changed under it.

#include "platform/ui/ListView.h"

#include <QString>
#include <climits>
#include <cstdint>

namespace ui::listview {

class ItemArray {
public:
    using Item = TListItem;

    explicit ItemArray(TListItems& items) : m_items(items) {}

    std::size_t size() const { return m_items.m_items.size(); }
    TListItem* at(std::size_t row) const { return m_items.m_items[row].get(); }
    // Inside an update bracket the views are told of changes only at its end.
    bool updating() const { return m_items.isUpdating(); }
    // Inside a bracket that added or removed items, the rows the views know
    // no longer match the array.
    bool rowsStale() const { return updating() && m_items.m_changedInUpdate; }

    std::uint64_t generation() const { return m_generation; }
    void changed() { ++m_generation; }

    // Indices are renumbered lazily: from the stale mark on they may be wrong.
    void markStale(int from);
    void forgetStale() { m_staleFrom = INT_MAX; }
    void ensureIndexes();
    // The item's row, or -1 when it is not in the array (any more).
    int rowOf(const TListItem* item);

    static bool isSelected(const TListItem* item) { return item->m_selected; }
    static void setSelectedFlag(TListItem* item, bool value) { item->m_selected = value; }

    // Empty when every index before the stale mark is right, else what is wrong.
    QString checkConsistency() const;

private:
    TListItems& m_items;
    int m_staleFrom = INT_MAX;
    std::uint64_t m_generation = 0;
};

} // namespace ui::listview
