#pragma once
// The narrow file-system interface through which the file-operation engine
// and the trash make every call. Everything works relative to open folder
// handles, so a folder renamed while the engine walks cannot redirect it.
// Every call returns 0 (or a count) on success and a negative errno value on
// failure, so a caller never reads a stale errno. Tests replace the real one
// with a wrapper that makes the Nth call fail.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace fileops {

struct DirEntry {
    QByteArray name;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // openat(2); returns the descriptor or -errno.
    virtual int openAt(int dirFd, const QByteArray& name, int flags, mode_t mode = 0) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t size) = 0;
    // copy_file_range(2) from the current offsets; 0 at the end of the source.
    virtual ssize_t copyFileRange(int fromFd, int toFd, std::size_t size) = 0;
    virtual int fsync(int fd) = 0;
    // syncfs(2): makes a whole file system durable (one call for a batch).
    virtual int syncFs(int fd) = 0;
    virtual int close(int fd) = 0;
    // The names of an open folder without "." and "..".
    virtual int listFolder(int dirFd, std::vector<DirEntry>& entries) = 0;
    // fstatat(2); an empty name stats dirFd itself.
    virtual int statAt(int dirFd, const QByteArray& name, struct stat& st,
                       bool followLinks = false) = 0;
    // renameat2(2); with noReplace an existing target fails with -EEXIST.
    virtual int renameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                         bool noReplace) = 0;
    virtual int unlinkAt(int dirFd, const QByteArray& name) = 0;
    virtual int mkdirAt(int dirFd, const QByteArray& name, mode_t mode) = 0;
    virtual int rmdirAt(int dirFd, const QByteArray& name) = 0;
    // The link's target; -errno on failure.
    virtual int readLinkAt(int dirFd, const QByteArray& name, QByteArray& target) = 0;
    virtual int symlinkAt(const QByteArray& target, int dirFd, const QByteArray& name) = 0;
    // Gives the unnamed file `fd` (opened with O_TMPFILE) the name `name`;
    // an existing name fails with -EEXIST.
    virtual int linkAt(int fd, int dirFd, const QByteArray& name) = 0;
    // mknodat(2) for FIFOs (and device files when privileged).
    virtual int mknodAt(int dirFd, const QByteArray& name, mode_t mode, dev_t device) = 0;
    // utimensat(2) without following links (times[0] access, times[1] modification).
    virtual int setTimesAt(int dirFd, const QByteArray& name, const struct timespec times[2]) = 0;
    virtual int setTimes(int fd, const struct timespec times[2]) = 0;
    virtual int chmod(int fd, mode_t mode) = 0;
    virtual int chownAt(int dirFd, const QByteArray& name, uid_t owner, gid_t group) = 0;
};

// The real file system.
IFileSystem& realFileSystem();

// An open descriptor that closes itself; the close goes through the
// interface, and an owner that cares about its result calls `closeNow`.
class Fd {
public:
    Fd() = default;
    Fd(IFileSystem& fs, int fd) : m_fs(&fs), m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fs(other.m_fs), m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fs = other.m_fs;
            m_fd = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0 && m_fs)
            m_fs->close(m_fd);
        m_fd = -1;
    }
    // Closes and reports the close's error (0 or -errno).
    int closeNow() {
        if (m_fd < 0 || !m_fs)
            return 0;
        return m_fs->close(release());
    }

private:
    IFileSystem* m_fs = nullptr;
    int m_fd = -1;
};

} // namespace fileops
