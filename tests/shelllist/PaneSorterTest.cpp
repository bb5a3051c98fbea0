/*
 * Tests TPaneSorter's key-based ordering of list items that carry TDadShellListItem records. The
 * Sorter fixture fills a list view with file items and a parent entry, shuffles them with a fixed
 * seed, and frees the records in TearDown. orderByKeys returns an optional ordering, and the tests
 * check each neighbouring pair against shellns::compareItems multiplied by the sorter's sign. A
 * sort by name ranks items, later sorts by other columns rely on those ranks, and an item with no
 * record makes orderByKeys give up.
 */
#include "shelllist/PaneSorter.h"
#include "platform/namespace/ItemOrder.h"
#include "platform/namespace/Items.h"
#include "shelllist/ShellListItem.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

struct File {
    const char* name;
    std::uint64_t size;
    std::uint64_t time;
    bool folder;
};

// A list whose items carry file records, in a shuffled order, and the parent entry.
class Sorter : public ::testing::Test {
protected:
    void SetUp() override {
        // Names, sizes and times are chosen so every column has ties: "a"/"A" differ only in case,
        // and "Datei2"/"Datei10" compare differently as numbers and as text. The 1 << 40 size
        // needs 64 bits.
        const File files[] = {
            {"Datei2", 3000, 5, false}, {"Datei10", 10, 9, false},     {"datei3.txt", 10, 5, false},
            {"zz", 0, 1, true},         {"Ordner", 0, 9, true},        {"a", 0, 0, false},
            {"A", 0, 0, false},         {"big", 1ull << 40, 2, false},
        };
        for (const File& f : files) {
            shellns::FileItemData data;
            data.hostName = f.name;
            data.size = f.size;
            data.writeTime = f.time;
            data.flags = f.folder ? shellns::FileItemFolder : 0;
            // Only the size-10 files are read-only, so the attributes column has two different
            // values to order.
            if (f.size == 10) // something for the attributes column to tell apart
                data.attributes = kernel::FILE_ATTRIBUTE_READONLY;
            // add stores the record as the item's Data; the file record then becomes its idList.
            add(f.name)->idList = shellns::makeFileItem(data);
        }
        // The parent entry gets no idList; the tests find it only through its parentEntry flag.
        add(" .. ")->parentEntry = true;
        std::mt19937 random(3);
        // Seed 3 fixes the shuffle, so the input order is the same each run and is not already
        // sorted.
        std::shuffle(items.begin(), items.end(), random);
    }
    void TearDown() override {
        // The list items do not free their records here, so each record allocated in add is
        // deleted by hand.
        for (ui::TListItem* item : items)
            delete static_cast<TDadShellListItem*>(item->Data());
    }
    TDadShellListItem* add(const char* caption) {
        ui::TListItem* item = list.Items().Add();
        item->setCaption(QString::fromLatin1(caption));
        auto* record = new TDadShellListItem;
        item->setData(record);
        items.push_back(item);
        return record;
    }
    static const TDadShellListItem* recordOf(ui::TListItem* item) {
        return static_cast<const TDadShellListItem*>(item->Data());
    }

    ui::TListView list;
    std::vector<ui::TListItem*> items;
};

// The key order is the folder's own compare, turned round when descending,
// with the parent entry first either way.
TEST_F(Sorter, KeysGiveTheFolderOrderInBothDirections) {
    const struct {
        const char* what;
        int column;
        bool descending;
    } cases[] = {
        {"name ascending", 0, false},       {"name descending", 0, true},
        {"size ascending", 1, false},       {"size descending", 1, true},
        {"date ascending", 3, false},       {"date descending", 3, true},
        {"type ascending", 2, false},       {"type descending", 2, true},
        {"attributes ascending", 4, false}, {"attributes descending", 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPaneSorter sorter;
        sorter.setDescending(c.descending);
        const auto order = sorter.orderByKeys(items, c.column);
        ASSERT_TRUE(order);
        ASSERT_EQ(order->size(), items.size());
        EXPECT_TRUE(recordOf(order->front())->parentEntry);
        // Starts at 2 because position 0 is the parent entry, which has no idList to compare.
        // EXPECT_LT is strict, so compareItems must break ties itself and no two neighbours may
        // compare equal.
        for (std::size_t i = 2; i < order->size(); ++i) {
            const auto compare = shellns::compareItems(recordOf((*order)[i - 1])->idList,
                                                       recordOf((*order)[i])->idList, c.column);
            ASSERT_TRUE(compare);
            // sign() turns the compare round for a descending sort, so both directions use a
            // single check.
            EXPECT_LT(*compare * sorter.sign(), 0)
                << (*order)[i - 1]->Caption().toStdString() << " before "
                << (*order)[i]->Caption().toStdString();
        }
    }
}

// Sorts by other columns end their keys with the item's place in the latest
// sort by name; an item added since that sort has none, so the whole names
// decide again.
TEST_F(Sorter, NameRanksStandInForNamesOnlyWhileEveryItemHasOne) {
    TPaneSorter sorter;
    // The sort by name has to run first, because it gives each item the name rank that later sorts
    // by other columns use.
    ASSERT_TRUE(sorter.orderByKeys(items, 0));
    const auto checkSizeOrder = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto order = sorter.orderByKeys(items, 1);
        ASSERT_TRUE(order);
        for (std::size_t i = 2; i < order->size(); ++i)
            EXPECT_LT(*shellns::compareItems(recordOf((*order)[i - 1])->idList,
                                             recordOf((*order)[i])->idList, 1),
                      0)
                << (*order)[i - 1]->Caption().toStdString() << " before "
                << (*order)[i]->Caption().toStdString();
    };
    checkSizeOrder("every item ranked");
    shellns::FileItemData data;
    // Zettel has size 10 like Datei10 and datei3.txt but sorts after them by name. Since it has no
    // rank, the whole names must decide its place among them.
    data.hostName = "Zettel"; // the last of the files of its size by name, but unranked
    data.size = 10;
    TDadShellListItem* added = add("Zettel");
    added->idList = shellns::makeFileItem(data);
    checkSizeOrder("one item added after the sort by name");
    EXPECT_FALSE(added->nameRanked);
    // A fresh sort by name has to rank the added item too, after which the size order still holds.
    ASSERT_TRUE(sorter.orderByKeys(items, 0));
    EXPECT_TRUE(added->nameRanked) << "a new sort by name ranks every item";
    checkSizeOrder("ranked again");
}

TEST_F(Sorter, ItemsWithoutAKeyAreLeftToThePairwiseCompare) {
    TPaneSorter sorter;
    // The unique_ptr now owns the record. With the item's Data null, TearDown's delete does
    // nothing, and the record is freed exactly once.
    const std::unique_ptr<TDadShellListItem> taken(
        static_cast<TDadShellListItem*>(items.front()->Data()));
    items.front()->setData(nullptr);
    EXPECT_FALSE(sorter.orderByKeys(items, 0)) << "an item without a record";
}

// compareTexts gives -1, 0 or 1, ignores case, and flips its sign once the sorter is descending.
TEST(PaneSorterTexts, TextsCompareIgnoringCaseInTheDirection) {
    TPaneSorter sorter;
    EXPECT_EQ(sorter.compareTexts(QStringLiteral("apfel"), QStringLiteral("Birne")), -1);
    EXPECT_EQ(sorter.compareTexts(QStringLiteral("Apfel"), QStringLiteral("apfel")), 0);
    sorter.setDescending(true);
    EXPECT_EQ(sorter.compareTexts(QStringLiteral("apfel"), QStringLiteral("Birne")), 1);
}

} // namespace
