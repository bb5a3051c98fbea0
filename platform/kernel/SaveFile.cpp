/*
 * Carries out the write-then-rename save. open() resolves links, checks the target and creates a
 * temporary file in the same folder. write() and writeIfPossible() append through a replaceable
 * write function, and commit() flushes, closes and renames over the target. fail() keeps only the
 * first error, and every failing path, as well as cancel() and the destructor, closes and unlinks
 * the temporary file.
 */
#include "platform/kernel/SaveFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel {

namespace {
ssize_t realWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

// A function-local static, initialized on first use, so the test hook and the real writes share
// one function object.
TSaveFile::WriteFunction& writeFunction() {
    static TSaveFile::WriteFunction write = realWrite;
    return write;
}

// The file a path leads to: links followed, the link chain resolved even when
// its last target does not exist yet. Empty when the chain cannot be followed.
QByteArray followLinks(const QByteArray& path) {
    QByteArray current = path;
    // At most 40 links are followed; a longer chain ends with ELOOP and an empty path. A relative
    // target is read from the link's own folder: "/d/l" pointing to "x" gives "/d/x".
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), target.size());
        // A length that fills the whole buffer may have been cut off, so it counts as a failure.
        if (length < 0 || length >= target.size())
            return {};
        target.truncate(length);
        if (!target.startsWith('/'))
            target = current.left(current.lastIndexOf('/') + 1) + target;
        current = target;
    }
    errno = ELOOP;
    return {};
}
} // namespace

void TSaveFile::setWriteFunctionForTesting(WriteFunction write) {
    writeFunction() = write ? std::move(write) : WriteFunction(realWrite);
}

TSaveFile::TSaveFile(QByteArray hostPath) : m_target(std::move(hostPath)) {}

TSaveFile::~TSaveFile() {
    cancel();
}

void TSaveFile::fail(Stage stage, int error) {
    if (m_stage != Stage::None)
        return; // the first failure is the one that counts
    m_stage = stage;
    // An error of 0 is stored as EIO, so error() is never 0 after a failure.
    m_error = error != 0 ? error : EIO;
}

void TSaveFile::removeTemporary() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

bool TSaveFile::open() {
    const QByteArray target = followLinks(m_target);
    if (target.isEmpty()) {
        fail(Stage::Open, errno);
        return false;
    }
    m_target = target;
    struct stat existing;
    const bool exists = ::stat(m_target.constData(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) {
            fail(Stage::Open, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        if ((existing.st_mode & 0222) == 0 || ::access(m_target.constData(), W_OK) != 0) {
            fail(Stage::Open, EACCES);
            return false;
        }
    }
    const qsizetype slash = m_target.lastIndexOf('/');
    // The file goes beside the target so the rename stays on one filesystem: "/d/a.txt" gives
    // "/d/.a.txt.XXXXXX", whose X's mkostemp replaces.
    m_temporary = m_target.left(slash + 1) + '.' + m_target.mid(slash + 1) + ".XXXXXX";
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        fail(Stage::Open, errno);
        m_temporary.clear();
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and put back at once; with a
        // umask of 022 a new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    return true;
}

int TSaveFile::writeAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = writeFunction()(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 && errno != 0 ? errno : ENOSPC; // nothing written: the disk is full
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

bool TSaveFile::write(const void* data, std::size_t size) {
    if (m_fd < 0 || m_stage != Stage::None)
        return false;
    if (const int error = writeAll(data, size)) {
        fail(Stage::Write, error);
        return false;
    }
    return true;
}

bool TSaveFile::writeIfPossible(const void* data, std::size_t size) {
    if (m_fd < 0 || m_stage != Stage::None)
        return false;
    // Failures are not passed to fail(), so a later commit() still goes ahead with what was
    // written.
    return writeAll(data, size) == 0;
}

bool TSaveFile::commit() {
    if (m_fd < 0 || m_stage != Stage::None) {
        // When no file is open and nothing failed earlier, the failure is recorded as Open with
        // EBADF.
        if (m_stage == Stage::None)
            fail(Stage::Open, EBADF);
        removeTemporary();
        return false;
    }
    // A flush or close that fails lost written data: a failure of writing.
    if (::fsync(m_fd) != 0) {
        fail(Stage::Write, errno);
        removeTemporary();
        return false;
    }
    const int closed = ::close(m_fd);
    // The descriptor is released whether close succeeded or not, so it is never closed twice.
    m_fd = -1;
    if (closed != 0) {
        fail(Stage::Write, errno);
        removeTemporary();
        return false;
    }
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(Stage::Replace, errno);
        removeTemporary();
        return false;
    }
    // Cleared so the destructor's cancel() has nothing left to unlink.
    m_temporary.clear();
    return true;
}

void TSaveFile::cancel() {
    removeTemporary();
}

} // namespace kernel
