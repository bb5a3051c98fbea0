#pragma once
// Windows paths ("C:\Users\x\a.txt") onto host paths and back, through the
// drive table. Components are matched to host names exactly first, then
// ignoring letter case; "." and ".." are applied to the Windows path itself
// and never lead above the drive's root folder.

#include "platform/kernel/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kernel {

enum class PathState {
    Found,       // the host file exists
    MissingLeaf, // the folder exists, the last component does not: hostPath names it
    Missing,     // no drive, a folder on the way is missing, or a name no host file can carry
};

struct HostPath {
    PathState state = PathState::Missing;
    QByteArray hostPath;                // empty when Missing
    DWORD error = ERROR_PATH_NOT_FOUND; // why not Found: 2, 3 or 123
    bool found() const { return state == PathState::Found; }
};

// A Windows path taken apart: drive index (0 = A:) and its components after
// "." and ".." were applied. Relative paths and "\x" are taken from the
// process's current folder; UNC paths ("\\server\share") give none.
struct WindowsPathParts {
    int drive = -1;
    QStringList components;
};
std::optional<WindowsPathParts> parseWindowsPath(QStringView path);

// "C:\a\b" of drive 2 and components {a, b}; "C:\" for no components.
QString joinWindowsPath(int drive, const QStringList& components);

HostPath windowsToHost(QStringView windowsPath);

// The host name in folder `hostDir` that the wide name stands for: the exact
// name when it exists, else the byte-wise smallest of the names that equal it
// ignoring letter case. None when there is no such entry or the name is invalid.
std::optional<QByteArray> findHostName(const QByteArray& hostDir, QStringView wideName);
// The Windows path of an absolute host path; none when it lies under no drive.
std::optional<QString> hostToWindows(const QByteArray& hostPath);

// The process's current folder as a Windows path ("C:\" form for a root, no
// trailing "\" otherwise); empty when it lies under no drive.
QString GetCurrentDirectoryW();
bool SetCurrentDirectoryW(const QString& path);

// The Windows path of the running executable; empty when it lies under no drive.
QString GetModuleFileNameW();
// Tests that drive the program's windows in their own process put the
// executable into their private tree this way (empty: the real one again).
void setModuleHostPathForTesting(const QByteArray& hostPath);
// The configuration folder as the Windows folder ("C:\Windows" when under no drive).
QString GetWindowsDirectoryW();
// The temporary folder with a trailing "\"; empty when under no drive.
QString GetTempPathW();

} // namespace kernel
