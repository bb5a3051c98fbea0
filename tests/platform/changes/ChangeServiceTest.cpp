/*
 * Tests the change service, which turns file system changes and announcements into window messages
 * for SHChangeNotifyRegister registrations. Receiver owns a message window, registers it for a
 * folder's id list and decodes each message into an event code and host paths. Each test then runs
 * shell commands, system calls or SHChangeNotify announcements and compares the exact report
 * sequence or its counts. The fixture makes folders w and out on a temporary drive and resets the
 * service limits after every test, because some tests narrow them.
 */
#include "platform/changes/ChangeService.h"
#include "platform/changes/ShellChangeNotify.h"
#include "platform/com/Com.h"
#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/MessageWindow.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace changes;

namespace {

// The message number under which the registrations deliver, and the only one Receiver's handler
// accepts.
constexpr kernel::UINT kMessage = 2011;

struct Received {
    LONG code = 0;
    QByteArray path1; // host paths, empty when absent
    QByteArray path2;
    shellns::IdList item1;
};

// An absent or empty list gives an empty path. A list that maps to no host path gives "?", so a
// bad mapping shows up in comparisons instead of looking like an absent path.
QByteArray hostPathOf(shellns::IdListSpan list) {
    if (!list.data() || list.empty())
        return {};
    return shellns::hostPathOfIdList(list).value_or(QByteArray("?"));
}

// A window that keeps every report it receives, and its registration.
class Receiver {
public:
    Receiver() {
        // Other messages return false so the window handles them itself. wParam points to the two
        // reported id lists, and lParam carries the event code, whose interrupt bit is cleared so
        // expectations can use plain codes.
        window.OnMessage = [this](kernel::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
            if (message != kMessage)
                return false;
            const auto* values = reinterpret_cast<const SHNOTIFYSTRUCT*>(wParam);
            Received r;
            r.code = LONG(ULONG(lParam) & ~SHCNE_INTERRUPT);
            r.path1 = hostPathOf(values->dwItem1);
            r.path2 = hostPathOf(values->dwItem2);
            // Besides the decoded paths, a copy of the first id list is kept, because some tests
            // compare its bytes after delivery.
            r.item1 = shellns::IdList::copyOf(values->dwItem1);
            received.push_back(std::move(r));
            return true;
        };
    }
    ~Receiver() { stop(); }

    // The host path goes through its Windows form to an id list. folder is kept as a member
    // because the entry uses its view and tests compare reports with it. The ASSERTs only return
    // from watch, leaving id at 0 when registration fails.
    void watch(const QByteArray& hostPath, LONG events, bool recursive = false) {
        const std::optional<QString> windows = kernel::hostToWindows(hostPath);
        ASSERT_TRUE(windows);
        folder = shellns::idListOfWindowsPath(*windows);
        ASSERT_TRUE(folder);
        SHChangeNotifyEntry entry{folder.view(), recursive};
        id = SHChangeNotifyRegister(window.handle(), SHCNRF_InterruptLevel | SHCNRF_ShellLevel,
                                    events, kMessage, 1, &entry);
        ASSERT_NE(id, 0u);
    }
    // Safe to call twice, and the destructor calls it, so a stopped receiver is never deregistered
    // again.
    void stop() {
        if (id)
            SHChangeNotifyDeregister(id);
        id = 0;
    }

    // Processes the GUI thread's events until `done` holds (or 20 s, for a slow sanitizer run).
    bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        // Fails after 20 s. Otherwise each pass handles pending events for up to 10 ms and sleeps
        // 1 ms.
        while (!done()) {
            if (timer.elapsed() > 20000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }
    bool waitForCount(size_t n) {
        return waitFor([&] { return received.size() >= n; });
    }
    // Processes events until nothing new came for `quietMs`.
    void settle(int quietMs = 300) {
        QElapsedTimer quiet;
        quiet.start();
        size_t seen = received.size();
        while (quiet.elapsed() < quietMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
            if (received.size() != seen) {
                seen = received.size();
                quiet.restart();
            }
        }
    }

    ui::TMessageWindow window;
    shellns::IdList folder;
    ULONG id = 0;
    std::vector<Received> received;
};

void run(const QByteArray& script) {
    // Passes only if the shell command exits with status 0.
    ASSERT_EQ(std::system(script.constData()), 0) << script.constData();
}

struct Expected {
    LONG code;
    QByteArray path1;
    QByteArray path2 = {};
};

void expectReports(const std::vector<Received>& got, const std::vector<Expected>& want) {
    // The counts must match before any report is compared, so an extra or missing report fails at
    // once.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].code, want[i].code);
        EXPECT_EQ(got[i].path1, want[i].path1);
        EXPECT_EQ(got[i].path2, want[i].path2);
    }
}

constexpr LONG kItemEvents = SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR |
                             SHCNE_RENAMEITEM | SHCNE_RENAMEFOLDER | SHCNE_UPDATEDIR;

class ChangeServiceTest : public ::testing::Test {
protected:
    // Both folders exist before any test watches them; w and out hold their host paths.
    void SetUp() override {
        drive.makeDir("w");
        drive.makeDir("out");
        w = drive.host("w");
        out = drive.host("out");
    }
    // Resets the limits a test may have set, so they do not carry over to the next test.
    void TearDown() override { setServiceLimitsForTesting(std::nullopt); }

    TempDrive drive;
    QByteArray w, out;
};

} // namespace

TEST_F(ChangeServiceTest, ShellCommandsInAFolderArriveInOrderWithTheirKindsAndPaths) {
    Receiver receiver;
    receiver.watch(w, kItemEvents);
    // Nine steps give eight reports. Creating ../out/in.txt happens outside w and is not reported;
    // moving b.txt out becomes a delete, and moving in.txt in becomes a create.
    run("cd '" + w + "' && : > a.txt && mv a.txt b.txt && mkdir d && mv d e && mv b.txt ../out/" +
        " && : > ../out/in.txt && mv ../out/in.txt in.txt && rm in.txt && rmdir e");
    ASSERT_TRUE(receiver.waitForCount(8));
    // After the eight expected reports, a short settle catches any extra report that would break
    // the count.
    receiver.settle(100);
    expectReports(receiver.received, {
                                         {SHCNE_CREATE, w + "/a.txt"},
                                         {SHCNE_RENAMEITEM, w + "/a.txt", w + "/b.txt"},
                                         {SHCNE_MKDIR, w + "/d"},
                                         {SHCNE_RENAMEFOLDER, w + "/d", w + "/e"},
                                         {SHCNE_DELETE, w + "/b.txt"},  // moved out
                                         {SHCNE_CREATE, w + "/in.txt"}, // moved in
                                         {SHCNE_DELETE, w + "/in.txt"},
                                         {SHCNE_RMDIR, w + "/e"},
                                     });
}

TEST_F(ChangeServiceTest, AMoveBetweenTwoWatchedFoldersIsOneRenameForBoth) {
    drive.makeFile("w/a.txt");
    Receiver source, target;
    source.watch(w, kItemEvents);
    target.watch(out, kItemEvents);
    // One move from w into out must reach both registrations as the same rename, with the old and
    // new paths.
    run("mv '" + w + "/a.txt' '" + out + "/b.txt'");
    ASSERT_TRUE(source.waitForCount(1));
    ASSERT_TRUE(target.waitForCount(1));
    source.settle(100);
    expectReports(source.received, {{SHCNE_RENAMEITEM, w + "/a.txt", out + "/b.txt"}});
    expectReports(target.received, {{SHCNE_RENAMEITEM, w + "/a.txt", out + "/b.txt"}});
}

TEST_F(ChangeServiceTest, WritingAndAttributesAreReportedOnTheItem) {
    drive.makeFile("w/f.txt");
    Receiver receiver;
    receiver.watch(w, SHCNE_UPDATEITEM | SHCNE_ATTRIBUTES);
    run("echo hi >> '" + w + "/f.txt'");
    ASSERT_TRUE(receiver.waitForCount(1));
    EXPECT_EQ(receiver.received[0].code, SHCNE_UPDATEITEM);
    EXPECT_EQ(receiver.received[0].path1, w + "/f.txt");
    run("chmod 600 '" + w + "/f.txt'");
    ASSERT_TRUE(
        receiver.waitFor([&] { return receiver.received.back().code == SHCNE_ATTRIBUTES; }));
    EXPECT_EQ(receiver.received.back().path1, w + "/f.txt");
}

TEST_F(ChangeServiceTest, TheWatchedFolderGoneIsAFolderDeleteOfIt) {
    const struct {
        const char* name;
        QByteArray script;
    } rows[] = {
        {"deleted", "rmdir '" + w + "'"},
        {"moved away", "mv '" + w + "' '" + out + "/w2'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row deletes or moves w, so it is made again before each row.
        if (!drive.exists("w"))
            drive.makeDir("w");
        Receiver receiver;
        receiver.watch(w, SHCNE_RMDIR);
        run(row.script);
        ASSERT_TRUE(receiver.waitForCount(1));
        EXPECT_EQ(receiver.received[0].code, SHCNE_RMDIR);
        // The report names the watched folder itself, with exactly the bytes of its registered id
        // list, and no second report follows.
        EXPECT_TRUE(
            shellns::sameIdListBytes(receiver.received[0].item1.view(), receiver.folder.view()));
        receiver.settle(100);
        EXPECT_EQ(receiver.received.size(), 1u);
    }
}

TEST_F(ChangeServiceTest, ABurstOfCreatesEndsInAFolderUpdateNotOneReportEach) {
    Receiver receiver;
    receiver.watch(w, SHCNE_ALLEVENTS);
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = w + "/f" + QByteArray::number(i);
        // Files are made with direct system calls, so 100000 creates happen quickly enough to form
        // a burst.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    receiver.settle(500);
    size_t updates = 0;
    for (const Received& r : receiver.received) {
        if (r.code == SHCNE_UPDATEDIR) {
            EXPECT_EQ(r.path1, w);
            ++updates;
        }
    }
    EXPECT_GE(updates, 1u);
    // The service must merge the burst into folder updates of w: at least one, and fewer than
    // 10000 reports in all.
    EXPECT_LT(receiver.received.size(), size_t(kFiles / 10));
}

TEST_F(ChangeServiceTest, NamesThatAreNotUtf8ArriveAsTheIdListsTheNamespaceLists) {
    Receiver receiver;
    receiver.watch(w, SHCNE_CREATE | SHCNE_DELETE);
    // A name that is not valid UTF-8, used to check that host paths and id lists carry raw bytes.
    const QByteArray name("caf\xe9-\xff.txt");
    drive.makeFile("w/" + name);
    ASSERT_TRUE(receiver.waitForCount(1));

    com::ComPtr<shellns::IShellFolder> folder;
    ASSERT_EQ(shellns::bindAbsolute(receiver.folder.view(), &folder), com::S_OK);
    com::ComPtr<shellns::IEnumIDList> items;
    // w holds only the new file, so the first enumerated item is that file.
    ASSERT_EQ(folder->EnumObjects({}, 0xE0, &items), com::S_OK);
    shellns::IdList listed;
    unsigned long fetched = 0;
    ASSERT_EQ(items->Next(1, &listed, &fetched), com::S_OK);

    const auto reported = shellns::idListItems(receiver.received[0].item1.view());
    ASSERT_TRUE(reported);
    const shellns::IdListSpan last = reported->back();
    // The last item of the reported id list must have exactly the bytes the folder's enumeration
    // gives.
    EXPECT_TRUE(shellns::sameIdListBytes(shellns::IdList::fromItems({last}).view(), listed.view()));
    EXPECT_EQ(receiver.received[0].path1, w + "/" + name);

    ::unlink((w + "/" + name).constData());
    ASSERT_TRUE(receiver.waitForCount(2));
    const auto deleted = shellns::idListItems(receiver.received[1].item1.view());
    ASSERT_TRUE(deleted);
    const shellns::IdList deletedItem = shellns::IdList::fromItems({deleted->back()});
    // The deleted file no longer exists, yet its reported item must still compare equal to the
    // listed one.
    EXPECT_EQ(folder->CompareIDs(0, deletedItem.view(), listed.view()), com::S_OK);
}

TEST_F(ChangeServiceTest, DeletedItemsMatchTheListedItemWhateverTheirKind) {
    drive.makeDir("w/target");
    // A link to a folder is listed as a folder, yet removing it is a plain delete, not a folder
    // removal.
    ASSERT_EQ(::symlink("target", (w + "/link").constData()), 0);
    drive.makeFile("w/file");
    Receiver receiver;
    receiver.watch(w, SHCNE_DELETE | SHCNE_RMDIR);
    com::ComPtr<shellns::IShellFolder> folder;
    ASSERT_EQ(shellns::bindAbsolute(receiver.folder.view(), &folder), com::S_OK);
    const struct {
        const char* name;
        QByteArray hostName;
        bool listedAsFolder;
    } rows[] = {{"link to a folder", "link", true}, {"file", "file", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const shellns::IdList listed = shellns::fileItemFromPath(w + "/" + row.hostName);
        ASSERT_EQ(shellns::decodeFileItem(listed.view())->isFolder(), row.listedAsFolder);
        const size_t before = receiver.received.size();
        ASSERT_EQ(::unlink((w + "/" + row.hostName).constData()), 0);
        ASSERT_TRUE(receiver.waitForCount(before + 1));
        EXPECT_EQ(receiver.received[before].code, SHCNE_DELETE);
        const auto items = shellns::idListItems(receiver.received[before].item1.view());
        ASSERT_TRUE(items);
        const shellns::IdList last = shellns::IdList::fromItems({items->back()});
        // The last item of the deleted path must equal the item listed before deletion and must
        // differ from the target folder's item.
        EXPECT_EQ(folder->CompareIDs(0, last.view(), listed.view()), com::S_OK);
        const shellns::IdList other = shellns::fileItemFromPath(w + "/target");
        EXPECT_NE(folder->CompareIDs(0, last.view(), other.view()), com::S_OK);
    }
}

TEST_F(ChangeServiceTest, RecursiveRegistrationsSeeTheirSubtreeUpToTheBound) {
    drive.makeDir("w/a");
    drive.makeDir("w/a/b");
    {
        Receiver receiver;
        receiver.watch(w, SHCNE_CREATE | SHCNE_MKDIR, true);
        drive.makeFile("w/a/b/deep.txt");
        drive.makeDir("w/new");
        ASSERT_TRUE(receiver.waitForCount(2));
        // A folder created while the registration runs must be watched as well, so this third
        // report has to arrive.
        drive.makeFile("w/new/inside.txt"); // a folder made while watching is watched too
        ASSERT_TRUE(receiver.waitForCount(3));
        expectReports(receiver.received, {
                                             {SHCNE_CREATE, w + "/a/b/deep.txt"},
                                             {SHCNE_MKDIR, w + "/new"},
                                             {SHCNE_CREATE, w + "/new/inside.txt"},
                                         });
    }
    {
        // With the second limit at 2, the registration reports a folder update of w at once. A
        // file two folders down then yields nothing, while one directly in w is still reported.
        setServiceLimitsForTesting(ServiceLimits{1000, 2});
        Receiver receiver;
        receiver.watch(w, SHCNE_CREATE | SHCNE_UPDATEDIR, true);
        ASSERT_TRUE(receiver.waitForCount(1));
        expectReports(receiver.received, {{SHCNE_UPDATEDIR, w}});
        drive.makeFile("w/a/b/ignored.txt");
        drive.makeFile("w/top.txt");
        ASSERT_TRUE(receiver.waitForCount(2));
        expectReports(receiver.received, {{SHCNE_UPDATEDIR, w}, {SHCNE_CREATE, w + "/top.txt"}});
    }
}

TEST_F(ChangeServiceTest,
       ARecursiveRegistrationFollowsFoldersRenamedInsideAndLetsGoOfThoseMovedOut) {
    drive.makeDir("w/a");
    drive.makeDir("w/a/b");
    Receiver receiver;
    receiver.watch(w, SHCNE_CREATE | SHCNE_RENAMEFOLDER | SHCNE_RMDIR, true);
    // The rename inside w keeps c/b watched. Moving c out gives a folder removal of w/c, after
    // which y.txt in out is not reported; z.txt in w still is.
    run("cd '" + w + "' && mv a c && : > c/b/x.txt && mv c ../out/c && : > ../out/c/b/y.txt" +
        " && : > z.txt");
    ASSERT_TRUE(receiver.waitForCount(4));
    receiver.settle(100);
    expectReports(receiver.received, {
                                         {SHCNE_RENAMEFOLDER, w + "/a", w + "/c"},
                                         {SHCNE_CREATE, w + "/c/b/x.txt"},
                                         {SHCNE_RMDIR, w + "/c"}, // moved out
                                         {SHCNE_CREATE, w + "/z.txt"},
                                     });
}

TEST_F(ChangeServiceTest, AnnouncementsReachTheRegistrationsThatWatchTheirPath) {
    Receiver receiver;
    receiver.watch(w, kItemEvents);
    Receiver other;
    other.watch(out, kItemEvents);

    const QString made = drive.root() + "w\\neu";
    const QString gone = drive.root() + "w\\alt.txt";
    const QByteArray elsewhere("C:\\out\\x.txt");
    // Announcements can name paths as wide or narrow Windows strings. Each one reaches only the
    // registration whose folder holds the path.
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, &made, nullptr);
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHW, &gone, nullptr);
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, &elsewhere, nullptr);
    // The file operations announce through the same service.
    ASSERT_TRUE(fileops::changesAnnounced());
    // The file operations' rename announcement must arrive as an item rename with both paths.
    fileops::announceChange(fileops::ChangeKind::Renamed, w + "/r1", w + "/r2");

    ASSERT_TRUE(receiver.waitForCount(3));
    ASSERT_TRUE(other.waitForCount(1));
    receiver.settle(100);
    expectReports(receiver.received, {
                                         {SHCNE_MKDIR, w + "/neu"},
                                         {SHCNE_DELETE, w + "/alt.txt"},
                                         {SHCNE_RENAMEITEM, w + "/r1", w + "/r2"},
                                     });
    expectReports(other.received, {{SHCNE_CREATE, out + "/x.txt"}});
}

TEST_F(ChangeServiceTest, TheComputerGetsTheDriveReportsAndNothingOfTheDisk) {
    Receiver computer;
    shellns::IdList computerList;
    // Registers the special folder 0x11 recursively for all events, the same way Receiver::watch
    // registers a folder.
    ASSERT_EQ(shellns::SHGetSpecialFolderLocation({}, 0x11, &computerList), com::S_OK);
    const SHChangeNotifyEntry entry{computerList.view(), 1};
    computer.id = SHChangeNotifyRegister(computer.window.handle(),
                                         SHCNRF_InterruptLevel | SHCNRF_ShellLevel |
                                             SHCNRF_RecursiveInterrupt,
                                         SHCNE_ALLEVENTS, kMessage, 1, &entry);
    ASSERT_NE(computer.id, 0u);
    // Waiting for this report shows that the file's creation has been processed, so the computer's
    // lack of it is meaningful.
    Receiver folder; // to see when the kernel's report of the file has come
    folder.watch(w, SHCNE_CREATE);
    drive.makeFile("w/file.txt");
    ASSERT_TRUE(folder.waitForCount(1));
    const shellns::IdList driveList = shellns::idListOfWindowsPath(drive.root());
    const shellns::IdListSpan driveSpan = driveList.view();
    SHChangeNotify(SHCNE_DRIVEADD, SHCNF_IDLIST, &driveSpan, nullptr);
    ASSERT_TRUE(computer.waitForCount(1));
    computer.settle(100);
    // The computer sees only the drive report, with the drive's host root as its path.
    expectReports(computer.received, {{SHCNE_DRIVEADD, drive.hostRoot()}});
}

TEST_F(ChangeServiceTest, MoreReportsThanTheWindowTakesBecomeOneFolderUpdate) {
    // With the first limit at 5, the window is given five single reports and then one folder
    // update of w, 6 in all. Index 4 is therefore the fifth create, f4.
    setServiceLimitsForTesting(ServiceLimits{5, 10000});
    Receiver receiver;
    receiver.watch(w, kItemEvents);
    for (int i = 0; i < 20; ++i) {
        const QString path = drive.root() + "w\\f" + QString::number(i);
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, &path, nullptr);
    }
    receiver.settle(100);
    ASSERT_EQ(receiver.received.size(), 6u);
    EXPECT_EQ(receiver.received[4].path1, w + "/f4");
    EXPECT_EQ(receiver.received[5].code, SHCNE_UPDATEDIR);
    EXPECT_EQ(receiver.received[5].path1, w);
    // Once the window took the folder update, single reports come again.
    const QString path = drive.root() + "w\\later";
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, &path, nullptr);
    ASSERT_TRUE(receiver.waitForCount(7));
    EXPECT_EQ(receiver.received[6].path1, w + "/later");
}

TEST_F(ChangeServiceTest, QueuedReportsAreFreedWhenTheirWindowOrRegistrationIsGone) {
    const long before = com::taskAllocatorOutstanding();
    const QString path = drive.root() + "w\\x";
    {
        Receiver receiver;
        receiver.watch(w, kItemEvents);
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, &path, nullptr);
        // The report is queued but the registration ends before events are handled, so nothing
        // must be delivered.
        receiver.stop(); // deregistered before the GUI thread took the report
        receiver.settle(50);
        EXPECT_TRUE(receiver.received.empty());
    }
    {
        auto receiver = std::make_unique<Receiver>();
        receiver->watch(w, kItemEvents);
        const ULONG id = receiver->id;
        // id is cleared so the destructor does not deregister; the registration outlives the
        // window.
        receiver->id = 0;
        SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, &path, nullptr);
        receiver.reset(); // the window is gone, its registration not yet
        QCoreApplication::processEvents();
        EXPECT_TRUE(SHChangeNotifyDeregister(id));
    }
    QCoreApplication::processEvents();
    // Every queued report must have released its memory, bringing the allocator count back to its
    // starting value.
    EXPECT_EQ(com::taskAllocatorOutstanding(), before);
}

TEST_F(ChangeServiceTest, AHandlerMayEndTheLastRegistrationAndRegisterAgain) {
    Receiver receiver;
    receiver.watch(w, kItemEvents);
    const auto handle = receiver.window.OnMessage;
    // The handler ends the only registration and registers again during its own delivery; the
    // later report for two must still arrive.
    receiver.window.OnMessage = [&](kernel::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
        handle(message, wParam, lParam);
        receiver.stop(); // the service stops inside its own delivery
        receiver.watch(w, kItemEvents);
        return true;
    };
    drive.makeFile("w/one");
    ASSERT_TRUE(receiver.waitForCount(1));
    drive.makeFile("w/two");
    ASSERT_TRUE(receiver.waitFor([&] { return receiver.received.back().path1 == w + "/two"; }));
}

TEST_F(ChangeServiceTest, TheServiceThreadRunsFromTheFirstRegistrationToTheLast) {
    // The service runs only while some registration exists, and announcements are on only while it
    // runs.
    EXPECT_FALSE(changeServiceRunning());
    EXPECT_FALSE(fileops::changesAnnounced());
    {
        Receiver first;
        first.watch(w, kItemEvents);
        EXPECT_TRUE(changeServiceRunning());
        {
            Receiver second;
            second.watch(out, kItemEvents);
        }
        EXPECT_TRUE(changeServiceRunning());
    }
    EXPECT_FALSE(changeServiceRunning());
    EXPECT_FALSE(fileops::changesAnnounced());
}

TEST(DriveChanges, NewReservedAndVanishedLettersGiveTheirReports) {
    kernel::DriveTable before;
    // Letters 2, 3 and 4 are mapped to three mount points.
    before.setDrive(2, "/");
    before.setDrive(3, "/media/stick");
    before.setDrive(4, "/mnt/disk");
    // Mount lines give the mount point as their fifth field. /mnt/disk is gone and /mnt/other is
    // new.
    const QByteArray mounts = "36 35 8:1 / /media/stick rw - ext4 /dev/sdb1 rw\n"
                              "37 35 8:2 / /mnt/other rw - ext4 /dev/sdc1 rw\n";
    const kernel::DriveTable middle = kernel::DriveTable::fromSystem(&before, mounts);
    const std::vector<DriveChange> first = driveChanges(before, middle);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].event, SHCNE_DRIVEREMOVED); // E: /mnt/disk
    EXPECT_EQ(first[0].drive, 4);
    EXPECT_EQ(first[1].event, SHCNE_DRIVEADD); // F: /mnt/other
    // The new mount takes letter 5 instead of 4, which stays reserved for /mnt/disk.
    EXPECT_EQ(first[1].drive, 5);

    const kernel::DriveTable after =
        kernel::DriveTable::fromSystem(&middle, "37 35 8:2 / /mnt/other rw - ext4 /dev/sdc1 rw\n"
                                                "38 35 8:3 / /mnt/disk rw - ext4 /dev/sdd1 rw\n");
    const std::vector<DriveChange> second = driveChanges(middle, after);
    ASSERT_EQ(second.size(), 2u);
    // In this second round the stick's loss on letter 3 is a media removal, and /mnt/disk
    // reappearing takes back letter 4 as a media insertion.
    EXPECT_EQ(second[0].event, SHCNE_MEDIAREMOVED); // D: /media/stick
    EXPECT_EQ(second[0].drive, 3);
    EXPECT_EQ(second[1].event, SHCNE_MEDIAINSERTED); // E: back on its letter
    EXPECT_EQ(second[1].drive, 4);
}
