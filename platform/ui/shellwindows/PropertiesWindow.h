#pragma once
// The properties window of namespace items ("Eigenschaften"): for a file or
// folder its name, type, location, size with the count of files and folders
// (counted on a worker thread), dates and attributes; for a drive its type,
// file system and space; for several items the totals. It is modeless and
// deletes itself when closed.

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/IdList.h"

#include <vector>

class QDialog;
class QWidget;

namespace shellwindows {

// The window, made but not shown (for tests and screenshots); it deletes
// itself when closed. None for no items.
QDialog* makePropertiesWindow(QWidget* parent, const std::vector<shellns::IdList>& absoluteItems);

// Shows the window for absolute id lists; false when no window can be shown
// (no widget application, or not on its GUI thread).
bool showPropertiesWindow(kernel::HWND owner, std::vector<shellns::IdList> absoluteItems);

} // namespace shellwindows
