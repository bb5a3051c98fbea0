/*
 * Tests TDadSelectionList, which holds checked paths on the emulated drive and keeps byte, file
 * and folder totals for them. Folder totals are summed by jobs on the folder-size thread pool, and
 * their completions arrive through the Qt event loop. The fixture's file sizes of 1, 20, 300, 4000
 * and 50000 bytes make every combination a distinct total: dir alone sums to 4321, and dir with
 * other.txt sums to 54321. Tests change the list through AddPath, RemovePath, setPaths and a
 * helper that acts like a check-box click. They then poll the totals while pumping events. SetUp
 * creates the thread pools before any list exists, and TearDown destroys them.
 */
#include "shell/DadSelectionList.h"

#include "shell/ShellUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"
#include "work/ThreadPool.h"

#include <QCoreApplication>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The list's three totals, compared as one value so that a single wait can check all of them
// together.
struct Totals {
    std::uint64_t size;
    int files;
    int folders;
    bool operator==(const Totals&) const = default;
};
// gtest printer, so that failure messages show the totals instead of raw bytes.
void PrintTo(const Totals& t, std::ostream* os) {
    *os << "{" << t.size << " bytes, " << t.files << " files, " << t.folders << " folders}";
}
Totals totalsOf(const TDadSelectionList& list) {
    return {list.SelectedSize(), list.FileCount(), list.FolderCount()};
}

// Counts RefreshAll calls, so tests can see how often the list notifies its owner.
class Owner : public IDadSelectionListOwner {
public:
    void RefreshAll() override { ++refreshes; }
    int refreshes = 0;
};

// Sorts and joins with '|' so that comparisons do not depend on the order of entries.
QString sorted(QStringList list) {
    list.sort();
    return list.join(QLatin1Char('|'));
}

// C:\dir\a.txt (1), b.txt (20), sub\c.txt (300), sub\d.txt (4000); C:\other.txt (50000).
class SelectionList : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("dir");
        drive.makeDir("dir/sub");
        drive.makeFile("dir/a.txt", QByteArray(1, 'a'));
        drive.makeFile("dir/b.txt", QByteArray(20, 'b'));
        drive.makeFile("dir/sub/c.txt", QByteArray(300, 'c'));
        drive.makeFile("dir/sub/d.txt", QByteArray(4000, 'd'));
        drive.makeFile("other.txt", QByteArray(50000, 'o'));
        work::CreateThreadPools();
    }
    void TearDown() override { work::DestroyThreadPools(); }

    // Builds an emulated path under C:; the relative part uses backslashes.
    static QString path(const char* relative) {
        return QStringLiteral("C:\\") + QString::fromLatin1(relative);
    }
    // What a click on an item's check box does to the list.
    static void toggle(TDadSelectionList& list, const QString& item) {
        // Missing items are not selectable and are ignored, like a disabled check box.
        const TDadSelectionState state = list.PathState(item);
        if (state == ssNotSelectable)
            return;
        const IdList id = PathToIDList(nullptr, item);
        ASSERT_TRUE(id) << item.toStdString();
        // The bracket groups the removal or the two additions into one update for the owner.
        list.BeginUpdate();
        if (state == ssSelected) {
            list.RemoveIDList(id);
        } else {
            list.AddIDList(id);
            // Besides the item, the selection root returned for it is added as well; a test below
            // expects checking every entry of a folder to collapse into one folder entry.
            const IdList root = list.SelectionRootOfIDList(id);
            ASSERT_TRUE(root);
            list.AddIDList(root);
        }
        list.EndUpdate();
    }
    // Polls the condition and pumps Qt events, so that completions posted by worker threads can
    // run; after 20 seconds it returns false.
    static bool waitUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Lets every completion that is due run.
    static void settle() {
        // A fixed wait, used where a test expects nothing further to happen and so has no
        // condition to wait for.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // On timeout this records a non-fatal failure with the last totals seen and returns false, so
    // the caller can EXPECT or ASSERT on the result.
    bool totalsBecome(const TDadSelectionList& list, Totals expected) {
        if (waitUntil([&] { return totalsOf(list) == expected; }))
            return true;
        ADD_FAILURE() << "totals stayed " << ::testing::PrintToString(totalsOf(list))
                      << ", expected " << ::testing::PrintToString(expected);
        return false;
    }

    TempDrive drive;
    Owner owner;
};

// NormalizeSelectionPath rewrites its argument in place and returns whether it names an existing
// item. Folders gain a trailing "\*", letter case comes from the host, and case twins keep their
// own spelling.
TEST_F(SelectionList, NormalisedPaths) {
    drive.makeFile("dir/Twin.txt");
    drive.makeFile("dir/twin.txt");
    const struct {
        const char* name;
        const char* in;
        bool exists;
        const char* out;
    } rows[] = {
        {"empty", "", false, ""},
        {"dot", ".", false, "."},
        {"dot dot", "..", false, ".."},
        {"file", "C:\\dir\\a.txt", true, "C:\\dir\\a.txt"},
        {"folder", "C:\\dir", true, "C:\\dir\\*"},
        {"folder with backslash", "C:\\dir\\", true, "C:\\dir\\*"},
        {"folder entry", "C:\\dir\\*", true, "C:\\dir\\*"},
        {"root", "C:\\", true, "C:\\*"},
        {"other letter case", "c:\\DIR\\SUB\\C.TXT", true, "C:\\dir\\sub\\c.txt"},
        {"case twin, exact", "C:\\dir\\twin.txt", true, "C:\\dir\\twin.txt"},
        {"case twin, other", "C:\\dir\\Twin.txt", true, "C:\\dir\\Twin.txt"},
        {"missing", "C:\\dir\\none.txt", false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString value = QString::fromLatin1(row.in);
        EXPECT_EQ(NormalizeSelectionPath(value), row.exists);
        // The missing row has a null out, so only the return value is checked.
        if (row.out) {
            EXPECT_EQ(value, QString::fromLatin1(row.out));
        }
    }
}

// The folder is stored as "dir\*" and covers everything below it. Items below report ssSelected
// with inherited set, and its parent reports ssPartlySelected.
TEST_F(SelectionList, StatesOfAFolderSelectedAsAWhole) {
    TDadSelectionList list(&owner);
    list.AddPath(path("dir"));
    EXPECT_EQ(list.Paths(), QStringList{path("dir\\*")});
    const struct {
        const char* name;
        QString path;
        TDadSelectionState state;
        bool inherited;
    } rows[] = {
        {"the folder", path("dir"), ssSelected, false},
        {"a file inside", path("dir\\sub\\c.txt"), ssSelected, true},
        {"a folder inside", path("dir\\sub"), ssSelected, true},
        {"the folder's parent", QStringLiteral("C:\\"), ssPartlySelected, false},
        {"beside it", path("other.txt"), ssNotSelected, false},
        {"missing", path("dir\\none.txt"), ssNotSelectable, false},
        {"empty", QString(), ssNotSelectable, false},
        {"other letter case", path("DIR\\A.TXT"), ssSelected, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at the opposite of the expected value, which proves that PathState wrote the
        // flag.
        bool inherited = !row.inherited;
        EXPECT_EQ(list.PathState(row.path, &inherited), row.state);
        EXPECT_EQ(inherited, row.inherited);
    }
    // The computer holds a selected drive path in part; the network none.
    EXPECT_EQ(list.IDListState(SpecialFolderIDList(SF_DRIVES)), ssPartlySelected);
    list.Clear();
    // Once the list is cleared, the drives folder holds no selection and reports ssNotSelectable.
    EXPECT_EQ(list.IDListState(SpecialFolderIDList(SF_DRIVES)), ssNotSelectable);
    EXPECT_EQ(totalsOf(list), (Totals{0, 0, 0}));
}

// Four separate file entries must merge into dir\*. The folder count 2 covers dir itself and sub:
// 1+20+300+4000 = 4321 bytes in 4 files.
TEST_F(SelectionList, CheckingEveryEntryOneByOneEndsInOneFolderEntry) {
    TDadSelectionList list(&owner);
    for (const char* item : {"dir\\a.txt", "dir\\sub\\c.txt", "dir\\b.txt", "dir\\sub\\d.txt"})
        toggle(list, path(item));
    EXPECT_EQ(list.Paths(), QStringList{path("dir\\*")});
    EXPECT_TRUE(totalsBecome(list, {4321, 4, 2}));
    EXPECT_TRUE(list.IsFullySelected(path("dir")));
    EXPECT_FALSE(list.IsFullySelected(QStringLiteral("C:\\")));

    // The last item of the drive makes the root one entry.
    toggle(list, path("other.txt"));
    EXPECT_EQ(list.Paths(), QStringList{QStringLiteral("C:\\*")});
    // The root entry adds other.txt and counts the root as a folder: 54321 bytes, 5 files, and 3
    // folders (root, dir, sub).
    EXPECT_TRUE(totalsBecome(list, {54321, 5, 3}));
}

// Worked totals: without a.txt, 20+300+4000 = 4320 in 3 files, and sub still counts as 1 folder.
// Without sub, 1+20 = 21. Without c.txt, 1+20+4000 = 4021, with no folder entry left.
TEST_F(SelectionList, UncheckingInsideACheckedFolderSplitsItWithExactTotals) {
    const struct {
        const char* name;
        const char* unchecked;
        const char* entries;
        Totals totals;
    } rows[] = {
        {"a file of the folder", "dir\\a.txt", "C:\\dir\\b.txt|C:\\dir\\sub\\*", {4320, 3, 1}},
        {"a sub-folder", "dir\\sub", "C:\\dir\\a.txt|C:\\dir\\b.txt", {21, 2, 0}},
        // Two levels below the covering entry: neither folder counts any more.
        {"a file two levels down",
         "dir\\sub\\c.txt",
         "C:\\dir\\a.txt|C:\\dir\\b.txt|C:\\dir\\sub\\d.txt",
         {4021, 3, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TDadSelectionList list(&owner);
        list.AddPath(path("dir"));
        // Waits for the full sum first, so that the split starts from known totals.
        ASSERT_TRUE(totalsBecome(list, {4321, 4, 2}));
        toggle(list, path(row.unchecked));
        EXPECT_EQ(sorted(list.Paths()), QString::fromLatin1(row.entries));
        EXPECT_EQ(list.PathState(path(row.unchecked)), ssNotSelected);
        EXPECT_TRUE(totalsBecome(list, row.totals));
    }
}

// Adding paths already covered by dir\* must fire neither callback and must queue no folder-size
// job.
TEST_F(SelectionList, CheckingACoveredPathChangesAndQueuesNothing) {
    TDadSelectionList list(&owner);
    list.AddPath(path("dir"));
    ASSERT_TRUE(totalsBecome(list, {4321, 4, 2}));
    int changes = 0;
    list.OnChange = [&](TDadSelectionList*) { ++changes; };
    int completions = 0;
    list.OnCompletedCalculateFiles = [&](TDadSelectionList*) { ++completions; };
    list.AddPath(path("dir\\sub\\c.txt"));
    list.AddPath(path("dir\\sub"));
    list.AddPath(path("dir"));
    // Checked at once; settle then gives any stray completion the chance to run before the
    // counters are read.
    EXPECT_EQ(work::FolderSizePool()->QueueCount(), 0);
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(list.Paths(), QStringList{path("dir\\*")});
    EXPECT_EQ(totalsOf(list), (Totals{4321, 4, 2}));
}

TEST_F(SelectionList, SizesAreSixtyFourBit) {
    drive.makeDir("big");
    drive.makeFile("big/sparse.bin");
    // 2^32 bytes as a sparse file; a 32-bit size would wrap to 0.
    ASSERT_EQ(::truncate(drive.host("big/sparse.bin").constData(), 4294967296LL), 0);
    TDadSelectionList file(&owner);
    file.AddPath(path("big\\sparse.bin"));
    // A single file's totals are read without waiting, while the folder's totals need the
    // background sum; big itself counts as 1 folder.
    EXPECT_EQ(totalsOf(file), (Totals{4294967296ULL, 1, 0}));
    TDadSelectionList folder(&owner);
    folder.AddPath(path("big"));
    EXPECT_TRUE(totalsBecome(folder, {4294967296ULL, 1, 1}));
}

TEST_F(SelectionList, LinksCountTheirOwnSize) {
    drive.makeDir("linked");
    drive.makeFile("linked/huge.txt", QByteArray(70000, 'h'));
    const QByteArray target = drive.host("linked");
    ASSERT_EQ(::symlink(target.constData(), drive.host("dir/sub/to-folder").constData()), 0);
    // Back to an ancestor: followed, this walk would never end.
    ASSERT_EQ(::symlink("..", drive.host("dir/sub/up").constData()), 0);
    // A symlink's own size is the length of its target string: the target path for to-folder, and
    // 2 for "..".
    const std::uint64_t links = target.size() + 2;
    TDadSelectionList list(&owner);
    list.AddPath(path("dir"));
    // Both links count as files (4 + 2 = 6), and no folder is added because neither link is
    // followed.
    EXPECT_TRUE(totalsBecome(list, {4321 + links, 6, 2}));
    TDadSelectionList single(&owner);
    single.AddPath(path("dir\\sub\\to-folder"));
    // A link to a folder is stored as itself, without "\*".
    EXPECT_EQ(single.Paths(), QStringList{path("dir\\sub\\to-folder")});
    EXPECT_EQ(totalsOf(single), (Totals{static_cast<std::uint64_t>(target.size()), 1, 0}));
}

// A file system mounted inside a checked folder (another drive, /proc) is not
// summed: the mount point counts as a folder of its own. The mount needs a
// mount namespace of its own, made in a child process.
TEST_F(SelectionList, AMountedFileSystemInsideTheFolderIsNotSummed) {
    drive.makeDir("dir/mounted");
    const QByteArray mountPoint = drive.host("dir/mounted");
    const QByteArray inside = mountPoint + "/inside.bin";
    // 77 and 78 mean the environment cannot mount and become a skip; only 79 is a failure.
    enum : int { kSummed = 0, kNoNamespace = 77, kNoMount = 78, kWrongSum = 79 };
    // Only the child changes namespaces and mounts, so the test process keeps its own mounts.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        // A plain mount namespace needs the right to mount; otherwise the child tries a user
        // namespace.
        if (::unshare(CLONE_NEWNS) != 0) {
            // Without the right to mount: a user namespace that has it.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(kNoNamespace);
            // Writes the whole text to a proc file and returns false on a failed open or a short
            // write.
            const auto write = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY);
                const bool written =
                    fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0)
                    ::close(fd);
                return written;
            };
            // The kernel requires setgroups to be denied before an unprivileged process writes
            // gid_map; the result here is not checked.
            write("/proc/self/setgroups", "deny");
            // Maps only the caller's own uid and gid onto themselves, one id each.
            if (!write("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                !write("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                ::_exit(kNoNamespace);
        }
        // Private, so that nothing of this reaches the mounts of the machine.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("velmora-test", mountPoint.constData(), "tmpfs", 0, nullptr) != 0)
            ::_exit(kNoMount);
        // A 123456-byte file inside the tmpfs; if the sum counted it, the size could not be 4321.
        const int fd = ::open(inside.constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || ::ftruncate(fd, 123456) != 0)
            ::_exit(kNoMount);
        ::close(fd);
        // Runs the folder-size job directly in the child, without the pool or an event loop.
        TDadFolderSizeThread sum(path("dir"), true);
        sum.DoWork();
        ::_exit(sum.Size == 4321 && sum.FileCount == 4 && sum.FolderCount == 3 ? kSummed
                                                                               : kWrongSum);
    }
    int status = 0;
    // waitpid must return this child, and the child must have exited normally rather than by a
    // signal.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace || WEXITSTATUS(status) == kNoMount)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), kSummed);
    // The mount point was an empty folder outside the child.
    EXPECT_NE(::access(inside.constData(), F_OK), 0);
}

// Twins are separate entries: selecting one leaves the other unselected, and removing one leaves
// the other selected.
TEST_F(SelectionList, CaseTwinsAreTwoEntries) {
    drive.makeFile("dir/Twin.txt", "12");
    drive.makeFile("dir/twin.txt", "123");
    TDadSelectionList list(&owner);
    list.AddPath(path("dir\\twin.txt"));
    EXPECT_EQ(list.PathState(path("dir\\Twin.txt")), ssNotSelected);
    list.AddPath(path("dir\\Twin.txt"));
    EXPECT_EQ(sorted(list.Paths()), QStringLiteral("C:\\dir\\Twin.txt|C:\\dir\\twin.txt"));
    list.RemovePath(path("dir\\twin.txt"));
    EXPECT_EQ(list.Paths(), QStringList{path("dir\\Twin.txt")});
    EXPECT_EQ(list.PathState(path("dir\\Twin.txt")), ssSelected);
}

// setPaths while a folder sum is still running. The late completion must not add the old folder's
// totals on top of the new ones: "replaced" holds only other.txt, 50000 bytes.
TEST_F(SelectionList, NewPathsAbandonTheRunningSums) {
    const struct {
        const char* name;
        QStringList paths;
        Totals totals;
    } rows[] = {
        {"emptied", {}, {0, 0, 0}},
        {"replaced", {path("other.txt")}, {50000, 1, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TDadSelectionList list(&owner);
        list.AddPath(path("dir"));
        // The sum is done on the worker, its completion waits for this thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        list.setPaths(row.paths);
        EXPECT_EQ(list.Paths(), row.paths);
        // Gives the abandoned completion time to arrive, so that ignoring it is what gets tested.
        settle();
        EXPECT_EQ(totalsOf(list), row.totals);
    }
}

// Both lists sum the same folder; cancelling the first must not stop the second's job, and the
// first stays at zero.
TEST_F(SelectionList, CancellingOneListLeavesTheOthersSumsRunning) {
    TDadSelectionList first(&owner);
    TDadSelectionList second(&owner);
    first.AddPath(path("dir"));
    second.AddPath(path("dir"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first.CancelSizes();
    EXPECT_TRUE(totalsBecome(second, {4321, 4, 2}));
    settle();
    EXPECT_EQ(totalsOf(first), (Totals{0, 0, 0}));
}

// OnChange fires once per change. The owner is refreshed once per change outside a bracket and
// once at EndUpdate. setPaths counts as one change and drops the missing path.
TEST_F(SelectionList, ChangesReachTheLinkOutsideTheUpdateBracket) {
    TDadSelectionList list(&owner);
    int changes = 0;
    list.OnChange = [&](TDadSelectionList*) { ++changes; };
    list.AddPath(path("dir\\a.txt"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(owner.refreshes, 1);
    list.BeginUpdate();
    list.AddPath(path("dir\\b.txt"));
    list.RemovePath(path("dir\\a.txt"));
    EXPECT_EQ(owner.refreshes, 1);
    list.EndUpdate();
    EXPECT_EQ(owner.refreshes, 2);
    changes = 0;
    list.setPaths({path("dir\\a.txt"), path("other.txt"), path("dir\\none.txt")});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(owner.refreshes, 3);
    EXPECT_EQ(list.Paths(), (QStringList{path("dir\\a.txt"), path("other.txt")}));
    // A copy may have a null owner; Assign carries both the paths and the totals, 1 + 50000 =
    // 50001.
    TDadSelectionList copy(nullptr);
    copy.Assign(list);
    EXPECT_EQ(copy.Paths(), list.Paths());
    EXPECT_EQ(totalsOf(copy), (Totals{50001, 2, 0}));
}

TEST_F(SelectionList, AFileThatGrewBeforeItsUncheckLeavesTheTotalsAtZero) {
    TDadSelectionList list(&owner);
    list.AddPath(path("dir\\a.txt"));
    list.AddPath(path("other.txt"));
    ASSERT_EQ(totalsOf(list), (Totals{50001, 2, 0}));
    drive.makeFile("other.txt", QByteArray(60000, 'o'));
    // other.txt grew to 60000 bytes after it was counted as 50000, so subtracting it from 50001
    // would go below zero. The test expects the size to stop at 0 while the file count still drops
    // to 1.
    list.RemovePath(path("other.txt"));
    EXPECT_TRUE(totalsBecome(list, {0, 1, 0}));
}

} // namespace
