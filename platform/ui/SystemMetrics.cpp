/*
 * Returns fixed frame sizes by index: 1 for borders, 3 for dialog frames, 4 for frames, and 0 for
 * anything else.
 */
#include "platform/ui/SystemMetrics.h"

namespace ui {

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    default:
        return 0;
    }
}

} // namespace ui
