/*
 * Gives Win32-style find and attribute calls over host folders. FindFirstFileW parses the pattern,
 * maps its folder to a host path, opens it and returns a heap FindState as the handle.
 * FindNextFileW goes on reading that folder through nextMatch, which filters names by the mask and
 * fills the data through findDataOfHostFile. FindClose closes the folder and frees the state, so
 * each handle FindFirstFileW returns must reach FindClose once. GetFileAttributesW uses the same
 * attribute logic for one path.
 */
#include "platform/kernel/FindFiles.h"

#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/Wildcards.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace kernel {

namespace {
struct FindState {
    DIR* dir = nullptr;
    QByteArray hostDir;
    bool driveRoot = false; // a drive root lists no "." and ".."
    QString mask;
};

// Masks are matched against the wide name the caller sees. An entry whose statx fails, for example
// one removed since readdir, is skipped without notice.
bool nextMatch(FindState* state, WIN32_FIND_DATAW* data) {
    while (dirent* entry = ::readdir(state->dir)) {
        const QByteArray name(entry->d_name);
        const QString wide = hostNameToWide(name);
        if (!wildcardMatch(wide, state->mask))
            continue;
        if (state->driveRoot && (name == "." || name == ".."))
            continue;
        const QByteArray path = state->hostDir == "/" ? '/' + name : state->hostDir + '/' + name;
        if (findDataOfHostFile(path, wide, data))
            return true;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}
} // namespace

FILETIME FILETIME::fromUnix(std::int64_t seconds, std::uint32_t nanoseconds) {
    // Any user can give a file any time, so the sum and the product below must
    // not overflow: times before 1601 become 0, times beyond the last file time
    // become that last one.
    constexpr std::int64_t kEpochDifference = 11644473600; // 1601 to 1970 in seconds
    constexpr std::uint64_t kTicksPerSecond = 10000000;
    // Example: seconds = 0 gives since1601 = 11644473600, and times 10^7 that is
    // 116444736000000000 ticks.
    if (seconds < -kEpochDifference)
        return {};
    // The bound is found by division, so the product below cannot overflow, and std::min caps what
    // the added nanoseconds can push past kLastFileTime.
    if (seconds > static_cast<std::int64_t>(kLastFileTime / kTicksPerSecond) - kEpochDifference)
        return fromValue(kLastFileTime);
    const auto since1601 = static_cast<std::uint64_t>(seconds + kEpochDifference);
    return fromValue(std::min(since1601 * kTicksPerSecond + nanoseconds / 100, kLastFileTime));
}

bool findDataOfHostFile(const QByteArray& hostPath, const QString& name, WIN32_FIND_DATAW* data) {
    struct statx sx;
    // The first statx does not follow links, so a link is recognised as one; the second then
    // follows it.
    if (::statx(AT_FDCWD, hostPath.constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        setLastErrorFromErrno(errno);
        return false;
    }
    DWORD attributes = 0;
    if (S_ISLNK(sx.stx_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct statx target;
        if (::statx(AT_FDCWD, hostPath.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &target) ==
            0)
            sx = target; // a link to a folder is a folder; a broken link stays a link
    }
    if (S_ISDIR(sx.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if (name.startsWith(QLatin1Char('.')) && name != u"." && name != u"..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // Read-only depends only on the owner's write bit; group and other bits play no part.
    if (!(sx.stx_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // A flag counts only when stx_attributes_mask says the file system reports it.
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_COMPRESSED)
        attributes |= FILE_ATTRIBUTE_COMPRESSED;
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED)
        attributes |= FILE_ATTRIBUTE_ENCRYPTED;

    data->dwFileAttributes = attributes;
    // The birth time is used when the file system gives one, else the change time.
    const auto& created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime;
    data->ftCreationTime = FILETIME::fromUnix(created.tv_sec, created.tv_nsec);
    data->ftLastAccessTime = FILETIME::fromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    data->ftLastWriteTime = FILETIME::fromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // A folder always reports size 0.
    const std::uint64_t size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    data->cFileName = name;
    return true;
}

HANDLE FindFirstFileW(const QString& pattern, WIN32_FIND_DATAW* data) {
    const std::optional<WindowsPathParts> parts = parseWindowsPath(pattern);
    if (!parts) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    QStringList folder = parts->components;
    const QString last = folder.isEmpty() ? QString() : folder.takeLast();
    // No wildcard: the path names one file. The returned state has no open folder, so
    // FindNextFileW at once reports ERROR_NO_MORE_FILES. A pattern with no last component fails
    // with ERROR_FILE_NOT_FOUND.
    if (last.isEmpty() || !hasWildcards(last)) {
        // A plain path: the file itself (a drive root has no find data).
        const HostPath host = windowsToHost(pattern);
        if (last.isEmpty() || !host.found()) {
            SetLastError(last.isEmpty() ? ERROR_FILE_NOT_FOUND : host.error);
            return INVALID_HANDLE_VALUE;
        }
        const QByteArray hostName = host.hostPath.mid(host.hostPath.lastIndexOf('/') + 1);
        if (!findDataOfHostFile(host.hostPath, hostNameToWide(hostName), data))
            return INVALID_HANDLE_VALUE;
        return new FindState; // nothing more to find
    }

    const HostPath dir = windowsToHost(joinWindowsPath(parts->drive, folder));
    auto* state = new FindState;
    state->dir = dir.found() ? ::opendir(dir.hostPath.constData()) : nullptr;
    if (!state->dir) {
        SetLastError(dir.found() ? setLastErrorFromErrno(errno) : ERROR_PATH_NOT_FOUND);
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    state->hostDir = dir.hostPath;
    // The drive root is the case with no folder components, and only there are "." and ".." left
    // out.
    state->driveRoot = folder.isEmpty();
    // "*.*" becomes "*", so names without a dot match too.
    state->mask = last == u"*.*" ? QStringLiteral("*") : last;
    // Here an empty folder or a mask with no match reports ERROR_FILE_NOT_FOUND, not the
    // ERROR_NO_MORE_FILES that nextMatch set.
    if (!nextMatch(state, data)) {
        ::closedir(state->dir);
        delete state;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return state;
}

bool FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
    auto* state = static_cast<FindState*>(find);
    if (!state || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!state->dir) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    return nextMatch(state, data);
}

bool FindClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    auto* state = static_cast<FindState*>(find);
    if (state->dir)
        ::closedir(state->dir);
    delete state;
    return true;
}

// The attributes come from the same statx path, so a link to a folder reports both directory and
// reparse point.
DWORD GetFileAttributesW(const QString& path) {
    const HostPath host = windowsToHost(path);
    if (!host.found()) {
        SetLastError(host.error);
        return INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAW data;
    const QByteArray name = host.hostPath.mid(host.hostPath.lastIndexOf('/') + 1);
    if (!findDataOfHostFile(host.hostPath, hostNameToWide(name), &data))
        return INVALID_FILE_ATTRIBUTES;
    return data.dwFileAttributes;
}

} // namespace kernel
