#pragma once
// The selection of the list-view control as plain state (private to
// platform/ui): which items are selected, how many, which one has the focus,
// and the mirror of all that in Qt's selection model. The item flags are the
// truth; Qt's selection follows them, except for changes Qt makes itself on
// user input, which come back through takeFromQt and focusFromQt.
//
// It is a template over the item array so a test can drive it with a small
// fake array and a fake mirror. The array type provides:
//   using Item; size(); at(row); rowOf(item) (-1: not in the array);
//   generation() (changes with every addition, removal and reordering);
//   updating() (the mirror waits for the end of the update bracket);
//   static isSelected(item) and setSelectedFlag(item, value).

#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace ui::listview {

// Qt's side of the selection, in rows the views know.
class SelectionMirror {
public:
    // The rows Qt knows; inside an update bracket they may lag behind the array.
    virtual int knownRows() const = 0;
    virtual void selectRows(const std::vector<int>& on, const std::vector<int>& off) = 0;
    // Qt's selection becomes exactly these rows.
    virtual void replaceRows(const std::vector<int>& rows) = 0;
    virtual void clearRows() = 0;
    virtual bool isRowSelected(int row) const = 0;
    virtual int currentRow() const = 0; // -1: none
    virtual void setCurrentRow(int row) = 0;

protected:
    ~SelectionMirror() = default;
};

template <class Array> class SelectionState {
public:
    using Item = typename Array::Item;

    SelectionState(Array& items, SelectionMirror& mirror) : m_items(items), m_mirror(mirror) {}

    int count() const { return m_count; }
    Item* focused() const { return m_focused; }
    bool mirrorWaiting() const { return m_mirrorWaiting; }

    // The first selected item. No item above the hint's row is selected while
    // the array keeps its generation, so a run of calls (one per change
    // report) walks the array once.
    Item* first() {
        if (m_count == 0)
            return nullptr;
        if (m_hintGeneration != m_items.generation()) {
            m_hintGeneration = m_items.generation();
            m_noSelectionAbove = 0;
        }
        for (std::size_t row = m_noSelectionAbove; row < m_items.size(); ++row) {
            if (Array::isSelected(m_items.at(row))) {
                m_noSelectionAbove = row;
                return m_items.at(row);
            }
        }
        m_noSelectionAbove = m_items.size();
        return nullptr;
    }

    std::vector<Item*> selectedItems() const {
        std::vector<Item*> result;
        if (m_count == 0)
            return result;
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            if (Array::isSelected(m_items.at(row)))
                result.push_back(m_items.at(row));
        }
        return result;
    }

    // Selects or deselects an item by code and mirrors it; without multiple
    // selection, selecting deselects the others first. Returns the changed
    // items, the given one last; empty when nothing changed.
    std::vector<Item*> select(Item* item, bool value, bool multiSelect) {
        if (Array::isSelected(item) == value)
            return {};
        std::vector<Item*> changed;
        if (value && !multiSelect)
            changed = selectedItems();
        for (Item* other : changed)
            setState(other, false);
        setState(item, value);
        changed.push_back(item);
        mirrorItems(changed);
        return changed;
    }

    // Deselects every item; returns those that changed.
    std::vector<Item*> clear() {
        std::vector<Item*> changed = selectedItems();
        if (changed.empty())
            return changed;
        for (Item* item : changed)
            setState(item, false);
        if (m_items.updating())
            m_mirrorWaiting = true;
        else
            m_mirror.clearRows();
        return changed;
    }

    // Selects every item; returns those that changed.
    std::vector<Item*> selectAll() {
        std::vector<Item*> changed;
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            if (!Array::isSelected(m_items.at(row)))
                changed.push_back(m_items.at(row));
        }
        if (changed.empty())
            return changed;
        for (Item* item : changed)
            setState(item, true);
        if (m_items.updating()) {
            m_mirrorWaiting = true;
        } else {
            std::vector<int> rows(m_items.size());
            for (std::size_t row = 0; row < rows.size(); ++row)
                rows[row] = static_cast<int>(row);
            m_mirror.selectRows(rows, {});
        }
        return changed;
    }

    // Moves the focus by code (null: none) and mirrors it. An item that is
    // not in the array takes no focus. Returns false when nothing changed.
    bool focus(Item* item) {
        if (item == m_focused || (item && m_items.rowOf(item) < 0))
            return false;
        m_focused = item;
        if (m_items.updating())
            m_mirrorWaiting = true;
        else
            syncCurrent();
        return true;
    }

    // Selection changes Qt made, by rows; returns the items that changed.
    std::vector<Item*> takeFromQt(const std::vector<int>& deselected,
                                  const std::vector<int>& selected) {
        std::vector<Item*> changed;
        const auto apply = [&](const std::vector<int>& rows, bool value) {
            for (const int row : rows) {
                if (row < 0 || static_cast<std::size_t>(row) >= m_items.size())
                    continue;
                Item* item = m_items.at(static_cast<std::size_t>(row));
                if (Array::isSelected(item) != value) {
                    setState(item, value);
                    changed.push_back(item);
                }
            }
        };
        apply(deselected, false);
        apply(selected, true);
        return changed;
    }

    // Qt moved its current row (-1: none); returns the items whose focus
    // changed, the one that lost it first.
    std::vector<Item*> focusFromQt(int row) {
        Item* now = row >= 0 && static_cast<std::size_t>(row) < m_items.size()
                        ? m_items.at(static_cast<std::size_t>(row))
                        : nullptr;
        if (now == m_focused)
            return {};
        std::vector<Item*> changed;
        if (m_focused)
            changed.push_back(m_focused);
        if (now)
            changed.push_back(now);
        m_focused = now;
        return changed;
    }

    // An item leaves the array: its selection no longer counts, its focus goes.
    void forget(const Item* item) {
        if (m_focused == item)
            m_focused = nullptr;
        if (Array::isSelected(item))
            --m_count;
    }
    void forgetAll() {
        m_focused = nullptr;
        m_count = 0;
    }

    // Makes Qt's current row match the focused item.
    void syncCurrent() {
        const int wanted = mirrorRowOf(m_focused);
        if (m_mirror.currentRow() != wanted)
            m_mirror.setCurrentRow(wanted);
    }

    // Makes Qt's selection and current row match the items again.
    void reapplyMirror() {
        m_mirrorWaiting = false;
        std::vector<int> rows;
        if (m_count > 0) {
            for (std::size_t row = 0; row < m_items.size(); ++row) {
                if (Array::isSelected(m_items.at(row)))
                    rows.push_back(static_cast<int>(row));
            }
        }
        m_mirror.replaceRows(rows);
        syncCurrent();
    }

    // After the views changed shape (columns added): the mirror is made again,
    // now or at the end of the bracket.
    void refreshMirror() {
        if (m_count == 0)
            return;
        if (m_items.updating())
            m_mirrorWaiting = true;
        else
            reapplyMirror();
    }
    void mirrorLater() { m_mirrorWaiting = true; }

    // Empty when the invariants hold, else the first one broken: the count
    // against the item flags, the first-selected hint, the focused item in
    // the array and, outside update brackets, Qt's selection and current row
    // against the items and no mirror left waiting.
    QString checkConsistency() const {
        int selected = 0;
        int focusedRow = -1;
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            if (m_items.at(row) == m_focused)
                focusedRow = static_cast<int>(row);
            const bool on = Array::isSelected(m_items.at(row));
            selected += on ? 1 : 0;
            if (on && row < m_noSelectionAbove && m_hintGeneration == m_items.generation())
                return QStringLiteral("row %1 is selected above the first-selected hint %2")
                    .arg(row)
                    .arg(m_noSelectionAbove);
        }
        if (selected != m_count)
            return QStringLiteral("%1 items are selected, the count says %2")
                .arg(selected)
                .arg(m_count);
        if (m_hintGeneration == m_items.generation() && m_noSelectionAbove > m_items.size())
            return QStringLiteral("the first-selected hint %1 lies past the last row")
                .arg(m_noSelectionAbove);
        if (m_focused && focusedRow < 0)
            return QStringLiteral("the focused item is not in the array");
        if (m_items.updating())
            return {};
        if (m_mirrorWaiting)
            return QStringLiteral("the selection mirror waits outside an update bracket");
        if (m_mirror.knownRows() != static_cast<int>(m_items.size()))
            return QStringLiteral("Qt knows %1 rows, the array has %2")
                .arg(m_mirror.knownRows())
                .arg(m_items.size());
        for (std::size_t row = 0; row < m_items.size(); ++row) {
            const int qtRow = static_cast<int>(row);
            if (m_mirror.isRowSelected(qtRow) != Array::isSelected(m_items.at(row)))
                return QStringLiteral("row %1 is %2 in Qt's selection but not in the item")
                    .arg(row)
                    .arg(m_mirror.isRowSelected(qtRow) ? QStringLiteral("selected")
                                                       : QStringLiteral("deselected"));
        }
        if (m_mirror.currentRow() != focusedRow)
            return QStringLiteral("Qt's current row is %1, the focused item's row %2")
                .arg(m_mirror.currentRow())
                .arg(focusedRow);
        return {};
    }

private:
    // Sets an item's flag; only items in the array count.
    void setState(Item* item, bool value) {
        if (Array::isSelected(item) == value)
            return;
        Array::setSelectedFlag(item, value);
        const int row = m_items.rowOf(item);
        if (row < 0)
            return;
        m_count += value ? 1 : -1;
        if (value && static_cast<std::size_t>(row) < m_noSelectionAbove)
            m_noSelectionAbove = static_cast<std::size_t>(row);
    }

    // The item's row as Qt knows it, or -1.
    int mirrorRowOf(const Item* item) const {
        if (!item)
            return -1;
        const int row = m_items.rowOf(item);
        return row < m_mirror.knownRows() ? row : -1;
    }

    void mirrorItems(const std::vector<Item*>& items) {
        if (m_items.updating()) {
            m_mirrorWaiting = true;
            return;
        }
        std::vector<int> on;
        std::vector<int> off;
        for (const Item* item : items) {
            const int row = mirrorRowOf(item);
            if (row >= 0)
                (Array::isSelected(item) ? on : off).push_back(row);
        }
        if (!on.empty() || !off.empty())
            m_mirror.selectRows(on, off);
    }

    Array& m_items;
    SelectionMirror& m_mirror;
    Item* m_focused = nullptr;
    int m_count = 0;
    // No item above this row is selected while the array has the generation
    // the hint was taken at.
    std::size_t m_noSelectionAbove = 0;
    std::uint64_t m_hintGeneration = 0;
    bool m_mirrorWaiting = false;
};

} // namespace ui::listview
