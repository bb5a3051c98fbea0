#pragma once
// The basic types, constants and records of the system interface as the
// program's code uses them. Wide strings are QString, 8-bit strings QByteArray.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

namespace kernel {

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using HANDLE = void*;

// A window handle: an opaque reference to a window object. A handle whose
// window is gone counts as none.
class HWND {
public:
    HWND() = default;
    HWND(std::nullptr_t) {}
    explicit HWND(QObject* window) : m_window(window) {}
    QObject* object() const { return m_window.data(); }
    bool isNull() const { return m_window.isNull(); }
    explicit operator bool() const { return !isNull(); }
    bool operator==(const HWND& other) const { return object() == other.object(); }

private:
    QPointer<QObject> m_window;
};
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Error codes the program names.
enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_INVALID_DRIVE = 15,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_DIRECTORY = 267,
    ERROR_CANT_RESOLVE_FILENAME = 1921,
    ERROR_CANCELLED = 1223,
};

// File attributes of find data.
enum : DWORD {
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_HIDDEN = 0x2,
    FILE_ATTRIBUTE_SYSTEM = 0x4,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
    FILE_ATTRIBUTE_COMPRESSED = 0x800,
    FILE_ATTRIBUTE_ENCRYPTED = 0x4000,
};
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Error modes.
enum : UINT {
    SEM_FAILCRITICALERRORS = 0x0001,
    SEM_NOOPENFILEERRORBOX = 0x8000,
};

// The last time a file time can hold (in the year 30828): the system's time
// conversions take file times as signed 64-bit values.
inline constexpr std::uint64_t kLastFileTime = 0x7FFFFFFFFFFFFFFF;

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;

    std::uint64_t value() const { return (std::uint64_t{dwHighDateTime} << 32) | dwLowDateTime; }
    static FILETIME fromValue(std::uint64_t v) {
        return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    }
    // A host time; clamped to 0 .. kLastFileTime.
    static FILETIME fromUnix(std::int64_t seconds, std::uint32_t nanoseconds);
};

// Maximum path length of the fixed-size buffers of the system interface.
inline constexpr int MAX_PATH = 260;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    QString cFileName;

    std::uint64_t fileSize() const { return (std::uint64_t{nFileSizeHigh} << 32) | nFileSizeLow; }
};

} // namespace kernel
