#pragma once
// The state images of a pane with check boxes, one per selection state:
// index 1 not selectable (a greyed box), 2 checked, 3 unchecked, 4 partly
// selected (a greyed check); index 0 is an unchecked box that is not used.

#include "platform/ui/ImageList.h"

class TDadSelectionStateImageList : public ui::TImageList {
public:
    TDadSelectionStateImageList();
};
