#pragma once
// The thread's last error, the mapping from errno to system error codes, and
// the German system texts of those codes.

#include "platform/kernel/WinTypes.h"

namespace kernel {

DWORD GetLastError();
void SetLastError(DWORD code);

// Maps an errno value to the nearest system error code.
DWORD winErrorFromErrno(int err);
// Sets the last error from errno and returns the code.
DWORD setLastErrorFromErrno(int err);

// The system's message text for an error code (or an HRESULT that wraps one),
// without a trailing line break. Unknown codes give a generic text.
QString SysErrorText(DWORD code);

} // namespace kernel
