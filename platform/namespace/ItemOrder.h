#pragma once
// The namespace's order of items by a details column, as a comparison of two
// items and as sort keys for a whole set of items.

#include "platform/namespace/Items.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace shellns {

// The order of single items by a column: kinds in a fixed order, folders
// before files, then the column, then the name; 0 only for the same item.
// None when an item is malformed.
std::optional<int> compareItems(IdListSpan a, IdListSpan b, int column);

// The same for id lists of any depth, level by level.
std::optional<int> compareIdLists(IdListSpan a, IdListSpan b, int column);

// Sort keys for a set of single items: the byte order of two items' keys is
// exactly the order compareItems gives for `column`, for every kind of item
// and every column. A column that sorts by a text (a type, the attributes)
// ranks the distinct texts of the set once, so a key is only meaningful
// beside the keys of the same set. Appends one key per item to `keys` and the
// offset where each key ends to `ends`; false, with both as they were, when
// an item is malformed or the keys outgrow 4 GiB. Items that are gone (known
// by their name alone, from change reports) are matched, never sorted, and
// have no keys that agree with the comparison.
//
// `nameRanks`, when given, holds each item's place in the name order (column
// 0) of this set or of a set it is part of: a file's name is then written as
// that place, four bytes instead of the name's whole key.
bool appendItemSortKeys(QByteArray& keys, std::vector<std::uint32_t>& ends,
                        std::span<const IdListSpan> items, int column,
                        std::span<const std::uint32_t> nameRanks = {});

} // namespace shellns
