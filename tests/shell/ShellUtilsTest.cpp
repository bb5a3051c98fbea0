/*
 * Checks the shell helper functions and the shell runtime's start-up against a temporary drive C:
 * made by TempDrive. It covers path predicates and splitting, existence and size queries,
 * conversion between paths and ID lists, and the errors raised when a shell library is flagged as
 * missing. The RestartedRuntime fixture stops the runtime before each test. Afterwards it clears
 * the three missing-library flags, the application hooks and the terminating flag, so state set in
 * one test does not reach the next. A missing string converter is expected to report one message
 * through the installed hook and count one termination, while item names still resolve.
 */
#include "shell/ShellUtils.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/namespace/ShellApi.h"
#include "platform/rtl/Application.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

namespace {

// Each row gives a path and the expected answers of IsRootPath, IsUNCPath and UNCServerName. A
// drive letter with or without a trailing backslash is a root. A share path is a root only without
// a further component. A bare server name is neither root nor UNC and has an empty server.
TEST(ShellUtils, PathPredicates) {
    const struct {
        const char* path;
        bool root;
        bool unc;
        const char* server;
    } cases[] = {
        {"C:", true, false, ""},
        {"C:\\", true, false, ""},
        {"C:\\x", false, false, ""},
        {"\\\\srv\\share", true, true, "srv"},
        {"\\\\srv\\share\\", true, true, "srv"},
        {"\\\\srv\\share\\x", false, true, "srv"},
        {"\\\\srv", false, false, ""},
        {"x", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        // The loop runs every row even after a failure, so the trace and the streamed path both
        // name the failing row.
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(IsRootPath(path), c.root) << c.path;
        EXPECT_EQ(IsUNCPath(path), c.unc) << c.path;
        EXPECT_EQ(UNCServerName(path), QString::fromLatin1(c.server)) << c.path;
    }
    // SamePath ignores letter case and one trailing backslash but compares whole components, so a
    // name that is a prefix of another is not equal to it.
    EXPECT_TRUE(SamePath(QStringLiteral("C:\\A\\"), QStringLiteral("c:\\a")));
    EXPECT_FALSE(SamePath(QStringLiteral("C:\\A"), QStringLiteral("C:\\AB")));
    // Only entries made of one or two dots count; three dots is an ordinary name.
    EXPECT_TRUE(IsDotEntry(QStringLiteral("..")));
    EXPECT_FALSE(IsDotEntry(QStringLiteral("...")));
}

TEST(ShellUtils, ExistenceSizesAndFolders) {
    TempDrive drive;
    drive.makeDir("d");
    drive.makeFile("d/f", "12345");
    // A drive letter without a backslash and a folder with a trailing backslash both exist; an
    // unmapped drive letter does not.
    EXPECT_TRUE(PathExists(QStringLiteral("C:\\")));
    EXPECT_TRUE(PathExists(QStringLiteral("C:")));
    EXPECT_TRUE(PathExists(QStringLiteral("C:\\d\\")));
    EXPECT_FALSE(PathExists(QStringLiteral("C:\\e")));
    EXPECT_FALSE(PathExists(QStringLiteral("Q:\\")));
    // Gives 5 for the five characters written, and -1 for a file that is absent.
    EXPECT_EQ(FileSizeOf(QStringLiteral("C:\\d\\f")), 5);
    EXPECT_EQ(FileSizeOf(QStringLiteral("C:\\d\\g")), -1);
    std::uint64_t free = 0, total = 0, totalFree = 0;
    // DriveFreeSpace takes a file path on the drive, not only the drive's root.
    EXPECT_TRUE(DriveFreeSpace(QStringLiteral("C:\\d\\f"), &free, &total, &totalFree));
    EXPECT_GT(total, 0u);
    EXPECT_EQ(WindowsFolder(), QStringLiteral("C:\\Windows")); // the configuration lies elsewhere
    // The text for a system error code is compared against a German message.
    EXPECT_EQ(SysErrorText(3),
              QStringLiteral("Das System kann den angegebenen Pfad nicht finden."));
    // ExtractFilePath keeps the trailing backslash. ExtractFileExt looks only at the last
    // component, so a dotted folder name gives no extension, and it keeps the extension's letter
    // case.
    EXPECT_EQ(ExtractFilePath(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("C:\\a\\b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(ExtractFileExt(QStringLiteral("C:\\a.zip\\b")), QString());
    EXPECT_EQ(ExtractFileExt(QStringLiteral("C:\\a\\b.ZIP")), QStringLiteral(".ZIP"));
}

// A lower-case drive without a backslash comes back in upper case with a root backslash. An empty
// path gives a one-item list. An absent path gives a null list and leaves a non-zero last error.
TEST(ShellUtils, PathToIDList) {
    TempDrive drive;
    drive.makeDir("d");
    EXPECT_EQ(IDListToPath(PathToIDList(nullptr, QStringLiteral("c:"))), QStringLiteral("C:\\"));
    EXPECT_EQ(IDListItemCount(PathToIDList(nullptr, QString())), 1); // the drives folder
    EXPECT_FALSE(PathToIDList(nullptr, QStringLiteral("C:\\nothing")));
    EXPECT_NE(kernel::GetLastError(), 0u);
}

// ShutDown is repeated while isStarted holds, so a runtime started several times ends fully
// stopped before each test.
class RestartedRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        while (ShellRuntime::isStarted())
            ShellRuntime::ShutDown();
    }
    void TearDown() override {
        for (const char* name : {"Shell32", "shlwapi", "StrRetToStrW"})
            shellns::setShellLibraryMissingForTesting(QString::fromLatin1(name), false);
        rtl::installApplicationHooks({});
        rtl::setApplicationTerminatingForTesting(false);
    }
};

// Each missing library makes StartUp throw an rtl::Exception with its own message and leaves the
// runtime stopped. Once the flag is cleared again, a plain StartUp succeeds.
TEST_F(RestartedRuntime, StartUpErrors) {
    const struct {
        const char* missing;
        const char* message;
    } cases[] = {
        {"Shell32", "Shell Components: Cannot open SHELL32.DLL!"},
        {"shlwapi", "Shell Components: Cannot open SHLWAPI.DLL!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        shellns::setShellLibraryMissingForTesting(QString::fromLatin1(c.missing), true);
        try {
            ShellRuntime::StartUp();
            // Reached only if StartUp did not throw.
            FAIL() << c.missing;
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
        EXPECT_FALSE(ShellRuntime::isStarted());
        shellns::setShellLibraryMissingForTesting(QString::fromLatin1(c.missing), false);
    }
    ShellRuntime::StartUp();
    EXPECT_TRUE(ShellRuntime::isStarted());
}

// A missing StrRetToStrW does not stop StartUp; it shows up only when details text is requested.
TEST_F(RestartedRuntime, AMissingStringConverterEndsTheProgramOnce) {
    TempDrive drive;
    drive.makeFile("f.txt");
    QStringList messages;
    int terminations = 0;
    rtl::installApplicationHooks(
        {{}, [&](const QString& text) { messages.append(text); }, [&] { ++terminations; }, {}, {}});
    shellns::setShellLibraryMissingForTesting(QStringLiteral("StrRetToStrW"), true);
    ShellRuntime::StartUp();

    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\f.txt"));
    // Both detail columns come back empty, yet the message and the termination happen once for the
    // two calls, not once per call.
    EXPECT_EQ(browser.GetDetailsText(2, false), QString());
    EXPECT_EQ(browser.GetDetailsText(3, false), QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(
        messages[0],
        QStringLiteral("A Dll, which is needed to execute this program, is not installed. "
                       "\r\nPlease install Internet Explorer 5.5 or higher to use this program."));
    EXPECT_EQ(terminations, 1);
    // Names still come from the item itself.
    EXPECT_EQ(browser.DisplayName(), QStringLiteral("f.txt"));
}

} // namespace
