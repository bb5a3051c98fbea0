/*
 * Tests TDadShellLink, which joins shell controls so that one control's navigation, selection or
 * refresh reaches the others. Member is a fake control that logs each call into a shared list and
 * joins or leaves the link through AddControl and RemoveControl. The tests check joining order,
 * broadcast order, that the sender gets no echo, when OnChange fires, that a disabled link stays
 * silent, and that a throwing member stops the broadcast. LinkedPanes then puts two real
 * TDadShellList panes on a link over a temporary drive to check folder and single-selection
 * following, and leaving a link.
 */
#include "shelllist/ShellLink.h"
#include "shelllist/ShellList.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A member that writes down what the link asks of it.
struct Member : IDadShellControl {
    explicit Member(QString name, QStringList* calls) : name(std::move(name)), calls(calls) {}
    // Leaving the link on destruction keeps the link from holding a pointer to a destroyed member.
    ~Member() {
        if (link)
            link->RemoveControl(this);
    }
    void setShellLink(TDadShellLink* value) override {
        calls->append(name + ":link " + (value ? "set" : "none"));
        // Setting the same link again only logs the call. The members stay in joining order
        // because the link also ignores a second AddControl, as the first test checks.
        if (value == link)
            return;
        if (link)
            link->RemoveControl(this);
        link = value;
        if (link)
            link->AddControl(this);
    }
    TDadShellLink* ShellLink() const override { return link; }
    void ChangeFolder(shellns::IdListSpan) override {
        calls->append(name + ":folder");
        if (raises)
            throw std::runtime_error("kaputt");
        // Reporting back to the link mimics a pane whose folder change it announces itself. The
        // expected logs show no second round, so a FolderChanged raised during a broadcast adds no
        // calls and no extra OnChange.
        if (link)
            link->FolderChanged(this, {}); // its own navigation, told the link
    }
    int ChangeFolderAndSelect(shellns::IdListSpan, shellns::IdListSpan) override {
        calls->append(name + ":select");
        if (raises)
            throw std::runtime_error("kaputt");
        return 0;
    }
    void SelectAll() override { calls->append(name + ":all"); }
    void FullRefresh() override { calls->append(name + ":full"); }
    void Refresh() override { calls->append(name + ":refresh"); }
    bool GoUp() override { return true; }

    QString name;
    QStringList* calls;
    TDadShellLink* link = nullptr;
    bool raises = false;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // OnChange is logged in the same list as the member calls, so the tests can check it comes
        // after every member.
        link.OnChange = [this](TDadShellLink*) { calls.append("OnChange"); };
        a.setShellLink(&link);
        b.setShellLink(&link);
        c.setShellLink(&link);
        // Drops the "link set" entries from joining, so each test sees only its own calls.
        calls.clear();
    }
    QStringList calls;
    TDadShellLink link;
    // The members are declared after link and so are destroyed before it; their destructors remove
    // them from a link that still exists.
    Member a{"a", &calls}, b{"b", &calls}, c{"c", &calls};
};

} // namespace

// Checks the link's fixed state: the version ignores setVersion, and a new link is enabled, allows
// going up, and has an empty selection list.
TEST_F(LinkTest, MembersAreHeldOnceInJoiningOrder) {
    link.AddControl(&a);
    a.setShellLink(&link); // joined again
    EXPECT_EQ(link.Controls(), (std::vector<IDadShellControl*>{&a, &b, &c}));
    link.RemoveControl(&b);
    EXPECT_EQ(link.Controls(), (std::vector<IDadShellControl*>{&a, &c}));
    EXPECT_EQ(link.Version(), QStringLiteral("TDadShellLink V5.4"));
    link.setVersion(QStringLiteral("x"));
    EXPECT_EQ(link.Version(), QStringLiteral("TDadShellLink V5.4"));
    EXPECT_TRUE(link.Enabled());
    EXPECT_TRUE(link.AllowGoingUp());
    ASSERT_NE(link.SelectionList(), nullptr);
    EXPECT_TRUE(link.SelectionList()->Paths().isEmpty());
}

// Each row names a sender and the exact calls expected. The sender is skipped and the others are
// called in joining order. Folder and selection changes end with OnChange, while the refresh
// broadcasts do not fire it.
TEST_F(LinkTest, BroadcastsReachEveryOtherMemberInOrderWithoutEcho) {
    const struct {
        const char* name;
        std::function<void()> send;
        QStringList expected;
    } rows[] = {
        {"folder", [&] { link.FolderChanged(&b, {}); }, {"a:folder", "c:folder", "OnChange"}},
        {"selection", [&] { link.ItemSelected(&a, {}, {}); }, {"b:select", "c:select", "OnChange"}},
        {"full refresh", [&] { link.FullRefreshOthers(&c); }, {"a:full", "b:full"}},
        {"refresh", [&] { link.RefreshOthers(&a); }, {"b:refresh", "c:refresh"}},
        {"refresh all", [&] { link.RefreshAll(); }, {"a:refresh", "b:refresh", "c:refresh"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        calls.clear();
        row.send();
        EXPECT_EQ(calls, row.expected);
        EXPECT_TRUE(link.Enabled());
    }

    SCOPED_TRACE("switched off");
    // Once disabled, none of the five broadcasts reaches a member or OnChange.
    link.setEnabled(false);
    calls.clear();
    for (const auto& row : rows)
        row.send();
    EXPECT_EQ(calls, QStringList{});
}

// b throws at its turn, so c is never called and OnChange does not fire. The exception reaches the
// caller, yet the link stays enabled and later broadcasts still go out.
TEST_F(LinkTest, AMemberThatRaisesLeavesTheLinkEnabled) {
    b.raises = true;
    calls.clear();
    EXPECT_THROW(link.FolderChanged(&a, {}), std::runtime_error);
    EXPECT_TRUE(link.Enabled());
    EXPECT_EQ(calls, QStringList{"b:folder"}); // no OnChange, c not reached
    EXPECT_THROW(link.ItemSelected(&a, {}, {}), std::runtime_error);
    EXPECT_TRUE(link.Enabled());
}

TEST_F(LinkTest, DestroyingTheLinkTellsEachMemberToLeaveFromTheLast) {
    // This link is destroyed mid-test; a and c move to it, and so they leave the fixture's link.
    auto own = std::make_unique<TDadShellLink>();
    a.setShellLink(own.get());
    c.setShellLink(own.get());
    calls.clear();
    own.reset();
    // Destruction tells the members to leave in reverse joining order. Each call clears the
    // member's link, and the fixture's link keeps only b.
    EXPECT_EQ(calls, (QStringList{"c:link none", "a:link none"}));
    EXPECT_EQ(a.ShellLink(), nullptr);
    EXPECT_EQ(link.Controls(), std::vector<IDadShellControl*>{&b});
}

// ---- Panes on a link -------------------------------------------------------

namespace {

class LinkedPanes : public ::testing::Test {
protected:
    void SetUp() override {
        // Two folders with files give the panes something to navigate between and to select.
        drive.makeDir("one");
        drive.makeDir("two");
        for (const char* name : {"one/a.txt", "one/b.txt", "two/c.txt"})
            drive.makeFile(name);
        for (TDadShellList* pane : {&first, &second}) {
            pane->setShellLink(&link);
            // OnPathChanged logs the pane's object name, which shows the order in which the panes
            // changed folder.
            pane->OnPathChanged = [this](TDadShellList* p) { shown.append(p->objectName()); };
        }
        first.setObjectName(QStringLiteral("first"));
        second.setObjectName(QStringLiteral("second"));
        link.OnChange = [this](TDadShellLink*) { ++changes; };
    }
    // Finds the item whose caption equals the text exactly, or nullptr when there is none.
    ui::TListItem* itemNamed(TDadShellList& pane, const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }

    TempDrive drive;
    TDadShellLink link;
    TDadShellList first, second;
    QStringList shown;
    int changes = 0;
};

} // namespace

// Setting the first pane's path moves the second to the same folder, with its path ending in a
// backslash. The second reports its change before the first. Exactly one OnChange fires for the
// navigation.
TEST_F(LinkedPanes, TheSecondFollowsTheFirstsFolderAndSingleSelection) {
    EXPECT_EQ(first.ShellLink(), &link);
    EXPECT_EQ(link.Controls().size(), 2u);

    shown.clear();
    first.setPath(QStringLiteral("C:\\two"));
    EXPECT_EQ(second.Path(), QStringLiteral("C:\\two\\"));
    // The second's own navigation does not come back to the first.
    EXPECT_EQ(shown, (QStringList{"second", "first"}));
    EXPECT_EQ(changes, 1);

    second.setPath(QStringLiteral("C:\\"));
    first.setPath(QStringLiteral("C:\\one"));
    shown.clear();
    changes = 0;
    // Selecting one item in the first pane makes the second select the same name in the same
    // folder. The second's selection does not flow back, so the first still has one selected item.
    itemNamed(first, QStringLiteral("b.txt"))->setSelected(true);
    EXPECT_EQ(second.Path(), QStringLiteral("C:\\one\\"));
    EXPECT_EQ(second.SelCount(), 1);
    ASSERT_NE(second.Selected(), nullptr);
    EXPECT_EQ(second.Selected()->Caption(), QStringLiteral("b.txt"));
    EXPECT_EQ(shown, QStringList{"second"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(first.SelCount(), 1); // the second's selection did not come back

    // A second selected item is no single selection.
    changes = 0;
    // With two items selected there is no single selection, so nothing is sent and OnChange stays
    // at zero.
    itemNamed(first, QStringLiteral("a.txt"))->setSelected(true);
    EXPECT_EQ(changes, 0);
}

TEST_F(LinkedPanes, LeavingAndDestroying) {
    TDadShellLink other;
    // Moving a pane to another link removes it from the first link, so each link keeps one
    // control.
    second.setShellLink(&other);
    EXPECT_EQ(link.Controls().size(), 1u);
    EXPECT_EQ(other.Controls().size(), 1u);
    {
        TDadShellList third;
        third.setShellLink(&link);
        EXPECT_EQ(link.Controls().size(), 2u);
    }
    // third is destroyed at the end of the block and leaves the link.
    EXPECT_EQ(link.Controls().size(), 1u); // a destroyed pane leaves its link

    // Destroying a link that panes are still on clears their ShellLink.
    auto own = std::make_unique<TDadShellLink>();
    first.setShellLink(own.get());
    second.setShellLink(own.get());
    own.reset();
    EXPECT_EQ(first.ShellLink(), nullptr);
    EXPECT_EQ(second.ShellLink(), nullptr);
}

TEST_F(LinkedPanes, WithoutGoingUpThereIsNoParentEntry) {
    first.setPath(QStringLiteral("C:\\one"));
    first.setShowParentFolder(true);
    ASSERT_NE(itemNamed(first, QStringLiteral(" .. ")), nullptr);
    // The parent entry is dropped only once the list is filled again, hence the FullRefresh.
    link.setAllowGoingUp(false);
    first.FullRefresh();
    EXPECT_EQ(itemNamed(first, QStringLiteral(" .. ")), nullptr);
}
