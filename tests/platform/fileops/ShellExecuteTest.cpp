#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/HostNames.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using fileops::ShellExecuteW;

// One recorded start request: the host program path, its argument list as passed, and the host
// working folder.
struct Started {
    QByteArray program;
    QList<QByteArray> arguments;
    QByteArray folder;
};

class ShellExecute : public ::testing::Test {
protected:
    // Builds the tree the tests rely on: an executable script at C:\bin\prog, and a folder and
    // file whose names hold blanks. Then it installs the recorder, so starts are captured rather
    // than run.
    void SetUp() override {
        drive.makeDir("bin");
        drive.makeFile("bin/prog", "#!/bin/sh\n");
        ::chmod(drive.host("bin/prog").constData(), 0755);
        drive.makeDir("Mein Ordner");
        drive.makeFile("Mein Ordner/a b.txt", "text");
        // Returning 0 lets every start succeed, so each call below is expected to report success
        // with a value above 32, the Windows convention.
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray& folder) {
            started.append({program, arguments, folder});
            return 0;
        });
    }
    // An empty starter puts the default back, so tests outside this fixture start programs for
    // real.
    void TearDown() override { fileops::setProgramStarterForTesting({}); }

    // Shorthand for the open verb with no parent window and SW_SHOW; empty parameters and
    // directory are passed through as empty strings.
    int open(const QString& file, const QString& parameters = {}, const QString& directory = {}) {
        return ShellExecuteW({}, QStringLiteral("open"), file, parameters, directory,
                             fileops::SW_SHOW);
    }

    // host() gives the host path of an item on this drive, the form the recorder sees.
    TempDrive drive;
    QList<Started> started;
};

TEST_F(ShellExecute, AWebAddressOpensWithTheDesktop) {
    // A web address is not a file on the drive, so it is handed unchanged to xdg-open as its only
    // argument.
    EXPECT_GT(open(QStringLiteral("https://www.velmora.example/")), 32);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].program.endsWith("/xdg-open"));
    EXPECT_EQ(started[0].arguments, QList<QByteArray>{"https://www.velmora.example/"});
}

TEST_F(ShellExecute, DocumentsAndFoldersOpenWithTheDesktopAsHostPaths) {
    // A document is opened, not run, so the parameter text is dropped and only the mapped host
    // path reaches xdg-open.
    EXPECT_GT(open(QStringLiteral("C:\\Mein Ordner\\a b.txt"), QStringLiteral("ignored")), 32);
    // The all-lowercase path still finds "Mein Ordner", and the recorded argument carries the
    // name's real case.
    EXPECT_GT(open(QStringLiteral("c:\\mein ordner")), 32);
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started[0].program.endsWith("/xdg-open"));
    EXPECT_EQ(started[0].arguments, QList<QByteArray>{drive.host("Mein Ordner/a b.txt")});
    EXPECT_EQ(started[1].arguments, QList<QByteArray>{drive.host("Mein Ordner")});
}

TEST_F(ShellExecute, AnExecutableDocumentIsOpenedNotRun) {
    // Media formatted for Windows mark every file executable.
    drive.makeFile("Rechnung.pdf", "#!/bin/sh\n");
    ::chmod(drive.host("Rechnung.pdf").constData(), 0755);
    drive.makeFile("setup.sh", "#!/bin/sh\n");
    ::chmod(drive.host("setup.sh").constData(), 0755);
    // Both files carry script content and mode 0755, yet the .pdf goes to xdg-open while setup.sh
    // is started itself.
    EXPECT_GT(open(QStringLiteral("C:\\Rechnung.pdf")), 32);
    EXPECT_GT(open(QStringLiteral("C:\\setup.sh")), 32);
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started[0].program.endsWith("/xdg-open"));
    EXPECT_EQ(started[0].arguments, QList<QByteArray>{drive.host("Rechnung.pdf")});
    // Only the program is checked for the script: it was started directly, not through xdg-open.
    EXPECT_EQ(started[1].program, drive.host("setup.sh"));
}

TEST_F(ShellExecute, AProgramGetsItsArgumentsAsAListWithPathsMapped) {
    // Each row pairs a parameter text with the list the program must receive. In the quoted row
    // the path is mapped, -x is kept, and the umlaut arrives as UTF-8 bytes.
    const struct {
        const char* parameters;
        QList<QByteArray> arguments;
    } cases[] = {
        {"", {}},
        // A whole text that names a file is one argument, blanks and all.
        {"C:\\Mein Ordner\\a b.txt", {drive.host("Mein Ordner/a b.txt")}},
        {"\"C:\\Mein Ordner\\a b.txt\" -x \"zwei Wörter\"",
         {drive.host("Mein Ordner/a b.txt"), "-x", "zwei W\xc3\xb6rter"}},
        // Nothing is interpreted by a shell.
        {"$HOME ; rm -rf * `x` 'y'", {"$HOME", ";", "rm", "-rf", "*", "`x`", "'y'"}},
    };
    // The rows share the recorder, so it is emptied before each call and exactly one start is
    // expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        started.clear();
        // The directory argument becomes the start folder as a host path, checked below for every
        // row.
        EXPECT_GT(open(QStringLiteral("C:\\bin\\prog"), QString::fromUtf8(c.parameters),
                       QStringLiteral("C:\\Mein Ordner")),
                  32);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0].program, drive.host("bin/prog"));
        EXPECT_EQ(started[0].arguments, c.arguments);
        EXPECT_EQ(started[0].folder, drive.host("Mein Ordner"));
    }
}

// The edit command hands a document's path as the whole parameter text, built
// in the 8-bit code page and without quotes. Whatever the name holds, the
// editor gets it as one argument: never as words it could take for options
// (vim runs "+!cmd" as a shell command).
TEST_F(ShellExecute, ADocumentPathIsOneArgument) {
    // The name holds blanks, including a trailing one, and a word beginning with +!; split at its
    // blanks it would yield such a word.
    const QByteArray trap = "Notiz +!touch${IFS}pwned ";
    drive.makeFile("Mein Ordner/" + trap, "text");
    // A host name holding the bytes of a private-use character: its 8-bit
    // form reads back as another name, which no file has.
    const QByteArray lost = "Notiz \xEF\x80\xBC +!touch pwned";
    drive.makeFile("Mein Ordner/" + lost, "text");
    // Parameter texts are built as the edit command builds them: folder, backslash and name, with
    // no quotes.
    const QByteArray folder8 = "C:\\Mein Ordner\\";
    const struct {
        const char* name;
        QByteArray parameters; // 8-bit, as the edit command builds it
        QByteArray argument;
    } cases[] = {
        {"a name with a trailing blank", folder8 + trap, drive.host("Mein Ordner/" + trap)},
        {"the same name without its blank", folder8 + trap.trimmed(),
         drive.host("Mein Ordner/" + trap.trimmed())},
        {"a name whose bytes do not survive the code page",
         folder8 + kernel::wideToAnsi(kernel::hostNameToWide(lost)),
         drive.host("Mein Ordner/Notiz < +!touch pwned")},
        {"a file removed meanwhile", folder8 + "weg -c x.txt",
         drive.host("Mein Ordner/weg -c x.txt")},
        {"a folder removed meanwhile", "C:\\Fehlt\\a -c b.txt", "C:\\Fehlt\\a -c b.txt"},
    };
    // Even where the file is missing, each row must give one argument. For a missing file in a
    // present folder the path is still mapped. Where the folder is missing the text passes
    // unchanged. The code-page row expects the name its 8-bit form reads back as.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        // ShellExecuteA takes the 8-bit parameter text, so the code-page conversion lies on the
        // tested path.
        EXPECT_GT(
            fileops::ShellExecuteA({}, "open", "C:\\bin\\prog", c.parameters, {}, fileops::SW_SHOW),
            32);
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started[0].arguments, QList<QByteArray>{c.argument});
    }
    EXPECT_FALSE(drive.exists("pwned"));
}

// Whether a file is run or opened is decided by the file it leads to and by
// its content, not by the name clicked alone.
TEST_F(ShellExecute, OnlyProgramsAreRunEverythingElseIsOpened) {
    // Makes a file and sets its mode, 0755 unless given. A failing chmod is recorded as a fatal
    // failure, though only the lambda returns.
    const auto makeExecutable = [this](const QByteArray& name, const QByteArray& content,
                                       mode_t mode = 0755) {
        drive.makeFile(name, content);
        ASSERT_EQ(::chmod(drive.host(name).constData(), mode), 0);
    };
    // A relative link target resolves from the link's own folder; these links sit at the drive
    // root, so "bin/prog" reaches the script.
    const auto makeLink = [this](const QByteArray& name, const QByteArray& target) {
        ASSERT_EQ(::symlink(target.constData(), drive.host(name).constData()), 0);
    };
    // A file with binary header bytes and the executable bit: expected to run.
    makeExecutable("elf", QByteArray("\x7f"
                                     "ELF\x02\x01\x01",
                                     7));
    makeExecutable("README", "Lies mich zuerst.\n"); // every file is executable on exFAT
    makeExecutable("leer", "");
    // Script content without the executable bit is opened.
    makeExecutable("nicht-ausfuehrbar", "#!/bin/sh\n", 0644);
    // Script content and mode 0755, but the .jpg name gets it opened; Foto, a link to it with no
    // extension, is opened too.
    makeExecutable("Foto.jpg", "#!/bin/sh\n");
    makeLink("Foto", "Foto.jpg");
    // A .jpg link to the real script is opened, while starter, a plain-named link to the same
    // script, runs.
    makeLink("Bild.jpg", "bin/prog");
    makeLink("starter", "bin/prog");
    // A dangling link has nothing to run, so it is opened like a document.
    makeLink("kaputt", "fehlt");
    const struct {
        const char* file;
        bool run;
    } cases[] = {
        {"elf", true},       {"bin/prog", true}, {"starter", true},
        {"README", false},   {"leer", false},    {"nicht-ausfuehrbar", false},
        {"Foto.jpg", false}, {"Foto", false},    {"Bild.jpg", false},
        {"kaputt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        started.clear();
        QString file = QStringLiteral("C:\\") + QString::fromUtf8(c.file);
        file.replace(QLatin1Char('/'), QLatin1Char('\\'));
        EXPECT_GT(open(file), 32);
        ASSERT_EQ(started.size(), 1);
        if (c.run) {
            EXPECT_EQ(started[0].program, drive.host(c.file));
        } else {
            // The streamed program path shows which starter was picked when this check fails.
            EXPECT_TRUE(started[0].program.endsWith("/xdg-open")) << started[0].program.constData();
            EXPECT_EQ(started[0].arguments, QList<QByteArray>{drive.host(c.file)});
        }
    }
}

TEST_F(ShellExecute, FindsProgramsInTheFolderGivenAndOnTheSearchPath) {
    // A bare name is found in the directory given, C:\bin.
    EXPECT_GT(open(QStringLiteral("prog"), {}, QStringLiteral("C:\\bin")), 32);
    // sh.exe is not on the drive: without its .exe it is found as sh on the search path, and "-c"
    // becomes its argument list.
    EXPECT_GT(open(QStringLiteral("sh.exe"), QStringLiteral("-c")), 32);
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[0].program, drive.host("bin/prog"));
    EXPECT_TRUE(started[1].program.endsWith("/sh"));
    EXPECT_EQ(started[1].arguments, QList<QByteArray>{"-c"});
}

TEST_F(ShellExecute, FailuresAreReturnedAndStartNothing) {
    // A missing file in an existing folder gives SE_ERR_FNF; a missing folder gives SE_ERR_PNF.
    EXPECT_EQ(open(QStringLiteral("C:\\bin\\fehlt.exe")), fileops::SE_ERR_FNF);
    EXPECT_EQ(open(QStringLiteral("C:\\fehlt\\prog.exe")), fileops::SE_ERR_PNF);
    // A bare name found nowhere, and an empty name, both count as a missing file.
    EXPECT_EQ(open(QStringLiteral("velmora-no-such-program.exe")), fileops::SE_ERR_FNF);
    EXPECT_EQ(open(QString()), fileops::SE_ERR_FNF);
    // The print verb has no handler for a program, so no association is reported.
    EXPECT_EQ(
        ShellExecuteW({}, QStringLiteral("print"), QStringLiteral("C:\\bin\\prog"), {}, {}, 5),
        fileops::SE_ERR_NOASSOC);
    // None of the failures reached the recorder.
    EXPECT_TRUE(started.isEmpty());
}

TEST(CommandLine, SplitByTheWindowsRules) {
    // Rows follow the Windows rules. Backslashes are literal unless they precede a quote. Before a
    // quote, each pair gives one backslash, and an odd one left over makes the quote literal.
    // Inside quotes, two quotes give one literal quote.
    const struct {
        const char* text;
        QStringList arguments;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"abc\" d e", {"abc", "d", "e"}},
        {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
        {"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
        {"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\" x", {"", "x"}},
        {"C:\\Pfad\\ \"C:\\Mit Blank\\\"", {"C:\\Pfad\\", "C:\\Mit Blank\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fileops::splitCommandLine(QString::fromUtf8(c.text)), c.arguments);
    }
}

// The real start: the program runs detached, in its folder, with its
// arguments exactly as given.
TEST(ShellExecuteStart, RunsTheProgramWithItsArgumentsAndFolder) {
    TempDrive drive;
    drive.makeDir("work dir");
    // The script writes its working folder and each argument on a line of their own to a temporary
    // name, then renames it, so the report appears only when complete.
    drive.makeFile(
        "report.sh",
        "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > report.tmp && mv report.tmp report.txt\n");
    ::chmod(drive.host("report.sh").constData(), 0755);
    // No verb is given. The parameter text holds two blanks inside quotes and shell characters,
    // which must arrive as the arguments "a  b" and "$HOME;x".
    ASSERT_GT(ShellExecuteW({}, {}, QStringLiteral("C:\\report.sh"),
                            QStringLiteral("\"a  b\" $HOME;x"), QStringLiteral("C:\\work dir"),
                            fileops::SW_SHOW),
              32);
    // The program writes its report on its own time; wait for it to appear.
    const QByteArray report = drive.host("work dir/report.txt");
    // Polls every 10 ms for up to about ten seconds; if the report never appears, the open below
    // fails.
    for (int i = 0; i < 1000 && !drive.exists("work dir/report.txt"); ++i)
        QThread::msleep(10);
    QFile file(QFile::decodeName(report));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line is the host path of C:\work dir, since the program ran there.
    EXPECT_EQ(file.readAll(), drive.host("work dir") + "\na  b\n$HOME;x\n");
}

} // namespace
