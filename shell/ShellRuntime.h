#pragma once
// The process-wide state of the shell components, set up once at start-up and
// read-only until shut-down: the desktop folder, the empty id list, the
// platform flags, the system-drive root and the functions of the light-weight
// shell utility library.

#include "platform/changes/ShellChangeNotify.h"
#include "platform/namespace/ShellTypes.h"

#include <QString>

class ShellRuntime {
public:
    using StrRetToStrFn = com::HRESULT (*)(shellns::STRRET*, shellns::IdListSpan, char16_t**);
    using PathMatchSpecFn = bool (*)(const QString&, const QString&);
    using ChangeNotifyRegisterFn = changes::ULONG (*)(kernel::HWND, int, changes::LONG,
                                                      kernel::UINT, int,
                                                      const changes::SHChangeNotifyEntry*);
    using ChangeNotifyDeregisterFn = bool (*)(changes::ULONG);

    // Counted: only the first call acts, and the last matching ShutDown frees.
    // Raises "Shell Components: ..." when a library or the desktop is missing.
    static void StartUp();
    static void ShutDown();
    static bool isStarted();

    // The desktop folder; starts the runtime on first use.
    static com::ComPtr<shellns::IShellFolder> desktop();
    static shellns::IdListSpan emptyIdList();
    static bool isNT();
    static bool isOldShell();
    // The drive of the Windows folder with a trailing "\" ("C:\" when unknown).
    static QString systemDriveRoot();
    static StrRetToStrFn strRetToStr();
    static PathMatchSpecFn pathMatchSpec();
    // The change-notification functions of "Shell32"; none when missing. Start
    // the runtime on first use.
    static ChangeNotifyRegisterFn changeNotifyRegister();
    static ChangeNotifyDeregisterFn changeNotifyDeregister();
    // Number of reserved menu items for shell context menus.
    static int reservedMenuItems();
};
