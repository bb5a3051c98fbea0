#include "platform/ui/shellwindows/PropertiesWindow.h"

namespace shellwindows {

bool showPropertiesWindow(kernel::HWND, std::vector<shellns::IdList>) {
    return false;
}

} // namespace shellwindows
