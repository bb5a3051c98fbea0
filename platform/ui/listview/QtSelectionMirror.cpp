/*
 * Translates the control's row lists into calls on Qt's selection model, and Qt's reported ranges
 * back into rows. Each change to Qt's selection or current index runs under a Quiet guard on the
 * shared EchoLock, so the resulting signals count as echo and the views keep their scroll
 * position.
 */
#include "platform/ui/listview/QtSelectionMirror.h"

#include <algorithm>

namespace ui::listview {

// Takes the rows by value because it sorts them; duplicates merge because the test is <=, so
// {5,2,3,3} sorts to 2,3,3,5 and gives the ranges 2–3 and 5–5, each spanning every column.
QItemSelection QtSelectionMirror::rowsSelection(std::vector<int> rows) const {
    QItemSelection result;
    std::sort(rows.begin(), rows.end());
    const int last = m_model.lastColumn();
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        result.append(QItemSelectionRange(m_model.index(rows[i], 0), m_model.index(rows[j], last)));
        i = j + 1;
    }
    return result;
}

void QtSelectionMirror::selectRows(const std::vector<int>& on, const std::vector<int>& off) {
    const Quiet quiet(m_lock);
    // Deselect runs before Select, so a row in both lists ends selected.
    if (!off.empty())
        m_selection.select(rowsSelection(off), QItemSelectionModel::Deselect);
    if (!on.empty())
        m_selection.select(rowsSelection(on), QItemSelectionModel::Select);
}

void QtSelectionMirror::replaceRows(const std::vector<int>& rows) {
    const Quiet quiet(m_lock);
    m_selection.select(rowsSelection(rows), QItemSelectionModel::ClearAndSelect);
}

void QtSelectionMirror::clearRows() {
    const Quiet quiet(m_lock);
    m_selection.clearSelection();
}

bool QtSelectionMirror::isRowSelected(int row) const {
    return m_selection.isSelected(m_model.index(row, 0));
}

int QtSelectionMirror::currentRow() const {
    const QModelIndex current = m_selection.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void QtSelectionMirror::setCurrentRow(int row) {
    const Quiet quiet(m_lock);
    // NoUpdate moves only the current index and leaves the selection alone; a negative row clears
    // it.
    m_selection.setCurrentIndex(row >= 0 ? m_model.index(row, 0) : QModelIndex(),
                                QItemSelectionModel::NoUpdate);
}

std::vector<int> QtSelectionMirror::rowsOf(const QItemSelection& ranges) {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : ranges) {
        if (range.left() > 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    return rows;
}

} // namespace ui::listview
