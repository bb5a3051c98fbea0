#pragma once
// Starting programs and opening documents and web addresses ("open" of
// ShellExecute). A program (an executable file, or a name found on the search
// path, with or without ".exe") is started with the parameters; a document, a
// folder or a web address is opened with the desktop's default application
// (xdg-open). A program is a file we may execute that starts as one (an ELF
// header or a "#!" line), reached through links, named as a program: no
// extension or .exe, .sh, .appimage, .run (the name given and the name of the
// file reached). Programs start detached, never through a shell, with their
// arguments as a list. The Windows editors ("notepad.exe", "write.exe",
// "wordpad.exe", also without ".exe") that no file or program here answers to
// open the file in the desktop's text editor. Results are returned, never
// shown; a start that fails writes one line saying why to the error output.

#include "platform/kernel/WinTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace fileops {

// Results: a value above 32 means success.
enum : int {
    SE_ERR_FNF = 2, // file not found
    SE_ERR_PNF = 3, // path not found
    SE_ERR_ACCESSDENIED = 5,
    SE_ERR_OOM = 8,
    SE_ERR_NOASSOC = 31, // no way to open it (or an operation other than "open")
    SHELL_EXECUTE_OK = 42,
};

// Show commands; the started program places its own windows, so they are accepted and ignored.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };

// "open" (or an empty operation) of a program, document, folder or web
// address. A relative file is looked for in `directory`, else in the current
// folder; `directory` (else the current folder) is the started program's
// working folder. The owner only stands for the caller's window.
int ShellExecuteW(kernel::HWND owner, const QString& operation, const QString& file,
                  const QString& parameters, const QString& directory, int showCommand);
// The same with texts in the 8-bit code page.
int ShellExecuteA(kernel::HWND owner, const QByteArray& operation, const QByteArray& file,
                  const QByteArray& parameters, const QByteArray& directory, int showCommand);

// Results of WinExec besides success (above 31).
enum : int { WINEXEC_FILE_NOT_FOUND = 2, WINEXEC_PATH_NOT_FOUND = 3, WINEXEC_BAD_FORMAT = 11 };

// Starts a command line in the process's current folder. The program is
// the quoted first part, else the whole text when it names an existing file
// (a path with blanks is one program), else the longest part up to a blank
// that names an existing file, else the first word (looked for on the search
// path, with or without ".exe"); the rest are its arguments, split and mapped
// as for ShellExecute. Only programs run: a document gives
// WINEXEC_BAD_FORMAT and opens nothing.
int WinExec(const QByteArray& commandLine, int showCommand);

// A parameter text taken apart by the Windows command-line rules: blanks
// separate arguments, double quotes group them, backslashes escape quotes.
QStringList splitCommandLine(QStringView parameters);

// The host arguments for a parameter text: the whole text as one host path
// when it names an existing file (as it stands, else without the blanks
// around it); the whole text as one argument when it is a path from a drive's
// root (the host path of the name in an existing folder, else the text);
// else each argument, those that name an existing file or folder as their
// host paths.
QList<QByteArray> hostArguments(const QString& parameters);

// How a program is started: its host path, its arguments (without the program
// itself) and its working folder (empty: ours). Returns 0 or an errno value.
// Tests replace it to see what would be started.
using ProgramStarter =
    std::function<int(const QByteArray& program, const QList<QByteArray>& arguments,
                      const QByteArray& workingFolder)>;
void setProgramStarterForTesting(ProgramStarter starter);

} // namespace fileops
