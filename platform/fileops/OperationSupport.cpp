// The small shared pieces of file operations: counting the sources, the
// change announcements and the installed operation windows.

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/OperationProgress.h"
#include "platform/fileops/OperationWindows.h"

#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops {

namespace {

// Takes over dirFd: it is closed whether fdopendir fails or the stream is later closed. Folders
// nested deeper than 256 levels are not counted.
void countFolder(int dirFd, OperationProgress& progress, int depth) {
    if (depth > 256 || progress.cancelled())
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (progress.cancelled())
            break;
        struct stat st;
        // Entries that vanish or cannot be stat'd are skipped without counting.
        if (::fstatat(::dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only regular files add bytes; every entry, folders and links included, adds one item.
        progress.addTotal(S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0, 1);
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW keeps a folder that was replaced by a link after the stat from being
            // followed.
            const int child =
                ::openat(::dirfd(dir), n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                countFolder(child, progress, depth + 1);
        }
    }
    ::closedir(dir);
}

// Guards g_announcer and g_windows.
std::mutex g_mutex;
ChangeAnnouncer g_announcer;
// Lets announceChange return without taking the lock when no announcer is set.
std::atomic<bool> g_hasAnnouncer{false};
std::shared_ptr<IOperationWindows> g_windows;

} // namespace

void countSources(const std::vector<QByteArray>& hostPaths, OperationProgress& progress) {
    for (const QByteArray& path : hostPaths) {
        struct stat st;
        // lstat makes a link given as a source count as one item, not as its target.
        if (progress.cancelled() || ::lstat(path.constData(), &st) != 0)
            continue;
        progress.addTotal(S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0, 1);
        if (S_ISDIR(st.st_mode)) {
            const int fd =
                ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                countFolder(fd, progress, 0);
        }
    }
    // Reached after a cancel as well, so the snapshot always stops reporting counting.
    progress.countingFinished();
}

void announceChange(ChangeKind kind, const QByteArray& hostPath, const QByteArray& newHostPath) {
    if (!g_hasAnnouncer.load(std::memory_order_acquire))
        return;
    // The announcer is copied under the lock and called outside it, so a call that sets a new
    // announcer cannot deadlock on g_mutex.
    ChangeAnnouncer announcer;
    {
        std::lock_guard lock(g_mutex);
        announcer = g_announcer;
    }
    if (announcer)
        announcer(kind, hostPath, newHostPath);
}

bool changesAnnounced() {
    return g_hasAnnouncer.load(std::memory_order_acquire);
}

void setChangeAnnouncer(ChangeAnnouncer announcer) {
    std::lock_guard lock(g_mutex);
    g_hasAnnouncer.store(bool(announcer), std::memory_order_release);
    g_announcer = std::move(announcer);
}

void setOperationWindows(std::shared_ptr<IOperationWindows> windows) {
    std::lock_guard lock(g_mutex);
    g_windows = std::move(windows);
}

std::shared_ptr<IOperationWindows> operationWindows() {
    std::lock_guard lock(g_mutex);
    return g_windows;
}

} // namespace fileops
