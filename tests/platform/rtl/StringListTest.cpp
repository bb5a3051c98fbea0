/*
 * Tests the string list's sorted and unsorted behaviour: case-insensitive ordering and search,
 * duplicate rules that apply only when the list is sorted, objects that move with their strings,
 * and the change reports fired around each edit. Each test builds a fresh list and sets its
 * sorting, case and duplicate options before adding strings. It then compares strings() with the
 * expected order.
 */
#include "platform/rtl/StringList.h"

#include "support/QtPrinters.h"

#include <QObject>
#include <gtest/gtest.h>

using rtl::TDuplicates;
using rtl::TStringList;

namespace {

QStringList contents(const TStringList& list) {
    return list.strings();
}

TEST(StringListTest, SortedListKeepsOrderIgnoringCase) {
    TStringList list;
    list.setSorted(true);
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("C"), 1);
    // Adding "a" to ["b","C"] returns 0, because Add returns the sorted position rather than the
    // end.
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(contents(list), QStringList({"a", "b", "C"}));
    int index = -1;
    EXPECT_TRUE(list.Find("B", index));
    EXPECT_EQ(index, 1);
    // A miss still sets index to the insertion point: "bb" sorts after "b" and before "C", giving
    // 2.
    EXPECT_FALSE(list.Find("bb", index));
    EXPECT_EQ(index, 2) << "where it would go";
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.IndexOf("d"), -1);
}

TEST(StringListTest, TurningSortingOnSortsWhatIsThereWithItsObjects) {
    QObject one, two;
    TStringList list;
    list.AddObject("z", &one);
    list.AddObject("y", &two);
    // Sorting is switched on after the adds, so the existing strings are reordered and their
    // objects move with them.
    list.setSorted(true);
    EXPECT_EQ(contents(list), QStringList({"y", "z"}));
    EXPECT_EQ(list.Objects(0), &two);
    EXPECT_EQ(list.Objects(1), &one);
}

TEST(StringListTest, DuplicateRulesOfSortedLists) {
    struct Row {
        const char* name;
        TDuplicates rule;
        bool caseSensitive;
        QStringList expected;
        bool raises;
    } rows[] = {
        {"ignore drops the twin", TDuplicates::dupIgnore, false, {"a"}, false},
        {"accept keeps both", TDuplicates::dupAccept, false, {"A", "a"}, false},
        {"error raises and keeps the list", TDuplicates::dupError, false, {"a"}, true},
        {"case-sensitive list sees no twin", TDuplicates::dupError, true, {"A", "a"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TStringList list;
        list.setSorted(true);
        list.setCaseSensitive(row.caseSensitive);
        list.setDuplicates(row.rule);
        list.Add("a");
        // Only the dupError row expects the second Add to throw, and the list must still hold only
        // "a" afterwards.
        if (row.raises) {
            try {
                list.Add("A");
                ADD_FAILURE() << "no error";
            } catch (const rtl::EStringListError& e) {
                EXPECT_EQ(e.message(), "In der Stringliste sind Duplikate nicht erlaubt");
            }
        } else {
            list.Add("A");
        }
        EXPECT_EQ(contents(list), row.expected);
    }
}

TEST(StringListTest, UnsortedListAcceptsTwinsWhateverTheRule) {
    TStringList list;
    // dupError is set, but the list is unsorted, so the twin is still appended at index 1.
    list.setDuplicates(TDuplicates::dupError);
    list.Add("a");
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Count(), 2);
}

TEST(StringListTest, ObjectsFollowTheirStrings) {
    QObject a, b, c;
    TStringList list;
    list.AddObject("a", &a);
    list.AddObject("c", &c);
    list.InsertObject(1, "b", &b);
    list.Add("none");
    EXPECT_EQ(list.Objects(1), &b);
    EXPECT_EQ(list.Objects(3), nullptr);
    // Swapping 0 and 2 moves the objects too, which IndexOfObject(&a) returning 2 confirms.
    list.Exchange(0, 2);
    EXPECT_EQ(contents(list), QStringList({"c", "b", "a", "none"}));
    EXPECT_EQ(list.IndexOfObject(&a), 2);
    list.Delete(1);
    EXPECT_EQ(list.IndexOfObject(&b), -1);
    EXPECT_EQ(list.Objects(1), &a);
    list.PutObject(2, &b);
    EXPECT_EQ(list.Objects(2), &b);
    // Changing the strings through silentStrings leaves the object slots null, as the next check
    // expects.
    list.silentStrings().append("x");
    EXPECT_EQ(list.Objects(0), nullptr) << "a silent change drops the objects";
    EXPECT_THROW(list.Objects(9), rtl::EStringListError);
}

TEST(StringListTest, SortedListRefusesPlacedChanges) {
    TStringList list;
    list.setSorted(true);
    list.Add("a");
    EXPECT_THROW(list.Insert(0, "b"), rtl::EStringListError);
    EXPECT_THROW(list.Put(0, "b"), rtl::EStringListError);
    EXPECT_EQ(contents(list), QStringList({"a"}));
}

TEST(StringListTest, ReportsBeforeAndAfterEachChange) {
    TStringList list;
    QStringList log;
    list.OnChanging = [&] { log.append("changing " + QString::number(list.Count())); };
    list.OnChange = [&] { log.append("changed " + QString::number(list.Count())); };
    list.Add("a");
    list.Delete(0);
    list.Clear(); // nothing to clear: no report
    // Add reports count 0 before and 1 after, Delete reports 1 then 0, and the empty Clear adds
    // nothing.
    EXPECT_EQ(log, QStringList({"changing 0", "changed 1", "changing 1", "changed 0"}));
}

TEST(StringListTest, UpdateBracketGivesOnePairOfReports) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&] { ++changing; };
    list.OnChange = [&] { ++changed; };
    // No OnChange fires inside the bracket, and EndUpdate sends exactly one changing/changed pair
    // for all three additions.
    list.BeginUpdate();
    list.AddStrings({"a", "b"});
    list.Add("c");
    EXPECT_EQ(changed, 0);
    list.EndUpdate();
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
}

TEST(StringListTest, FailedAddReportsNoChange) {
    TStringList list;
    list.setSorted(true);
    list.setDuplicates(TDuplicates::dupError);
    list.Add("a");
    int reports = 0;
    list.OnChanging = [&] { ++reports; };
    list.OnChange = [&] { ++reports; };
    // The refused duplicate throws before either event, so neither handler runs.
    EXPECT_THROW(list.Add("a"), rtl::EStringListError);
    EXPECT_EQ(reports, 0);
}

} // namespace
