#pragma once
// Small helpers over host paths shared by the file-operation sources.

#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace fileops::detail {

// "/a/b" of "/a/b/c"; "/" for an item of the root.
inline QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}
inline QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// The Windows path the user knows a host path by (the host path where it lies under no drive).
inline QString displayPath(const QByteArray& hostPath) {
    if (const auto windows = kernel::hostToWindows(hostPath))
        return *windows;
    return kernel::hostNameToWide(hostPath);
}

// A host name folded for comparing names ignoring letter case.
inline QString folded(const QByteArray& name) {
    return kernel::hostNameToWide(name).toCaseFolded();
}

// One file under two names: same device and inode.
inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace fileops::detail
