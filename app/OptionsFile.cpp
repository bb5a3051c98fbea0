#include "app/OptionsFile.h"

#include "platform/kernel/PathMapping.h"
#include "platform/rtl/Exceptions.h"

#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
OptionsWriter::WriteFunction& writeFunction() {
    static OptionsWriter::WriteFunction write = [](int fd, const void* data, std::size_t size) {
        return ::write(fd, data, size);
    };
    return write;
}
} // namespace

// ---- Reading -------------------------------------------------------------

bool OptionsReader::open(const QString& windowsPath) {
    const kernel::HostPath host = kernel::windowsToHost(windowsPath);
    if (!host.found())
        return false;
    // Without blocking: a FIFO in its place must not hang the start. Only a
    // regular file is read; anything else counts as a file that cannot be opened.
    m_fd = ::open(host.hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

OptionsReader::~OptionsReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void OptionsReader::readExactly(void* buffer, std::size_t size) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::read(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw rtl::EInOutError::fromErrno(errno);
        if (n == 0)
            throw rtl::EInOutError(rtl::EInOutError::ReadBeyondEndOfFile);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

QByteArray OptionsReader::ReadCountedString() {
    std::int32_t count = 0;
    readExactly(&count, sizeof count);
    count = qFromLittleEndian(count);
    if (count == 0)
        return {};
    struct stat st;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (count < 0 || ::fstat(m_fd, &st) != 0 || position < 0 || count > st.st_size - position)
        throw rtl::EInOutError(rtl::EInOutError::ReadBeyondEndOfFile);
    QByteArray text(count, Qt::Uninitialized);
    readExactly(text.data(), static_cast<std::size_t>(count));
    return text;
}

void OptionsReader::ReadViewStyle(std::int32_t& value) {
    unsigned char bytes[4];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(m_fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Little-endian bytes land over the low end of the value.
    auto raw = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < got; ++i)
        raw = (raw & ~(0xFFu << (8 * i))) | (std::uint32_t{bytes[i]} << (8 * i));
    value = static_cast<std::int32_t>(raw);
}

// ---- Writing -------------------------------------------------------------

void OptionsWriter::setWriteFunctionForTesting(WriteFunction write) {
    writeFunction() = write ? std::move(write) : [](int fd, const void* data, std::size_t size) {
        return ::write(fd, data, size);
    };
}

bool OptionsWriter::create(const QString& windowsPath) {
    const kernel::HostPath host = kernel::windowsToHost(windowsPath);
    if (host.state == kernel::PathState::Missing)
        return false;
    m_finalPath = host.hostPath;
    // Only a regular file the user may write is replaced: a folder or device in
    // its place, or a file made read-only, is left alone (as creating it would fail).
    struct stat existing;
    if (::stat(m_finalPath.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0 ||
            ::access(m_finalPath.constData(), W_OK) != 0)
            return false;
    }
    const qsizetype slash = m_finalPath.lastIndexOf('/');
    m_tempPath = m_finalPath.left(slash + 1) + ".options.dat.XXXXXX";
    m_fd = ::mkostemp(m_tempPath.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    // The new file gets the old one's permissions, or the usual ones under the umask.
    struct stat old;
    if (::stat(m_finalPath.constData(), &old) == 0) {
        ::fchmod(m_fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    return true;
}

OptionsWriter::~OptionsWriter() { discard(); }

void OptionsWriter::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_tempPath.constData());
        m_fd = -1;
    }
}

void OptionsWriter::writeAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = writeFunction()(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw rtl::EInOutError::fromErrno(n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OptionsWriter::WriteCountedString(const QByteArray& text) {
    const std::int32_t count = qToLittleEndian(static_cast<std::int32_t>(text.size()));
    writeAll(&count, sizeof count);
    writeAll(text.constData(), static_cast<std::size_t>(text.size()));
}

bool OptionsWriter::WriteViewStyle(std::int32_t value) {
    const std::int32_t le = qToLittleEndian(value);
    try {
        writeAll(&le, sizeof le);
        return true;
    } catch (const rtl::EInOutError&) {
        return false;
    }
}

bool OptionsWriter::commit() {
    // A flush that fails is a failure of writing the texts (a full disk).
    if (::fsync(m_fd) != 0) {
        const int err = errno;
        discard();
        throw rtl::EInOutError::fromErrno(err);
    }
    const int closed = ::close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (closed != 0) {
        ::unlink(m_tempPath.constData());
        throw rtl::EInOutError::fromErrno(closeError);
    }
    // A file that cannot be replaced (a folder in its place, a sticky folder
    // owned by someone else) is like one that cannot be created: silent.
    if (::rename(m_tempPath.constData(), m_finalPath.constData()) != 0) {
        ::unlink(m_tempPath.constData());
        return false;
    }
    return true;
}
