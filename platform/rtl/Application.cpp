/*
 * Holds the process-wide application hooks, hint text and terminating flag, and routes each
 * application request to the installed hook, or to a default when that hook is not set.
 */
#include "platform/rtl/Application.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace rtl {

namespace {
std::mutex g_hooksMutex;
ApplicationHooks g_hooks;
std::atomic<bool> g_terminating{false};
QString g_hint; // guarded by g_hooksMutex

ApplicationHooks hooks() {
    std::lock_guard lock(g_hooksMutex);
    // A copy is returned so that hooks run without the mutex held; a hook that installs hooks or
    // sets the hint would otherwise deadlock on the non-recursive mutex.
    return g_hooks;
}
} // namespace

void installApplicationHooks(ApplicationHooks newHooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(newHooks);
}

kernel::HWND applicationMainWindow() {
    const ApplicationHooks h = hooks();
    return h.mainWindow ? h.mainWindow() : kernel::HWND();
}

void showApplicationMessage(const QString& text) {
    const ApplicationHooks h = hooks();
    if (h.showMessage)
        h.showMessage(text);
    else
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void terminateApplication() {
    // The flag is set before the terminate hook runs, so code reached from that hook already sees
    // isApplicationTerminating as true.
    g_terminating = true;
    const ApplicationHooks h = hooks();
    if (h.terminate)
        h.terminate();
}

bool isApplicationTerminating() {
    return g_terminating;
}

void setApplicationTerminatingForTesting(bool terminating) {
    g_terminating = terminating;
}

void setApplicationHint(const QString& hint) {
    {
        std::lock_guard lock(g_hooksMutex);
        g_hint = hint;
    }
    const ApplicationHooks h = hooks();
    if (h.hint)
        h.hint(hint);
}

QString applicationHint() {
    std::lock_guard lock(g_hooksMutex);
    return g_hint;
}

BusyCursor::BusyCursor() {
    const ApplicationHooks h = hooks();
    if (h.busyCursor)
        h.busyCursor(true);
}

BusyCursor::~BusyCursor() {
    const ApplicationHooks h = hooks();
    if (h.busyCursor)
        h.busyCursor(false);
}

} // namespace rtl
