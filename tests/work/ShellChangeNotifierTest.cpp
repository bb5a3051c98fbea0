/*
 * Tests the shell change notifier, which takes reports as a change-notify message on its hidden
 * window carrying two id lists and a code. The notifier turns the code into an event and drops a
 * repeat of the previous change within 2500 ms. It calls Receiver at once and OnChange later on
 * the GUI thread. The fixture makes folder w with a.txt on a temporary drive, builds their id
 * lists, and replaces the notifier's tick source with the member now so tests set the clock by
 * hand. Further tests cover enabling, registering again, the directory list and a missing register
 * function.
 */
#include "work/ShellChangeNotifier.h"

#include "platform/kernel/PathMapping.h"
#include "platform/namespace/ShellApi.h"
#include "platform/rtl/Application.h"
#include "platform/ui/MessageWindow.h"
#include "shell/ShellRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One report as Receiver saw it, with its id lists turned into paths.
struct Reported {
    TNotificationEvent event;
    QString path1;
    QString path2;
};

// Returns false after 20 s; each round processes events for up to 10 ms.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("w");
        drive.makeFile("w/a.txt");
        folder = shellns::idListOfWindowsPath(drive.root() + QStringLiteral("w"));
        item = shellns::idListOfWindowsPath(drive.root() + QStringLiteral("w\\a.txt"));
        // The notifier reads the time from now, so tests step the clock instead of waiting.
        TDadShellChangeNotifier::setTickCountForTesting([this] { return now; });
    }
    void TearDown() override { TDadShellChangeNotifier::setTickCountForTesting({}); }

    // A notifier that reports to `received` and watches nothing of its own.
    void listen(TDadShellChangeNotifier& notifier) {
        // Runs inside Send, so received has grown by the time send returns. An empty id list gives
        // an empty path.
        notifier.Receiver = [this](TDadShellChangeNotifier*, TNotificationEvent event,
                                   shellns::IdListSpan item1, shellns::IdListSpan item2) {
            QString path1, path2;
            shellns::SHGetPathFromIDListW(item1, &path1);
            shellns::SHGetPathFromIDListW(item2, &path2);
            received.push_back({event, path1, path2});
        };
        notifier.setEnabled(true);
    }

    void send(TDadShellChangeNotifier& notifier, std::uint32_t code, shellns::IdListSpan item1,
              shellns::IdListSpan item2 = {}) {
        // item1 and item2 travel by pointer in WPARAM and the code in LPARAM; values lives only
        // for the synchronous Send.
        changes::SHNOTIFYSTRUCT values{item1, item2};
        notifier.hiddenWindow().Send(kChangeNotifyMessage, reinterpret_cast<ui::WPARAM>(&values),
                                     static_cast<ui::LPARAM>(code));
    }

    TempDrive drive;
    shellns::IdList folder, item;
    // Starting tick; tests overwrite it.
    kernel::DWORD now = 100000;
    std::vector<Reported> received;
};

} // namespace

TEST_F(NotifierTest, TheSameChangeWithin2500msReachesTheReceiverOnce) {
    TDadShellChangeNotifier notifier;
    listen(notifier);
    // Only the previous report is compared. CREATE at 102499 is 2499 ms after the first, so it is
    // dropped even with SHCNE_INTERRUPT set. 0xFFFFFF00 is far from 102500 and passes, while 0x100
    // is 0x200 = 512 ms later modulo 2^32 and is dropped.
    const struct {
        const char* name;
        kernel::DWORD at;
        std::uint32_t code;
        size_t total;
    } rows[] = {
        {"first", 100000, changes::SHCNE_CREATE, 1},
        {"again at once", 100000, changes::SHCNE_CREATE, 1},
        {"again after 2499 ms", 102499, changes::SHCNE_CREATE | changes::SHCNE_INTERRUPT, 1},
        {"again after 2500 ms", 102500, changes::SHCNE_CREATE, 2},
        {"another kind at once", 102500, changes::SHCNE_UPDATEITEM, 3},
        {"the first kind again", 102500, changes::SHCNE_CREATE, 4},
        {"the clock wrapped", 0xFFFFFF00, changes::SHCNE_CREATE, 5},
        {"just after the wrap", 0x100, changes::SHCNE_CREATE, 5},
    };
    // Each row sets the clock, sends, and checks the running total of reports.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        now = row.at;
        send(notifier, row.code, item.view());
        ASSERT_EQ(received.size(), row.total);
    }
    EXPECT_EQ(received[0].event, neFileCreate);
    EXPECT_EQ(received[0].path1, drive.root() + QStringLiteral("w\\a.txt"));
    // received[2] comes from the SHCNE_UPDATEITEM row.
    EXPECT_EQ(received[2].event, neFileChange);
}

TEST_F(NotifierTest, CodesBecomeEventsAndPaths) {
    TDadShellChangeNotifier notifier;
    listen(notifier);
    const shellns::IdList other = shellns::idListOfWindowsPath(drive.root() + QStringLiteral("w"));
    const kernel::DWORD index = 42;
    // Index 42 travels as the raw bytes of a DWORD in item2, and the notifier reports it as the
    // text "42" in path1.
    const shellns::IdListSpan indexBytes(reinterpret_cast<const std::uint8_t*>(&index),
                                         sizeof index);
    const shellns::IdList empty = shellns::IdList::empty();
    // Every row is sent at tick 100000. The rows marked "again" repeat the previous report and are
    // still counted, so image-list, association and desktop updates are never dropped as repeats.
    // Setting bit 0x80000000 on SHCNE_MKDIR still gives neFolderCreate.
    const struct {
        const char* name;
        std::uint32_t code;
        shellns::IdListSpan item1, item2;
        TNotificationEvent event;
        QString path1, path2;
    } rows[] = {
        {"rename", changes::SHCNE_RENAMEITEM, item.view(), other.view(), neFileRename,
         drive.root() + QStringLiteral("w\\a.txt"), drive.root() + QStringLiteral("w")},
        {"unknown code",
         0x12345,
         item.view(),
         {},
         neUnknown,
         drive.root() + QStringLiteral("w\\a.txt"),
         {}},
        {"kernel bit cleared",
         0x80000000u | changes::SHCNE_MKDIR,
         other.view(),
         {},
         neFolderCreate,
         drive.root() + QStringLiteral("w"),
         {}},
        {"image list",
         changes::SHCNE_UPDATEIMAGE,
         {},
         indexBytes,
         neImageListChange,
         QStringLiteral("42"),
         {}},
        {"image list again",
         changes::SHCNE_UPDATEIMAGE,
         {},
         indexBytes,
         neImageListChange,
         QStringLiteral("42"),
         {}},
        {"associations", changes::SHCNE_ASSOCCHANGED, {}, {}, neAssociationChange, {}, {}},
        {"associations again", changes::SHCNE_ASSOCCHANGED, {}, {}, neAssociationChange, {}, {}},
        {"desktop", changes::SHCNE_UPDATEDIR, empty.view(), {}, neFolderUpdate, {}, {}},
        {"desktop again", changes::SHCNE_UPDATEDIR, empty.view(), {}, neFolderUpdate, {}, {}},
    };
    std::vector<Reported> changed; // the paths as the notifier makes them
    notifier.OnChange = [&](rtl::TComponent*, TNotificationEvent event, const QString& path1,
                            const QString& path2) {
        changed.push_back({event, path1, path2});
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = received.size();
        send(notifier, row.code, row.item1, row.item2);
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().event, row.event);
        // OnChange comes later than Receiver, so the test waits for it.
        ASSERT_TRUE(waitFor([&] { return changed.size() == before + 1; }));
        EXPECT_EQ(changed.back().event, row.event);
        EXPECT_EQ(changed.back().path1, row.path1);
        EXPECT_EQ(changed.back().path2, row.path2);
    }
}

TEST_F(NotifierTest, ADisabledNotifierPassesMessagesOnAndReportsNothing) {
    TDadShellChangeNotifier notifier;
    listen(notifier);
    std::vector<kernel::UINT> passedOn;
    // Records every message the hidden window passes on instead of handling.
    notifier.hiddenWindow().DefaultProc = [&](kernel::UINT message, ui::WPARAM, ui::LPARAM) {
        passedOn.push_back(message);
    };
    int changes = 0;
    notifier.OnChange = [&](rtl::TComponent*, TNotificationEvent, const QString&, const QString&) {
        ++changes;
    };
    // While disabled, even the change message is passed on unreported; while enabled, a foreign
    // message is passed on too.
    notifier.setEnabled(false);
    send(notifier, changes::SHCNE_CREATE, item.view());
    notifier.setEnabled(true);
    notifier.hiddenWindow().Send(1234, 0, 0); // not the change message
    EXPECT_EQ(passedOn, (std::vector<kernel::UINT>{kChangeNotifyMessage, 1234}));
    EXPECT_TRUE(received.empty());
    // Lets any queued OnChange run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

TEST_F(NotifierTest, OnChangeRunsLaterOnTheGuiThreadOncePerAcceptedReport) {
    std::vector<std::pair<TNotificationEvent, QString>> changed;
    bool onGuiThread = true;
    {
        TDadShellChangeNotifier notifier;
        listen(notifier);
        notifier.OnChange = [&](rtl::TComponent* sender, TNotificationEvent event,
                                const QString& path1, const QString&) {
            EXPECT_EQ(sender, &notifier);
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            changed.emplace_back(event, path1);
        };
        send(notifier, changes::SHCNE_CREATE, item.view());
        // Dropped as a repeat of the previous change at the same tick.
        send(notifier, changes::SHCNE_CREATE, item.view()); // dropped
        send(notifier, changes::SHCNE_DELETE, item.view());
        EXPECT_TRUE(changed.empty()); // not during the report
        ASSERT_TRUE(waitFor([&] { return changed.size() == 2; }));
        // A report whose notifier is destroyed before the GUI thread runs it is not delivered.
        send(notifier, changes::SHCNE_MKDIR, folder.view());
    }
    // Running events for 100 ms gives the queued MKDIR report a chance to arrive; the notifier is
    // gone, so the count stays 2.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100)
        QCoreApplication::processEvents();
    EXPECT_TRUE(onGuiThread);
    ASSERT_EQ(changed.size(), 2u);
    // Pairs sort by event first, so the test expects neFileCreate before neFileDelete.
    std::sort(changed.begin(), changed.end()); // no order is promised between reports
    EXPECT_EQ(changed[0].first, neFileCreate);
    EXPECT_EQ(changed[1].first, neFileDelete);
    EXPECT_EQ(changed[0].second, drive.root() + QStringLiteral("w\\a.txt"));
}

TEST_F(NotifierTest, FilterAndRecursionRegisterAgainAtOnceOnlyWhileWatching) {
    TDadShellChangeNotifier notifier;
    listen(notifier);
    notifier.WatchFolder(folder.view());
    const changes::ULONG first = notifier.WatchedFolderId();
    ASSERT_NE(first, 0u);

    // Changing the filter while watching registers again at once under a new id. Deregistering the
    // old id then fails because it is already gone.
    notifier.setEventFilter(notificationEvents({neFolderCreate}));
    const changes::ULONG second = notifier.WatchedFolderId();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_FALSE(changes::SHChangeNotifyDeregister(first)); // the old one is gone
    drive.makeFile("w/file.txt");
    drive.makeDir("w/folder");
    ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
    // Runs events once more so that an unfiltered file-create report would show up and fail the
    // size check.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].event, neFolderCreate);

    notifier.setRecursive(false);
    EXPECT_NE(notifier.WatchedFolderId(), second);

    // Once disabled, filter and recursion are stored but nothing is registered.
    notifier.setEnabled(false);
    EXPECT_FALSE(notifier.Watching());
    EXPECT_EQ(notifier.WatchedFolderId(), 0u);
    notifier.setRecursive(true);
    notifier.setEventFilter(kAllNotificationEvents);
    EXPECT_FALSE(notifier.Watching());
    EXPECT_EQ(notifier.WatchedFolderId(), 0u);
    EXPECT_TRUE(notifier.Recursive());
    EXPECT_EQ(notifier.EventFilter(), kAllNotificationEvents);
}

TEST_F(NotifierTest, WithNothingToWatchThePlaceholderWatchesTheComputerUntilWatchFolder) {
    // With no folder and no directories, enabling adds one empty placeholder that gets an id.
    // Recursion turns back on despite setRecursive(false). WatchFolder then removes the
    // placeholder.
    TDadShellChangeNotifier notifier;
    notifier.setRecursive(false);
    notifier.setEnabled(true);
    ASSERT_EQ(notifier.Directories().Count(), 1);
    EXPECT_EQ(notifier.Directories()[0], QString());
    EXPECT_NE(notifier.directoryId(0), 0u);
    EXPECT_TRUE(notifier.Recursive());

    notifier.WatchFolder(folder.view());
    EXPECT_EQ(notifier.Directories().Count(), 0);
    EXPECT_NE(notifier.WatchedFolderId(), 0u);
}

TEST_F(NotifierTest, DirectoriesAreSortedWithoutDuplicatesAndHoldTheirIds) {
    drive.makeDir("v");
    TDadShellChangeNotifier notifier;
    notifier.setEnabled(true); // the placeholder
    // The list is kept sorted and treats "W" as a duplicate of "w". A folder that does not exist
    // still gets an id.
    notifier.setDirectories(
        {drive.root() + QStringLiteral("w"), drive.root() + QStringLiteral("v")});
    notifier.Directories().Add(drive.root() + QStringLiteral("W"));
    notifier.Directories().Add(drive.root() + QStringLiteral("nowhere"));
    const QStringList expected = {drive.root() + QStringLiteral("nowhere"),
                                  drive.root() + QStringLiteral("v"),
                                  drive.root() + QStringLiteral("w")};
    EXPECT_EQ(notifier.Directories().strings(), expected);
    EXPECT_TRUE(notifier.Watching());
    // A path that cannot be parsed is registered with no id list.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(notifier.directoryId(i), 0u) << i;

    // A placeholder left among named folders goes.
    notifier.Directories().Add(QString());
    EXPECT_EQ(notifier.Directories().strings(), expected);
    // A file made in one of the listed folders is reported with its full path.
    drive.makeFile("v/new.txt");
    listen(notifier);
    ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].path1, drive.root() + QStringLiteral("v\\new.txt"));
}

// The shell runtime is shut down fully, and shown messages are collected. With
// SHChangeNotifyRegister marked missing, enabling leaves the notifier disabled with no id and
// shows no message.
TEST_F(NotifierTest, MissingRegistrationFunctionsSwitchTheNotifierOffSilently) {
    while (ShellRuntime::isStarted())
        ShellRuntime::ShutDown();
    QStringList messages;
    rtl::ApplicationHooks hooks;
    hooks.showMessage = [&](const QString& text) { messages.append(text); };
    rtl::installApplicationHooks(hooks);
    shellns::setShellLibraryMissingForTesting(QStringLiteral("SHChangeNotifyRegister"), true);
    {
        TDadShellChangeNotifier notifier;
        notifier.WatchFolder(folder.view());
        notifier.setEnabled(true);
        EXPECT_FALSE(notifier.Enabled());
        EXPECT_EQ(notifier.WatchedFolderId(), 0u);
    }
    shellns::setShellLibraryMissingForTesting(QStringLiteral("SHChangeNotifyRegister"), false);
    while (ShellRuntime::isStarted())
        ShellRuntime::ShutDown();
    rtl::installApplicationHooks({});
    EXPECT_TRUE(messages.isEmpty());
}

// The base component starts enabled and keeps whatever setEnabled stores.
TEST(DadBaseComponent, EnabledIsTrueAndStoredByTheBase) {
    TDadBaseComponent component;
    EXPECT_TRUE(component.Enabled());
    component.setEnabled(false);
    EXPECT_FALSE(component.Enabled());
}
