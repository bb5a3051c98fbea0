#pragma once
// Find data of files: FindFirstFile / FindNextFile / FindClose over a Windows
// path whose last component may hold "*" and "?", and the attributes and times
// of one host file.

#include "platform/kernel/WinTypes.h"

#include <QByteArray>

namespace kernel {

HANDLE FindFirstFileW(const QString& pattern, WIN32_FIND_DATAW* data);
bool FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
bool FindClose(HANDLE find);

// Find data of the host file at hostPath, shown under the given wide name.
// Links report the attributes of their target plus the reparse-point bit.
bool findDataOfHostFile(const QByteArray& hostPath, const QString& name, WIN32_FIND_DATAW* data);

DWORD GetFileAttributesW(const QString& path);

} // namespace kernel
