/*
 * Implements the file-system interface on Linux system calls that work relative to open folder
 * descriptors. Each method turns a failing call into a negative errno value at once, so no later
 * call can overwrite the errno. The blocking open, read, write and copy calls are repeated when
 * interrupted by a signal. realFileSystem hands out one shared instance whose only state is the
 * flag that chooses how linkAt names an unnamed file.
 */
#include "platform/fileops/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fileops {

namespace {

// A negative rc becomes the negation of errno, read right after the failing call; zero or positive
// values pass through unchanged.
int result(int rc) {
    return rc < 0 ? -errno : rc;
}
ssize_t resultSize(ssize_t rc) {
    return rc < 0 ? -errno : rc;
}

class PosixFileSystem final : public IFileSystem {
    // Starts true only when the effective user is root; it is atomic because the single instance
    // is shared by worker threads, and relaxed order is enough because a stale value costs only
    // one extra failed attempt.
    std::atomic<bool> m_emptyPathLinks{::geteuid() == 0};

public:
    int openAt(int dirFd, const QByteArray& name, int flags, mode_t mode) override {
        int fd;
        do
            fd = ::openat(dirFd, name.constData(), flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return result(fd);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        ssize_t n;
        do
            n = ::read(fd, buffer, size);
        while (n < 0 && errno == EINTR);
        return resultSize(n);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
        ssize_t n;
        do
            n = ::write(fd, buffer, size);
        while (n < 0 && errno == EINTR);
        return resultSize(n);
    }
    ssize_t copyFileRange(int fromFd, int toFd, std::size_t size) override {
        ssize_t n;
        do
            n = ::copy_file_range(fromFd, nullptr, toFd, nullptr, size, 0);
        while (n < 0 && errno == EINTR);
        return resultSize(n);
    }
    int fsync(int fd) override { return result(::fsync(fd)); }
    int syncFs(int fd) override { return result(::syncfs(fd)); }
    // A close is never repeated after EINTR: the descriptor is gone either way.
    int close(int fd) override { return result(::close(fd)); }
    int listFolder(int dirFd, std::vector<DirEntry>& entries) override {
        // The stream gets its own descriptor, so the caller's stays open.
        const int own = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (own < 0)
            return -errno;
        DIR* dir = ::fdopendir(own);
        if (!dir) {
            const int err = errno;
            ::close(own);
            return -err;
        }
        // readdir returns null both at the end and on an error, so errno is cleared before each
        // call and only a nonzero errno afterwards marks a failure.
        errno = 0;
        while (dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            // Drops only the exact names "." and ".."; a name such as "..x" is kept.
            if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
                entries.push_back({QByteArray(n)});
            errno = 0;
        }
        const int err = errno;
        ::closedir(dir);
        // 0 at the end of the folder, else the negative errno; entries read before an error stay
        // appended to `entries`, which is never cleared.
        return -err;
    }
    int statAt(int dirFd, const QByteArray& name, struct stat& st, bool followLinks) override {
        int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
        // With an empty name, AT_EMPTY_PATH stats the object dirFd itself refers to.
        if (name.isEmpty())
            flags |= AT_EMPTY_PATH;
        return result(::fstatat(dirFd, name.constData(), &st, flags));
    }
    int renameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                 bool noReplace) override {
        return result(::renameat2(fromDir, from.constData(), toDir, to.constData(),
                                  noReplace ? RENAME_NOREPLACE : 0));
    }
    int unlinkAt(int dirFd, const QByteArray& name) override {
        return result(::unlinkat(dirFd, name.constData(), 0));
    }
    int mkdirAt(int dirFd, const QByteArray& name, mode_t mode) override {
        return result(::mkdirat(dirFd, name.constData(), mode));
    }
    int rmdirAt(int dirFd, const QByteArray& name) override {
        return result(::unlinkat(dirFd, name.constData(), AT_REMOVEDIR));
    }
    int readLinkAt(int dirFd, const QByteArray& name, QByteArray& target) override {
        // readlinkat neither adds a terminating zero nor reports truncation, so a result that
        // fills the buffer is treated as too long: a 4096-byte target gives -ENAMETOOLONG, while a
        // 4095-byte one is returned whole.
        QByteArray buffer(4096, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(dirFd, name.constData(), buffer.data(), buffer.size());
        if (n < 0)
            return -errno;
        if (n >= buffer.size())
            return -ENAMETOOLONG;
        target = buffer.left(n);
        return 0;
    }
    int symlinkAt(const QByteArray& target, int dirFd, const QByteArray& name) override {
        return result(::symlinkat(target.constData(), dirFd, name.constData()));
    }
    int linkAt(int fd, int dirFd, const QByteArray& name) override {
        // An empty path needs a privilege; without it the way through /proc
        // (a longer look-up) does the same.
        if (m_emptyPathLinks.load(std::memory_order_relaxed)) {
            if (::linkat(fd, "", dirFd, name.constData(), AT_EMPTY_PATH) == 0)
                return 0;
            // Only ENOENT and EPERM mean the empty-path form is refused; any other error, such as
            // EEXIST, is returned as the answer.
            if (errno != ENOENT && errno != EPERM)
                return -errno;
            // Once refused, every later call goes straight to the /proc route.
            m_emptyPathLinks.store(false, std::memory_order_relaxed);
        }
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        // For fd 7 the path is "/proc/self/fd/7"; AT_SYMLINK_FOLLOW makes linkat link the open
        // file that this link points to, not the link itself.
        return result(
            ::linkat(AT_FDCWD, self.constData(), dirFd, name.constData(), AT_SYMLINK_FOLLOW));
    }

    int mknodAt(int dirFd, const QByteArray& name, mode_t mode, dev_t device) override {
        return result(::mknodat(dirFd, name.constData(), mode, device));
    }
    int setTimesAt(int dirFd, const QByteArray& name, const struct timespec times[2]) override {
        return result(::utimensat(dirFd, name.constData(), times, AT_SYMLINK_NOFOLLOW));
    }
    int setTimes(int fd, const struct timespec times[2]) override {
        return result(::futimens(fd, times));
    }
    int chmod(int fd, mode_t mode) override { return result(::fchmod(fd, mode)); }
    int chownAt(int dirFd, const QByteArray& name, uid_t owner, gid_t group) override {
        // Never follows links; an empty name changes the owner of dirFd itself.
        int flags = AT_SYMLINK_NOFOLLOW;
        if (name.isEmpty())
            flags |= AT_EMPTY_PATH;
        return result(::fchownat(dirFd, name.constData(), owner, group, flags));
    }
};

} // namespace

IFileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

} // namespace fileops
