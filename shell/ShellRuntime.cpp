/*
 * Keeps one process-wide record of the shell runtime behind a recursive mutex. StartUp loads the
 * two shell libraries, looks up four functions, fetches the desktop folder and works out the
 * system-drive root. ShutDown clears it all once the start count returns to zero. The accessors
 * read the record under the lock. desktop and the change-notify getters call StartUp themselves
 * while already holding the lock, which works because the mutex is recursive. A failed start
 * restores the defaults before rethrowing, so a later StartUp tries again from scratch.
 */
#include "shell/ShellRuntime.h"

#include "platform/com/Com.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/ShellApi.h"
#include "platform/rtl/Application.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <mutex>

namespace {
// Everything start-up fills in; resetState puts back exactly these initial values, so the two must
// be kept in step.
struct RuntimeState {
    int references = 0;
    com::ComPtr<shellns::IShellFolder> desktop;
    QString systemDriveRoot = QStringLiteral("C:\\");
    // Atomic because the name and match paths read these two without taking the mutex.
    std::atomic<ShellRuntime::StrRetToStrFn> strRetToStr{nullptr};
    std::atomic<ShellRuntime::PathMatchSpecFn> pathMatchSpec{nullptr};
    ShellRuntime::ChangeNotifyRegisterFn changeNotifyRegister = nullptr;
    ShellRuntime::ChangeNotifyDeregisterFn changeNotifyDeregister = nullptr;
    int reservedMenuItems = 0;
};

std::recursive_mutex g_mutex;
RuntimeState g_state;

void resetState() {
    g_state.references = 0;
    g_state.desktop.reset();
    g_state.systemDriveRoot = QStringLiteral("C:\\");
    g_state.strRetToStr = nullptr;
    g_state.pathMatchSpec = nullptr;
    g_state.changeNotifyRegister = nullptr;
    g_state.changeNotifyDeregister = nullptr;
    g_state.reservedMenuItems = 0;
}
} // namespace

void ShellRuntime::StartUp() {
    std::lock_guard lock(g_mutex);
    // Post-increment: only the call that finds zero goes on; later calls just count, and each
    // needs its own ShutDown.
    if (g_state.references++ > 0)
        return;
    try {
        com::CoInitialize();
        if (!shellns::LoadShellLibrary(QStringLiteral("Shell32")))
            throw rtl::EGeneralError(QStringLiteral("Shell Components: Cannot open SHELL32.DLL!"));
        if (!shellns::LoadShellLibrary(QStringLiteral("shlwapi")))
            throw rtl::EGeneralError(QStringLiteral("Shell Components: Cannot open SHLWAPI.DLL!"));
        g_state.strRetToStr = reinterpret_cast<StrRetToStrFn>(
            shellns::GetShellProcAddress(QStringLiteral("shlwapi"), "StrRetToStrW"));
        g_state.pathMatchSpec = reinterpret_cast<PathMatchSpecFn>(
            shellns::GetShellProcAddress(QStringLiteral("shlwapi"), "PathMatchSpecW"));
        g_state.changeNotifyRegister = reinterpret_cast<ChangeNotifyRegisterFn>(
            shellns::GetShellProcAddress(QStringLiteral("Shell32"), "SHChangeNotifyRegister"));
        g_state.changeNotifyDeregister = reinterpret_cast<ChangeNotifyDeregisterFn>(
            shellns::GetShellProcAddress(QStringLiteral("Shell32"), "SHChangeNotifyDeregister"));

        if (com::FAILED(shellns::SHGetDesktopFolder(&g_state.desktop)) || !g_state.desktop) {
            rtl::terminateApplication();
            throw rtl::EGeneralError(QStringLiteral("Shell Components: Cannot open Shell!"));
        }
        g_state.reservedMenuItems = 256;
        const QString windows = kernel::GetWindowsDirectoryW();
        // Takes the drive of the Windows folder, so "D:\Windows" gives "D:\". A path without ":"
        // as its second character falls back to "C:\".
        g_state.systemDriveRoot =
            (windows.size() >= 2 && windows[1] == QLatin1Char(':') ? windows.left(2)
                                                                   : QStringLiteral("C:")) +
            QLatin1Char('\\');
    } catch (...) {
        // This also zeroes the count, so after a failed start isStarted is false and the next
        // caller retries.
        resetState();
        throw;
    }
}

void ShellRuntime::ShutDown() {
    std::lock_guard lock(g_mutex);
    // An unmatched ShutDown at zero is ignored rather than driving the count negative.
    if (g_state.references == 0 || --g_state.references > 0)
        return;
    resetState();
    com::CoUninitialize();
}

bool ShellRuntime::isStarted() {
    std::lock_guard lock(g_mutex);
    return g_state.references > 0;
}

com::ComPtr<shellns::IShellFolder> ShellRuntime::desktop() {
    std::lock_guard lock(g_mutex);
    if (g_state.references == 0)
        StartUp();
    return g_state.desktop;
}

shellns::IdListSpan ShellRuntime::emptyIdList() {
    // Built once on the first call; the returned span refers to this static, so it stays valid for
    // the life of the program.
    static const shellns::IdList empty = shellns::IdList::empty();
    return empty.view();
}

bool ShellRuntime::isNT() {
    return true;
}
bool ShellRuntime::isOldShell() {
    return false;
}

QString ShellRuntime::systemDriveRoot() {
    std::lock_guard lock(g_mutex);
    return g_state.systemDriveRoot;
}

// Read on every name and match: written only at start-up and shut-down, so no lock.
ShellRuntime::StrRetToStrFn ShellRuntime::strRetToStr() {
    return g_state.strRetToStr.load();
}

ShellRuntime::PathMatchSpecFn ShellRuntime::pathMatchSpec() {
    return g_state.pathMatchSpec.load();
}

ShellRuntime::ChangeNotifyRegisterFn ShellRuntime::changeNotifyRegister() {
    std::lock_guard lock(g_mutex);
    if (g_state.references == 0)
        StartUp();
    return g_state.changeNotifyRegister;
}

ShellRuntime::ChangeNotifyDeregisterFn ShellRuntime::changeNotifyDeregister() {
    std::lock_guard lock(g_mutex);
    if (g_state.references == 0)
        StartUp();
    return g_state.changeNotifyDeregister;
}

int ShellRuntime::reservedMenuItems() {
    std::lock_guard lock(g_mutex);
    return g_state.reservedMenuItems;
}
