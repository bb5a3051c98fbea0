/*
 * Tests the INI profile functions and TIniFile against real files in a temporary tree, with
 * XDG_CONFIG_HOME pointed inside that tree. Read cases write a file, read one key and expect
 * either a value or the passed default. Write cases write a file, change or remove one entry and
 * expect the exact bytes afterwards. The TSaveFile write hook is replaced in some tests to count
 * or fail writes, and TearDown resets it after every test. Further tests cover where a bare file
 * name is stored, drive paths, and failures raised as EInOutError.
 */
#include "platform/profile/Profile.h"

#include "platform/kernel/SaveFile.h"
#include "platform/rtl/Exceptions.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

using profile::GetPrivateProfileStringW;
using profile::WritePrivateProfileStringW;

namespace {

// Every test keeps its configuration folder in its own tree.
class ProfileTest : public ::testing::Test {
protected:
    // Resetting the hook here keeps one test's fake write function from reaching later tests, even
    // when that test stops early on a failed assertion.
    void TearDown() override { kernel::TSaveFile::setWriteFunctionForTesting({}); }

    // This is the path a bare name such as test.ini is expected to resolve to, under the
    // overridden configuration home.
    QByteArray configFile() const { return drive.host("config/velmora/test.ini"); }
    // Makes the two configuration folders with mode 0700 and ignores the result when they already
    // exist, then writes the bytes over any earlier file.
    void putFile(const QByteArray& bytes) const {
        ::mkdir(drive.host("config").constData(), 0700);
        ::mkdir(drive.host("config/velmora").constData(), 0700);
        QFile file(QString::fromLocal8Bit(configFile()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray fileBytes() const {
        QFile file(QString::fromLocal8Bit(configFile()));
        // "<missing>" stands for a file that cannot be opened, the same marker the write cases use
        // to ask for no file before the write.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TempDrive drive;
    // Declared after drive so it can use drive's path. Members are destroyed in reverse order, so
    // the variable is restored before drive is destroyed.
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    const QString fileName = QStringLiteral("test.ini");
};

struct ReadCase {
    const char* name;
    QByteArray file;
    const char16_t* section;
    const char16_t* key;
    std::optional<QString> expected; // none: the default comes back
};

TEST_F(ProfileTest, ReadsValuesByTheRulesOfTheFile) {
    // These are the UTF-8 bytes decoded to a QString, the value expected back for the "utf-8
    // value" row.
    const QString umlautBytes = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F");
    // Bytes that are not UTF-8 are expected back as code units 0xDC00 plus the byte value. For
    // example, 0xFF becomes U+DCFF, which lets a later write restore the original byte.
    const ReadCase cases[] = {
        {"exact names", "[Form]\nKey=Value\n", u"Form", u"Key", QStringLiteral("Value")},
        {"section name in other case", "[tcommandform]\nKey=1\n", u"TCommandForm", u"Key",
         QStringLiteral("1")},
        {"key name in other case", "[S]\nNORMPOS=1,2,3,4\n", u"S", u"NormPos",
         QStringLiteral("1,2,3,4")},
        {"blanks around names", "  [ S ]  \n\t Key \t= v\n", u"S", u"Key", QStringLiteral("v")},
        {"blanks around the value", "[S]\nKey=   a b  \t\n", u"S", u"Key", QStringLiteral("a b")},
        {"double quotes stripped", "[S]\nKey=\"a b\"\n", u"S", u"Key", QStringLiteral("a b")},
        {"single quotes stripped", "[S]\nKey='x'\n", u"S", u"Key", QStringLiteral("x")},
        {"only one pair stripped", "[S]\nKey=\"\"a\"\"\n", u"S", u"Key", QStringLiteral("\"a\"")},
        {"quotes that do not match stay", "[S]\nKey=\"a'\n", u"S", u"Key", QStringLiteral("\"a'")},
        {"a lone quote stays", "[S]\nKey=\"\n", u"S", u"Key", QStringLiteral("\"")},
        {"quotes inside stay", "[S]\nKey=a \"b\" c\n", u"S", u"Key", QStringLiteral("a \"b\" c")},
        {"empty value", "[S]\nKey=\n", u"S", u"Key", QString()},
        {"equals sign in the value", "[S]\nKey=a=b\n", u"S", u"Key", QStringLiteral("a=b")},
        {"windows line endings", "[S]\r\nKey=v\r\n", u"S", u"Key", QStringLiteral("v")},
        {"no final newline", "[S]\nKey=last", u"S", u"Key", QStringLiteral("last")},
        {"utf-8 value", "[S]\nKey=Gr\xC3\xBC\xC3\x9F\n", u"S", u"Key", umlautBytes},
        {"value with bytes that are not utf-8",
         "[S]\nKey=a\xFF\xFE"
         "b\n",
         u"S", u"Key", QStringLiteral("a") + QChar(0xDCFF) + QChar(0xDCFE) + QStringLiteral("b")},
        {"key in another section", "[A]\nKey=1\n[B]\nOther=2\n", u"B", u"Key", std::nullopt},
        {"second section of the same name", "[A]\nX=1\n[B]\n[a]\nKey=2\n", u"A", u"Key",
         QStringLiteral("2")},
        {"first of two keys wins", "[S]\nKey=1\nkey=2\n", u"S", u"Key", QStringLiteral("1")},
        {"key before any section", "Key=1\n[S]\n", u"S", u"Key", std::nullopt},
        {"key before any section, empty section name", "Key=1\n", u"", u"Key", std::nullopt},
        {"comment is no key", "[S]\n;Key=1\n", u"S", u"Key", std::nullopt},
        {"line without equals sign", "[S]\nKey\n", u"S", u"Key", std::nullopt},
        {"header without closing bracket is no section", "[S\nKey=1\n", u"S", u"Key", std::nullopt},
        {"byte-order mark before the first header", "\xEF\xBB\xBF[S]\nKey=1\n", u"S", u"Key",
         QStringLiteral("1")},
        {"byte-order mark on a later line is part of the text", "[A]\n\xEF\xBB\xBF[S]\nKey=1\n",
         u"S", u"Key", std::nullopt},
        {"empty file", "", u"S", u"Key", std::nullopt},
        {"binary file", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\xFF[\0=\n", 22), u"S", u"Key",
         std::nullopt},
        {"NUL bytes inside a line", QByteArray("[S]\nKey=a\0b\n", 12), u"S", u"Key",
         QString::fromUtf16(u"a\u0000b", 3)},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        putFile(row.file);
        const QString got =
            GetPrivateProfileStringW(QString::fromUtf16(row.section), QString::fromUtf16(row.key),
                                     QStringLiteral("<default>"), fileName);
        // Rows with no expected value must return the "<default>" passed in.
        EXPECT_EQ(got, row.expected.value_or(QStringLiteral("<default>")));
    }
}

struct WriteCase {
    const char* name;
    QByteArray before;
    const char16_t* section;
    std::optional<QString> key;   // none: erase the section
    std::optional<QString> value; // none: remove the key
    QByteArray after;
};

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
    // In the binary row the file holds "\r\n", and the added lines use the same ending. A "\r\n"
    // first closes the unterminated last line, then "[S]" and "K=v" each end in "\r\n", giving 10
    // + 12 = 22 bytes.
    const WriteCase cases[] = {
        {"new file", "<missing>", u"S", QStringLiteral("Key"), QStringLiteral("v"), "[S]\nKey=v\n"},
        {"empty file", "", u"S", QStringLiteral("Key"), QStringLiteral("v"), "[S]\nKey=v\n"},
        {"replaces the value, keeps spelling and blanks of the key",
         "; head\n[s]\n  KEY = old\nOther=1\n", u"S", QStringLiteral("Key"), QStringLiteral("new"),
         "; head\n[s]\n  KEY =new\nOther=1\n"},
        {"adds a key after the section's last key, before the next section's comment",
         "[S]\nA=1\n\n; about T\n[T]\nB=2\n", u"S", QStringLiteral("C"), QStringLiteral("3"),
         "[S]\nA=1\nC=3\n\n; about T\n[T]\nB=2\n"},
        {"adds a section at the end of a file without a final newline", "[A]\nX=1", u"B",
         QStringLiteral("K"), QStringLiteral("v"), "[A]\nX=1\n[B]\nK=v\n"},
        {"adds a key to a last section without a final newline", "[A]\nX=1", u"A",
         QStringLiteral("Y"), QStringLiteral("2"), "[A]\nX=1\nY=2\n"},
        {"adds a key after a last header without a final newline", "[A]", u"A", QStringLiteral("Y"),
         QStringLiteral("2"), "[A]\nY=2\n"},
        {"keeps windows line endings", "[A]\r\nX=1\r\n", u"A", QStringLiteral("Y"),
         QStringLiteral("2"), "[A]\r\nX=1\r\nY=2\r\n"},
        {"unknown lines kept byte for byte",
         QByteArray("odd line\n;comment\xFF\n[S]\n\tjunk \x01\n=novalue\nK=1\n", 44), u"S",
         QStringLiteral("K"), QStringLiteral("2"),
         QByteArray("odd line\n;comment\xFF\n[S]\n\tjunk \x01\n=novalue\nK=2\n", 44)},
        {"value with bytes that are not utf-8 written back as they were", "[S]\n", u"S",
         QStringLiteral("K"), QStringLiteral("a") + QChar(0xDCFF) + QStringLiteral("b"),
         "[S]\nK=a\xFF"
         "b\n"},
        {"key before any section stays and is not the section's key", "K=0\n[S]\n", u"S",
         QStringLiteral("K"), QStringLiteral("1"), "K=0\n[S]\nK=1\n"},
        {"removes a key", "[S]\nA=1\nB=2\n", u"s", QStringLiteral("a"), std::nullopt, "[S]\nB=2\n"},
        {"erases every section of the name with its lines", "[S]\nA=1\n;c\n[T]\nB=2\n[s]\nC=3\n",
         u"S", std::nullopt, std::nullopt, "[T]\nB=2\n"},
        {"writes to a binary file keep its bytes", QByteArray("\x89PNG\r\n\x1A\n\0\xFF", 10), u"S",
         QStringLiteral("K"), QStringLiteral("v"),
         QByteArray("\x89PNG\r\n\x1A\n\0\xFF\r\n[S]\r\nK=v\r\n", 22)},
    };
    for (const WriteCase& row : cases) {
        SCOPED_TRACE(row.name);
        // "<missing>" is never used as file content; it means the test deletes the file so the
        // write has to create it.
        if (row.before == "<missing>")
            ::unlink(configFile().constData());
        else
            putFile(row.before);
        EXPECT_TRUE(WritePrivateProfileStringW(QString::fromUtf16(row.section), row.key, row.value,
                                               fileName));
        EXPECT_EQ(fileBytes(), row.after);
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
    // Three values must read back unchanged after being written: a plain one, one ending in code
    // unit 0xDC80, and one made of the characters = ; [ ] #.
    const QString values[] = {QStringLiteral("plain"), QStringLiteral("a\xFF") + QChar(0xDC80),
                              QStringLiteral("=;[]#")};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(
            WritePrivateProfileStringW(QStringLiteral("S"), QStringLiteral("K"), value, fileName));
        EXPECT_EQ(GetPrivateProfileStringW(QStringLiteral("S"), QStringLiteral("K"), {}, fileName),
                  value);
    }
}

TEST_F(ProfileTest, RefusesWhatALineCannotHold) {
    putFile("[S]\nK=1\n");
    struct Row {
        const char* name;
        QString section, key, value;
    } rows[] = {
        {"line break in the value", "S", "K", "a\nb"},
        {"carriage return in the value", "S", "K", "a\rb"},
        {"bracket in the section name", "S]x", "K", "v"},
        {"equals sign in the key", "S", "K=x", "v"},
        {"empty key", "S", "", "v"},
        {"line break in the key", "S", "K\nX", "v"},
    };
    // After each refused write the file must still hold its original bytes, so a refusal writes
    // nothing at all.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(WritePrivateProfileStringW(row.section, row.key, row.value, fileName));
        EXPECT_EQ(fileBytes(), "[S]\nK=1\n");
    }
}

TEST_F(ProfileTest, BareNameLivesInTheConfigurationFolderMadeOnFirstWrite) {
    // The path is resolved without creating the configuration folder, as the next check confirms.
    EXPECT_EQ(profile::profileHostPath(fileName), configFile());
    EXPECT_FALSE(drive.exists("config"));
    EXPECT_EQ(GetPrivateProfileStringW("S", "K", "d", fileName), "d");
    EXPECT_FALSE(drive.exists("config")) << "reading creates nothing";
    ASSERT_TRUE(WritePrivateProfileStringW("S", "K", QStringLiteral("v"), fileName));
    EXPECT_EQ(fileBytes(), "[S]\nK=v\n");
}

TEST_F(ProfileTest, WithoutXdgConfigHomeTheHomeConfigFolderIsUsed) {
    // An empty XDG_CONFIG_HOME is treated as unset, so the folder under HOME/.config is used.
    EnvironmentOverride noConfig("XDG_CONFIG_HOME", "");
    EnvironmentOverride home("HOME", drive.host("home"));
    EXPECT_EQ(profile::configurationFolder(), drive.host("home/.config/velmora"));
}

TEST_F(ProfileTest, WindowsPathNamesAFileOnADrive) {
    // drive.root() gives a drive-letter path. The file appears at the top of the temporary tree,
    // and reading under an upper-case spelling of the name still finds it.
    ASSERT_TRUE(
        WritePrivateProfileStringW("S", "K", QStringLiteral("v"), drive.root() + "own.ini"));
    EXPECT_TRUE(drive.exists("own.ini"));
    EXPECT_EQ(GetPrivateProfileStringW("S", "K", {}, drive.root() + "OWN.INI"), "v");
    // Writing under a drive path such as Q:\none raises EInOutError rather than returning false.
    EXPECT_THROW(WritePrivateProfileStringW("S", "K", QStringLiteral("v"), "Q:\\none\\x.ini"),
                 rtl::EInOutError);
}

TEST_F(ProfileTest, UnreadableFileGivesTheDefaults) {
    drive.makeDir("config");
    drive.makeDir("config/velmora");
    drive.makeDir("config/velmora/test.ini"); // a folder in the file's place
    EXPECT_EQ(GetPrivateProfileStringW("S", "K", "d", fileName), "d");
    EXPECT_THROW(WritePrivateProfileStringW("S", "K", QStringLiteral("v"), fileName),
                 rtl::EInOutError);
}

TEST_F(ProfileTest, FailedWriteRaisesAndLeavesTheOldFileWhole) {
    putFile("[S]\nK=old\n; keep me\n");
    // Every write through TSaveFile fails with ENOSPC. This must surface as the DiskFull error
    // code, and the old file must keep all three of its lines.
    kernel::TSaveFile::setWriteFunctionForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    try {
        WritePrivateProfileStringW("S", "K", QStringLiteral("new"), fileName);
        // This line is reached only if the write returned without raising.
        FAIL() << "no error raised";
    } catch (const rtl::EInOutError& e) {
        EXPECT_EQ(e.errorCode(), rtl::EInOutError::DiskFull);
    }
    EXPECT_EQ(fileBytes(), "[S]\nK=old\n; keep me\n");
}

TEST_F(ProfileTest, IniFileWritesItsChangesInOneReplacement) {
    putFile("[S]\nA=1\n");
    int writes = 0;
    // Counts each write call while still writing through to the file, so the test sees how many
    // writes a single UpdateFile makes.
    kernel::TSaveFile::setWriteFunctionForTesting(
        [&writes](int fd, const void* data, std::size_t size) {
            ++writes;
            return ::write(fd, data, size);
        });
    profile::TIniFile ini(fileName);
    // Section and key names match in any case, so "s" and "a" find A=1 under [S].
    EXPECT_EQ(ini.ReadInteger("s", "a", 7), 1);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
    ini.WriteInteger("S", "B", 2);
    ini.WriteString("T", "C", "x");
    // Erasing [S] also drops the B=2 written just before it, so only [T] with C=x remains after
    // the update.
    ini.EraseSection("S");
    EXPECT_EQ(fileBytes(), "[S]\nA=1\n") << "nothing on the disk before UpdateFile";
    ini.UpdateFile();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(fileBytes(), "[T]\nC=x\n");
    ini.UpdateFile();
    EXPECT_EQ(writes, 1) << "an unchanged file is not written again";
}

} // namespace

namespace {
TEST_F(ProfileTest, NoFolderAboveTheConfigurationFolderIsMade) {
    // The configuration home points two levels into a folder that does not exist. The write must
    // fail rather than create "nohome".
    EnvironmentOverride missingHome("XDG_CONFIG_HOME", drive.host("nohome/.config"));
    EXPECT_THROW(WritePrivateProfileStringW("S", "K", QStringLiteral("v"), fileName),
                 rtl::EInOutError);
    EXPECT_FALSE(drive.exists("nohome"));
}
} // namespace
