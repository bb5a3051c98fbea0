#pragma once
// Process-wide facts of the system: tick count, error mode, drives and their
// free space, processors and CPU times.

#include "platform/kernel/WinTypes.h"

#include <QString>
#include <cstdint>

namespace kernel {

// Milliseconds since the system started, wrapping at 2^32.
DWORD GetTickCount();

// The process's error mode; returns the previous one.
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();

// Sets an error mode for a scope and restores the previous one on leaving it.
class ErrorModeScope {
public:
    explicit ErrorModeScope(UINT mode) : m_previous(SetErrorMode(mode)) {}
    ~ErrorModeScope() { SetErrorMode(m_previous); }
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;

private:
    UINT m_previous;
};

// Free space of the file system that holds path: bytes free for the caller,
// total bytes, total free bytes (any pointer may be null).
bool GetDiskFreeSpaceExW(const QString& path, std::uint64_t* freeToCaller,
                         std::uint64_t* totalBytes, std::uint64_t* totalFree);

// "C:\" NUL "D:\" NUL ... NUL: the roots of the present drives, each followed by
// a NUL, and an empty string (one more NUL) at the end.
QString GetLogicalDriveStringsW();
// Bit n set for every present drive (bit 0 = A:).
DWORD GetLogicalDrives();

// Number of processors of the system (at least 1).
int processorCount();

// Times in 100-nanosecond units: a monotonic clock (from an arbitrary start)
// and the idle time (idle and waiting for I/O) of all processors together
// since start. False when unreadable.
struct SystemTimes {
    std::uint64_t currentTime = 0;
    std::uint64_t idleTime = 0;
};
bool querySystemTimes(SystemTimes* times);

} // namespace kernel
