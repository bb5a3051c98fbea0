/*
 * Tracks how far item indexes can be trusted. markStale lowers a single mark to the first row
 * whose index may be wrong, and ensureIndexes renumbers from that mark on the next read, then
 * resets it.
 */
#include "platform/ui/listview/ItemArray.h"

#include <algorithm>

namespace ui::listview {

void ItemArray::markStale(int from) {
    if (from < m_items.Count())
        m_staleFrom = std::min(m_staleFrom, from);
}

void ItemArray::ensureIndexes() {
    if (m_staleFrom == INT_MAX)
        return;
    const int from = m_staleFrom;
    m_staleFrom = INT_MAX;
    m_items.renumber(from);
}

int ItemArray::rowOf(const TListItem* item) {
    ensureIndexes();
    const int row = item->m_index;
    // An index counts only if that row still holds the same item, so a removed item gives -1.
    return row >= 0 && row < m_items.Count() &&
                   m_items.m_items[static_cast<std::size_t>(row)].get() == item
               ? row
               : -1;
}

QString ItemArray::checkConsistency() const {
    // Only rows before the stale mark are checked.
    const std::size_t fresh = std::min(size(), static_cast<std::size_t>(m_staleFrom));
    for (std::size_t row = 0; row < fresh; ++row) {
        if (at(row)->m_index != static_cast<int>(row))
            return QStringLiteral("row %1 has index %2 before the stale mark %3")
                .arg(row)
                .arg(at(row)->m_index)
                .arg(m_staleFrom);
    }
    return {};
}

} // namespace ui::listview
