/*
 * Checks that byte-string sort keys order items exactly as the comparisons they are built from:
 * nameSortKey against compareNames, and appendItemSortKeys against compareItems in columns 0 to 7.
 * Both tests compare every ordered pair of a fixed table, so any single pair whose byte order of
 * keys disagrees with the comparison fails the test. Item keys go one after another into one
 * buffer, with one end offset per item. A malformed item must leave that buffer and the offsets
 * untouched.
 */
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/ItemOrder.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/NameCompare.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using shellns::IdListSpan;

// Folds plain byte comparison to -1, 0 or 1 so it can be checked for equality against the
// comparison results; for example "ab" against "b" gives -1.
int keyOrder(const QByteArray& a, const QByteArray& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Names of every kind the order has to handle: ASCII, umlauts, punctuation,
// digit runs with and without leading zeros, case twins, broken bytes.
QList<QByteArray> tableOfNames() {
    QList<QByteArray> names = {
        "",
        "!",
        "#1",
        "a",
        "A",
        "\xc3\xa4",
        "\xc3\x84",
        "ae",
        "a e",
        "a-e",
        "a_e",
        "a.e",
        "0",
        "00",
        "01",
        "1",
        "10",
        "2",
        "a1",
        "a01",
        "a001",
        "a1b",
        "a01b",
        "a2",
        "a10",
        "Datei1",
        "Datei01",
        "Datei2",
        "Datei10",
        "datei2",
        "\xc3\x9f",
        "ss",
        "s",
        "\xc3\xa9t\xc3\xa9",
        "ete",
        "\xce\xa9mega",
        "\xff",
        "\xff\xfe",
        "x\xc3",
        "Zebra",
        "zebra",
        "z",
        "12345678901234567890",
        "12345678901234567891",
        "99999999999999999999",
    };
    // The fixed seed 7 gives the same 200 random names on every run, so a failing pair can be
    // reproduced from its hex output.
    std::mt19937 random(7);
    const char alphabet[] = "aAbB019_.- \xc3\xa4";
    for (int i = 0; i < 200; ++i) {
        QByteArray name;
        const int length = 1 + random() % 8;
        // Lengths run from 1 to 8. sizeof alphabet - 1 leaves out the closing NUL, and the two
        // bytes at the end of the alphabet can be picked singly, which gives byte sequences that
        // are not valid UTF-8.
        for (int j = 0; j < length; ++j)
            name.append(alphabet[random() % (sizeof alphabet - 1)]);
        names.append(name);
    }
    return names;
}

TEST(SortKeys, NameKeysOrderExactlyAsTheFullComparison) {
    const QList<QByteArray> names = tableOfNames();
    QList<QByteArray> keys;
    for (const QByteArray& name : names)
        keys.append(shellns::nameSortKey(name));
    // Every ordered pair is checked, including each name against itself, so keys must also be
    // equal exactly where compareNames reports 0.
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
            ASSERT_EQ(keyOrder(keys[i], keys[j]), shellns::compareNames(names[i], names[j]))
                << names[i].toHex().constData() << " / " << names[j].toHex().constData();
        }
    }
}

// Items of every kind with ties in every column: case twins, equal sizes,
// dates, types and attributes, a trash entry per original name twice.
std::vector<shellns::IdList> tableOfItems() {
    struct File {
        QByteArray name;
        std::uint64_t size;
        std::uint64_t time;
        bool folder;
        kernel::DWORD attributes;
    };
    const std::vector<File> files = {
        {"Datei2", 3000, 5, false, 0},
        {"Datei10", 10, 9, false, kernel::FILE_ATTRIBUTE_READONLY},
        {"datei3.txt", 10, 5, false, kernel::FILE_ATTRIBUTE_HIDDEN},
        {"Brief.TXT", 10, 5, false, 0},
        {"bild.jpg", 7, 1, false, kernel::FILE_ATTRIBUTE_READONLY},
        {"zz", 0, 1, true, 0},
        {"Ordner", 0, 9, true, kernel::FILE_ATTRIBUTE_HIDDEN},
        {"a", 0, 0, false, 0},
        {"A", 0, 0, false, 0},
        {"big", 1ull << 40, 2, false, 0},
    };
    std::vector<shellns::IdList> items;
    for (const File& f : files) {
        shellns::FileItemData data;
        data.hostName = f.name;
        data.size = f.size;
        data.writeTime = f.time;
        data.attributes = f.attributes;
        data.flags = f.folder ? shellns::FileItemFolder : 0;
        items.push_back(shellns::makeFileItem(data));
    }
    const struct {
        QByteArray original;
        QByteArray trashed;
        std::uint64_t deleted;
        bool folder;
    } entries[] = {
        {"/home/u/Datei.txt", "/t/files/Datei.txt", 4, false},
        {"/home/u/b/Datei.txt", "/t/files/Datei.2.txt", 4, false},
        {"/home/u/datei.txt", "/t/files/datei.txt", 2, false},
        {"/home/u/Ordner", "/t/files/Ordner", 9, true},
        {"/media/x/Ordner", "/m/files/Ordner", 1, true},
    };
    for (const auto& e : entries) {
        shellns::TrashEntryData data;
        // The item's host name is the last path part of the trashed path, for example
        // "Datei.2.txt" from "/t/files/Datei.2.txt".
        data.file.hostName = e.trashed.mid(e.trashed.lastIndexOf('/') + 1);
        data.file.size = 5;
        data.file.flags = e.folder ? shellns::FileItemFolder : 0;
        data.deletionTime = e.deleted;
        data.originalPath = e.original;
        data.trashedPath = e.trashed;
        items.push_back(shellns::makeTrashEntry(data));
    }
    for (int drive : {2, 3, 25})
        items.push_back(shellns::makeDriveItem(drive));
    for (auto kind : {shellns::ItemKind::Computer, shellns::ItemKind::Trash})
        items.push_back(shellns::makeVirtualItem(kind));
    return items;
}

TEST(SortKeys, ItemKeysOrderExactlyAsTheFolderCompareInEveryColumn) {
    // The replacement reader derives figures from the drive number alone. Drive 2 gives {0, 2},
    // drive 3 gives {100, 3} and drive 25 gives {100, 25}, so the first figure ties for two drives
    // without touching real disks.
    shellns::setDriveFiguresReaderForTesting([](int drive) {
        return shellns::DriveFigures{std::uint64_t(drive % 2) * 100, std::uint64_t(drive)};
    });
    const std::vector<shellns::IdList> items = tableOfItems();
    std::vector<IdListSpan> spans(items.begin(), items.end());
    for (int column = 0; column <= 7; ++column) {
        SCOPED_TRACE(column);
        QByteArray keys("prefix"); // keys are appended after what is there
        std::vector<std::uint32_t> ends;
        ASSERT_TRUE(shellns::appendItemSortKeys(keys, ends, spans, column));
        ASSERT_EQ(ends.size(), items.size());
        const auto key = [&](std::size_t i) {
            // The first key starts after the six bytes of "prefix" and each later key starts at
            // the previous end, so ends holds absolute offsets into keys.
            const std::uint32_t start = i == 0 ? 6 : ends[i - 1];
            return keys.mid(start, ends[i] - start);
        };
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (std::size_t j = 0; j < items.size(); ++j) {
                // The optional from compareItems is dereferenced, so every pair in the table must
                // get a comparison in every column.
                ASSERT_EQ(keyOrder(key(i), key(j)),
                          *shellns::compareItems(items[i], items[j], column))
                    << shellns::itemDisplayName(items[i]).toStdString() << " / "
                    << shellns::itemDisplayName(items[j]).toStdString();
            }
        }
    }
    // The reader is reset to empty so later tests do not see these figures.
    shellns::setDriveFiguresReaderForTesting({});
}

TEST(SortKeys, AMalformedItemGivesNoKeysAndLeavesTheBuffersAsTheyWere) {
    const std::vector<shellns::IdList> items = tableOfItems();
    std::vector<IdListSpan> spans(items.begin(), items.end());
    // These three bytes are appended after all the valid items, so the call must undo any keys it
    // had already produced for the earlier ones.
    const QByteArray broken("\x05\x00\x7f", 3);
    spans.push_back(IdListSpan(reinterpret_cast<const std::uint8_t*>(broken.constData()), 3));
    QByteArray keys("kept");
    // ends starts with one offset, 4, matching the length of "kept", as an earlier batch of keys
    // would leave it.
    std::vector<std::uint32_t> ends{4};
    EXPECT_FALSE(shellns::appendItemSortKeys(keys, ends, spans, 0));
    EXPECT_EQ(keys, "kept");
    EXPECT_EQ(ends.size(), 1u);
}

} // namespace
