/*
 * Works on item id lists by splitting each one into its items with the shellns helpers, checking
 * it and building a new list from the chosen items. A malformed list therefore yields 0 or none
 * instead of a partial result.
 */
#include "shell/IdListUtils.h"

#include "platform/com/Com.h"

#include <cstring>

std::size_t IDListSize(IdListSpan list) {
    return shellns::validIdListSize(list).value_or(0);
}

int IDListItemCount(IdListSpan list) {
    const auto items = shellns::idListItems(list);
    return items ? static_cast<int>(items->size()) : 0;
}

IdList CopyIDList(IdListSpan list) {
    return IdList::copyOf(list);
}

IdList ConcatIDLists(IdListSpan first, IdListSpan second) {
    // When either side is missing, the result is a copy of the other.
    if (!first.data())
        return CopyIDList(second);
    if (!second.data())
        return CopyIDList(first);
    auto a = shellns::idListItems(first), b = shellns::idListItems(second);
    if (!a || !b)
        return {};
    a->insert(a->end(), b->begin(), b->end());
    return IdList::fromItems(*a);
}

IdList IDListItem(IdListSpan list, int n) {
    const auto items = shellns::idListItems(list);
    // n may equal the count: for three items, n 3 gives the empty list and n 4 gives none.
    if (!items || n < 0 || n > static_cast<int>(items->size()))
        return {};
    if (n == static_cast<int>(items->size()))
        return IdList::empty();
    return IdList::fromItems({(*items)[n]});
}

IdList IDListHead(IdListSpan list, int n) {
    auto items = shellns::idListItems(list);
    if (!items || n < 0)
        return {};
    // An n at or beyond the count leaves the items whole, so the result is a full copy.
    if (n < static_cast<int>(items->size()))
        items->resize(n);
    return IdList::fromItems(*items);
}

IdList LastIDListItem(IdListSpan list) {
    const int count = IDListItemCount(list);
    // An empty list gives count 0 and so n 0, which equals the item count: the result is the empty
    // list, not none.
    return IDListItem(list, count > 0 ? count - 1 : 0);
}

void* AllocZeroed(std::size_t n) {
    void* block = com::CoTaskMemAlloc(n);
    if (block)
        std::memset(block, 0, n);
    return block;
}
