// The engine's rules, each with the cases that would show it broken.

#include "platform/fileops/ChangeAnnouncer.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/kernel/SystemErrors.h"

#include "FileOpsSupport.h"

#include <QRegularExpression>
#include <sys/socket.h>
#include <sys/un.h>

using namespace fileops_test;

namespace {

// Each test gets a fresh tree and one FaultyFileSystem with no fault armed, so the engines behave
// like the real file system unless a test sets logging or a failure.
class EngineRules : public TempTreeTest {
protected:
    void buildTree() override {
        drive->makeDir("src");
        drive->makeDir("src/sub");
        drive->makeDir("dst");
        drive->makeFile("src/a.txt", "new a");
        drive->makeFile("src/sub/c.txt", "sea");
    }
    QByteArray h(const QByteArray& relative) const { return drive->host(relative); }
    // Reads the whole tree and drops the 5-byte "file:" prefix, e.g. "file:sea" gives "sea"; a
    // missing path gives an empty result.
    QByteArray content(const QByteArray& relative) const {
        return picture(drive->hostRoot()).value(relative).mid(5);
    }
    // Every engine() shares the fixture's fs, windows and progress, so questions and log lines
    // pile up across calls in one test.
    FileOperationEngine engine() { return FileOperationEngine(fs, windows, progress); }

    FaultyFileSystem fs;
    ScriptedWindows windows;
    OperationProgress progress;
};

TEST_F(EngineRules, IntoItselfIsRefusedBeforeAnythingIsWritten) {
    // The relative target resolves from the tree root, so link-to-sub leads to src/sub.
    ASSERT_EQ(::symlink("src/sub", h("link-to-sub").constData()), 0);
    struct Row {
        const char* name;
        const char* target;
        bool move;
    } rows[] = {{"copy into itself", "src", false},
                {"copy below itself", "src/sub", false},
                {"copy through a link", "link-to-sub", false},
                {"move into itself", "src", true},
                {"move below itself", "src/sub", true},
                {"move through a link", "link-to-sub", true}};
    // One picture taken before all rows: each refused row must leave the whole tree exactly as it
    // was.
    const TreePicture before = picture(drive->hostRoot());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh windows per row, so askedAny sees only this row's questions.
        ScriptedWindows w;
        FileOperationEngine e(fs, w, progress);
        if (row.move)
            e.move({h("src")}, h(row.target));
        else
            e.copy({h("src")}, h(row.target));
        EXPECT_TRUE(w.askedAny("message:Der Vorgang kann nicht ausgeführt werden"))
            << w.asked.join('\n').toStdString();
        EXPECT_EQ(picture(drive->hostRoot()), before);
        EXPECT_NE(e.result(), 0u);
    }
}

TEST_F(EngineRules, TheSameFileUnderTwoNamesIsNeverCopiedOntoItself) {
    // Copied into its own folder: numbered copies beside it.
    engine().copy({h("src/a.txt")}, h("src"));
    // The second copy finds "Kopie von a.txt" taken and falls to the number 2.
    engine().copy({h("src/a.txt")}, h("src"));
    EXPECT_EQ(content("src/Kopie von a.txt"), "new a");
    EXPECT_EQ(content("src/Kopie (2) von a.txt"), "new a");
    // A folder copied into its own parent.
    engine().copy({h("src/sub")}, h("src"));
    EXPECT_EQ(content("src/Kopie von sub/c.txt"), "sea");

    // The name in the target is a hard link or a symbolic link to the source.
    ASSERT_EQ(::link(h("src/a.txt").constData(), h("dst/a.txt").constData()), 0);
    drive->makeDir("dst2");
    ASSERT_EQ(::symlink(h("src/a.txt").constData(), h("dst2/a.txt").constData()), 0);
    // dst/a.txt is a hard link and dst2/a.txt a symbolic link to the source, so both copies must
    // treat the name as the same file and pick a new name rather than ask to replace.
    engine().copy({h("src/a.txt")}, h("dst"));
    engine().copy({h("src/a.txt")}, h("dst2"));
    EXPECT_EQ(content("dst/Kopie von a.txt"), "new a");
    EXPECT_EQ(content("dst2/Kopie von a.txt"), "new a");
    EXPECT_FALSE(windows.askedAny("replace:"));

    // Moved onto itself it stays as it is, and nothing is asked.
    const TreePicture before = picture(drive->hostRoot());
    engine().move({h("src/a.txt")}, h("src"));
    // dst/a.txt is still the hard link to src/a.txt, so this move too is onto itself.
    engine().move({h("src/a.txt")}, h("dst"));
    EXPECT_EQ(picture(drive->hostRoot()), before);
    // `windows` is shared by every engine() above, so this covers all earlier copies as well, not
    // just the two moves.
    EXPECT_TRUE(windows.asked.isEmpty()) << windows.asked.join('\n').toStdString();
}

TEST_F(EngineRules, ANameInOtherLetterCaseIsTheSameNameAndMakesNoTwin) {
    struct Row {
        const char* name;
        ReplaceAnswer answer;
        const char* expected;
    } rows[] = {{"replaced", ReplaceAnswer::Yes, "new a"}, {"kept", ReplaceAnswer::No, "old A"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The tree is rebuilt per row because the first row overwrites A.TXT.
        resetTree();
        drive->makeFile("dst/A.TXT", "old A");
        ScriptedWindows w;
        w.replaceAnswer = row.answer;
        FileOperationEngine(fs, w, progress).copy({h("src/a.txt")}, h("dst"));
        // The question names the existing file by its own spelling, A.TXT.
        EXPECT_EQ(w.asked, QStringList{"replace:A.TXT"});
        EXPECT_EQ(w.lastIncoming.name, "a.txt");
        // 5 is the size of "old A", so lastExisting describes the file already in the target.
        EXPECT_EQ(w.lastExisting.size, 5u);
        const TreePicture target = picture(h("dst"));
        // Only one name survives either way; a replacement keeps the existing spelling A.TXT.
        EXPECT_EQ(target.keys(), QList<QByteArray>{"A.TXT"});
        EXPECT_EQ(target.value("A.TXT"), QByteArray("file:") + row.expected);
    }
}

TEST_F(EngineRules, ReplaceAnswersKeepBothAndToAll) {
    drive->makeFile("src/b.txt", "new b");
    drive->makeFile("dst/a.txt", "old a");
    drive->makeFile("dst/b.txt", "old b");
    windows.replaceAnswer = ReplaceAnswer::KeepBoth;
    engine().copy({h("src/a.txt")}, h("dst"));
    EXPECT_EQ(content("dst/a.txt"), "old a");
    // The number is put before the extension: "a.txt" becomes "a (2).txt".
    EXPECT_EQ(content("dst/a (2).txt"), "new a");

    ScriptedWindows all;
    all.replaceAnswer = ReplaceAnswer::NoToAll;
    // a.txt already has its numbered twin; a.txt asks, and the NoToAll answer also covers b.txt.
    FileOperationEngine(fs, all, progress).copy({h("src/a.txt"), h("src/b.txt")}, h("dst"));
    EXPECT_EQ(all.asked.size(), 1); // the second is answered by "Nein, alle"
    EXPECT_EQ(content("dst/b.txt"), "old b");
}

TEST_F(EngineRules, AMoveWithinOneFileSystemRenamesAndNeverReplacesUnasked) {
    struct stat before, after;
    ASSERT_EQ(::stat(h("src/a.txt").constData(), &before), 0);
    fs.logging = true;
    engine().move({h("src/a.txt"), h("src/sub")}, h("dst"));
    ASSERT_EQ(::stat(h("dst/a.txt").constData(), &after), 0);
    // An unchanged inode shows the file was renamed, not copied and deleted.
    EXPECT_EQ(before.st_ino, after.st_ino) << "moved by a rename";
    EXPECT_EQ(content("dst/sub/c.txt"), "sea");
    EXPECT_FALSE(drive->exists("src/a.txt"));
    // "renameAt replacing" is logged only for a rename with noReplace false, so none happened.
    EXPECT_FALSE(fs.log.join('\n').contains("renameAt replacing"));

    // Onto an existing file: asked; "Nein" keeps both; "Ja" replaces once the
    // moved file is on disk.
    drive->makeFile("src/a.txt", "newer a");
    // With No, both files stay as they were: the source is not moved.
    windows.replaceAnswer = ReplaceAnswer::No;
    engine().move({h("src/a.txt")}, h("dst"));
    EXPECT_EQ(content("src/a.txt"), "newer a");
    EXPECT_EQ(content("dst/a.txt"), "new a");
    windows.replaceAnswer = ReplaceAnswer::Yes;
    fs.log.clear();
    engine().move({h("src/a.txt")}, h("dst"));
    EXPECT_EQ(content("dst/a.txt"), "newer a");
    EXPECT_FALSE(drive->exists("src/a.txt"));
    const QString log = fs.log.join('\n');
    // The replacing rename must come after the sync of the moved file.
    EXPECT_LT(log.indexOf("fsync"), log.indexOf("renameAt replacing a.txt")) << log.toStdString();
    // indexOf gives -1 for a missing entry, which would also pass the check above, so presence is
    // checked on its own.
    EXPECT_GE(log.indexOf("fsync"), 0);
}

TEST_F(EngineRules, FilesGetTheirNameOnlyWhenCompleteAndAreSyncedOnlyToReplace) {
    // A new file is written unnamed and then linked under its name.
    fs.logging = true;
    // An openAt with name "." in dst is logged before linkAt gives the file its name.
    engine().copy({h("src/a.txt")}, h("dst"));
    QString log = fs.log.join('\n');
    EXPECT_LT(log.indexOf("openAt ."), log.indexOf("linkAt a.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains("fsync")) << "a plain new copy needs no sync";

    // A replacement is written under a temporary name, synced, then renamed over the old file.
    fs.log.clear();
    // dst/a.txt now exists, so the default Yes answer makes this a replacement.
    engine().copy({h("src/a.txt")}, h("dst")); // the script says "Ja"
    log = fs.log.join('\n');
    EXPECT_TRUE(log.contains(QRegularExpression("openAt \\.velmora-\\w+\\.part")))
        << log.toStdString();
    EXPECT_GE(log.indexOf("fsync"), 0);
    EXPECT_LT(log.indexOf("fsync"), log.indexOf("renameAt replacing a.txt")) << log.toStdString();

    // A file system that cannot make unnamed files: temporary names, renamed without replacing.
    FaultyFileSystem plain;
    // Every openAt on "." fails with EOPNOTSUPP, without counting or logging, so the engine must
    // fall back to temporary names.
    plain.failCall = "openAt";
    plain.failName = ".";
    plain.failNameErrno = EOPNOTSUPP;
    plain.logging = true;
    FileOperationEngine(plain, windows, progress).copy({h("src/sub")}, h("dst"));
    log = plain.log.join('\n');
    EXPECT_TRUE(log.contains(QRegularExpression("openAt \\.velmora-\\w+\\.part")))
        << log.toStdString();
    // "renameAt" without "replacing" is the noReplace rename onto the final name.
    EXPECT_TRUE(log.contains("renameAt c.txt"));
    EXPECT_EQ(content("dst/sub/c.txt"), "sea");
    // a.txt from before is still there; only sub and its file were added.
    EXPECT_EQ(picture(h("dst")).keys(), (QList<QByteArray>{"a.txt", "sub", "sub/c.txt"}));
}

TEST_F(EngineRules, CancelInTheMiddleOfALargeFileKeepsTheSourceAndLeavesNoPart) {
    // 13 MiB; the cancel below hits the second copyFileRange call, so the test expects the file to
    // need more than one.
    drive->makeFile("src/big.bin", QByteArray(13 << 20, 'x'));
    int ranges = 0;
    fs.beforeCall = [&](const char* call) {
        if (std::strcmp(call, "copyFileRange") == 0 && ++ranges == 2)
            progress.cancel();
    };
    FileOperationEngine e = engine();
    // a.txt comes after the big file, so after a cancel it must never be begun.
    e.copy({h("src/big.bin"), h("src/a.txt")}, h("dst"));
    EXPECT_EQ(e.result(), kernel::ERROR_CANCELLED);
    EXPECT_TRUE(e.aborted());
    // Empty means neither the partial big file, under any name, nor a.txt was left behind.
    EXPECT_TRUE(picture(h("dst")).isEmpty()) << describe(picture(h("dst"))).constData();
    EXPECT_EQ(content("src/big.bin").size(), 13 << 20);
}

TEST_F(EngineRules, AnErrorAtCloseIsAnErrorOfTheCopy) {
    // The target is closed right after its times are set: that close fails.
    bool timesSet = false;
    // beforeCall runs before the counter moves, so calls + 1 is the number this very close gets:
    // with calls at N, failAt becomes N + 1, and ++calls then hits it.
    fs.beforeCall = [&](const char* call) {
        if (std::strcmp(call, "setTimes") == 0)
            timesSet = true;
        else if (std::strcmp(call, "close") == 0 && timesSet && fs.failAt == 0)
            fs.failAt = fs.calls + 1;
    };
    fs.fault = Fault::IoError;
    FileOperationEngine e = engine();
    e.copy({h("src/a.txt")}, h("dst"));
    // Exactly one error question, answered Skip by default.
    EXPECT_EQ(windows.asked.size(), 1);
    EXPECT_TRUE(windows.askedAny("error:C:\\src\\a.txt")) << windows.asked.join('\n').toStdString();
    // The file whose close failed must not stay in the target.
    EXPECT_TRUE(picture(h("dst")).isEmpty()) << describe(picture(h("dst"))).constData();
    EXPECT_NE(e.result(), 0u);
}

TEST_F(EngineRules, LinksStayLinksSpecialFilesAreNeverOpenedLoopsAreErrors) {
    ASSERT_EQ(::symlink("sub/c.txt", h("src/link").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", h("src/dangling").constData()), 0);
    ASSERT_EQ(::mkfifo(h("src/fifo").constData(), 0640), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = h("src/socket");
    // The zero-initialised address keeps a terminating zero, since a path shorter than sun_path
    // leaves at least one zero byte after the copy.
    ASSERT_LT(socketPath.size(), int(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    // Binding creates the socket file in src, which the copy must refuse to open.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    engine().copy({h("src")}, h("dst"));
    ::close(sock);
    const TreePicture target = picture(h("dst/src"));
    // Link targets are copied as written, relative, without following them.
    EXPECT_EQ(target.value("link"), "link:sub/c.txt");
    EXPECT_EQ(target.value("dangling"), "link:nowhere");
    EXPECT_EQ(target.value("fifo"), "fifo");
    // The socket is not recreated, only reported by message.
    EXPECT_FALSE(target.contains("socket"));
    EXPECT_TRUE(windows.askedAny("message:\"C:\\src\\socket\" ist keine gewöhnliche Datei"))
        << windows.asked.join('\n').toStdString();
    EXPECT_EQ(target.value("sub/c.txt"), "file:sea");
}

// A folder that shows up again below itself (as a bind mount would make it).
class LoopingFileSystem : public FaultyFileSystem {
public:
    QByteArray loopName, loopTo;
    // Stat of loopName answers with the identity of loopTo, an ancestor, as if the folder appeared
    // again below itself; other names pass through.
    int statAt(int dir, const QByteArray& name, struct stat& st, bool follow) override {
        if (name == loopName)
            return FaultyFileSystem::statAt(AT_FDCWD, loopTo, st, follow);
        return FaultyFileSystem::statAt(dir, name, st, follow);
    }
};

TEST_F(EngineRules, AFolderLoopIsAnErrorNotAHang) {
    drive->makeDir("src/sub/again");
    LoopingFileSystem looping;
    looping.loopName = "again";
    looping.loopTo = h("src");
    FileOperationEngine(looping, windows, progress).copy({h("src")}, h("dst"));
    // The loop is reported at the folder that repeats, and the copy goes on.
    EXPECT_TRUE(windows.askedAny("error:C:\\src\\sub\\again"))
        << windows.asked.join('\n').toStdString();
    EXPECT_EQ(content("dst/src/sub/c.txt"), "sea");
    EXPECT_EQ(content("dst/src/a.txt"), "new a");
}

TEST_F(EngineRules, AnUnreadableFolderIsReportedAndTheRestIsDone) {
    drive->makeDir("src/secret");
    drive->makeFile("src/secret/s.txt", "hidden");
    struct Row {
        const char* name;
        const char* call;
    } rows[] = {{"cannot open", "openAt"}, {"cannot list", "listFolder"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fault matches name "secret" on every try; for listFolder the name is the folder's
        // own last path part, taken from its descriptor.
        FaultyFileSystem failing;
        failing.failCall = row.call;
        failing.failName = "secret";
        failing.failNameErrno = EACCES;
        ScriptedWindows w;
        FileOperationEngine(failing, w, progress).copy({h("src")}, h("dst"));
        EXPECT_TRUE(w.askedAny("error:C:\\src\\secret: Zugriff verweigert"))
            << w.asked.join('\n').toStdString();
        EXPECT_EQ(content("dst/src/a.txt"), "new a");
        EXPECT_EQ(content("dst/src/sub/c.txt"), "sea");
        EXPECT_FALSE(drive->exists("dst/src/secret/s.txt"));

        // A delete never takes a folder it cannot list for an empty one.
        ScriptedWindows d;
        // The same failing file system is used, so the delete cannot open or list secret either.
        FileOperationEngine(failing, d, progress).remove({h("src")});
        // The folder it could not list keeps its contents.
        EXPECT_EQ(content("src/secret/s.txt"), "hidden");
        EXPECT_TRUE(d.askedAny("error:C:\\src\\secret"));
        // The delete removed the rest, so the tree is rebuilt and secret added again, as buildTree
        // does not make it.
        resetTree();
        drive->makeDir("src/secret");
        drive->makeFile("src/secret/s.txt", "hidden");
    }
}

TEST_F(EngineRules, TimesAndPermissionsAreKept) {
    drive->makeFile("src/sub/ro.txt", "read only");
    ASSERT_EQ(::chmod(h("src/sub/ro.txt").constData(), 0444), 0);
    ASSERT_EQ(::chmod(h("src/a.txt").constData(), 0640), 0);
    ASSERT_EQ(::chmod(h("src/sub").constData(), 0750), 0);
    // Both atime and mtime are 1000000000 seconds; only mtime has nanoseconds, 123456789, so a
    // copy that drops them is caught.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
    for (const char* path : {"src/a.txt", "src/sub/ro.txt", "src/sub"})
        ASSERT_EQ(::utimensat(AT_FDCWD, h(path).constData(), times, 0), 0);
    engine().copy({h("src/a.txt"), h("src/sub")}, h("dst"));
    struct Row {
        const char* source;
        const char* target;
    } rows[] = {
        {"src/a.txt", "dst/a.txt"}, {"src/sub/ro.txt", "dst/sub/ro.txt"}, {"src/sub", "dst/sub"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        struct stat s, t;
        ASSERT_EQ(::lstat(h(row.source).constData(), &s), 0);
        ASSERT_EQ(::lstat(h(row.target).constData(), &t), 0);
        // st_mode includes the type bits, so a folder copied as a file would also fail.
        EXPECT_EQ(s.st_mode, t.st_mode);
        EXPECT_EQ(s.st_mtim.tv_sec, t.st_mtim.tv_sec);
        EXPECT_EQ(s.st_mtim.tv_nsec, t.st_mtim.tv_nsec);
        // Only the owner is compared; the test user owns both sides.
        EXPECT_EQ(s.st_uid, t.st_uid);
    }
}

TEST_F(EngineRules, AFullDiskStopsWithItsMessageAndKeepsWhatIsComplete) {
    drive->makeFile("src/b.txt", "bee");
    drive->makeFile("src/d.txt", "dee");
    int ranges = 0;
    FaultyFileSystem full;
    // The second copyFileRange call is made to fail with ENOSPC; by the expectation below it is
    // b.txt's first.
    full.beforeCall = [&](const char* call) {
        if (std::strcmp(call, "copyFileRange") == 0 && ++ranges == 2)
            full.failAt = full.calls + 1; // this very call fails
    };
    full.fault = Fault::NoSpace;
    FileOperationEngine e(full, windows, progress);
    e.copy({h("src/a.txt"), h("src/b.txt"), h("src/d.txt")}, h("dst"));
    EXPECT_EQ(e.result(), kernel::ERROR_DISK_FULL);
    // A full disk stops the whole operation with a single message, not an error question per item.
    EXPECT_EQ(windows.asked,
              QStringList{"message:" + kernel::SysErrorText(kernel::ERROR_DISK_FULL)});
    // a.txt was complete; b.txt failed; d.txt was never begun.
    EXPECT_EQ(picture(h("dst")).keys(), QList<QByteArray>{"a.txt"});
    EXPECT_EQ(content("dst/a.txt"), "new a");
}

TEST_F(EngineRules, RenameNeverReplacesButMayChangeTheCaseOfItsOwnName) {
    drive->makeFile("src/b.txt", "bee");
    struct Row {
        const char* name;
        const char* from;
        const char* to;
        bool renamed;
    } rows[] = {{"new name", "src/a.txt", "src/neu.txt", true},
                {"case of its own name", "src/neu.txt", "src/NEU.txt", true},
                {"onto another file", "src/NEU.txt", "src/b.txt", false},
                {"onto a case twin of another file", "src/NEU.txt", "src/B.TXT", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedWindows w;
        FileOperationEngine e(fs, w, progress);
        e.rename(h(row.from), h(row.to));
        // The old name must be gone exactly when the rename is expected to succeed.
        EXPECT_EQ(drive->exists(row.from), !row.renamed);
        // A refused rename sets a non-zero result; the questions are printed when this check
        // fails.
        EXPECT_EQ(e.result() == 0, row.renamed) << w.asked.join('\n').toStdString();
    }
    // The refused rows left b.txt's content untouched.
    EXPECT_EQ(content("src/b.txt"), "bee");
    EXPECT_EQ(content("src/NEU.txt"), "new a");
}

TEST_F(EngineRules, ADeleteRemovesTheTreeAndKeepsWhatItCouldNotRemove) {
    drive->makeFile("src/sub/keep.txt", "keep");
    FaultyFileSystem failing;
    failing.failCall = "unlinkAt";
    failing.failName = "keep.txt";
    failing.failNameErrno = EACCES;
    FileOperationEngine e(failing, windows, progress);
    e.remove({h("src")});
    // Only the file that failed to unlink and the folder holding it remain; src itself stays
    // because it is not empty.
    EXPECT_EQ(picture(h("src")).keys(), (QList<QByteArray>{"sub", "sub/keep.txt"}));
    EXPECT_NE(e.result(), 0u);
}

} // namespace

namespace {

TEST_F(EngineRules, EveryChangeIsAnnounced) {
    std::vector<std::tuple<ChangeKind, QByteArray, QByteArray>> heard;
    // The callback takes this mutex before touching heard, so calls from any thread append one at
    // a time.
    std::mutex mutex;
    setChangeAnnouncer([&](ChangeKind kind, const QByteArray& path, const QByteArray& newPath) {
        std::lock_guard lock(mutex);
        // Cutting the root's length leaves paths starting with "/", e.g. "/dst/sub".
        heard.emplace_back(kind, path.mid(drive->hostRoot().size()),
                           newPath.mid(drive->hostRoot().size()));
    });
    engine().copy({h("src/sub")}, h("dst"));
    engine().move({h("src/a.txt")}, h("dst"));
    engine().remove({h("dst/sub")});
    // The announcer captures locals by reference, so it is cleared before they go out of scope.
    setChangeAnnouncer(nullptr);
    using Heard = std::tuple<ChangeKind, QByteArray, QByteArray>;
    // Each folder is announced before its file on copy and after it on delete, and the move within
    // one file system comes as one rename.
    EXPECT_EQ(heard, (std::vector<Heard>{
                         {ChangeKind::FolderCreated, "/dst/sub", ""},
                         {ChangeKind::Created, "/dst/sub/c.txt", ""},
                         {ChangeKind::Renamed, "/src/a.txt", "/dst/a.txt"},
                         {ChangeKind::Deleted, "/dst/sub/c.txt", ""},
                         {ChangeKind::FolderDeleted, "/dst/sub", ""},
                     }));
}

} // namespace
