/*
 * Tests how the table of drive letters is built. It can come from an environment-style text such
 * as "c=/tmp/a/;D=/tmp/b", or from mount lines, optionally guided by the previous table. Letters
 * are numbered from 0, so C is 2. A mount keeps its letter while it is present. A letter stays
 * reserved after its mount goes away, and the same mount gets that letter back when it returns.
 * The tests also check longest-root lookup, the logical-drive queries, and how host paths are
 * cleaned.
 */
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/SystemInfo.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

using namespace kernel;

namespace {
// Builds one line in mountinfo layout. The fifth field is the mount point, and the test escapes a
// space there as the octal "\040".
QByteArray mountLine(const QByteArray& point) {
    return "36 35 98:0 / " + point + " rw,noatime master:1 - ext3 /dev/root rw\n";
}
} // namespace

TEST(DriveTable, SpecReplacesTheTable) {
    const auto table = DriveTable::fromText(QStringLiteral("c=/tmp/a/;D=/tmp/b"));
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->isFromEnvironment());
    // Letters are matched without regard to case. The trailing slash of the root is dropped.
    EXPECT_EQ(table->driveByLetter(QLatin1Char('C'))->root, QByteArray("/tmp/a"));
    EXPECT_EQ(table->driveByLetter(QLatin1Char('d'))->root, QByteArray("/tmp/b"));
    EXPECT_EQ(table->driveByLetter(QLatin1Char('E')), nullptr);
    // These are all rejected: no '=', an empty root, a two-letter name, a relative root, a digit
    // as the letter, and a lone separator.
    for (const char* bad : {"C", "C=", "CC=/x", "C=relative", "1=/x", ";"})
        EXPECT_FALSE(DriveTable::fromText(QString::fromLatin1(bad))) << bad;
}

TEST(DriveTable, MountsGetLettersThatTheyKeep) {
    const QByteArray first = mountLine("/") + mountLine("/media/usb") + mountLine("/mnt/data") +
                             mountLine("/home") + mountLine("/run/media/me/My\\040Disk");
    const DriveTable one = DriveTable::fromSystem(nullptr, first);
    // Drive 2 is C. /home appears in the input but gets no letter here, so the letters run C, D,
    // E, F with no gap.
    EXPECT_EQ(one.drive(2)->root, QByteArray("/"));
    EXPECT_EQ(one.drive(3)->root, QByteArray("/media/usb"));
    EXPECT_EQ(one.drive(4)->root, QByteArray("/mnt/data"));
    // The "\040" escape is decoded to a space in the root.
    EXPECT_EQ(one.drive(5)->root, QByteArray("/run/media/me/My Disk"));
    EXPECT_EQ(one.drive(6), nullptr);

    // /media/usb goes away, a new stick arrives: it gets the next free letter, and
    // D: stays reserved for the stick that left.
    const QByteArray second = mountLine("/") + mountLine("/mnt/data") + mountLine("/media/new") +
                              mountLine("/run/media/me/My\\040Disk");
    // The previous table is passed in so that existing mounts keep their letters.
    const DriveTable two = DriveTable::fromSystem(&one, second);
    // D is empty but not reused. The new mount skips it and takes G (6).
    EXPECT_EQ(two.drive(3), nullptr);
    EXPECT_EQ(two.drive(4)->root, QByteArray("/mnt/data"));
    EXPECT_EQ(two.drive(5)->root, QByteArray("/run/media/me/My Disk"));
    EXPECT_EQ(two.drive(6)->root, QByteArray("/media/new"));

    const DriveTable three = DriveTable::fromSystem(&two, second + mountLine("/media/usb"));
    // Because D was still reserved for /media/usb in the second table, the returning mount gets D
    // back.
    EXPECT_EQ(three.drive(3)->root, QByteArray("/media/usb"));
}

TEST(DriveTable, LocateTakesTheLongestRoot) {
    // The text names only /media/usb, yet C still resolves with root "/". The stick becomes D.
    DriveTable table = DriveTable::fromSystem(nullptr, mountLine("/media/usb"));
    const auto inMedia = table.locate("/media/usb/a/b");
    ASSERT_TRUE(inMedia);
    EXPECT_EQ(inMedia->drive, 3);
    EXPECT_EQ(inMedia->rest, QByteArray("a/b"));
    // "/media/usb" is not a match for "/media/usbstick", because a root only matches when the path
    // continues with a separator. The lookup falls back to C, and the rest keeps the full path
    // without its leading slash.
    const auto beside = table.locate("/media/usbstick");
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->drive, 2);
    EXPECT_EQ(beside->rest, QByteArray("media/usbstick"));
}

TEST(DriveTable, LogicalDriveStringsListPresentDrivesZeroSeparated) {
    TempDrive c('C');
    DriveTable table = *DriveTable::current();
    table.setDrive(4, c.hostRoot());
    auto previous = DriveTable::current();
    DriveTable::install(std::make_shared<const DriveTable>(table));
    // Nine characters: "C:\", a NUL, "E:\", a NUL, and a closing NUL. Only the two drives present
    // are listed.
    EXPECT_EQ(GetLogicalDriveStringsW(), QString::fromUtf16(u"C:\\\0E:\\\0\0", 9));
    // Bit n is set for drive number n, so C is bit 2 and E is bit 4.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4));
    // The previous table is put back so that later tests see the drives they expect.
    DriveTable::install(previous);
}

TEST(DriveTable, CleanHostPath) {
    EXPECT_EQ(cleanHostPath("/a//b/./c/../d/"), QByteArray("/a/b/d"));
    // ".." at the root stays at the root, and an empty path cleans to "/".
    EXPECT_EQ(cleanHostPath("/../.."), QByteArray("/"));
    EXPECT_EQ(cleanHostPath(""), QByteArray("/"));
}
