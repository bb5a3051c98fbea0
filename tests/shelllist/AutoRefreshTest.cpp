/*
 * Drives a TDadShellList pane over a temporary drive and checks how it follows changes on disk. A
 * burst of creates becomes one delayed incremental refresh, deletes remove items at once, and
 * folders of more than 300 items are read again in full. Operation reports reach the OnOperation
 * handler and the other members of a shell link. The fixture fills C:\dir with three ten-byte
 * files, routes the pane's events into `events` and `operations`, opens the folder, then clears
 * `events` so each test sees only what follows. CountingPane times every Refresh on its own clock,
 * and Watcher is a second link member that counts the refreshes the link hands on.
 */
#include "platform/namespace/ShellApi.h"
#include "shelllist/ShellList.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A pane that counts its incremental refreshes.
struct CountingPane : TDadShellList {
    using TDadShellList::CompleteItem;
    // Counts and timestamps the call before the base class does the work, so lastRefresh marks
    // when the refresh began, not when it finished.
    void Refresh() override {
        ++refreshes;
        lastRefresh = clock.elapsed();
        TDadShellList::Refresh();
    }
    int refreshes = 0;
    // -1 until the first refresh; the clock is started in SetUp, so values are milliseconds since
    // the fixture opened the folder.
    qint64 lastRefresh = -1;
    QElapsedTimer clock;
};

// A link member that counts the refreshes the link asks for.
struct Watcher : IDadShellControl {
    // Leaves the old link before joining the new one, so the control is never registered twice;
    // passing nullptr only detaches it.
    void setShellLink(TDadShellLink* value) override {
        if (link)
            link->RemoveControl(this);
        link = value;
        if (link)
            link->AddControl(this);
    }
    TDadShellLink* ShellLink() const override { return link; }
    void ChangeFolder(shellns::IdListSpan) override {}
    int ChangeFolderAndSelect(shellns::IdListSpan, shellns::IdListSpan) override { return 0; }
    void SelectAll() override {}
    void FullRefresh() override {}
    // Only Refresh is counted; the other calls do nothing, so `refreshes` shows exactly the
    // refreshes the link forwards.
    void Refresh() override { ++refreshes; }
    bool GoUp() override { return true; }
    TDadShellLink* link = nullptr;
    int refreshes = 0;
};

// One OnOperation report held by value, so later reports cannot change what an earlier one
// recorded.
struct Operation {
    TDadShellOperations code;
    QStringList files;
    QString destination;
};

class AutoRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("dir");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            drive.makeFile(QByteArray("dir/") + name, "0123456789");
        pane.clock.start();
        // The three full-refresh events are recorded by name, so a test can compare both which of
        // them fired and their order.
        pane.OnBeforeFullRefresh = [this](TDadShellList*) { events.append("before"); };
        pane.OnPopulated = [this](TDadShellList*) { events.append("populated"); };
        pane.OnPathChanged = [this](TDadShellList*) { events.append("path"); };
        pane.OnOperation = [this](TDadShellList*, TDadShellOperations code,
                                  const QStringList& files, const QString& destination) {
            operations.push_back({code, files, destination});
        };
        // The folder is opened only after the handlers are set, and `events` is then cleared, so
        // the initial read is absent from every test's expectations.
        pane.setPath(QStringLiteral("C:\\dir"));
        events.clear();
    }

    // A linear search by caption that returns nullptr when no item matches; the tests use that to
    // check that an item is gone.
    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }
    // Lets the change reports in until `done`, at most a few seconds.
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
    // Names run f0, f1, and so on, so a count of 301 ends at f300 and never clashes with the "zzz"
    // file added later.
    void makeFiles(const char* folder, int count) {
        for (int i = 0; i < count; ++i)
            drive.makeFile(QByteArray(folder) + "/f" + QByteArray::number(i));
    }

    TempDrive drive;
    CountingPane pane;
    QStringList events;
    std::vector<Operation> operations;
};

} // namespace

TEST_F(AutoRefresh, ABurstOfCreatesIsOneRefreshAfterTheLast) {
    qint64 lastCreate = 0;
    for (int i = 0; i < 10; ++i) {
        drive.makeFile("dir/new" + QByteArray::number(i));
        lastCreate = pane.clock.elapsed();
        QTest::qWait(40); // the report arrives and restarts the timer
    }
    ASSERT_TRUE(waitFor([&] { return pane.refreshes > 0; }));
    // Each report restarts the single-shot timer. If the last create is at about 360 ms, the one
    // refresh may start no earlier than about 960 ms.
    EXPECT_GE(pane.lastRefresh, lastCreate + 600);
    // Waits longer than another timer period to show that no second refresh follows the first.
    QTest::qWait(800);
    EXPECT_EQ(pane.refreshes, 1);
    // The 3 original files plus the 10 new ones.
    EXPECT_EQ(pane.Items().Count(), 13);
    EXPECT_EQ(events, QStringList{}); // a delta, no full refresh
    // New items are appended, not sorted in.
    EXPECT_EQ(pane.Items()[3]->Caption().left(3), QStringLiteral("new"));
}

TEST_F(AutoRefresh, ADeleteRemovesTheItemAtOnceWithoutARefresh) {
    itemNamed(QStringLiteral("c.txt"))->setSelected(true);
    // c.txt is selected first, so the test can show that removing a different item leaves the
    // selection alone.
    ASSERT_EQ(::unlink(drive.host("dir/b.txt").constData()), 0);
    ASSERT_TRUE(waitFor([&] { return !itemNamed(QStringLiteral("b.txt")); }));
    // A delete is applied directly from the report and does not arm the refresh timer.
    EXPECT_FALSE(pane.RefreshTimer().isActive());
    // Longer than the 600 ms timer, so a refresh started by the delete would have been counted.
    QTest::qWait(700);
    EXPECT_EQ(pane.refreshes, 0);
    EXPECT_EQ(events, QStringList{});
    EXPECT_TRUE(itemNamed(QStringLiteral("c.txt"))->Selected());
}

// Up to 300 items the items are compared with the folder; above, it is read again.
TEST_F(AutoRefresh, ACreateInAFolderOfMoreThan300ItemsIsAFullRefresh) {
    // Each row gives a folder size and the events expected after one create. At 300 items the new
    // file arrives as a delta with no events. At 301 the folder is read again, firing before,
    // populated and path in that order.
    const struct {
        const char* name;
        int files;
        QStringList events;
    } rows[] = {
        {"300 items", 300, {}},
        {"301 items", 301, {"before", "populated", "path"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray folder = QByteArray("big") + QByteArray::number(row.files);
        drive.makeDir(folder);
        makeFiles(folder.constData(), row.files);
        // Each row opens a folder of its own, so item counts do not carry over from the previous
        // row.
        pane.setPath(QStringLiteral("C:\\") + QString::fromLatin1(folder));
        ASSERT_EQ(pane.Items().Count(), row.files);
        events.clear();
        // Reset after opening the folder, so only the refresh caused by the new file is waited
        // for.
        pane.refreshes = 0;
        drive.makeFile(folder + "/zzz");
        ASSERT_TRUE(waitFor([&] { return pane.refreshes > 0; }));
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(pane.Items().Count(), row.files + 1);
    }
}

TEST_F(AutoRefresh, TheShownFolderDeletedShowsTheDrives) {
    // rmdir removes only empty directories, so the three files go first.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_EQ(::unlink(drive.host(QByteArray("dir/") + name).constData()), 0);
    ASSERT_EQ(::rmdir(drive.host("dir").constData()), 0);
    // The pane falls back to the drives folder, whose Path is empty.
    ASSERT_TRUE(waitFor([&] { return pane.SpecialFolder() == SF_DRIVES; }));
    EXPECT_EQ(pane.Path(), QString());
    EXPECT_GT(pane.Items().Count(), 0); // the drive C: at least
}

// The reports by kind, handed to the pane as its notifier hands them on.
TEST_F(AutoRefresh, EachKindOfReportHasItsAction) {
    // Every report names b.txt, so each row can check whether that item went.
    const shellns::IdList bItem = shellns::idListOfWindowsPath(QStringLiteral("C:\\dir\\b.txt"));
    const struct {
        const char* name;
        TNotificationEvent event;
        bool itemGone, fullRefresh, timer;
    } rows[] = {
        {"file create", neFileCreate, false, false, true},
        {"file change", neFileChange, false, false, true},
        {"drive added", neDriveAdd, false, false, true},
        {"media inserted", neMediaInsert, false, false, true},
        {"file delete", neFileDelete, true, false, false},
        {"folder delete", neFolderDelete, true, false, false},
        {"drive removed", neDriveRemove, false, true, false},
        {"media removed", neMediaRemove, false, true, false},
        {"share", neNetShare, false, true, false},
        {"unshare", neNetUnShare, false, true, false},
    };
    TDadShellChangeNotifier& notifier = pane.ChangeNotifier();
    ASSERT_TRUE(notifier.Receiver);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a freshly read folder with the timer stopped, so b.txt is back and
        // only this row's report can arm the timer or add events.
        pane.FullRefresh();
        pane.RefreshTimer().stop();
        events.clear();
        // The receiver is called directly with an empty second id list, so no file watch is
        // involved and the effect is immediate.
        notifier.Receiver(&notifier, row.event, bItem.view(), {});
        EXPECT_EQ(itemNamed(QStringLiteral("b.txt")) == nullptr, row.itemGone);
        EXPECT_EQ(events.contains("populated"), row.fullRefresh);
        EXPECT_EQ(pane.RefreshTimer().isActive(), row.timer);
    }
    // The delayed refresh runs on a one-shot 600 ms timer that restarts with each report.
    EXPECT_EQ(pane.RefreshTimer().interval(), 600);
    EXPECT_TRUE(pane.RefreshTimer().isSingleShot());
}

TEST_F(AutoRefresh, VanishedCutItemsAreReported) {
    // With automatic refresh off, only the explicit Refresh below sees the deletions, and its
    // effects can be checked at once.
    pane.setAutomaticRefresh(false);
    // a.txt is marked cut and b.txt is not; both are deleted, and only a.txt must be reported.
    itemNamed(QStringLiteral("a.txt"))->setCut(true);
    itemNamed(QStringLiteral("c.txt"))->setSelected(true);
    for (const char* name : {"a.txt", "b.txt"})
        ASSERT_EQ(::unlink(drive.host(QByteArray("dir/") + name).constData()), 0);
    TDadShellLink link;
    Watcher other;
    pane.setShellLink(&link);
    other.setShellLink(&link);
    // Refresh compares the items with the folder: a.txt and b.txt drop out, c.txt stays selected,
    // and one report lists only the vanished cut item, with no destination.
    pane.Refresh();
    EXPECT_EQ(pane.Items().Count(), 1);
    EXPECT_TRUE(itemNamed(QStringLiteral("c.txt"))->Selected());
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].code, 144);
    EXPECT_EQ(operations[0].files, QStringList{"C:\\dir\\a.txt"});
    EXPECT_EQ(operations[0].destination, QString());
    EXPECT_EQ(other.refreshes, 1); // 144 holds "items leave this folder"

    SCOPED_TRACE("nothing cut vanished");
    operations.clear();
    ASSERT_EQ(::unlink(drive.host("dir/c.txt").constData()), 0);
    pane.Refresh();
    // The folder is now empty, but no cut item vanished, so nothing is reported.
    EXPECT_EQ(pane.Items().Count(), 0);
    EXPECT_TRUE(operations.empty());
}

// The rows list, for each operation code, the names passed and the expected effects. A delete
// removes the selected b.txt even when it carries no names, yet it fires no report. The codes
// named as moving or renaming items ask the link to refresh the other member; copies and links do
// not.
TEST_F(AutoRefresh, OperationReports) {
    TDadShellLink link;
    Watcher other;
    pane.setShellLink(&link);
    other.setShellLink(&link);
    const struct {
        const char* name;
        TDadShellOperations code;
        QStringList names;
        bool fires, removesSelected, refreshesOthers;
    } rows[] = {
        {"delete, no names", 192, {}, false, true, true},
        {"delete", 192, {"C:\\dir\\b.txt"}, true, true, true},
        {"paste of a copy", 289, {"C:\\x"}, true, false, false},
        {"paste of a cut", 290, {"C:\\x"}, true, false, true},
        {"dragged out, copied", 5, {"C:\\dir\\b.txt"}, true, false, false},
        {"dragged out, moved", 134, {"C:\\dir\\b.txt"}, true, false, true},
        {"dropped, linked", 8, {"C:\\x"}, true, false, false},
        {"renamed", 512, {"C:\\dir\\b.txt"}, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh read, so b.txt is back and reselected, and the previous
        // row's report and refresh count are gone.
        pane.FullRefresh();
        operations.clear();
        other.refreshes = 0;
        itemNamed(QStringLiteral("b.txt"))->setSelected(true);
        pane.ReportOperation(row.code, row.names, QStringLiteral("C:\\dest"));
        ASSERT_EQ(operations.size(), row.fires ? 1u : 0u);
        if (row.fires) {
            EXPECT_EQ(operations[0].code, row.code);
            EXPECT_EQ(operations[0].files, row.names);
            EXPECT_EQ(operations[0].destination, QStringLiteral("C:\\dest"));
        }
        EXPECT_EQ(itemNamed(QStringLiteral("b.txt")) == nullptr, row.removesSelected);
        // Three files, or two once the selected b.txt is removed.
        EXPECT_EQ(pane.Items().Count(), row.removesSelected ? 2 : 3);
        EXPECT_EQ(other.refreshes, row.refreshesOthers ? 1 : 0);
    }
}

// The same file with another size is the same item, with its new details.
TEST_F(AutoRefresh, AChangedFileShowsItsNewSizeAndKeepsItsSelection) {
    ui::TListItem* item = itemNamed(QStringLiteral("b.txt"));
    item->setSelected(true);
    item->setFocused(true);
    pane.CompleteItem(item); // as drawing it would
    ASSERT_FALSE(item->SubItems().isEmpty());
    // b.txt holds ten bytes and is shown as 1 KB.
    EXPECT_EQ(item->SubItems()[0], QStringLiteral("1 KB"));
    // Rewritten with 50 * 1024 bytes, which is expected to show as 50 KB after the delta.
    drive.makeFile("dir/b.txt", QByteArray(50 * 1024, 'x'));
    ASSERT_TRUE(waitFor([&] { return pane.refreshes > 0; }));
    // The same pointer: the delta updates the existing item in place instead of replacing it,
    // which is why selection and focus survive.
    ASSERT_EQ(itemNamed(QStringLiteral("b.txt")), item);
    ASSERT_FALSE(item->SubItems().isEmpty());
    EXPECT_EQ(item->SubItems()[0], QStringLiteral("50 KB"));
    EXPECT_TRUE(item->Selected());
    EXPECT_TRUE(item->Focused());
    EXPECT_EQ(pane.SelCount(), 1);
    EXPECT_EQ(pane.Items().Count(), 3);
}

TEST_F(AutoRefresh, CheckStatesComeFromTheLinksSelectionList) {
    struct States : TDadSelectionList {
        States() : TDadSelectionList(nullptr) {}
        // Returns a state per absolute id list; only b.txt gets 0x82, every other item gets 3.
        int SelectionStateOf(shellns::IdListSpan absolute) override {
            QString path;
            shellns::SHGetPathFromIDListW(absolute, &path);
            return path == QStringLiteral("C:\\dir\\b.txt") ? 0x82 : 3;
        }
    };
    TDadShellLink link;
    link.setSelectionList(std::make_unique<States>());
    pane.setShellLink(&link);
    pane.setCheckboxes(true);
    pane.Refresh();
    EXPECT_EQ(itemNamed(QStringLiteral("a.txt"))->StateIndex(), 3);
    // b.txt's 0x82 is shown as state index 2, while a.txt's 3 is shown unchanged.
    EXPECT_EQ(itemNamed(QStringLiteral("b.txt"))->StateIndex(), 2);
}

// The watch reports its own folder gone with the folder's id list; an item of
// the same name inside is not what went.
TEST_F(AutoRefresh, TheShownFolderReportedGoneIsLeftToTheTimer) {
    // A subfolder named like the shown folder, so an id list of the shown folder cannot be
    // confused with it by name alone.
    drive.makeDir("dir/dir");
    pane.FullRefresh();
    ASSERT_NE(itemNamed(QStringLiteral("dir")), nullptr);
    const shellns::IdList shown = shellns::idListOfWindowsPath(QStringLiteral("C:\\dir"));
    TDadShellChangeNotifier& notifier = pane.ChangeNotifier();
    // The report carries the shown folder's own id list, not the id list of the inner dir.
    notifier.Receiver(&notifier, neFolderDelete, shown.view(), {});
    EXPECT_NE(itemNamed(QStringLiteral("dir")), nullptr);
    EXPECT_TRUE(pane.RefreshTimer().isActive());
    // Still there when the timer ends: refreshed, not replaced by the drives.
    ASSERT_TRUE(waitFor([&] { return pane.refreshes > 0; }));
    // Read again as the same folder, now with a trailing backslash, instead of falling back to the
    // drives folder.
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\dir\\"));
    // Three files plus the inner dir folder.
    EXPECT_EQ(pane.Items().Count(), 4);
}
