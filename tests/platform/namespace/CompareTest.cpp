/*
 * Checks the order that shell folders give through CompareIDs. listFolder enumerates a folder with
 * a TShellBrowser into name and id-list pairs. compare calls CompareIDs for one column and turns
 * the HRESULT into a signed order with compareOrder. The tests check several things: the order is
 * antisymmetric and zero only for equal names; columns sort folders first and then by name, size
 * or date; compareNames follows a fixed table; the desktop compares id lists of different depth;
 * and drive figures are read once per DriveFiguresScope however many comparisons a sort makes.
 */
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/NameCompare.h"
#include "platform/namespace/ShellApi.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <utime.h>

namespace {

using shellns::compareOrder;

// One enumerated entry, keeping the browser's display name next to the id list so a failing pair
// can be printed by name.
struct Listed {
    QString name;
    IdList item;
};

// A fresh browser is used so enumeration starts at the first item; each NextObject advances, and
// the name and id list are copied before the next call moves on.
std::vector<Listed> listFolder(const QString& path) {
    TShellBrowser browser;
    browser.setFolder(path);
    std::vector<Listed> items;
    while (browser.NextObject())
        items.push_back({browser.GetObjectName(), browser.GetObjectIDList()});
    return items;
}

// A failed HRESULT is recorded as a test failure but still handed to compareOrder, so callers get
// a number either way.
int compare(shellns::IShellFolder* folder, int column, IdListSpan a, IdListSpan b) {
    const com::HRESULT hr = folder->CompareIDs(column, a, b);
    EXPECT_TRUE(com::SUCCEEDED(hr));
    return compareOrder(hr);
}

TEST(Compare, ZeroOnlyForTheSameItemAndTheOrderIsConsistent) {
    TempDrive drive;
    drive.makeDir("f");
    // The names include pairs that differ only in case ("a"/"A", "b.txt"/"B.txt") or only by a
    // leading zero ("Datei1"/"Datei01"), which must still compare unequal.
    for (const char* name : {"a", "A", "Datei1", "Datei01", "Datei2", "Datei10", "b.txt", "B.txt"})
        drive.makeFile(QByteArray("f/") + name);
    drive.makeDir("f/zfolder");

    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\f"));
    shellns::IShellFolder* folder = browser.folderInterface();
    const std::vector<Listed> items = listFolder(QStringLiteral("C:\\f"));
    // Eight files plus zfolder give nine entries.
    ASSERT_EQ(items.size(), 9u);
    // Columns 0 to 4 are each checked for every ordered pair. Each item is also compared with
    // itself, which must give zero.
    for (int column = 0; column < 5; ++column) {
        for (const Listed& a : items) {
            for (const Listed& b : items) {
                const int ab = compare(folder, column, a.item, b.item);
                const int ba = compare(folder, column, b.item, a.item);
                EXPECT_EQ(ab, -ba) << a.name.toStdString() << " / " << b.name.toStdString();
                EXPECT_EQ(ab == 0, a.name == b.name)
                    << a.name.toStdString() << " / " << b.name.toStdString();
            }
        }
    }
    // The item against its own id list, made anew.
    browser.setObjectName(QStringLiteral("Datei1"));
    // The id list is built anew from the object name, so the last check compares two separately
    // made lists for the same item, not one object with itself.
    const IdList again = browser.GetObjectIDList();
    const auto datei1 = std::find_if(items.begin(), items.end(),
                                     [](const Listed& l) { return l.name == u"Datei1"; });
    EXPECT_EQ(compare(folder, 0, datei1->item, again), 0);
}

TEST(Compare, ByColumn) {
    TempDrive drive;
    drive.makeDir("f");
    drive.makeDir("f/zz");
    drive.makeFile("f/Datei10", QByteArray(10, 'x'));
    drive.makeFile("f/Datei2", QByteArray(3000, 'x'));
    drive.makeFile("f/datei3.txt", QByteArray(1, 'x'));
    // utimbuf holds access time then modification time: Datei10 gets the later modification time
    // and the other two files get the earlier one.
    struct utimbuf old = {0, 1000000000}, young = {0, 1600000000};
    ASSERT_EQ(::utime(drive.host("f/Datei10").constData(), &young), 0);
    ASSERT_EQ(::utime(drive.host("f/Datei2").constData(), &old), 0);
    ASSERT_EQ(::utime(drive.host("f/datei3.txt").constData(), &old), 0);

    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\f"));
    std::vector<Listed> items = listFolder(QStringLiteral("C:\\f"));
    // Sorts items in place by CompareIDs on the given column and returns the names in that order;
    // each call starts from the previous call's order.
    const auto sorted = [&](int column) {
        std::sort(items.begin(), items.end(), [&](const Listed& a, const Listed& b) {
            return compare(browser.folderInterface(), column, a.item, b.item) < 0;
        });
        QStringList names;
        for (const Listed& l : items)
            names.append(l.name);
        return names;
    };
    // Folders first; names naturally, ignoring case; sizes as numbers; dates in time order.
    EXPECT_EQ(sorted(0), (QStringList{"zz", "Datei2", "datei3.txt", "Datei10"}));
    // By size: 1 byte, 10 bytes, then 3000 bytes.
    EXPECT_EQ(sorted(1), (QStringList{"zz", "datei3.txt", "Datei10", "Datei2"}));
    // By date: Datei2 and datei3.txt share the older time and still come out in name order, and
    // Datei10 with the newer time comes last.
    EXPECT_EQ(sorted(3), (QStringList{"zz", "Datei2", "datei3.txt", "Datei10"}));
}

TEST(Compare, NamesTable) {
    // In ascending order: natural, then accents, then the exact bytes (upper
    // case and leading zeros first); every pair is checked both ways.
    const QList<QByteArray> ordered = {
        "",         "!",        "01",     "1",       "2",        "10",   "A",        "a",
        "\xc3\x84", "\xc3\xa4", "a01",    "a1",      "a2",       "a10",  "ab",       "b",
        "Datei01",  "Datei1",   "Datei2", "Datei10", "\xc3\x9f", "zeta", "\xce\xa9", "\xff",
    };
    // Each entry must equal itself. For every i < j the pair must give -1 one way and 1 the other,
    // so each of the 276 pairs is checked in both directions.
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        EXPECT_EQ(shellns::compareNames(ordered[i], ordered[i]), 0);
        for (qsizetype j = i + 1; j < ordered.size(); ++j) {
            EXPECT_EQ(shellns::compareNames(ordered[i], ordered[j]), -1)
                << ordered[i].toHex().constData() << " < " << ordered[j].toHex().constData();
            EXPECT_EQ(shellns::compareNames(ordered[j], ordered[i]), 1);
        }
    }
}

TEST(Compare, DesktopComparesListsOfAnyDepth) {
    TempDrive drive;
    drive.makeDir("a");
    drive.makeDir("a/b");
    drive.makeDir("c");
    // Absolute id lists of different depth. ab2 names the same folder as ab, with the drive letter
    // and folder names in other case.
    const IdList ab = shellns::idListOfWindowsPath(QStringLiteral("C:\\a\\b"));
    const IdList a = shellns::idListOfWindowsPath(QStringLiteral("C:\\a"));
    const IdList c = shellns::idListOfWindowsPath(QStringLiteral("C:\\c"));
    const IdList ab2 = shellns::idListOfWindowsPath(QStringLiteral("c:\\A\\B"));
    const auto desktop = ShellRuntime::desktop();
    // Paths differing only in case compare equal.
    EXPECT_EQ(compare(desktop.get(), 0, ab, ab2), 0);
    // A list sorts before a longer list it is a prefix of.
    EXPECT_EQ(compare(desktop.get(), 0, a, ab), -1);
    // Comparison is decided at the first level that differs: a < c, so C:\a\b comes before C:\c
    // although it is deeper.
    EXPECT_EQ(compare(desktop.get(), 0, ab, c), -1);
    EXPECT_EQ(compare(desktop.get(), 0, c, ab), 1);
    // The empty id list sorts before any other.
    EXPECT_EQ(compare(desktop.get(), 0, ShellRuntime::emptyIdList(), a), -1);
}

// A drive's use may change while the drives are sorted by total or free space:
// inside a figures scope each drive is read once, so every comparison of the
// sort sees the same figures and the order stays a consistent one.
TEST(Compare, DrivesSortByFiguresReadOncePerSort) {
    constexpr int kDrives = 5;
    const std::uint64_t firstReading[kDrives] = {3000, 1000, 5000, 2000, 4000};
    std::vector<int> reads(kDrives, 0);
    // Each further reading of a drive gives 2500 bytes more: the order of the
    // figures changes from one reading to the next.
    shellns::setDriveFiguresReaderForTesting([&](int drive) {
        // Each reading of a drive adds 2500 to the previous one. For example, drive 1 reads 1000
        // first and 3500 second, passing drive 0's first 3000, so a second reading during a sort
        // would change the order.
        const std::uint64_t value =
            firstReading[drive] + 2500u * static_cast<unsigned>(reads[drive]++);
        // Total and free space are set to the same value, so columns 2 and 3 expect the same
        // order.
        return shellns::DriveFigures{value, value};
    });
    com::ComPtr<shellns::IShellFolder> computer;
    // Drive items are compared through the Computer folder, bound from its absolute virtual item.
    ASSERT_TRUE(com::SUCCEEDED(
        shellns::bindAbsolute(shellns::makeVirtualItem(shellns::ItemKind::Computer), &computer)));
    std::vector<IdList> drives;
    for (int drive = 0; drive < kDrives; ++drive)
        drives.push_back(shellns::makeDriveItem(drive));

    const struct {
        const char* name;
        int column;
    } columns[] = {{"Gesamtgröße", 2}, {"Freier Speicher", 3}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.name);
        // Counts are reset per column, so the check after the scope sees exactly the readings of
        // this column.
        std::fill(reads.begin(), reads.end(), 0);
        std::vector<int> order(kDrives);
        std::iota(order.begin(), order.end(), 0);
        {
            // While this scope lives, each drive's figures are read at most once and reused by
            // every later comparison.
            const shellns::DriveFiguresScope scope;
            // All 25 ordered pairs must be antisymmetric, even though the first comparison already
            // fixed every reading.
            for (int a = 0; a < kDrives; ++a) {
                for (int b = 0; b < kDrives; ++b)
                    EXPECT_EQ(compare(computer.get(), c.column, drives[a], drives[b]),
                              -compare(computer.get(), c.column, drives[b], drives[a]));
            }
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return compare(computer.get(), c.column, drives[a], drives[b]) < 0;
            });
            // A nested scope inside the outer one reuses the figures already read, so detail text
            // read twice is the same and the count stays at one.
            const shellns::DriveFiguresScope nested; // reads nothing again
            EXPECT_EQ(shellns::itemDetailText(drives[0], c.column),
                      shellns::itemDetailText(drives[0], c.column));
        }
        // Ascending first readings: 1000 (drive 1), 2000 (3), 3000 (0), 4000 (4), 5000 (2).
        EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 4, 2}));
        // Many comparisons, yet each drive was read exactly once.
        EXPECT_EQ(reads, std::vector<int>(kDrives, 1));

        // The next sort reads the figures afresh.
        const shellns::DriveFiguresScope next;
        // Once the earlier scope has ended, a new scope reads again: drive 0's count goes from 1
        // to 2.
        compare(computer.get(), c.column, drives[0], drives[1]);
        EXPECT_EQ(reads[0], 2);
    }
    // An empty function clears the reader set at the start of the test.
    shellns::setDriveFiguresReaderForTesting({});
}

} // namespace
