/*
 * Tests TDadShellList, a pane that lists one folder of the shell namespace, against a temporary
 * drive. The Pane fixture creates C:\dir with a subfolder, three files and a dot-named file that
 * is listed as hidden, counts each fill through OnPopulated, and opens the folder in SetUp. The
 * tests cover which items are listed, when setting the path fills again, how the selection is kept
 * by name across refreshes and cleared by navigation, the parent entry, and change notifications.
 * They also check creating folders, looking items up by id list, the name filter, and errors for
 * missing folders.
 */
#include "shelllist/ShellList.h"
#include "platform/changes/ShellChangeNotify.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/MessageWindow.h"
#include "shell/ShellRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class Pane : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("dir");
        drive.makeDir("dir/sub");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            drive.makeFile(QByteArray("dir/") + name);
        drive.makeFile("dir/.hidden");
        pane.OnPopulated = [this](TDadShellList*) { ++fills; };
        // Opening the folder in SetUp is the first fill, so every test starts with fills at 1.
        pane.setPath(QStringLiteral("C:\\dir"));
    }

    // Sorted captions make the checks independent of the order the pane lists items in.
    QStringList captions() {
        QStringList result;
        for (int i = 0; i < pane.Items().Count(); ++i)
            result.append(pane.Items()[i]->Caption());
        result.sort();
        return result;
    }
    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }
    QStringList selectedNames() {
        // SelectedFiles holds names, not items; sorting them makes them comparable to a literal
        // list.
        QStringList names = pane.SelectedFiles().strings();
        names.sort();
        return names;
    }

    // Makes the protected CompleteItem callable, so the tests can finish an item on demand and
    // read its drawing state.
    struct TestPane : TDadShellList {
        using TDadShellList::CompleteItem;
    };
    TempDrive drive;
    TestPane pane;
    int fills = 0;
};

TEST_F(Pane, ListsTheFolderWithoutHiddenItems) {
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(captions(), (QStringList{"a.txt", "b.txt", "c.txt", "sub"}));
    pane.setShowHidden(true);
    EXPECT_EQ(captions(), (QStringList{".hidden", "a.txt", "b.txt", "c.txt", "sub"}));
    pane.setShowFiles(false);
    EXPECT_EQ(captions(), QStringList{"sub"});
    EXPECT_EQ(pane.OptionWord(), TDadShellList::kDefaultOptions - TDadShellList::optShowFiles +
                                     TDadShellList::optShowHidden);
}

TEST_F(Pane, SettingTheShownPathAgainFillsOnlyAnAlmostEmptyList) {
    ASSERT_EQ(fills, 1);
    // The same folder with other case and a trailing backslash counts as the shown path. With four
    // items listed, the pane is not filled again.
    pane.setPath(QStringLiteral("c:\\DIR\\"));
    EXPECT_EQ(fills, 1); // four items: nothing happens

    drive.makeDir("one");
    drive.makeFile("one/only");
    pane.setPath(QStringLiteral("C:\\one"));
    EXPECT_EQ(fills, 2);
    pane.setPath(QStringLiteral("C:\\one"));
    // Setting the same path again when the folder holds a single item fills again.
    EXPECT_EQ(fills, 3); // one item: filled again

    drive.makeDir("none");
    pane.setPath(QStringLiteral("C:\\none"));
    // An empty folder is filled on both calls, so fills goes from 3 to 5.
    pane.setPath(QStringLiteral("C:\\none\\"));
    EXPECT_EQ(fills, 5);
}

TEST_F(Pane, AFullRefreshKeepsTheSelectionByName) {
    itemNamed(QStringLiteral("b.txt"))->setSelected(true);
    itemNamed(QStringLiteral("c.txt"))->setSelected(true);
    ASSERT_EQ(selectedNames(), (QStringList{"b.txt", "c.txt"}));

    // Meanwhile c.txt is renamed and a new file appears.
    ASSERT_EQ(::rename(drive.host("dir/c.txt").constData(), drive.host("dir/d.txt").constData()),
              0);
    drive.makeFile("dir/e.txt");
    pane.FullRefresh();
    EXPECT_EQ(captions(), (QStringList{"a.txt", "b.txt", "d.txt", "e.txt", "sub"}));
    // The selection is restored by name. c.txt no longer exists, so only b.txt stays selected, and
    // it also takes the focus.
    EXPECT_EQ(pane.SelCount(), 1);
    EXPECT_TRUE(itemNamed(QStringLiteral("b.txt"))->Selected());
    EXPECT_TRUE(itemNamed(QStringLiteral("b.txt"))->Focused());
    EXPECT_EQ(selectedNames(), QStringList{"b.txt"});
}

// The names of the selection are the browser's object names, also for names
// that are long, hold reserved characters or bytes that are not UTF-8.
TEST_F(Pane, TheSelectionIsNamedAsTheBrowserNamesItsItems) {
    drive.makeDir("odd");
    drive.makeFile("odd/a:b?c");
    drive.makeFile("odd/kaputt\xff\xfe");
    drive.makeFile("odd/" + QByteArray(250, 'x') + ".txt");
    drive.makeDir("odd/Ordner");
    pane.setPath(QStringLiteral("C:\\odd"));
    pane.SelectAll();
    QStringList expected;
    for (int i = 0; i < pane.Items().Count(); ++i) {
        // The expected names come from the pane's own browser: each item's idList is set and its
        // object name read back, so odd, long or non-UTF-8 names are spelled as the browser spells
        // them.
        pane.ShellBrowser().SetObjectIDList(TDadShellList::record(pane.Items()[i])->idList);
        expected.append(pane.ShellBrowser().GetObjectName());
    }
    expected.sort();
    EXPECT_EQ(selectedNames(), expected);
    // Three files and a folder; checking the count after the comparison guards against an empty
    // expected list passing by accident.
    ASSERT_EQ(expected.size(), 4);
    pane.FullRefresh(); // selected again by those names
    EXPECT_EQ(pane.SelCount(), 4);
}

TEST_F(Pane, SelectingByNames) {
    // Names are matched without regard to case ("SUB" selects "sub"), and a name with no item is
    // ignored.
    pane.SelectedFiles().Assign(
        {QStringLiteral("a.txt"), QStringLiteral("gone.txt"), QStringLiteral("SUB")});
    EXPECT_TRUE(itemNamed(QStringLiteral("a.txt"))->Selected());
    EXPECT_TRUE(itemNamed(QStringLiteral("sub"))->Selected());
    EXPECT_EQ(pane.SelCount(), 2);
    // A change of the selection by the user rebuilds the names from the items.
    itemNamed(QStringLiteral("a.txt"))->setSelected(false);
    EXPECT_EQ(selectedNames(), QStringList{"sub"});
    pane.SelectedFiles().Clear();
    EXPECT_EQ(pane.SelCount(), 0);
}

TEST_F(Pane, NavigationClearsTheSelection) {
    const auto selectAll = [this] {
        pane.SelectAll();
        ASSERT_GT(pane.SelCount(), 0);
    };
    selectAll();
    pane.setPath(QStringLiteral("C:\\dir\\sub"));
    EXPECT_EQ(pane.SelCount(), 0);
    // The subfolder gets a file so that SelectAll has something to select after the refresh.
    drive.makeFile("dir/sub/x");
    pane.FullRefresh();
    selectAll();
    pane.GoUp();
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(pane.SelCount(), 0);
    selectAll();
    // A copy of the current folder's id list, so ChangeFolder does not get a view into data the
    // navigation may replace.
    const IdList sub = CopyIDList(pane.FolderIdList());
    pane.ChangeFolder(sub);
    EXPECT_EQ(pane.SelCount(), 0);
}

TEST_F(Pane, TheParentEntry) {
    pane.setShowParentFolder(true);
    ui::TListItem* parent = itemNamed(QStringLiteral(" .. "));
    ASSERT_NE(parent, nullptr);
    // The parent entry has a record but no idList, so nothing that needs an id list can act on it.
    EXPECT_TRUE(TDadShellList::record(parent)->parentEntry);
    EXPECT_FALSE(TDadShellList::record(parent)->idList);
    pane.SelectAll();
    EXPECT_FALSE(parent->Selected());
    // Even when selected by hand, the parent entry adds no name to the selection.
    parent->setSelected(true);
    EXPECT_EQ(selectedNames(), (QStringList{"a.txt", "b.txt", "c.txt", "sub"}));

    // The desktop shows no parent entry, but the drives folder does.
    pane.setSpecialFolder(SF_DESKTOP);
    EXPECT_EQ(itemNamed(QStringLiteral(" .. ")), nullptr);
    pane.setSpecialFolder(SF_DRIVES);
    EXPECT_NE(itemNamed(QStringLiteral(" .. ")), nullptr);
}

TEST_F(Pane, RecycleNamesStayUnlessHidden) {
    drive.makeDir("dir/RECYCLER");
    drive.makeDir("dir/.recycled");
    pane.setShowHidden(true);
    pane.setShowRecycleBin(false);
    // Only a hidden name that begins with "RECYCL" is left out; hidden names
    // here begin with a dot, so both stay.
    EXPECT_TRUE(captions().contains(QStringLiteral("RECYCLER")));
    EXPECT_TRUE(captions().contains(QStringLiteral(".recycled")));
}

TEST_F(Pane, HiddenItemsAreDrawnFadedOnlyWithOverlayIcons) {
    pane.setShowHidden(true);
    // The faded drawing is set only when an item is completed, so each item is completed before
    // its Cut flag is read.
    pane.CompleteItem(itemNamed(QStringLiteral(".hidden")));
    pane.CompleteItem(itemNamed(QStringLiteral("a.txt")));
    EXPECT_TRUE(itemNamed(QStringLiteral(".hidden"))->Cut());
    EXPECT_FALSE(itemNamed(QStringLiteral("a.txt"))->Cut());
    EXPECT_GE(itemNamed(QStringLiteral("a.txt"))->ImageIndex(), 0);

    // Without overlay icons, completing the hidden item again clears its faded look.
    pane.setShowOverlayIcons(false);
    pane.CompleteItem(itemNamed(QStringLiteral(".hidden")));
    EXPECT_FALSE(itemNamed(QStringLiteral(".hidden"))->Cut());
}

TEST_F(Pane, ANewFolderIsAnnouncedToTheChangeService) {
    ui::TMessageWindow window;
    QList<QByteArray> made;
    window.OnMessage = [&](kernel::UINT, ui::WPARAM wParam, ui::LPARAM lParam) {
        EXPECT_EQ(lParam, changes::SHCNE_MKDIR);
        const auto* values = reinterpret_cast<const changes::SHNOTIFYSTRUCT*>(wParam);
        // wParam carries a pointer to the notify data, and the first item's id list maps back to a
        // host path; "?" marks one that does not map.
        made.append(shellns::hostPathOfIdList(values->dwItem1).value_or("?"));
        return true;
    };
    const shellns::IdList folder = shellns::idListOfWindowsPath(QStringLiteral("C:\\dir"));
    const changes::SHChangeNotifyEntry entry{folder.view(), 0};
    // The shell level only: what the program announces, not what the kernel saw.
    const changes::ULONG id = changes::SHChangeNotifyRegister(
        window.handle(), changes::SHCNRF_ShellLevel, changes::SHCNE_MKDIR, 2011, 1, &entry);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(pane.CreateNewFolder(QStringLiteral("neu"), false));
    // The registered window receives its message only once the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(made, QList<QByteArray>{drive.host("dir/neu")});
    changes::SHChangeNotifyDeregister(id);

    // Its own notifier watches the shown folder alone while AutomaticRefresh is on.
    TDadShellChangeNotifier& notifier = pane.ChangeNotifier();
    EXPECT_TRUE(notifier.Enabled());
    EXPECT_TRUE(notifier.Watching());
    EXPECT_NE(notifier.WatchedFolderId(), 0u);
    EXPECT_TRUE(std::ranges::equal(notifier.WatchedFolder(), folder.view()));
    // Pins the notifier's event mask as a raw value; it watches only the shown folder, not its
    // subfolders.
    EXPECT_EQ(notifier.EventFilter(), 261628u);
    EXPECT_FALSE(notifier.Recursive());
    pane.setAutomaticRefresh(false);
    EXPECT_FALSE(notifier.Enabled());
    EXPECT_FALSE(notifier.Watching());
    // A full refresh does not switch the notifier back on while AutomaticRefresh is off.
    pane.FullRefresh();
    EXPECT_FALSE(notifier.Enabled());
    pane.setAutomaticRefresh(true);
    EXPECT_TRUE(notifier.Watching());
}

TEST_F(Pane, CreateNewFolder) {
    // An empty name creates "New Folder".
    EXPECT_TRUE(pane.CreateNewFolder(QString(), false));
    EXPECT_TRUE(drive.exists("dir/New Folder"));
    EXPECT_TRUE(pane.CreateNewFolder(QString(), true)); // exists: still a success
    ui::TListItem* item = itemNamed(QStringLiteral("New Folder"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Selected());
    // Backslashes in the name create each missing level.
    EXPECT_TRUE(pane.CreateNewFolder(QStringLiteral("deep\\er\\still"), false));
    EXPECT_TRUE(drive.exists("dir/deep/er/still"));
    EXPECT_FALSE(
        pane.CreateNewFolder(QStringLiteral("a.txt\\below"), false)); // a file is in the way
    EXPECT_FALSE(pane.CreateNewFolder(QStringLiteral("bad*name"), false));

    // The drives folder is no place for a folder, and nothing lands in the current folder.
    ASSERT_TRUE(kernel::SetCurrentDirectoryW(QStringLiteral("C:\\dir\\sub")));
    pane.setSpecialFolder(SF_DRIVES);
    EXPECT_FALSE(pane.CreateNewFolder(QStringLiteral("stray"), false));
    EXPECT_FALSE(drive.exists("dir/sub/stray"));
    EXPECT_FALSE(drive.exists("stray"));
    // Restores the current directory so it does not stay inside the temporary drive.
    kernel::SetCurrentDirectoryW(QStringLiteral("C:\\"));
}

TEST_F(Pane, FindingItemsAndTheirPaths) {
    // Naming the object in the browser yields b.txt's id list, which FindItemByIdList has to map
    // back to the list item.
    pane.ShellBrowser().setObjectName(QStringLiteral("b.txt"));
    const IdList b = pane.ShellBrowser().GetObjectIDList();
    const int index = pane.FindItemByIdList(b);
    ASSERT_GE(index, 0);
    EXPECT_EQ(pane.Items()[index]->Caption(), QStringLiteral("b.txt"));
    EXPECT_EQ(pane.ItemPath(pane.Items()[index]), QStringLiteral("C:\\dir\\b.txt"));
    // SelectByIdList returns the same index FindItemByIdList gave and selects that item.
    EXPECT_EQ(pane.SelectByIdList(b), index);
    EXPECT_TRUE(pane.Items()[index]->Selected());
    EXPECT_EQ(pane.ItemPath(nullptr), QString());
}

TEST_F(Pane, AFilterShowsOnlyMatchingFiles) {
    pane.setFilter(QStringLiteral("a*"));
    // The filter hides non-matching files only; the folder sub stays although it does not match
    // "a*".
    EXPECT_EQ(captions(), (QStringList{"a.txt", "sub"}));
    EXPECT_EQ(pane.Filter(), QStringLiteral("a*"));
    const int before = fills;
    // Setting an equal filter again does not fill the list again.
    pane.setFilter(QStringLiteral("a*"));
    EXPECT_EQ(fills, before);
    // An empty filter is stored as "*", which shows every file again.
    pane.setFilter(QString());
    EXPECT_EQ(pane.Filter(), QStringLiteral("*"));
    EXPECT_EQ(captions().size(), 4);
}

TEST_F(Pane, AMissingFolderRaisesAndKeepsTheList) {
    // Opening a missing folder throws EShellBrowserError and leaves the path and the four listed
    // items as they were.
    EXPECT_THROW(pane.setPath(QStringLiteral("C:\\nowhere")), EShellBrowserError);
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(captions().size(), 4);
}

} // namespace
