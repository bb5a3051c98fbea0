// Starting a command line (WinExec) and the Windows editor names, which open
// the desktop's text editor. Programs are not really started: the starter
// records what would be.

#include "platform/fileops/DesktopEntry.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/PathMapping.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A start as the recorder saw it.
struct Started {
    QByteArray program;
    QList<QByteArray> arguments;
    QByteArray folder;
};

// Programs sit at bin/prog, at "my tools/prog two" and at "my", so "C:\my tools\prog two" could be
// read in more than one way.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("bin");
        makeProgram("bin/prog");
        drive.makeDir("my tools");
        makeProgram("my tools/prog two");
        makeProgram("my");
        drive.makeDir("work");
        drive.makeFile("work/notes.txt", "text");
        drive.makeFile("work/a b.txt", "text");
        drive.makeDir("path");
        drive.makeDir("config");
        drive.makeDir("data");
        drive.makeDir("data/applications");
        // The current folder is saved, then set to C:\work; relative paths resolve there and every
        // start runs there.
        previous = kernel::GetCurrentDirectoryW();
        ASSERT_TRUE(kernel::SetCurrentDirectoryW(QStringLiteral("C:\\work")));
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray& folder) {
            started.append({program, arguments, folder});
            return 0;
        });
    }
    void TearDown() override {
        fileops::setProgramStarterForTesting({});
        kernel::SetCurrentDirectoryW(previous);
    }
    // A shell script with mode 0755, the form every program in these tests takes.
    void makeProgram(const QByteArray& relative) {
        drive.makeFile(relative, "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(::chmod(drive.host(relative).constData(), 0755), 0);
    }
    // The default application for text/plain, as the desktop's mimeapps.list names it.
    void setDefaultTextEditor(const QByteArray& exec) {
        // The list names two desktop files for text/plain and only the first exists. Its other
        // Exec lines, one in a translated key and one in an action group, must not be used.
        drive.makeFile("config/mimeapps.list",
                       "[Default Applications]\ntext/plain=velmora-editor.desktop;other.desktop\n");
        drive.makeFile("data/applications/velmora-editor.desktop",
                       "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + exec +
                           "\nExec[de]=wrong\n[Desktop Action new]\nExec=wrong too\n");
    }

    TempDrive drive;
    QString previous;
    QList<Started> started;
    // A desktop of the test's own: its configuration, applications and search path.
    EnvironmentOverride home{"HOME", drive.host("home")};
    EnvironmentOverride configHome{"XDG_CONFIG_HOME", drive.host("config")};
    // This folder is never made, so no system configuration or applications are seen.
    EnvironmentOverride configDirs{"XDG_CONFIG_DIRS", drive.host("none")};
    EnvironmentOverride dataHome{"XDG_DATA_HOME", drive.host("data")};
    EnvironmentOverride dataDirs{"XDG_DATA_DIRS", drive.host("none")};
    EnvironmentOverride desktop{"XDG_CURRENT_DESKTOP", ""};
    // The test's own path folder comes first; the system folders follow, so sh is still found.
    EnvironmentOverride path{"PATH", drive.host("path") + ":/usr/bin:/bin"};
};

TEST_F(ProgramStart, WinExecSplitsTheCommandLineAndStartsInTheCurrentFolder) {
    // The longest prefix that exists is the program: "my tools/prog two" wins over "my". Arguments
    // that name files are mapped, and ..\bin\prog resolves from C:\work.
    const struct {
        const char* name;
        const char* command;
        QByteArray program;
        QList<QByteArray> arguments;
    } cases[] = {
        {"a program and an argument", "C:\\bin\\prog arg", drive.host("bin/prog"), {"arg"}},
        {"an existing path with blanks is one program",
         "C:\\my tools\\prog two",
         drive.host("my tools/prog two"),
         {}},
        {"the longest existing part is the program",
         "C:\\my tools\\prog two -x C:\\work\\notes.txt",
         drive.host("my tools/prog two"),
         {"-x", drive.host("work/notes.txt")}},
        {"a quoted program",
         "\"C:\\my tools\\prog two\" \"a b\"",
         drive.host("my tools/prog two"),
         {"a b"}},
        {"relative to the current folder", "..\\bin\\prog", drive.host("bin/prog"), {}},
        {"a name on the search path, also with .exe", "sh.exe -c", {}, {"-c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        // WinExec reports success with a value above 31.
        EXPECT_GT(fileops::WinExec(c.command, fileops::SW_SHOW), 31);
        ASSERT_EQ(started.size(), 1);
        if (c.program.isEmpty())
            EXPECT_TRUE(started[0].program.endsWith("/sh")) << started[0].program.constData();
        else
            EXPECT_EQ(started[0].program, c.program);
        EXPECT_EQ(started[0].arguments, c.arguments);
        // Every start runs in the current folder, C:\work.
        EXPECT_EQ(started[0].folder, drive.host("work"));
    }
}

TEST_F(ProgramStart, WinExecRunsProgramsOnlyAndReportsWhyNot) {
    const struct {
        const char* name;
        const char* command;
        int result;
    } cases[] = {
        {"a document is not opened", "C:\\work\\notes.txt", fileops::WINEXEC_BAD_FORMAT},
        {"nor a folder", "C:\\work", fileops::WINEXEC_BAD_FORMAT},
        {"a missing program", "C:\\bin\\fehlt arg", fileops::WINEXEC_FILE_NOT_FOUND},
        {"a missing folder", "C:\\fehlt\\prog", fileops::WINEXEC_PATH_NOT_FOUND},
        {"a name found nowhere", "velmora-no-such-program", fileops::WINEXEC_FILE_NOT_FOUND},
        {"an empty command", "  ", fileops::WINEXEC_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One line on the error output says what was not started.
        FILE* capture = std::tmpfile();
        ASSERT_TRUE(capture);
        // stderr is flushed and its descriptor pointed at the temporary file, so WinExec's message
        // lands there; the old descriptor is restored before any check.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(capture), STDERR_FILENO);
        const int result = fileops::WinExec(c.command, fileops::SW_SHOW);
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        std::rewind(capture);
        char buffer[1024] = {};
        // At most 1023 bytes are read, so the zeroed buffer stays terminated.
        const size_t length = std::fread(buffer, 1, sizeof buffer - 1, capture);
        std::fclose(capture);
        EXPECT_EQ(result, c.result);
        const QByteArray written(buffer, static_cast<qsizetype>(length));
        // Exactly one newline: one line for each failure.
        EXPECT_EQ(written.count('\n'), 1) << written.constData();
        EXPECT_TRUE(written.contains("nicht gestartet")) << written.constData();
    }
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(ProgramStart, WindowsEditorNamesOpenTheDefaultTextEditor) {
    makeProgram("bin/editor");
    // The Exec line holds %F, %i and "%%x". Expected: %F becomes the mapped file, %i gives nothing
    // here, and the quoted %%x becomes %x.
    setDefaultTextEditor(drive.host("bin/editor") + " --new-window %F %i \"%%x\"");
    const struct {
        const char* name;
        // A bare editor name in any case, with or without .exe, or a Windows path to one that does
        // not exist, all open the default editor.
        QString file;
    } cases[] = {
        {"notepad.exe", QStringLiteral("notepad.exe")},
        {"NOTEPAD", QStringLiteral("NOTEPAD")},
        {"wordpad.exe", QStringLiteral("wordpad.exe")},
        {"write.exe", QStringLiteral("write.exe")},
        {"a Windows path that is not here", QStringLiteral("C:\\Windows\\notepad.exe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        EXPECT_GT(fileops::ShellExecuteW({}, QStringLiteral("open"), c.file,
                                         QStringLiteral("C:\\work\\a b.txt"), {}, fileops::SW_SHOW),
                  32);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0].program, drive.host("bin/editor"));
        EXPECT_EQ(started[0].arguments,
                  QList<QByteArray>({"--new-window", drive.host("work/a b.txt"), "%x"}));
    }
    // The command line knows them too.
    started.clear();
    // notes.txt is relative and resolves against C:\work.
    EXPECT_GT(fileops::WinExec("notepad.exe notes.txt", fileops::SW_SHOW), 31);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].arguments,
              QList<QByteArray>({"--new-window", drive.host("work/notes.txt"), "%x"}));
}

TEST_F(ProgramStart, WithoutADefaultTheFirstUsualEditorOnTheSearchPathOpensTheFile) {
    // No mimeapps.list is written, so an editor on the search path is used, with the file as its
    // only argument.
    makeProgram("path/gnome-text-editor");
    EXPECT_GT(fileops::ShellExecuteW({}, QStringLiteral("open"), QStringLiteral("notepad.exe"),
                                     QStringLiteral("C:\\work\\a b.txt"), {}, fileops::SW_SHOW),
              32);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, drive.host("path/gnome-text-editor"));
    EXPECT_EQ(started[0].arguments, QList<QByteArray>({drive.host("work/a b.txt")}));

    // A program of that name, where one exists, is run as it is.
    makeProgram("path/notepad");
    started.clear();
    // notepad now exists on the search path, so it runs itself instead of the editor.
    EXPECT_GT(fileops::ShellExecuteW({}, QStringLiteral("open"), QStringLiteral("notepad"), {}, {},
                                     fileops::SW_SHOW),
              32);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, drive.host("path/notepad"));
}

// %U, %u and %f become the file. An Exec line with no file code gets the file appended, so "ed %c
// %k %i 100%%" gives ed, 100%, /f i, as %c, %k and %i give nothing and %% gives %. An unclosed
// quote or a blank line gives no arguments.
TEST(DesktopEntryExec, ArgumentsForOneFile) {
    const struct {
        const char* exec;
        QList<QByteArray> arguments;
    } cases[] = {
        {"gedit %U", {"gedit", "/f i"}},
        {"kate -b %u", {"kate", "-b", "/f i"}},
        {"xed", {"xed", "/f i"}},
        {"\"/opt/My Editor/ed\" --x=\"a\\\"b\" %f", {"/opt/My Editor/ed", "--x=a\"b", "/f i"}},
        {"ed %c %k %i 100%%", {"ed", "100%", "/f i"}},
        {"ed \"open", {}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(fileops::execArguments(c.exec, "/f i"), c.arguments);
    }
}

} // namespace
