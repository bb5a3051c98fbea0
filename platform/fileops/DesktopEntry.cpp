/*
 * Finds the desktop entry of the default application for a MIME type, reads its Exec value and
 * splits that value into a program and its arguments for opening one file. defaultDesktopEntry
 * asks xdg-mime for an entry id and looks for it in the applications folders named by the XDG
 * environment variables. desktopEntryExec takes the Exec key of that entry and undoes its string
 * escapes. execArguments then undoes the Exec quoting and field codes. Each step feeds the next,
 * and none keeps state between calls.
 */
#include "platform/fileops/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

namespace fileops {

namespace {

// Search order: the user's data folder first ($XDG_DATA_HOME, else $HOME/.local/share), then each
// folder of $XDG_DATA_DIRS in order, each with "/applications" added. A variable that is set but
// empty counts as unset. For example, XDG_DATA_DIRS="/a::/b" gives /a/applications and
// /b/applications, and the empty piece between them is skipped.
QList<QByteArray> applicationFolders() {
    QList<QByteArray> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        folders.append(QByteArray(dataHome) + "/applications");
    else if (home && *home)
        folders.append(QByteArray(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const QByteArray dirs =
        dataDirs && *dataDirs ? QByteArray(dataDirs) : QByteArray("/usr/local/share:/usr/share");
    for (const QByteArray& dir : dirs.split(':')) {
        if (!dir.isEmpty())
            folders.append(dir + "/applications");
    }
    return folders;
}

// True for anything that exists and is not a folder, so special files count too. The byte path is
// turned into a QString with the file name encoding before the check.
bool isRegularFile(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.exists() && !QFileInfo(file).isDir();
}

// The string escapes of a desktop entry value: \s \n \t \r \\.
QByteArray unescapeValue(const QByteArray& value) {
    QByteArray result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A backslash as the last byte is kept as it is; any other backslash also consumes the
        // byte after it.
        if (c != '\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default: // "\\", and escapes of the Exec quoting, which its own reading undoes
            if (next != '\\')
                result += '\\';
            result += next;
        }
    }
    return result;
}

} // namespace

// Runs "xdg-mime query default <type>" with its input from the null device. A run that times out
// after 5 s, or fails to start, gives none; a process that is still running is killed and given 1
// s to end.
std::optional<QByteArray> defaultDesktopEntry(const QByteArray& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return std::nullopt;
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QString::fromLatin1(mimeType)});
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    // The first id named; several may follow, separated by ";".
    const QByteArray id =
        query.readAllStandardOutput().trimmed().split('\n').value(0).split(';').value(0).trimmed();
    // An id with a '/' is refused, so the joined path stays directly inside an applications
    // folder.
    if (id.isEmpty() || id.contains('/') || !id.endsWith(".desktop"))
        return std::nullopt;
    for (const QByteArray& folder : applicationFolders()) {
        // An id "vendor-app.desktop" may also be the entry vendor/app.desktop.
        QByteArray nested = id;
        // Dashes are turned into slashes one at a time, left to right, and each result is tried
        // before the next dash. "a-b-c.desktop" tries a/b-c.desktop, then a/b/c.desktop, and only
        // then the flat name. All of this happens in one folder before the next folder is
        // searched.
        for (qsizetype dash = nested.indexOf('-'); dash >= 0;
             dash = nested.indexOf('-', dash + 1)) {
            nested[dash] = '/';
            if (isRegularFile(folder + '/' + nested))
                return folder + '/' + nested;
        }
        if (isRegularFile(folder + '/' + id))
            return folder + '/' + id;
    }
    return std::nullopt;
}

// Reads trimmed lines of at most 64 KiB each. A group header decides whether the following lines
// belong to "[Desktop Entry]", and the first plain Exec key there wins. The result is none when
// the file cannot be opened.
std::optional<QByteArray> desktopEntryExec(const QByteArray& entryHostPath) {
    QFile file(QFile::decodeName(entryHostPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith("Exec"))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Exec")
            continue; // "Exec[de]" and the like
        return unescapeValue(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

// Arguments are split on runs of spaces and tabs outside quotes, and quoted text joins any text
// next to it into one argument. Only the first %f/%F/%u/%U is replaced by the file; later ones
// vanish. An argument made only of dropped codes is left out because hadText stays false, but ""
// gives an empty argument. For example, exec "app --x %U %i" with file "/t/a" gives [app, --x,
// /t/a].
QList<QByteArray> execArguments(const QByteArray& exec, const QByteArray& file) {
    QList<QByteArray> arguments;
    bool fileUsed = false;
    qsizetype i = 0;
    const qsizetype n = exec.size();
    while (true) {
        while (i < n && (exec[i] == ' ' || exec[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        QByteArray argument;
        bool hadText = false;
        while (i < n && exec[i] != ' ' && exec[i] != '\t') {
            const char c = exec[i];
            if (c == '"') {
                // Quoted: \" \` \$ \\ stand for the character; no field codes.
                hadText = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (exec[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    if (exec[i] == '\\' && i + 1 < n)
                        ++i;
                    else if (exec[i] == '%' && i + 1 < n && exec[i + 1] == '%')
                        ++i; // a literal percent sign, as outside quotes
                    argument += exec[i++];
                }
                // One unclosed quote voids the whole value.
                if (!closed)
                    return {};
                continue;
            }
            if (c == '%' && i + 1 < n) {
                const char code = exec[i + 1];
                i += 2;
                if (code == '%') {
                    argument += '%';
                    hadText = true;
                } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                    if (!fileUsed) {
                        argument += file;
                        hadText = true;
                        fileUsed = true;
                    }
                }
                continue; // other codes stand for nothing here
            }
            argument += c;
            hadText = true;
            ++i;
        }
        if (hadText)
            arguments.append(argument);
    }
    // The first argument is the program, so an empty one, as from a leading "", makes the value
    // unusable.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return {};
    // Without any file code the file is added last; an empty file adds nothing.
    if (!fileUsed && !file.isEmpty())
        arguments.append(file);
    return arguments;
}

} // namespace fileops
