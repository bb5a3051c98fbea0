#pragma once
// The shell's change notification: registrations of a window for the changes
// in a folder (and, recursive, below it), reported as a window message on the
// GUI thread; and `SHChangeNotify`, through which the program announces what
// it changed itself.
//
// The message's first parameter points to an SHNOTIFYSTRUCT with the two
// items of the report (absolute id lists for item events), its second
// parameter is the event code. Both id lists belong to the posted message and
// are valid only while its handler runs.

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/IdList.h"

#include <QByteArray>
#include <cstdint>

namespace changes {

using LONG = std::int32_t;
using ULONG = std::uint32_t;

// Event codes.
enum : LONG {
    SHCNE_RENAMEITEM = 0x1,
    SHCNE_CREATE = 0x2,
    SHCNE_DELETE = 0x4,
    SHCNE_MKDIR = 0x8,
    SHCNE_RMDIR = 0x10,
    SHCNE_MEDIAINSERTED = 0x20,
    SHCNE_MEDIAREMOVED = 0x40,
    SHCNE_DRIVEREMOVED = 0x80,
    SHCNE_DRIVEADD = 0x100,
    SHCNE_NETSHARE = 0x200,
    SHCNE_NETUNSHARE = 0x400,
    SHCNE_ATTRIBUTES = 0x800,
    SHCNE_UPDATEDIR = 0x1000,
    SHCNE_UPDATEITEM = 0x2000,
    SHCNE_SERVERDISCONNECT = 0x4000,
    SHCNE_UPDATEIMAGE = 0x8000,
    SHCNE_DRIVEADDGUI = 0x10000,
    SHCNE_RENAMEFOLDER = 0x20000,
    SHCNE_FREESPACE = 0x40000,
    SHCNE_ASSOCCHANGED = 0x8000000,
    SHCNE_ALLEVENTS = 0x7FFFFFFF,
};
// Set in the reported code of reports that came from the kernel (interrupt level).
inline constexpr ULONG SHCNE_INTERRUPT = 0x80000000u;

// Registration sources.
enum : int {
    SHCNRF_InterruptLevel = 0x1,
    SHCNRF_ShellLevel = 0x2,
    SHCNRF_RecursiveInterrupt = 0x1000,
};

// What the items of an announcement are.
enum : kernel::UINT {
    SHCNF_IDLIST = 0x0, // const shellns::IdListSpan*
    SHCNF_PATHA = 0x1,  // const QByteArray* (8-bit code page)
    SHCNF_DWORD = 0x3,  // const kernel::DWORD*
    SHCNF_PATHW = 0x5,  // const QString*
    SHCNF_TYPE = 0xFF,
    SHCNF_FLUSH = 0x1000,
};

// One folder of a registration; no id list registers a folder that is never
// reported about.
struct SHChangeNotifyEntry {
    shellns::IdListSpan pidl;
    std::int32_t fRecursive = 0;
};

// What the first parameter of a report message points to. For SHCNF_DWORD
// announcements the items hold the four bytes of the values.
struct SHNOTIFYSTRUCT {
    shellns::IdListSpan dwItem1;
    shellns::IdListSpan dwItem2;
};

// Registers `window` (a ui::TMessageWindow) for the events of `entries`;
// reports arrive as `message`. The registration id, 0 on failure.
ULONG SHChangeNotifyRegister(kernel::HWND window, int sources, LONG events, kernel::UINT message,
                             int count, const SHChangeNotifyEntry* entries);
// Ends a registration; reports of it still queued are dropped.
bool SHChangeNotifyDeregister(ULONG id);

// Announces a change the program made itself to every registration that
// watches the item (matched by host path); delete events build the item from
// its name, as it is gone.
void SHChangeNotify(LONG eventId, kernel::UINT flags, const void* item1, const void* item2);

} // namespace changes
