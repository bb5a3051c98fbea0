#pragma once
// Sizes of the window frames that placement code reckons with. The window
// manager draws the frames here, so these are the classic fixed figures, not
// measurements of the running desktop.

namespace ui {

enum : int {
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
};

// The figure of the given index; 0 for an index it does not know.
int GetSystemMetrics(int index);

} // namespace ui
