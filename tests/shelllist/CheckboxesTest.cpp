/*
 * Checks the pane's check boxes against the selection list of its TDadShellLink. Boxes need a
 * link, and each item's state index reflects whether its path is in the link's selection. Toggling
 * adds or removes paths, merging a fully checked folder into one "folder\*" entry and splitting it
 * again when one item is unchecked. The fixture builds the folder tree, opens C:\dir and records
 * each OnCheckStateChanged call in `changes`. The later tests show the pane and drive it with real
 * mouse clicks and keys in every view style.
 */
#include "shelllist/ShellList.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One OnCheckStateChanged report: the item index, its full path and its new state.
struct CheckChange {
    int index;
    QString path;
    TDadSelectionState state;
};

// C:\dir holds a.txt, b.txt and sub\c.txt; C:\other.txt keeps the drive from
// being selected as a whole.
class Checkboxes : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("dir");
        drive.makeDir("dir/sub");
        drive.makeFile("dir/a.txt", "1");
        drive.makeFile("dir/b.txt", "22");
        drive.makeFile("dir/sub/c.txt", "333");
        drive.makeFile("other.txt");
        pane.setPath(QStringLiteral("C:\\dir"));
        // Set after the folder is opened, so only the tests' own toggles are recorded.
        pane.OnCheckStateChanged = [this](TDadShellList*, int index, const QString& path,
                                          TDadSelectionState state) {
            changes.push_back({index, path, state});
        };
    }
    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }
    int stateOf(const char* caption) {
        ui::TListItem* item = itemNamed(QString::fromLatin1(caption));
        // -99 stands for a missing item, so a lookup that finds nothing fails any comparison with
        // a real state.
        return item ? item->StateIndex() : -99;
    }
    QStringList paths() {
        // Sorted, so the order in which the selection list keeps its paths does not matter to the
        // comparisons.
        QStringList result = link.SelectionList()->Paths();
        result.sort();
        return result;
    }

    TempDrive drive;
    TDadShellLink link;
    TDadShellList pane;
    std::vector<CheckChange> changes;
};

TEST_F(Checkboxes, NeedALinkAndShowTheSelectionStates) {
    pane.setCheckboxes(true);
    // Without a link the request is ignored: the boxes stay off and no state images are made.
    EXPECT_FALSE(pane.Checkboxes());
    EXPECT_EQ(pane.StateImages(), nullptr);

    // sub is added before the link is set, showing that the states are read when the boxes are
    // turned on.
    link.SelectionList()->AddPath(QStringLiteral("C:\\dir\\sub"));
    pane.setShellLink(&link);
    pane.setCheckboxes(true);
    ASSERT_TRUE(pane.Checkboxes());
    ASSERT_NE(pane.StateImages(), nullptr);
    // Five state images, each 16 pixels wide.
    EXPECT_EQ(pane.StateImages()->Count(), 5);
    EXPECT_EQ(pane.StateImages()->Width(), 16);
    EXPECT_EQ(stateOf("a.txt"), ssNotSelected);
    EXPECT_EQ(stateOf("sub"), ssSelected);

    pane.setCheckboxes(false);
    EXPECT_EQ(pane.StateImages(), nullptr);
}

TEST_F(Checkboxes, ToggleCheckMergesAndSplitsThroughTheLinksSelection) {
    pane.setShellLink(&link);
    pane.setCheckboxes(true);
    for (const char* name : {"a.txt", "b.txt"})
        pane.ToggleCheck(itemNamed(QString::fromLatin1(name)));
    EXPECT_EQ(paths(),
              (QStringList{QStringLiteral("C:\\dir\\a.txt"), QStringLiteral("C:\\dir\\b.txt")}));
    // One report per toggle; the second is for b.txt, with its item index and full path.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].index, itemNamed(QStringLiteral("b.txt"))->Index());
    EXPECT_EQ(changes[1].path, QStringLiteral("C:\\dir\\b.txt"));
    EXPECT_EQ(changes[1].state, ssSelected);

    // The last one makes the folder one entry.
    pane.ToggleCheck(itemNamed(QStringLiteral("sub")));
    // Once a.txt, b.txt and sub are all checked, the three entries collapse into the single
    // C:\dir\* entry.
    EXPECT_EQ(paths(), QStringList{QStringLiteral("C:\\dir\\*")});
    for (const char* name : {"a.txt", "b.txt", "sub"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stateOf(name), ssSelected);
    }

    pane.ToggleCheck(itemNamed(QStringLiteral("a.txt")));
    EXPECT_EQ(changes.back().state, ssNotSelected);
    EXPECT_EQ(stateOf("a.txt"), ssNotSelected);
    // Unchecking a.txt splits the folder entry again: b.txt stays as a file, and sub becomes
    // sub\*, the whole of its content.
    EXPECT_EQ(paths(),
              (QStringList{QStringLiteral("C:\\dir\\b.txt"), QStringLiteral("C:\\dir\\sub\\*")}));
}

TEST_F(Checkboxes, AClickOnTheBoxTogglesInEveryViewStyle) {
    pane.setShellLink(&link);
    pane.setCheckboxes(true);
    pane.resize(500, 300);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const struct {
        const char* name;
        ui::TViewStyle style;
    } rows[] = {
        {"report", ui::TViewStyle::vsReport},
        {"list", ui::TViewStyle::vsList},
        {"small icons", ui::TViewStyle::vsSmallIcon},
        {"icons", ui::TViewStyle::vsIcon},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pane.setViewStyle(row.style);
        // Clearing the selection lets the caption click below show Selected changing from false to
        // true.
        pane.ClearSelection();
        QCoreApplication::processEvents();
        // The focused inner item view is the one that receives the mouse events, and it is looked
        // up again after each style change.
        auto* view = qobject_cast<QAbstractItemView*>(pane.focusWidget());
        ASSERT_NE(view, nullptr);
        ui::TListItem* item = itemNamed(QStringLiteral("a.txt"));
        ASSERT_NE(item, nullptr);
        const int before = item->StateIndex();
        const QRect icon = item->DisplayRect(ui::TDisplayCode::drIcon);
        // A point just left of and above the icon's bottom-left corner, mapped from pane to
        // viewport coordinates, where the state box is expected.
        const QPoint box = view->viewport()->mapFrom(&pane, icon.bottomLeft() + QPoint(-6, -5));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
        item = itemNamed(QStringLiteral("a.txt"));
        // The click toggles the state either way, whatever it was before.
        EXPECT_EQ(item->StateIndex(), before == ssSelected ? ssNotSelected : ssSelected);
        EXPECT_FALSE(item->Selected());
        // On the caption it is an ordinary click.
        const int after = item->StateIndex();
        const QPoint caption =
            view->viewport()->mapFrom(&pane, item->DisplayRect(ui::TDisplayCode::drLabel).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, caption);
        // A click on the caption selects the item and leaves its check state as the box click set
        // it.
        EXPECT_EQ(item->StateIndex(), after);
        EXPECT_TRUE(item->Selected());
    }
}

// Space checks the selected item; a Space that a key handler put in place of
// another key (the main window's F5, Alt+F1, Alt+F2) checks nothing.
TEST_F(Checkboxes, ATypedSpaceTogglesTheSelectedItemAReplacedOneDoesNot) {
    pane.setShellLink(&link);
    pane.setCheckboxes(true);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    auto* view = qobject_cast<QAbstractItemView*>(pane.focusWidget());
    ASSERT_NE(view, nullptr);
    ui::TListItem* item = itemNamed(QStringLiteral("a.txt"));
    ASSERT_NE(item, nullptr);
    pane.ClearSelection();
    item->setSelected(true);
    item->setFocused(true);
    const int before = item->StateIndex();

    // A key handler that replaces F5 with Space, as the main window does.
    pane.OnKeyDown = [](ui::TListView*, ui::TVirtualKey& key, ui::TShiftState) {
        if (key == ui::VK_F5)
            key = ui::VK_SPACE;
    };
    QTest::keyClick(view, Qt::Key_F5);
    // The replaced Space reaches the view but does not toggle, and it produces no report.
    EXPECT_EQ(itemNamed(QStringLiteral("a.txt"))->StateIndex(), before) << "a replaced Space";
    EXPECT_TRUE(changes.empty());

    QTest::keyClick(view, Qt::Key_Space);
    // A real Space toggles a.txt, because it is the selected and focused item.
    EXPECT_NE(itemNamed(QStringLiteral("a.txt"))->StateIndex(), before) << "a typed Space";
    EXPECT_EQ(changes.size(), 1u);
}

} // namespace
