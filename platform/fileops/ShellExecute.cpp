#include "platform/fileops/ShellExecute.h"

#include "platform/fileops/DesktopEntry.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/PathMapping.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fileops {

namespace {

std::mutex g_starterMutex;
ProgramStarter g_starter;

// Starts the program detached (setsid, so it outlives us), no descriptors of ours beyond
// the standard three, default signal handling. A thread of its own reaps it
// when it ends, so no zombie stays behind.
int spawnDetached(const QByteArray& program, const QList<QByteArray>& arguments,
                  const QByteArray& workingFolder) {
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program);
    for (const QByteArray& argument : arguments)
        storage.push_back(argument);
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int err = posix_spawn_file_actions_init(&actions))
        return err;
    if (int err = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    int err = 0;
    if (!workingFolder.isEmpty())
        err = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
    if (!err)
        err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    if (!err)
        err = posix_spawnattr_setsigmask(&attributes, &noSignals);
    if (!err)
        err = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (!err)
        err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                        POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (!err)
        err = posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err)
        return err;
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // The program runs; without a thread to reap it, it stays a zombie until we end.
    }
    return 0;
}

int startProgram(const QByteArray& program, const QList<QByteArray>& arguments,
                 const QByteArray& workingFolder) {
    ProgramStarter starter;
    {
        std::lock_guard lock(g_starterMutex);
        starter = g_starter;
    }
    return starter ? starter(program, arguments, workingFolder)
                   : spawnDetached(program, arguments, workingFolder);
}

int resultOf(int err) {
    switch (err) {
    case 0:
        return SHELL_EXECUTE_OK;
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOMEM:
        return SE_ERR_OOM;
    default:
        return SE_ERR_NOASSOC;
    }
}

// The name of a program: no extension, or a program's one. Media formatted
// for Windows mark every file executable; a file named like a document is
// opened there, never run.
bool hasProgramName(const QByteArray& hostPath) {
    const QByteArray name = hostPath.mid(hostPath.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return true;
    const QByteArray extension = name.mid(dot + 1).toLower();
    return extension == "exe" || extension == "sh" || extension == "appimage" || extension == "run";
}

// Whether a regular file starts as a program does: an ELF header or a "#!" line.
bool startsAsProgram(const QByteArray& hostPath) {
    // Not blocking: the file may have been replaced by a FIFO since it was looked at.
    const int fd = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    char head[4] = {};
    ssize_t length = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do
            length = ::read(fd, head, sizeof head);
        while (length < 0 && errno == EINTR);
    }
    ::close(fd);
    return (length == 4 && std::memcmp(head,
                                       "\x7f"
                                       "ELF",
                                       4) == 0) ||
           (length >= 2 && head[0] == '#' && head[1] == '!');
}

// Whether the file at hostPath is a program to run: the file it leads to
// (links followed) is a regular file we may execute and starts as a program.
// With byName, the name given and the name of the file reached must both be a
// program's, so that neither a link "Foto" to "Foto.jpg" nor a link
// "Foto.jpg" to a program runs anything. (Programs looked up on the search
// path were named as programs by the caller: they are judged by content only.)
bool isProgramFile(const QByteArray& hostPath, bool byName) {
    char* resolved = ::realpath(hostPath.constData(), nullptr);
    if (!resolved)
        return false;
    const QByteArray target(resolved);
    std::free(resolved);
    struct stat st;
    if (::stat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(target.constData(), X_OK) != 0)
        return false;
    if (byName && (!hasProgramName(hostPath) || !hasProgramName(target)))
        return false;
    return startsAsProgram(target);
}

bool isDirectory(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program name looked up in the host's search path.
QByteArray findOnSearchPath(const QByteArray& name) {
    if (name.isEmpty() || name.contains('/'))
        return {};
    const char* path = std::getenv("PATH");
    const QByteArray folders = path ? QByteArray(path) : QByteArray("/usr/local/bin:/usr/bin:/bin");
    for (const QByteArray& folder : folders.split(':')) {
        if (folder.isEmpty())
            continue;
        const QByteArray candidate = folder + '/' + name;
        if (isProgramFile(candidate, false))
            return candidate;
    }
    return {};
}

// A web address or another address with a scheme ("https:", "mailto:"); a
// drive letter ("C:") is none.
bool isAddress(const QString& file) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(file).hasMatch();
}

bool isBareName(const QString& file) {
    return !file.contains(QLatin1Char('\\')) && !file.contains(QLatin1Char('/')) &&
           !file.contains(QLatin1Char(':'));
}

// "C:\..." (or "C:/..."): a path from a drive's root.
bool isDrivePath(const QString& text) {
    return text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 0x80 &&
           text[1] == QLatin1Char(':') &&
           (text[2] == QLatin1Char('\\') || text[2] == QLatin1Char('/'));
}

bool isRelative(const QString& file) {
    return !file.startsWith(QLatin1Char('\\')) && !file.startsWith(QLatin1Char('/')) &&
           !(file.size() >= 2 && file[1] == QLatin1Char(':'));
}

int openWithDesktop(const QByteArray& target) {
    const QByteArray opener = findOnSearchPath("xdg-open");
    if (opener.isEmpty())
        return SE_ERR_NOASSOC;
    return resultOf(startProgram(opener, {target}, {}));
}

QByteArray workingFolderFor(const QString& directory) {
    for (const QString& candidate : {directory, kernel::GetCurrentDirectoryW()}) {
        if (candidate.isEmpty())
            continue;
        const kernel::HostPath host = kernel::windowsToHost(candidate);
        if (host.found() && isDirectory(host.hostPath))
            return host.hostPath;
    }
    return {};
}

// Nothing is shown when a start fails; one line on the error output says why.
void reportNotStarted(const QString& what, const QString& why) {
    QByteArray line = "dateimanager: \"" + kernel::wideToAnsi(what) +
                      "\" nicht gestartet: " + kernel::wideToAnsi(why);
    line.replace('\n', ' ');
    std::fprintf(stderr, "%s\n", line.constData());
}

QString startErrorText(int err) {
    switch (err) {
    case ENOENT:
        return QStringLiteral("Datei nicht gefunden");
    case ENOTDIR:
        return QStringLiteral("Pfad nicht gefunden");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

int startOrReport(const QString& what, const QByteArray& program,
                  const QList<QByteArray>& arguments, const QByteArray& workingFolder) {
    const int err = startProgram(program, arguments, workingFolder);
    if (err)
        reportNotStarted(what, startErrorText(err));
    return err;
}

// The editors of Windows, which no Linux desktop has: "write" alone is a
// program of its own here, so only "write.exe" stands for the editor.
bool isWindowsEditorName(const QString& file) {
    const qsizetype slash =
        std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    const QString name = file.mid(slash + 1).toLower();
    return name == QLatin1String("notepad.exe") || name == QLatin1String("notepad") ||
           name == QLatin1String("write.exe") || name == QLatin1String("wordpad.exe") ||
           name == QLatin1String("wordpad");
}

constexpr const char* kUsualTextEditors[] = {
    "gnome-text-editor", "gedit",  "kate", "kwrite", "mousepad", "xed", "pluma",
    "featherpad",        "leafpad"};

// A program named in a desktop entry: a path, judged by its content, or a name
// on the search path.
QByteArray entryProgram(const QByteArray& name) {
    if (name.contains('/'))
        return isProgramFile(name, false) ? name : QByteArray();
    return findOnSearchPath(name);
}

// Opens the files (host paths; none: an empty editor) in the desktop's text
// editor: the default application for text/plain, else the first of the
// usual editors on the search path. 0, or an errno value.
int openInTextEditor(const QString& what, const QList<QByteArray>& files,
                     const QByteArray& workingFolder) {
    const QByteArray first = files.value(0);
    if (const auto entry = defaultDesktopEntry("text/plain")) {
        if (const auto exec = desktopEntryExec(*entry)) {
            QList<QByteArray> arguments = execArguments(*exec, first);
            const QByteArray program =
                arguments.isEmpty() ? QByteArray() : entryProgram(arguments.first());
            if (!program.isEmpty()) {
                arguments.removeFirst();
                arguments += files.mid(1);
                return startOrReport(what, program, arguments, workingFolder);
            }
        }
    }
    for (const char* editor : kUsualTextEditors) {
        const QByteArray program = findOnSearchPath(editor);
        if (!program.isEmpty())
            return startOrReport(what, program, files, workingFolder);
    }
    QStringList usual;
    for (const char* editor : kUsualTextEditors)
        usual.append(QLatin1String(editor));
    reportNotStarted(what, QStringLiteral("kein Texteditor gefunden (keine Standardanwendung für "
                                          "text/plain, keiner von %1 im Suchpfad)")
                               .arg(usual.join(QStringLiteral(", "))));
    return ENOENT;
}

// How a program name is answered: the host program to run, or the Windows
// editor standing in for the text editor, or neither (with the reason).
struct ProgramLookup {
    enum Kind { Program, TextEditor, NotAProgram, NotFound, PathNotFound } kind = NotFound;
    QByteArray hostPath; // the program, or the file that is no program
};

ProgramLookup lookUpProgram(const QString& file, const kernel::HostPath& host) {
    const bool editorName = isWindowsEditorName(file);
    if (host.found()) {
        if (isProgramFile(host.hostPath, true))
            return {ProgramLookup::Program, host.hostPath};
        // A Windows partition's notepad.exe cannot run here.
        return {editorName ? ProgramLookup::TextEditor : ProgramLookup::NotAProgram, host.hostPath};
    }
    if (isBareName(file)) {
        // A program on the search path, also when named with ".exe"; an
        // editor's name only as it stands.
        QByteArray program = findOnSearchPath(kernel::wideToAnsi(file));
        if (program.isEmpty() && !editorName &&
            file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            program = findOnSearchPath(kernel::wideToAnsi(file.left(file.size() - 4)));
        if (!program.isEmpty())
            return {ProgramLookup::Program, program};
    }
    if (editorName)
        return {ProgramLookup::TextEditor, {}};
    return {host.state == kernel::PathState::MissingLeaf || isBareName(file)
                ? ProgramLookup::NotFound
                : ProgramLookup::PathNotFound,
            {}};
}

} // namespace

QStringList splitCommandLine(QStringView text) {
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        QString argument;
        bool quoted = false;
        while (i < n) {
            const QChar c = text[i];
            if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t')))
                break;
            if (c == QLatin1Char('\\')) {
                qsizetype backslashes = 0;
                while (i < n && text[i] == QLatin1Char('\\'))
                    ++backslashes, ++i;
                if (i < n && text[i] == QLatin1Char('"')) {
                    // 2n backslashes and a quote: n backslashes, the quote groups;
                    // 2n+1: n backslashes and a literal quote.
                    argument += QString(backslashes / 2, QLatin1Char('\\'));
                    if (backslashes % 2) {
                        argument += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    argument += QString(backslashes, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                if (quoted && i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    argument += QLatin1Char('"'); // "" inside quotes is one quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        arguments.append(argument);
    }
    return arguments;
}

QList<QByteArray> hostArguments(const QString& parameters) {
    const QString trimmed = parameters.trimmed();
    if (trimmed.isEmpty())
        return {};
    // A text that names a file is one argument: as it stands first, since a
    // name may end in a blank, then without the blanks around it.
    for (const QString& whole : {parameters, trimmed}) {
        const kernel::HostPath path = kernel::windowsToHost(whole);
        if (path.found())
            return {path.hostPath};
    }
    // A path on a drive is a document's path even when no file has it as
    // written (its name did not survive the 8-bit code page, or the file is
    // gone): still one argument, never words that a program could take for
    // options. In an existing folder it is the host path of that name.
    if (isDrivePath(parameters)) {
        const kernel::HostPath path = kernel::windowsToHost(parameters);
        return {path.state == kernel::PathState::MissingLeaf ? path.hostPath
                                                             : kernel::wideToAnsi(parameters)};
    }
    QList<QByteArray> result;
    for (const QString& argument : splitCommandLine(parameters)) {
        const kernel::HostPath host =
            argument.isEmpty() ? kernel::HostPath{} : kernel::windowsToHost(argument);
        result.append(host.found() ? host.hostPath : kernel::wideToAnsi(argument));
    }
    return result;
}

int ShellExecuteW(kernel::HWND, const QString& operation, const QString& file,
                  const QString& parameters, const QString& directory, int) {
    if (!operation.isEmpty() &&
        operation.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) {
        reportNotStarted(file, QStringLiteral("unbekannte Operation \"%1\"").arg(operation));
        return SE_ERR_NOASSOC;
    }
    if (file.isEmpty()) {
        reportNotStarted(file, startErrorText(ENOENT));
        return SE_ERR_FNF;
    }
    if (isAddress(file)) {
        const int result = openWithDesktop(file.toUtf8());
        if (result <= 32)
            reportNotStarted(file, QStringLiteral("xdg-open nicht gefunden"));
        return result;
    }

    kernel::HostPath host;
    if (!directory.isEmpty() && isRelative(file)) {
        QString inDirectory = directory;
        if (!inDirectory.endsWith(QLatin1Char('\\')))
            inDirectory += QLatin1Char('\\');
        host = kernel::windowsToHost(inDirectory + file);
    }
    if (!host.found())
        host = kernel::windowsToHost(file);

    const ProgramLookup lookup = lookUpProgram(file, host);
    switch (lookup.kind) {
    case ProgramLookup::Program:
        return resultOf(startOrReport(file, lookup.hostPath, hostArguments(parameters),
                                      workingFolderFor(directory)));
    case ProgramLookup::TextEditor:
        return openInTextEditor(file, hostArguments(parameters), workingFolderFor(directory))
                   ? SE_ERR_NOASSOC
                   : SHELL_EXECUTE_OK;
    case ProgramLookup::NotAProgram: {
        const int result = openWithDesktop(lookup.hostPath);
        if (result <= 32)
            reportNotStarted(file, QStringLiteral("xdg-open nicht gefunden"));
        return result;
    }
    case ProgramLookup::NotFound:
        reportNotStarted(file, startErrorText(ENOENT));
        return SE_ERR_FNF;
    case ProgramLookup::PathNotFound:
        break;
    }
    reportNotStarted(file, startErrorText(ENOTDIR));
    return SE_ERR_PNF;
}

int WinExec(const QByteArray& commandLine, int) {
    const QString text = kernel::ansiToWide(commandLine).trimmed();
    QString program;
    QString rest;
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
        program = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        rest = close < 0 ? QString() : text.mid(close + 1);
    } else if (kernel::windowsToHost(text).found()) {
        program = text; // a path with blanks is one program
    } else {
        // The longest part before a blank that names an existing file, so
        // that "C:\Programme\x" never starts a program "C:\Programme".
        for (qsizetype blank = text.lastIndexOf(QLatin1Char(' ')); blank > 0;
             blank = text.lastIndexOf(QLatin1Char(' '), blank - 1)) {
            if (kernel::windowsToHost(text.left(blank)).found()) {
                program = text.left(blank);
                rest = text.mid(blank + 1);
                break;
            }
        }
        if (program.isEmpty()) {
            qsizetype end = 0;
            while (end < text.size() && text[end] != QLatin1Char(' ') &&
                   text[end] != QLatin1Char('\t'))
                ++end;
            program = text.left(end);
            rest = text.mid(end);
        }
    }
    if (program.isEmpty()) {
        reportNotStarted(text, startErrorText(ENOENT));
        return WINEXEC_FILE_NOT_FOUND;
    }

    const QByteArray workingFolder = workingFolderFor({});
    const ProgramLookup lookup = lookUpProgram(program, kernel::windowsToHost(program));
    int err = 0;
    switch (lookup.kind) {
    case ProgramLookup::Program:
        err = startOrReport(program, lookup.hostPath, hostArguments(rest), workingFolder);
        break;
    case ProgramLookup::TextEditor:
        err = openInTextEditor(program, hostArguments(rest), workingFolder);
        break;
    case ProgramLookup::NotAProgram:
        // Unlike ShellExecute, a command line only runs programs: a document is not opened.
        reportNotStarted(program, QStringLiteral("keine ausführbare Programmdatei"));
        return WINEXEC_BAD_FORMAT;
    case ProgramLookup::NotFound:
        reportNotStarted(program, startErrorText(ENOENT));
        return WINEXEC_FILE_NOT_FOUND;
    case ProgramLookup::PathNotFound:
        reportNotStarted(program, startErrorText(ENOTDIR));
        return WINEXEC_PATH_NOT_FOUND;
    }
    switch (err) {
    case 0:
        return 33;
    case ENOENT:
        return WINEXEC_FILE_NOT_FOUND;
    case ENOTDIR:
        return WINEXEC_PATH_NOT_FOUND;
    default:
        return WINEXEC_BAD_FORMAT;
    }
}

int ShellExecuteA(kernel::HWND owner, const QByteArray& operation, const QByteArray& file,
                  const QByteArray& parameters, const QByteArray& directory, int showCommand) {
    return ShellExecuteW(owner, kernel::ansiToWide(operation), kernel::ansiToWide(file),
                         kernel::ansiToWide(parameters), kernel::ansiToWide(directory),
                         showCommand);
}

void setProgramStarterForTesting(ProgramStarter starter) {
    std::lock_guard lock(g_starterMutex);
    g_starter = std::move(starter);
}

} // namespace fileops
