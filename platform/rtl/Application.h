#pragma once
// What the component layer needs of the application object. The GUI layer
// installs the real behaviour; until then the defaults here apply (no main
// window, messages to the error stream, no cursor changes).

#include "platform/kernel/WinTypes.h"

#include <QString>
#include <functional>

namespace rtl {

struct ApplicationHooks {
    std::function<kernel::HWND()> mainWindow;
    std::function<void(const QString& text)> showMessage; // a message box with OK only
    std::function<void()> terminate;
    std::function<void(bool busy)> busyCursor;     // hourglass on or back
    std::function<void(const QString& hint)> hint; // the application's hint text
};

void installApplicationHooks(ApplicationHooks hooks);

kernel::HWND applicationMainWindow();
void showApplicationMessage(const QString& text);
void terminateApplication();
bool isApplicationTerminating();
// Tests that ended the application put it back to running.
void setApplicationTerminatingForTesting(bool terminating);
// The application's hint text (shown by the status line, for example); the
// last text set is kept for readers without an application object.
void setApplicationHint(const QString& hint);
QString applicationHint();

// Shows the hourglass for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace rtl
