#pragma once
// How a file pane puts its items in order: the direction, the text order of
// the columns the folder does not compare itself, and the fast sort through
// keys for the columns it does.

#include "platform/ui/ListView.h"

#include <QCollator>
#include <QString>
#include <optional>
#include <vector>

class TPaneSorter {
public:
    TPaneSorter();

    bool descending() const { return m_descending; }
    void setDescending(bool value) { m_descending = value; }
    // +1 ascending, -1 descending: what an ascending order is multiplied by.
    int sign() const { return m_descending ? -1 : 1; }

    // The items in the folder's own order for a column, through a key made once
    // per item instead of a comparison per pair; the parent entry first in
    // either direction. None when an item has no record or a malformed id
    // list: the caller then compares pair by pair.
    std::optional<std::vector<ui::TListItem*>> orderByKeys(const std::vector<ui::TListItem*>& items,
                                                           int shellColumn) const;

    // Two texts in the locale's order, ignoring case, in the direction: -1, 0 or 1.
    int compareTexts(const QString& a, const QString& b) const;

private:
    bool m_descending = false;
    QCollator m_collator;
};
