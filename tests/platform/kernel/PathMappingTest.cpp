/*
 * Tests the two-way mapping between host paths and Windows paths on a temporary drive. The host
 * names used here cannot be Windows names as they are: they hold reserved characters, bytes that
 * are not UTF-8, private-use characters, or differ only in case. Each name must map to a unique
 * Windows name and back to the same file. The tests also cover lookup in other letter case, ".."
 * staying within the drive, missing paths and their errors, relative paths from the current
 * folder, and drive roots reached through links.
 */
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/HostNames.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

using namespace kernel;

namespace {

// Host names no Windows name can hold as they are, each with what makes it odd.
const QList<QByteArray> kOddNames = {
    "back\\slash",
    "co:lon",
    "st*r",
    "que?stion",
    "quo\"te<and>pipe|",
    "bad\xff\xfeutf8",
    "lone\x80",
    "pua\xef\x80\xbc"
    "char",
    "Twin",
    "twin",
    "plain.txt",
    "umlaut-\xc3\xa4\xc3\xb6\xc3\xbc",
    "emoji-\xf0\x9f\x98\x80",
};

class OddNameTree : public ::testing::Test {
protected:
    // Every odd name becomes a file under "sub", with the name itself as its content.
    void SetUp() override {
        drive.makeDir("sub");
        for (const QByteArray& name : kOddNames)
            drive.makeFile("sub/" + name, name);
    }
    TempDrive drive;
};

TEST_F(OddNameTree, EveryHostNameMapsToAWindowsPathAndBackToTheSameFile) {
    QSet<QString> seen;
    for (const QByteArray& name : kOddNames) {
        const std::optional<QString> windows = hostToWindows(drive.host("sub/" + name));
        ASSERT_TRUE(windows) << name.toHex().constData();
        EXPECT_TRUE(windows->startsWith(QStringLiteral("C:\\sub\\")));
        // No host name can split a Windows path or hold a reserved character.
        const QString leaf = windows->mid(7);
        for (QChar c : leaf)
            EXPECT_FALSE(isReservedNameChar(c.unicode())) << name.toHex().constData();
        // The mapping must be injective. Otherwise two host files would share one Windows name and
        // one of them could not be reached.
        EXPECT_FALSE(seen.contains(*windows)) << "two host names meet in one Windows name";
        seen.insert(*windows);

        const HostPath back = windowsToHost(*windows);
        EXPECT_EQ(back.state, PathState::Found);
        EXPECT_EQ(back.hostPath, drive.host("sub/" + name)) << name.toHex().constData();
    }
}

TEST_F(OddNameTree, WideNamesOfHostNamesSurviveTheCodePage) {
    for (const QByteArray& name : kOddNames) {
        // A name that literally holds one of the private-use characters shares its
        // 8-bit form with the name of the reserved character; it is left out here.
        if (name.startsWith("pua"))
            continue;
        const QString wide = hostNameToWide(name);
        // Both directions are checked: the wide form must survive the 8-bit code page, and it must
        // turn back into the exact host bytes.
        EXPECT_EQ(ansiToWide(wideToAnsi(wide)), wide) << name.toHex().constData();
        EXPECT_EQ(wideNameToHost(wide), name);
    }
}

TEST_F(OddNameTree, OtherLetterCaseFindsTheFileAndTheExactNameWins) {
    struct Case {
        const char* windows;
        QByteArray expectedHost;
    };
    const Case cases[] = {
        {"C:\\SUB\\PLAIN.TXT", "sub/plain.txt"},
        {"c:\\Sub\\Plain.Txt", "sub/plain.txt"},
        {"C:\\sub\\Twin", "sub/Twin"},
        {"C:\\sub\\twin", "sub/twin"},
        {"C:\\sub\\TWIN", "sub/Twin"}, // neither exact: the byte-wise smallest twin
        {"C:\\sub\\UMLAUT-\xc3\x84\xc3\x96\xc3\x9c", "sub/umlaut-\xc3\xa4\xc3\xb6\xc3\xbc"},
    };
    for (const Case& c : cases) {
        const HostPath host = windowsToHost(QString::fromUtf8(c.windows));
        EXPECT_EQ(host.state, PathState::Found) << c.windows;
        EXPECT_EQ(host.hostPath, drive.host(c.expectedHost)) << c.windows;
    }
}

TEST_F(OddNameTree, DotsNeverLeadAboveTheDriveRoot) {
    // ".." at the drive root stays at the root. The missing leaf "x" still gets a host path, so
    // the file can be created there.
    const HostPath host = windowsToHost(u"C:\\..\\..\\x");
    EXPECT_EQ(host.state, PathState::MissingLeaf);
    EXPECT_EQ(host.hostPath, drive.host("x"));

    const HostPath sub = windowsToHost(u"C:\\sub\\..\\..\\..\\sub\\.\\plain.txt");
    EXPECT_EQ(sub.hostPath, drive.host("sub/plain.txt"));
    // ".." at the root resolves to the drive's host root itself.
    EXPECT_EQ(windowsToHost(u"C:\\..").hostPath, drive.hostRoot());
}

TEST_F(OddNameTree, APathToNothingIsMissingNeverAnotherFile) {
    const HostPath leaf = windowsToHost(u"C:\\sub\\nothing.txt");
    EXPECT_EQ(leaf.state, PathState::MissingLeaf);
    // A missing last component still yields the host path where it would be. It is marked
    // MissingLeaf and carries FILE_NOT_FOUND.
    EXPECT_EQ(leaf.hostPath, drive.host("sub/nothing.txt"));
    EXPECT_EQ(leaf.error, ERROR_FILE_NOT_FOUND);

    const struct {
        const char16_t* path;
        DWORD error;
    } missing[] = {
        {u"C:\\nothing\\plain.txt", ERROR_PATH_NOT_FOUND},
        {u"C:\\sub\\plain.txt\\below", ERROR_PATH_NOT_FOUND},
        {u"Q:\\sub", ERROR_PATH_NOT_FOUND},              // no such drive
        {u"\\\\server\\share\\x", ERROR_PATH_NOT_FOUND}, // no network
        {u"C:\\sub\\st*r", ERROR_INVALID_NAME},          // a raw reserved character is no name
        {u"C:\\sub\\a\xdc41", ERROR_INVALID_NAME},       // a surrogate that stands for no byte
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(QString::fromUtf16(m.path).toStdString());
        const HostPath host = windowsToHost(QStringView(m.path));
        EXPECT_EQ(host.state, PathState::Missing) << QString::fromUtf16(m.path).toStdString();
        EXPECT_TRUE(host.hostPath.isEmpty());
        EXPECT_EQ(host.error, m.error) << QString::fromUtf16(m.path).toStdString();
    }
}

TEST_F(OddNameTree, EscapedBytesOnlyInTheSpellingOfTheHostName) {
    // "\xc3\xa9" is valid UTF-8; spelling it as two escaped bytes names no host file.
    EXPECT_FALSE(wideNameToHost(u"caf\xdcc3\xdca9"));
    EXPECT_EQ(wideNameToHost(QString::fromUtf8("caf\xc3\xa9")), QByteArray("caf\xc3\xa9"));
}

TEST(PathMapping, HostPathsUnderNoDriveHaveNoWindowsPath) {
    TempDrive drive('D');
    // A host path outside every drive has no Windows path, so the result is empty rather than a
    // guess.
    EXPECT_FALSE(hostToWindows("/definitely/not/below/the/drive"));
    EXPECT_EQ(hostToWindows(drive.hostRoot()), QStringLiteral("D:\\"));
    // The host path is cleaned first, so the doubled slash, "." and the trailing slash all
    // disappear.
    EXPECT_EQ(hostToWindows(drive.hostRoot() + "//a/./b/"), QStringLiteral("D:\\a\\b"));
}

TEST(PathMapping, RelativePathsComeFromTheCurrentFolder) {
    TempDrive drive;
    drive.makeDir("work");
    drive.makeFile("work/a.txt");
    ASSERT_TRUE(SetCurrentDirectoryW(QStringLiteral("C:\\WORK")));
    // The current folder is reported in the caller's spelling ("WORK"), not in the host's
    // spelling.
    EXPECT_EQ(GetCurrentDirectoryW(), QStringLiteral("C:\\WORK"));
    EXPECT_EQ(windowsToHost(u"a.txt").hostPath, drive.host("work/a.txt"));
    // "C:" followed directly by a name is relative to the current folder on C. "\work" starts from
    // the root of the current drive.
    EXPECT_EQ(windowsToHost(u"C:a.txt").hostPath, drive.host("work/a.txt"));
    EXPECT_EQ(windowsToHost(u"\\work").hostPath, drive.host("work"));
    // A file, or a missing folder, cannot become the current folder.
    EXPECT_FALSE(SetCurrentDirectoryW(QStringLiteral("C:\\work\\a.txt")));
    EXPECT_FALSE(SetCurrentDirectoryW(QStringLiteral("C:\\none")));
    EXPECT_TRUE(SetCurrentDirectoryW(QStringLiteral("C:\\")));
}

TEST(PathMapping, DriveRootsThroughLinksAreRecognised) {
    TempDrive drive;
    drive.makeDir("real");
    ASSERT_EQ(::symlink(drive.host("real").constData(), drive.host("link").constData()), 0);
    DriveTable table;
    // The drive root is given as the symlink "link", which points at "real".
    table.setDrive(4, drive.host("link"));
    auto previous = DriveTable::current();
    DriveTable::install(std::make_shared<const DriveTable>(table));
    // Host paths are matched after following the link, so a path through either "real" or "link"
    // maps to E.
    EXPECT_EQ(hostToWindows(drive.host("real") + "/x"), QStringLiteral("E:\\x"));
    EXPECT_EQ(hostToWindows(drive.host("link") + "/x"), QStringLiteral("E:\\x"));
    DriveTable::install(previous);
}

} // namespace
