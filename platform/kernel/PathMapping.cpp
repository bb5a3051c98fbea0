/*
 * Turns Windows paths into host paths and back through the current drive table, and keeps the
 * process's current folder and module path in Windows form. parseWindowsPath takes a path apart
 * into a drive index and components, filling relative forms from the current folder. windowsToHost
 * then walks those components down from the drive's root folder, matching each against host names
 * exactly first and then ignoring case. The current folder is read lazily from the host working
 * folder on first use, and after that only SetCurrentDirectoryW changes it, both under one mutex.
 */
#include "platform/kernel/PathMapping.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/SystemErrors.h"

#include <QDir>
#include <QStandardPaths>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kernel {

namespace {
// Guards g_currentSet and g_current; it is held only inside currentParts and SetCurrentDirectoryW.
std::mutex g_currentMutex;
bool g_currentSet = false;
WindowsPathParts g_current;

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// Applies the separated parts of text to parts; the loop runs one past the end so the last part is
// handled too. Empty parts and "." are dropped, and ".." removes one component but never goes
// below none, so {a, b} with "\..\c\.\d" gives {a, c, d}.
void applyComponents(QStringList& parts, QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i]))
            continue;
        const QStringView part = text.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part.toString());
    }
}

WindowsPathParts currentParts() {
    std::lock_guard lock(g_currentMutex);
    // Filled once from the host working folder. When that folder lies under no drive, g_current
    // keeps drive -1 and is not retried, so relative paths then fail in parseWindowsPath.
    if (!g_currentSet) {
        g_currentSet = true;
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd) {
            // hostToWindows always yields an "X:\..." path, so parsing it takes the absolute
            // branch and never calls back into currentParts while the mutex is held.
            if (const auto windows = hostToWindows(QByteArray(cwd)))
                g_current = *parseWindowsPath(*windows);
            std::free(cwd);
        }
    }
    return g_current;
}

// The name in dir that is name ignoring letter case; the exact name was already tried.
std::optional<QByteArray> findIgnoringCase(const QByteArray& dir, const QString& name) {
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return std::nullopt;
    std::optional<QByteArray> best;
    while (dirent* entry = ::readdir(d)) {
        const QByteArray candidate(entry->d_name);
        if (candidate == "." || candidate == "..")
            continue;
        if (hostNameToWide(candidate).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Of several case twins the byte-wise smallest, so the answer never depends on
        // the order in which the folder lists them.
        if (!best || candidate < *best)
            best = candidate;
    }
    ::closedir(d);
    return best;
}

QByteArray childPath(const QByteArray& dir, const QByteArray& name) {
    return joinHostPath(dir, name);
}
} // namespace

std::optional<WindowsPathParts> parseWindowsPath(QStringView path) {
    WindowsPathParts parts;
    QStringView rest = path;
    if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1]))
        return std::nullopt; // UNC: there is no network here
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':')) {
        // Drive letters are accepted in either case: "c:" and "C:" both give index 2.
        const char16_t letter = QChar(rest[0]).toUpper().unicode();
        if (letter < 'A' || letter > 'Z')
            return std::nullopt;
        parts.drive = letter - 'A';
        rest = rest.mid(2);
        if (rest.isEmpty() || !isSeparator(rest[0])) {
            // "C:name" is relative to the current folder when that lies on the same drive.
            const WindowsPathParts current = currentParts();
            if (current.drive == parts.drive)
                parts.components = current.components;
        }
    } else {
        // Without a drive letter the current drive is used: "\x" starts at its root, and "x"
        // continues below the current components.
        const WindowsPathParts current = currentParts();
        if (current.drive < 0)
            return std::nullopt;
        parts.drive = current.drive;
        if (rest.isEmpty() || !isSeparator(rest[0]))
            parts.components = current.components;
    }
    applyComponents(parts.components, rest);
    return parts;
}

QString joinWindowsPath(int drive, const QStringList& components) {
    QString result = QString(QChar(u'A' + drive)) + QStringLiteral(":\\");
    result += components.join(QLatin1Char('\\'));
    return result;
}

HostPath windowsToHost(QStringView windowsPath) {
    HostPath result;
    const std::optional<WindowsPathParts> parts = parseWindowsPath(windowsPath);
    if (!parts)
        return result;
    const std::shared_ptr<const DriveTable> table = DriveTable::current();
    const DriveTable::Drive* drive = table->drive(parts->drive);
    if (!drive)
        return result;

    QByteArray host = drive->root;
    struct stat st;
    if (::stat(host.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return result;
    for (qsizetype i = 0; i < parts->components.size(); ++i) {
        const QString& component = parts->components[i];
        const bool last = i + 1 == parts->components.size();
        // A component that no host name can carry stops the walk with ERROR_INVALID_NAME and state
        // Missing.
        if (!wideNameToHost(component)) {
            result.error = ERROR_INVALID_NAME;
            return result;
        }
        const std::optional<QByteArray> name = findHostName(host, component);
        if (!name) {
            // A missing folder on the way, or a last name whose parent is not a folder, leaves the
            // default Missing result with ERROR_PATH_NOT_FOUND. At i == 0 the parent is the root,
            // which was already checked above.
            if (!last || (i > 0 && !(::stat(host.constData(), &st) == 0 && S_ISDIR(st.st_mode))))
                return result;
            result.state = PathState::MissingLeaf;
            // The missing leaf is named with the exact spelling of the wide name, so a file
            // created there gets that name.
            result.hostPath = childPath(host, *wideNameToHost(component));
            result.error = ERROR_FILE_NOT_FOUND;
            return result;
        }
        host = childPath(host, *name);
    }
    result.state = PathState::Found;
    result.hostPath = host;
    result.error = ERROR_SUCCESS;
    return result;
}

std::optional<QByteArray> findHostName(const QByteArray& hostDir, QStringView wideName) {
    const std::optional<QByteArray> exact = wideNameToHost(wideName);
    if (!exact || exact->isEmpty())
        return std::nullopt;
    struct stat st;
    // lstat is used, so a link whose target is missing still counts as an existing exact name.
    if (::lstat(childPath(hostDir, *exact).constData(), &st) == 0)
        return exact;
    return findIgnoringCase(hostDir, wideName.toString());
}

std::optional<QString> hostToWindows(const QByteArray& hostPath) {
    const std::shared_ptr<const DriveTable> table = DriveTable::current();
    const std::optional<DriveTable::Location> location = table->locate(cleanHostPath(hostPath));
    if (!location)
        return std::nullopt;
    QStringList components;
    if (!location->rest.isEmpty()) {
        for (const QByteArray& name : location->rest.split('/'))
            components.append(hostNameToWide(name));
    }
    return joinWindowsPath(location->drive, components);
}

QString GetCurrentDirectoryW() {
    const WindowsPathParts current = currentParts();
    if (current.drive < 0)
        return {};
    return joinWindowsPath(current.drive, current.components);
}

// Both the path and its last component must exist, and stat follows links, so a link to a folder
// is accepted. Only the stored Windows parts change; the host working folder is left as it is.
bool SetCurrentDirectoryW(const QString& path) {
    const std::optional<WindowsPathParts> parts = parseWindowsPath(path);
    const HostPath host = windowsToHost(path);
    struct stat st;
    if (!parts || !host.found() || ::stat(host.hostPath.constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        // A path that exists but is not a folder gives ERROR_DIRECTORY; any other failure gives
        // ERROR_PATH_NOT_FOUND.
        SetLastError(host.state == PathState::Found ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::lock_guard lock(g_currentMutex);
    g_currentSet = true;
    g_current = *parts;
    return true;
}

namespace {
std::mutex g_moduleMutex;
QByteArray g_modulePathOverride;
} // namespace

void setModuleHostPathForTesting(const QByteArray& hostPath) {
    std::lock_guard lock(g_moduleMutex);
    g_modulePathOverride = hostPath;
}

QString GetModuleFileNameW() {
    {
        std::lock_guard lock(g_moduleMutex);
        if (!g_modulePathOverride.isEmpty())
            return hostToWindows(g_modulePathOverride).value_or(QString());
    }
    char buffer[4096];
    // readlink does not end the text with a NUL, so the returned length bounds the bytes.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    return hostToWindows(QByteArray(buffer, length)).value_or(QString());
}

QString GetWindowsDirectoryW() {
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise $HOME/.config is used.
    if (config.isEmpty() || !config.startsWith('/'))
        config = qgetenv("HOME") + "/.config";
    const std::optional<QString> windows = hostToWindows(config + "/velmora");
    return windows.value_or(QStringLiteral("C:\\Windows"));
}

QString GetTempPathW() {
    const std::optional<QString> windows = hostToWindows(QFile::encodeName(QDir::tempPath()));
    if (!windows)
        return {};
    // A root already ends in "\", so "C:\" stays as it is, while "C:\tmp" becomes "C:\tmp\".
    return windows->endsWith(QLatin1Char('\\')) ? *windows : *windows + QLatin1Char('\\');
}

} // namespace kernel
