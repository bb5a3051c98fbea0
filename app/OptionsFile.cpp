#include "app/OptionsFile.h"

#include "platform/kernel/PathMapping.h"
#include "platform/rtl/Exceptions.h"

#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    kernel::TSaveFile::setWriteFunctionForTesting(std::move(write));
}

bool OptionsWriter::create(const QString& windowsPath) {
    const kernel::HostPath host = kernel::windowsToHost(windowsPath);
    if (host.state == kernel::PathState::Missing)
        return false;
    m_file = std::make_unique<kernel::TSaveFile>(host.hostPath);
    return m_file->open();
}

OptionsWriter::~OptionsWriter() = default;

void OptionsWriter::writeAll(const void* data, std::size_t size) {
    if (!m_file->write(data, size))
        throw rtl::EInOutError::fromErrno(m_file->error());
}

void OptionsWriter::WriteCountedString(const QByteArray& text) {
    const std::int32_t count = qToLittleEndian(static_cast<std::int32_t>(text.size()));
    writeAll(&count, sizeof count);
    writeAll(text.constData(), static_cast<std::size_t>(text.size()));
}

bool OptionsWriter::WriteViewStyle(std::int32_t value) {
    const std::int32_t le = qToLittleEndian(value);
    return m_file->writeIfPossible(&le, sizeof le);
}

bool OptionsWriter::commit() {
    if (m_file->commit())
        return true;
    // A file that cannot be replaced (a folder in its place, a sticky folder
    // owned by someone else) is like one that cannot be created: silent. A
    // failure of the data itself (a flush on a full disk) is an error.
    if (m_file->failedStage() == kernel::TSaveFile::Stage::Replace)
        return false;
    throw rtl::EInOutError::fromErrno(m_file->error());
}
