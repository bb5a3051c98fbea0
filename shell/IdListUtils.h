#pragma once
// Free functions over item id lists. Results described as new belong to the
// caller (an `IdList` frees itself). Every function refuses a malformed list:
// it answers 0 or none instead of reading past it.

#include "platform/namespace/IdList.h"

using shellns::IdList;
using shellns::IdListSpan;

// Byte size including the 2-byte terminator; 0 for none or a malformed list.
std::size_t IDListSize(IdListSpan list);
// Number of items; 0 for none, the empty list, or a malformed list.
int IDListItemCount(IdListSpan list);
// A new copy; none for none, a malformed list, or when allocation fails.
IdList CopyIDList(IdListSpan list);
// The first list without its terminator followed by the second; either may be none.
IdList ConcatIDLists(IdListSpan first, IdListSpan second);
// A new one-item list of item n (0-based); n equal to the item count gives an
// empty list, a larger (or negative) n none.
IdList IDListItem(IdListSpan list, int n);
// A new copy cut to its first n items.
IdList IDListHead(IdListSpan list, int n);
// IDListItem of the last item.
IdList LastIDListItem(IdListSpan list);
// A zero-filled block of n bytes from the task allocator.
void* AllocZeroed(std::size_t n);
