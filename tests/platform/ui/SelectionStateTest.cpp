// The list view's selection state against a small fake array and a fake Qt
// mirror: selection and focus by code and from Qt, the single-selection rule,
// the mirror waiting inside update brackets, the first-selected hint and the
// consistency check catching each invariant broken behind its back.

#include "platform/ui/listview/SelectionState.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using ui::listview::SelectionMirror;
using ui::listview::SelectionState;

namespace {

// The selected flag is the item's only state; SelectionState reaches it through FakeArray's static
// isSelected and setSelectedFlag.
struct FakeItem {
    bool selected = false;
};

// The array type SelectionState is templated on. Items are owned through unique_ptr, so an item's
// address stays the same while rows shift. Reads through at() are counted, and generation rises
// with each removal.
class FakeArray {
public:
    using Item = FakeItem;

    // Each item lives on the heap, so pointers handed to the state stay valid when earlier rows
    // are erased. The removal tests rely on this.
    explicit FakeArray(int count) {
        for (int i = 0; i < count; ++i)
            m_items.push_back(std::make_unique<FakeItem>());
    }

    std::size_t size() const { return m_items.size(); }
    // Each call bumps the mutable read counter, even from const code. There is no bounds check, so
    // row must be below size().
    FakeItem* at(std::size_t row) const {
        ++reads;
        return m_items[row].get();
    }
    // Linear search by pointer identity. An item that is no longer in the array gives -1.
    int rowOf(const FakeItem* item) const {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [item](const auto& owned) { return owned.get() == item; });
        return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
    }
    std::uint64_t generation() const { return m_generation; }
    // Reports the bracket flag that tests set directly. The bracket test expects the mirror to be
    // held back while it is true.
    bool updating() const { return inBracket; }
    static bool isSelected(const FakeItem* item) { return item->selected; }
    static void setSelectedFlag(FakeItem* item, bool value) { item->selected = value; }

    // Takes an item out of the array, as a deletion does.
    std::unique_ptr<FakeItem> remove(int row) {
        // The generation goes up before the erase, so anything cached against the old generation
        // can see that the array changed.
        ++m_generation;
        // Ownership passes to the caller, who decides how long the removed item lives.
        std::unique_ptr<FakeItem> item = std::move(m_items[static_cast<std::size_t>(row)]);
        m_items.erase(m_items.begin() + row);
        return item;
    }

    bool inBracket = false;
    mutable int reads = 0; // items looked at

private:
    std::vector<std::unique_ptr<FakeItem>> m_items;
    std::uint64_t m_generation = 0;
};

// Keeps Qt's side as a set of selected row numbers plus a current row. knownRows returns a count
// that tests set by hand.
class FakeMirror final : public SelectionMirror {
public:
    int knownRows() const override { return rows; }
    // Rows are turned off before rows are turned on, so a row named in both lists ends up
    // selected.
    void selectRows(const std::vector<int>& on, const std::vector<int>& off) override {
        for (const int row : off)
            selected.erase(row);
        selected.insert(on.begin(), on.end());
    }
    void replaceRows(const std::vector<int>& rowsNow) override {
        selected = std::set<int>(rowsNow.begin(), rowsNow.end());
    }
    void clearRows() override { selected.clear(); }
    bool isRowSelected(int row) const override { return selected.count(row) > 0; }
    int currentRow() const override { return current; }
    void setCurrentRow(int row) override { current = row; }

    // Must equal the array's size, or checkConsistency reports a "rows" mismatch.
    int rows = 0;
    std::set<int> selected;
    // A value of -1 means Qt has no current row.
    int current = -1;
};

// An array, its mirror and the selection state over them.
struct World {
    // The mirror gets the same row count as the array, so a fresh World passes checkConsistency.
    explicit World(int count = 6) : items(count) { mirror.rows = count; }
    FakeItem* item(int row) { return items.at(static_cast<std::size_t>(row)); }

    FakeArray items;
    FakeMirror mirror;
    // Declared after items and mirror because members are built in declaration order, and the
    // state is given both at construction.
    SelectionState<FakeArray> state{items, mirror};
};

// Deriving from World gives each test items, mirror, state and item() directly, over the default
// six rows.
class SelectionStateTest : public ::testing::Test, protected World {
protected:
    // Maps the items a call reports as changed to their current rows, for comparison with literal
    // vectors. An item that has left the array maps to -1.
    std::vector<int> rowsOf(const std::vector<FakeItem*>& list) {
        std::vector<int> rows;
        for (const FakeItem* changed : list)
            rows.push_back(items.rowOf(changed));
        return rows;
    }
    // This static overload also checks a second World's state. The broken invariant's message is
    // printed when the check fails.
    static void expectConsistent(const SelectionState<FakeArray>& selection) {
        const QString broken = selection.checkConsistency();
        EXPECT_TRUE(broken.isEmpty()) << broken.toStdString();
    }
    void expectConsistent() { expectConsistent(state); }
};

TEST_F(SelectionStateTest, SelectionByCodeIsMirroredAndSingleSelectionKeepsOneItem) {
    // A third argument of false means single selection, and true adds to the selection. The
    // sequence below traces this: {1}, then {3}, then {0, 3}.
    EXPECT_EQ(rowsOf(state.select(item(1), true, false)), std::vector<int>{1});
    expectConsistent();
    // Single selection: the other item goes first, the given one is last.
    EXPECT_EQ(rowsOf(state.select(item(3), true, false)), (std::vector<int>{1, 3}));
    EXPECT_EQ(mirror.selected, std::set<int>{3});
    EXPECT_EQ(state.count(), 1);
    expectConsistent();

    EXPECT_EQ(rowsOf(state.select(item(0), true, true)), std::vector<int>{0});
    EXPECT_TRUE(state.select(item(0), true, true).empty()); // no change, no report
    EXPECT_EQ(mirror.selected, (std::set<int>{0, 3}));
    expectConsistent();

    // Rows 0 and 3 were already selected, so only the other four are reported, in row order.
    EXPECT_EQ(rowsOf(state.selectAll()), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(state.count(), 6);
    EXPECT_EQ(mirror.selected.size(), 6u);
    expectConsistent();
    // All six items were selected, so clearing reports every one of them.
    EXPECT_EQ(state.clear().size(), 6u);
    EXPECT_TRUE(mirror.selected.empty());
    expectConsistent();
}

TEST_F(SelectionStateTest, ChangesFromQtReachTheItemsAndReportOnlyRealChanges) {
    // Qt's rows are set first, as Qt would have them, so the consistency check agrees once
    // takeFromQt has copied them into the flags.
    mirror.selected = {1, 2};
    EXPECT_EQ(rowsOf(state.takeFromQt({}, {1, 2})), (std::vector<int>{1, 2}));
    // The flags already match, so the same call again reports nothing.
    EXPECT_TRUE(state.takeFromQt({}, {1, 2}).empty());
    mirror.current = 2;
    EXPECT_EQ(rowsOf(state.focusFromQt(2)), std::vector<int>{2});
    expectConsistent();

    // Qt moves the selection from 1 to 4 and the current row with it.
    mirror.selected = {2, 4};
    mirror.current = 4;
    // takeFromQt takes the rows turned off, then the rows turned on. Both reported rows changed.
    EXPECT_EQ(rowsOf(state.takeFromQt({1}, {4})), (std::vector<int>{1, 4}));
    // Moving the focus reports both the item that loses it (row 2) and the item that gains it (row
    // 4).
    EXPECT_EQ(rowsOf(state.focusFromQt(4)), (std::vector<int>{2, 4}));
    // Rows 2 and 4 are selected, because only row 1 was turned off.
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(state.focused(), item(4));
    expectConsistent();
}

TEST_F(SelectionStateTest, InsideABracketTheMirrorWaitsForItsEnd) {
    items.inBracket = true;
    state.select(item(2), true, false);
    state.focus(item(2));
    EXPECT_TRUE(mirror.selected.empty());
    EXPECT_EQ(mirror.current, -1);
    expectConsistent(); // Qt's side may lag inside a bracket

    items.inBracket = false;
    EXPECT_FALSE(state.checkConsistency().isEmpty()); // the bracket ended, the mirror waits
    // After the bracket ends, reapplyMirror is expected to push both the held selection and the
    // current row to Qt.
    state.reapplyMirror();
    EXPECT_EQ(mirror.selected, std::set<int>{2});
    EXPECT_EQ(mirror.current, 2);
    expectConsistent();
}

TEST_F(SelectionStateTest, AnItemThatLeavesTakesItsSelectionAndFocusAlong) {
    state.select(item(1), true, true);
    state.select(item(4), true, true);
    state.focus(item(4));
    FakeItem* leaving = item(4);
    // forget comes while the item is still in the array at row 4, before the array gives it up.
    state.forget(leaving);
    const std::unique_ptr<FakeItem> gone = items.remove(4);
    mirror.rows = 5;
    // After the removal, syncCurrent is expected to drop Qt's current row, because nothing is
    // focused any more.
    state.syncCurrent();
    // Qt would lose the row along with its selection; the fake mirror has to be updated by hand.
    mirror.selected.erase(4);

    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(state.focused(), nullptr);
    EXPECT_EQ(mirror.current, -1);
    // An item that is no longer in the array cannot take the focus, so focus returns false.
    EXPECT_FALSE(state.focus(gone.get())); // out of the array: no focus
    expectConsistent();
}

TEST_F(SelectionStateTest, FirstSelectedWalksTheArrayOnceOverARunOfCalls) {
    World many(1000);
    FakeItem* chosen = many.item(700);
    many.state.select(chosen, true, true);
    // The counter restarts here, so only the reads made by first() are counted.
    many.items.reads = 0;

    for (int call = 0; call < 100; ++call)
        ASSERT_EQ(many.state.first(), chosen);
    // A walk down to row 700 reads about 701 items, so 100 walks would pass 70000 reads. A limit
    // of 2000 leaves room for two walks at most.
    EXPECT_LT(many.items.reads, 2000); // one walk, not one per call

    // An item selected above the hint lowers it; a new generation starts over.
    many.state.select(many.item(20), true, true);
    EXPECT_EQ(many.state.first(), many.item(20));
    // Row 0 leaves the array. The item at row 20 moves to row 19 and the item at row 700 moves to
    // 699, which matches the mirror set below.
    many.state.forget(many.item(0));
    const std::unique_ptr<FakeItem> gone = many.items.remove(0);
    many.mirror.rows = 999;
    many.mirror.selected = {19, 699}; // Qt's rows move up with the removal
    // many.item(19) is now the item that was at row 20.
    EXPECT_EQ(many.state.first(), many.item(19));
    expectConsistent(many.state);
}

TEST(SelectionStateCheckTest, NamesEachInvariantBrokenBehindTheStatesBack) {
    struct Case {
        const char* name;
        std::function<void(World&)> breakIt;
        const char* expected; // in the message
    };
    // Each case breaks exactly one invariant. Setting row 5's flag, for example, makes two items
    // flagged while the count still says one.
    const Case cases[] = {
        {"a flag set past the count", [](World& w) { FakeArray::setSelectedFlag(w.item(5), true); },
         "count"},
        {"Qt selects a row alone", [](World& w) { w.mirror.selected.insert(3); }, "Qt's selection"},
        {"Qt's current row moves alone", [](World& w) { w.mirror.current = 0; }, "current row"},
        {"Qt knows other rows", [](World& w) { w.mirror.rows = 2; }, "rows"},
        {"a selection above the first-selected hint",
         [](World& w) {
             w.state.first(); // the hint now says: nothing above row 2
             // Moving the flag from row 2 to row 0 keeps the count at one and the mirror matched,
             // so only the cached hint is wrong.
             FakeArray::setSelectedFlag(w.item(2), false);
             FakeArray::setSelectedFlag(w.item(0), true);
             w.mirror.selected = {0};
         },
         "hint"},
        {"the focused item gone without a word",
         [](World& w) {
             w.state.focus(w.item(4));
             // The item is removed without forget, so the state still holds it as focused while it
             // is outside the array.
             w.items.remove(4);
         },
         "focused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh World, so damage from one case cannot carry into the next.
        World w;
        // With one row selected, the count, Qt's selection, the current row and the hint all have
        // something to compare.
        w.state.select(w.item(2), true, false);
        ASSERT_TRUE(w.state.checkConsistency().isEmpty());

        c.breakIt(w);
        const QString broken = w.state.checkConsistency();
        EXPECT_TRUE(broken.contains(QLatin1String(c.expected))) << broken.toStdString();
    }
}

} // namespace
