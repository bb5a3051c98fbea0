/*
 * Tests TDadSystemImageList and the helpers PathIconIndex, FolderIconIndex and CenteredIconBitmap,
 * all of which work on the process-wide SystemImageList. An index names the same entry whatever
 * the list's size: switching from small to large changes only the pixmaps that are returned. A
 * list that stops sharing keeps only the entries that exist at that moment. Paths are
 * Windows-style and resolve on the "C:" drive that TempDrive sets up.
 */
#include "shell/DadSystemImageList.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/SystemImageList.h"
#include "shell/ShellBrowser.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QIcon>
#include <QPainter>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using shellns::SystemImageList;

TEST(SystemImages, SizeSwapsTheListsWithTheSameIndices) {
    TempDrive drive;
    drive.makeFile("a.txt");
    TDadSystemImageList list;
    // A new list shares the global images and starts at the small size.
    EXPECT_TRUE(list.ShareImages());
    EXPECT_EQ(list.Size(), si_small);
    const int text = PathIconIndex(QStringLiteral("C:\\a.txt"), false, false, false);
    ASSERT_GE(text, 0);
    EXPECT_EQ(list.image(text).width(), 16);
    list.setSize(si_large);
    EXPECT_EQ(list.image(text).width(), 32);
    EXPECT_EQ(PathIconIndex(QStringLiteral("C:\\a.txt"), true, false, false), text);
    // Entries are keyed by MIME type, so every plain-text file shares one index.
    EXPECT_EQ(SystemImageList::instance().keyAt(text), QStringLiteral("mime:text/plain"));
}

TEST(SystemImages, DefaultsHaveNoBackgroundColour) {
    // A real colour as the default would paint a box behind every icon.
    TDadSystemImageList list;
    EXPECT_FALSE(list.BkColor().isValid());
    EXPECT_EQ(list.DrawingStyle(), 2);
    list.setBkColor(Qt::white);
    EXPECT_EQ(list.BkColor(), QColor(Qt::white));
}

TEST(SystemImages, ACopyDoesNotSeeLaterIcons) {
    TempDrive drive; // the system list is reached through the system drive's root
    TDadSystemImageList copy;
    copy.setShareImages(false);
    // Count is taken after sharing is switched off, so it holds the entries present when the copy
    // was made.
    const int known = copy.Count();
    EXPECT_GT(known, 0);
    const int added =
        SystemImageList::instance().indexOf(QStringLiteral("mime:application/x-test-later"));
    ASSERT_GE(added, known);
    EXPECT_TRUE(copy.image(added).isNull());
    TDadSystemImageList shared;
    EXPECT_FALSE(shared.image(added).isNull());
}

TEST(SystemImages, IconsByNameAloneAndByItem) {
    TempDrive drive;
    drive.makeDir("d");
    drive.makeFile("run.sh");
    // The executable bit is what gives run.sh the application/x-executable type checked below.
    ASSERT_EQ(::chmod(drive.host("run.sh").constData(), 0755), 0);
    // A name that does not exist gets its type's icon from the name alone.
    const int byName = PathIconIndex(QStringLiteral("C:\\nowhere\\b.txt"), false, true, false);
    EXPECT_EQ(SystemImageList::instance().keyAt(byName), QStringLiteral("mime:text/plain"));
    // Without the third flag, a path that does not exist gives -1 instead of a type icon.
    EXPECT_EQ(PathIconIndex(QStringLiteral("C:\\nowhere\\b.txt"), false, false, false), -1);
    EXPECT_NE(PathIconIndex(QStringLiteral("x.png"), false, true, false), byName);

    EXPECT_EQ(PathIconIndex(QStringLiteral("C:\\d"), false, false, false), FolderIconIndex(false));
    EXPECT_NE(FolderIconIndex(true), FolderIconIndex(false));
    // A drive's root maps to the "drive" key, not to a folder icon.
    EXPECT_EQ(SystemImageList::instance().keyAt(
                  PathIconIndex(QStringLiteral("C:\\"), false, false, false)),
              QStringLiteral("drive"));

    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\run.sh"));
    EXPECT_EQ(SystemImageList::instance().keyAt(browser.SystemImageIndex()),
              QStringLiteral("mime:application/x-executable"));
    EXPECT_EQ(browser.OverlayIndex(), -1);
    // The symbolic link is what gives overlay 1, where the plain file had -1.
    ASSERT_EQ(::symlink("run.sh", drive.host("link").constData()), 0);
    browser.setObjectName(QStringLiteral("link"));
    EXPECT_EQ(browser.OverlayIndex(), 1);
}

TEST(SystemImages, CenteredIconBitmap) {
    TDadSystemImageList list;
    const QImage bitmap = CenteredIconBitmap(&list, 40, 50, FolderIconIndex(false));
    // CenteredIconBitmap takes the height first, so the arguments 40 and 50 give a 50-wide,
    // 40-high image.
    ASSERT_EQ(bitmap.size(), QSize(50, 40));
    const QRgb silver = qRgb(0xC0, 0xC0, 0xC0);
    // Everything outside the icon, checked here at two corners and the top middle, is filled
    // silver.
    EXPECT_EQ(bitmap.pixel(0, 0), silver);
    EXPECT_EQ(bitmap.pixel(49, 39), silver);
    EXPECT_EQ(bitmap.pixel(25, 0), silver);
    // The 16-pixel icon sits at ((50 - 16) / 2, (40 - 16) / 2) = (17, 12).
    QImage expected(16, 16, bitmap.format());
    // The icon is drawn over white rather than silver, so the expected image is built the same
    // way.
    expected.fill(Qt::white);
    QPainter(&expected).drawPixmap(0, 0, list.image(FolderIconIndex(false)));
    EXPECT_EQ(bitmap.copy(17, 12, 16, 16), expected);
    // A null list or a zero dimension gives a null image instead of an empty bitmap.
    EXPECT_TRUE(CenteredIconBitmap(nullptr, 10, 10, 0).isNull());
    EXPECT_TRUE(CenteredIconBitmap(&list, 0, 10, 0).isNull());
}

} // namespace
