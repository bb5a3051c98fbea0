/*
 * Maps profile file names to host paths and reads and writes whole INI files, both for the
 * one-shot GetPrivateProfileStringW and WritePrivateProfileStringW calls and for TIniFile, which
 * holds a TProfileDocument between calls. Each entry point here resolves its path through
 * profileHostPath, reads through readProfileFile and writes through writeProfileFile. For a bare
 * name, the configuration folder is made just before the write. Reading never fails and yields an
 * empty document instead, while writing raises rtl::EInOutError.
 */
#include "platform/profile/Profile.h"

#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SaveFile.h"
#include "platform/kernel/WinTypes.h"
#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace profile {

namespace {
// A profile larger than this is no profile of ours; it reads as empty.
constexpr qsizetype kMaxProfileSize = 16 * 1024 * 1024;

bool isBareFileName(const QString& fileName) {
    // Any backslash, slash or colon makes the name a path for windowsToHost, so "C:x.ini" is not
    // bare.
    return !fileName.contains(u'\\') && !fileName.contains(u'/') && !fileName.contains(u':');
}

// Makes the configuration folder when it is missing: $XDG_CONFIG_HOME itself
// and its "velmora", but never a folder above them (a home that does not
// exist is not made up).
void makeConfigurationFolder() {
    const QByteArray folder = configurationFolder();
    // configurationFolder always ends in "/velmora", so the cut finds a slash; base is made before
    // folder because mkdir does not create parents.
    const QByteArray base = folder.first(folder.lastIndexOf('/'));
    for (const QByteArray& path : {base, folder})
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            throw rtl::EInOutError::fromErrno(errno);
}
} // namespace

QByteArray configurationFolder() {
    QByteArray base = qgetenv("XDG_CONFIG_HOME");
    // A relative or unset value is ignored; with HOME unset as well, the base becomes "/.config".
    if (!base.startsWith('/'))
        base = qgetenv("HOME") + "/.config";
    // Trailing slashes are dropped, so "/home/u/cfg/" gives "/home/u/cfg/velmora" without a
    // doubled slash; a lone "/" is kept.
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    return base + "/velmora";
}

QByteArray profileHostPath(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    if (isBareFileName(fileName)) {
        const std::optional<QByteArray> name = kernel::wideNameToHost(fileName);
        // A name that wideNameToHost cannot express gives an empty path, which reads as empty and
        // fails to write.
        return name ? configurationFolder() + '/' + *name : QByteArray();
    }
    const kernel::HostPath host = kernel::windowsToHost(fileName);
    return host.state == kernel::PathState::Missing ? QByteArray() : host.hostPath;
}

TProfileDocument readProfileFile(const QByteArray& hostPath) {
    if (hostPath.isEmpty())
        return {};
    // Non-blocking, and regular files only: a FIFO in the file's place must not hang the program.
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat st;
    // fstat on the open descriptor checks the very file that is read; a size over the limit skips
    // reading, which gives an empty document.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxProfileSize) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than taken as a failure.
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 is the end of the file and keeps what was read; a read error, or a file that
            // grew past 16 MiB while being read, empties the bytes.
            if (n <= 0 || bytes.size() + n > kMaxProfileSize) {
                if (n != 0)
                    bytes.clear(); // half a file is no file: the defaults apply
                break;
            }
            bytes.append(buffer, n);
        }
    }
    ::close(fd);
    return TProfileDocument(bytes);
}

void writeProfileFile(const QByteArray& hostPath, const TProfileDocument& document) {
    if (hostPath.isEmpty())
        throw rtl::EInOutError(static_cast<int>(kernel::ERROR_PATH_NOT_FOUND));
    kernel::TSaveFile file(hostPath);
    if (!file.open() || !file.write(document.bytes()) || !file.commit())
        throw rtl::EInOutError::fromErrno(file.error());
}

QString GetPrivateProfileStringW(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& fileName) {
    return readProfileFile(profileHostPath(fileName)).value(section, key).value_or(defaultValue);
}

bool WritePrivateProfileStringW(const QString& section, const std::optional<QString>& key,
                                const std::optional<QString>& value, const QString& fileName) {
    // Validation comes first, so a rejected call returns false without reading, making folders or
    // writing.
    if (!TProfileDocument::isValidSectionName(section) ||
        (key && !TProfileDocument::isValidKeyName(*key)) ||
        (value && !TProfileDocument::isValidValue(*value)))
        return false;
    const QByteArray hostPath = profileHostPath(fileName);
    // The file is read before the change so that every untouched line is written back as it was;
    // with no file, the document starts empty.
    TProfileDocument document = readProfileFile(hostPath);
    if (isBareFileName(fileName))
        makeConfigurationFolder();
    // The file is rewritten even when the key or section to remove is not there.
    if (!key)
        document.eraseSection(section);
    else if (!value)
        document.eraseKey(section, *key);
    else
        document.setValue(section, *key, *value);
    writeProfileFile(hostPath, document);
    return true;
}

TIniFile::TIniFile(const QString& fileName)
    : m_fileName(fileName), m_hostPath(profileHostPath(fileName)),
      m_document(readProfileFile(m_hostPath)) {}

QString TIniFile::ReadString(const QString& section, const QString& key,
                             const QString& defaultValue) const {
    return m_document.value(section, key).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const std::optional<QString> text = m_document.value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // toInt fails for text such as "12abc" or for a number outside int's range, and the default is
    // returned in that case.
    const int number = text->toInt(&ok);
    return ok ? number : defaultValue;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return m_document.value(section, key).has_value();
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // setValue returns false for names or values a line cannot hold, so such writes neither change
    // the document nor mark it modified.
    if (m_document.setValue(section, key, value))
        m_modified = true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    m_document.eraseKey(section, key);
    // The flag is set even when nothing was removed, so UpdateFile still rewrites the file.
    m_modified = true;
}

void TIniFile::EraseSection(const QString& section) {
    m_document.eraseSection(section);
    m_modified = true;
}

void TIniFile::UpdateFile() {
    if (!m_modified)
        return;
    if (isBareFileName(m_fileName))
        makeConfigurationFolder();
    writeProfileFile(m_hostPath, m_document);
    // The flag is cleared only after the write succeeded; if writeProfileFile throws, it stays set
    // and a later UpdateFile tries again.
    m_modified = false;
}

} // namespace profile
