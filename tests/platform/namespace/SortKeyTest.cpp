#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/NameCompare.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

namespace {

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
    std::mt19937 random(7);
    const char alphabet[] = "aAbB019_.- \xc3\xa4";
    for (int i = 0; i < 200; ++i) {
        QByteArray name;
        const int length = 1 + random() % 8;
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
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
            ASSERT_EQ(keyOrder(keys[i], keys[j]), shellns::compareNames(names[i], names[j]))
                << names[i].toHex().constData() << " / " << names[j].toHex().constData();
        }
    }
}

TEST(SortKeys, ItemKeysOrderExactlyAsTheFolderCompare) {
    struct File {
        QByteArray name;
        std::uint64_t size;
        std::uint64_t time;
        bool folder;
    };
    const std::vector<File> files = {
        {"Datei2", 3000, 5, false}, {"Datei10", 10, 9, false},     {"datei3.txt", 10, 5, false},
        {"zz", 0, 1, true},         {"Ordner", 0, 9, true},        {"a", 0, 0, false},
        {"A", 0, 0, false},         {"big", 1ull << 40, 2, false},
    };
    std::vector<shellns::IdList> items;
    for (const File& f : files) {
        shellns::FileItemData data;
        data.hostName = f.name;
        data.size = f.size;
        data.writeTime = f.time;
        data.flags = f.folder ? shellns::FileItemFolder : 0;
        items.push_back(shellns::makeFileItem(data));
    }
    for (int column : {0, 1, 3}) {
        for (const auto& a : items) {
            for (const auto& b : items) {
                const auto keyA = shellns::itemSortKey(a, column);
                const auto keyB = shellns::itemSortKey(b, column);
                ASSERT_TRUE(keyA && keyB);
                EXPECT_EQ(keyOrder(*keyA, *keyB), *shellns::compareItems(a, b, column)) << column;
            }
        }
    }
    // Columns that sort by text, and other kinds of items, have no key.
    EXPECT_FALSE(shellns::itemSortKey(items[0], 2));
    EXPECT_FALSE(shellns::itemSortKey(shellns::makeDriveItem(2), 0));
}

} // namespace
