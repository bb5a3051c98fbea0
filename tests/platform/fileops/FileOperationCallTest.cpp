// SHFileOperation as its callers use it: the record, the path mapping, the
// worker with its questions on the caller's thread, the progress window.

#include "platform/fileops/FileOperation.h"
#include "platform/fileops/FileOperationEngine.h"
#include "platform/fileops/OperationRunner.h"
#include "platform/kernel/SystemErrors.h"

#include "FileOpsSupport.h"

#include <QApplication>
#include <QThread>
#include <condition_variable>
#include <sys/statfs.h>

using namespace fileops_test;
using kernel::UINT;

namespace {

// Builds the list form pFrom and pTo take: each path followed by a zero byte, then one more zero.
// {"C:\a"} gives the six bytes 'C', ':', '\', 'a', 0, 0, and an empty list gives a single zero
// byte.
QByteArray zeroList(std::initializer_list<const char*> paths) {
    QByteArray list;
    for (const char* p : paths) {
        list += p;
        list += '\0';
    }
    list += '\0';
    return list;
}

TEST(FileOperationRecord, SourceListsAreZeroSeparatedAndEndedByAnEmptyOne) {
    struct Row {
        const char* name;
        QByteArray list;
        // An empty QList means the list parses to no paths; nullopt means it must be rejected, as
        // when the closing empty entry is missing or the buffer has no bytes at all.
        std::optional<QList<QByteArray>> expected;
    } rows[] = {
        {"empty list", QByteArray(1, '\0'), QList<QByteArray>{}},
        {"one path", zeroList({"C:\\a"}), QList<QByteArray>{"C:\\a"}},
        {"three paths", zeroList({"C:\\a", "C:\\b c", "D:\\"}),
         QList<QByteArray>{"C:\\a", "C:\\b c", "D:\\"}},
        {"no final zero", QByteArray("C:\\a\0", 5), std::nullopt},
        {"nothing at all", QByteArray(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseZeroList(row.list), row.expected);
    }
}

class FileOperationCall : public TempTreeTest {
protected:
    void buildTree() override {
        drive->makeDir("src");
        drive->makeDir("dst");
        drive->makeFile("src/a.txt", "aaa");
        drive->makeFile("src/b.txt", "bbb");
    }
    void SetUp() override {
        TempTreeTest::SetUp();
        windows = std::make_shared<ScriptedWindows>();
        setOperationWindows(windows);
    }
    // The windows, the hook and the file system are set through global setters, so each is cleared
    // here to keep one test's fakes out of the next.
    void TearDown() override {
        setOperationWindows(nullptr);
        setFileOperationHookForTesting(nullptr);
        setFileSystemForTesting(nullptr);
    }
    // Only the fields the tests vary are filled; from and to must outlive the call since pFrom and
    // pTo point into them. aborted, when given, receives fAnyOperationsAborted.
    int call(UINT operation, const QByteArray& from, const QByteArray& to, std::uint16_t flags = 0,
             bool* aborted = nullptr) {
        SHFILEOPSTRUCTA op;
        op.wFunc = operation;
        op.pFrom = from;
        op.pTo = to;
        op.fFlags = flags;
        const int rc = SHFileOperationA(&op);
        if (aborted)
            *aborted = op.fAnyOperationsAborted;
        return rc;
    }
    std::shared_ptr<ScriptedWindows> windows;
};

TEST_F(FileOperationCall, TheHookSeesExactlyWhatReachedTheEngine) {
    std::vector<fileops::FileOperationCall> seen;
    // The hook takes the place of the engine: what it returns and sets in aborted comes back as
    // the call's result and as fAnyOperationsAborted.
    setFileOperationHookForTesting([&](const fileops::FileOperationCall& c, bool& aborted) {
        seen.push_back(c);
        aborted = true;
        return 7;
    });
    bool aborted = false;
    EXPECT_EQ(call(FO_MOVE, zeroList({"C:\\src\\a.txt", "C:\\src\\b.txt"}), zeroList({"C:\\dst"}),
                   0, &aborted),
              7);
    EXPECT_TRUE(aborted);
    // Even an empty source list reaches the hook, so the hook runs before the check that turns
    // such a call into a no-op.
    EXPECT_EQ(call(FO_COPY, QByteArray(1, '\0'), zeroList({"C:\\dst"})), 7);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].operation, UINT(FO_MOVE));
    EXPECT_EQ(seen[0].sources, (QList<QByteArray>{"C:\\src\\a.txt", "C:\\src\\b.txt"}));
    EXPECT_EQ(seen[0].target, "C:\\dst");
    EXPECT_EQ(seen[0].flags, 0);
    EXPECT_TRUE(seen[1].sources.isEmpty());
    EXPECT_TRUE(drive->exists("src/a.txt")) << "the hook replaces the work";
}

TEST_F(FileOperationCall, AnEmptySourceListDoesNothing) {
    EXPECT_EQ(call(FO_COPY, QByteArray(1, '\0'), zeroList({"C:\\dst"})), 0);
    EXPECT_EQ(call(FO_DELETE, QByteArray(1, '\0'), {}), 0);
    EXPECT_TRUE(windows->asked.isEmpty());
    EXPECT_EQ(windows->progressShown, 0);
}

TEST_F(FileOperationCall, PathsAreMappedIgnoringCaseAndQuestionsRunOnTheCallersThread) {
    drive->makeFile("dst/a.txt", "old");
    QThread* asker = nullptr;
    windows->replaceAnswer = ReplaceAnswer::Yes;
    // The scripted answer records the thread it runs on.
    class ThreadCheck : public ScriptedWindows {
    public:
        QThread** thread;
        ReplaceAnswer askReplace(const FileFacts& e, const FileFacts& i) override {
            *thread = QThread::currentThread();
            return ScriptedWindows::askReplace(e, i);
        }
    };
    auto checking = std::make_shared<ThreadCheck>();
    checking->thread = &asker;
    setOperationWindows(checking);
    // Names match ignoring case: c:\SRC\A.TXT is src/a.txt and C:\DST is dst, so the existing
    // dst/a.txt brings one replace question and b.txt is copied without one.
    EXPECT_EQ(call(FO_COPY, zeroList({"c:\\SRC\\A.TXT", "C:\\src\\b.txt"}), zeroList({"C:\\DST"})),
              0);
    // Whatever thread does the copying, the question is asked on the thread that called
    // SHFileOperationA.
    EXPECT_EQ(asker, QThread::currentThread());
    EXPECT_EQ(checking->asked, QStringList{"replace:a.txt"});
    EXPECT_EQ(picture(drive->host("dst")),
              (TreePicture{{"a.txt", "file:aaa"}, {"b.txt", "file:bbb"}}));
}

TEST_F(FileOperationCall, MissingSourcesAndTargetsAreReported) {
    windows->errorAnswer = ErrorAnswer::Skip;
    // "Q:" is no drive; the second source does not exist; the third is copied.
    const int rc = call(FO_COPY, zeroList({"Q:\\x.txt", "C:\\src\\fehlt.txt", "C:\\src\\a.txt"}),
                        zeroList({"C:\\dst"}));
    EXPECT_EQ(rc, int(kernel::ERROR_FILE_NOT_FOUND));
    const QString notFound = kernel::SysErrorText(kernel::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(windows->asked, (QStringList{"error:Q:\\x.txt: " + notFound,
                                           "error:C:\\src\\fehlt.txt: " + notFound}));
    EXPECT_TRUE(drive->exists("dst/a.txt"));

    windows->asked.clear();
    // A missing target folder is reported once for the whole call, not once per source.
    EXPECT_EQ(
        call(FO_COPY, zeroList({"C:\\src\\a.txt", "C:\\src\\b.txt"}), zeroList({"C:\\nicht\\da"})),
        int(kernel::ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(windows->asked.size(), 1);
}

TEST_F(FileOperationCall, NamesAreTakenLiterally) {
    drive->makeFile("src/*", "star");
    drive->makeFile("src/a?", "question");
    // "*" and "?" are no wildcards: such a path names no file at all.
    windows->errorAnswer = ErrorAnswer::Skip;
    EXPECT_EQ(call(FO_COPY, zeroList({"C:\\src\\*", "C:\\src\\a?"}), zeroList({"C:\\dst"})),
              int(kernel::ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(picture(drive->host("dst")).isEmpty());
    // Nor does *.txt match a.txt and b.txt for a delete, so src keeps its four files: a.txt,
    // b.txt, * and a?.
    EXPECT_EQ(call(FO_DELETE, zeroList({"C:\\src\\*.txt"}), {}, FOF_NOCONFIRMATION | FOF_NOERRORUI),
              int(kernel::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(picture(drive->host("src")).size(), 4);
    // The host files named "*" and "a?" are reached by their Windows names.
    const QByteArray star = "C:\\src\\" + QString(QChar(0xF02A)).toUtf8();
    const QByteArray question = "C:\\src\\a" + QString(QChar(0xF03F)).toUtf8();
    EXPECT_EQ(
        call(FO_COPY, zeroList({star.constData(), question.constData()}), zeroList({"C:\\dst"})),
        0);
    EXPECT_EQ(picture(drive->host("dst")),
              (TreePicture{{"*", "file:star"}, {"a?", "file:question"}}));
}

TEST_F(FileOperationCall, ACopyOntoItselfByCaseTwinOfItsPathMakesACopy) {
    // C:\SRC\A.TXT into C:\src names a.txt's own folder by a case twin, so the copy is not refused
    // but made under a new name beside the original.
    EXPECT_EQ(call(FO_COPY, zeroList({"C:\\SRC\\A.TXT"}), zeroList({"C:\\src"})), 0);
    EXPECT_EQ(picture(drive->host("src")).value("Kopie von a.txt"), "file:aaa");
    // With the first copy name taken, the next copy is numbered; the trailing backslash still
    // names src.
    EXPECT_EQ(
        call(FO_COPY, zeroList({"C:\\src\\a.txt"}), zeroList({"C:\\src\\"}), FOF_RENAMEONCOLLISION),
        0);
    EXPECT_EQ(picture(drive->host("src")).value("Kopie (2) von a.txt"), "file:aaa");
}

TEST_F(FileOperationCall, RenameTakesTheNewNameAsWritten) {
    // Renaming a.txt to A.txt differs only in case and is still carried out, leaving the name as
    // written.
    EXPECT_EQ(call(FO_RENAME, zeroList({"C:\\src\\a.txt"}), zeroList({"C:\\src\\A.txt"})), 0);
    EXPECT_EQ(picture(drive->host("src")).keys(), (QList<QByteArray>{"A.txt", "b.txt"}));
    // B.TXT matches the existing b.txt ignoring case, so this rename fails and neither file
    // changes.
    EXPECT_NE(
        call(FO_RENAME, zeroList({"C:\\src\\A.txt"}), zeroList({"C:\\src\\B.TXT"}), FOF_NOERRORUI),
        0);
    EXPECT_EQ(picture(drive->host("src")).keys(), (QList<QByteArray>{"A.txt", "b.txt"}));
}

// A file system whose copying waits until the progress window has shown,
// so that the window's delay is seen without timing the test.
class WaitingFileSystem : public FaultyFileSystem {
public:
    std::mutex mutex;
    std::condition_variable shown;
    bool progressShown = false;
    // Each call waits, for at most 20 seconds, until the progress window has shown, and copies at
    // most 4096 bytes, so the 1 MiB file needs at least 256 calls and cannot finish before the
    // window appears unless the wait times out.
    ssize_t copyFileRange(int from, int to, std::size_t n) override {
        std::unique_lock lock(mutex);
        shown.wait_for(lock, std::chrono::seconds(20), [&] { return progressShown; });
        return FaultyFileSystem::copyFileRange(from, to, n > 4096 ? 4096 : n);
    }
};

TEST_F(FileOperationCall, TheProgressShowsForALongOperationAndItsCancelStopsIt) {
    drive->makeFile("src/big.bin", QByteArray(1 << 20, 'b'));
    WaitingFileSystem waiting;
    setFileSystemForTesting(&waiting);
    // The window cancels before it releases the copy, so the cancel is already set when copying
    // goes on.
    windows->onShowProgress = [&](const std::function<void()>& cancel) {
        cancel();
        std::lock_guard lock(waiting.mutex);
        waiting.progressShown = true;
        waiting.shown.notify_all();
    };
    bool aborted = false;
    const int rc = call(FO_COPY, zeroList({"C:\\src\\big.bin", "C:\\src\\a.txt"}),
                        zeroList({"C:\\dst"}), 0, &aborted);
    EXPECT_EQ(windows->progressShown, 1);
    EXPECT_EQ(rc, int(kernel::ERROR_CANCELLED));
    EXPECT_TRUE(aborted);
    // The cancelled big.bin leaves no partial file in dst, and a.txt, after it, is never copied.
    EXPECT_TRUE(picture(drive->host("dst")).isEmpty())
        << describe(picture(drive->host("dst"))).constData();
    // Picture values are "file:" and the bytes, so 1 MiB plus 5 means the source is whole.
    EXPECT_EQ(picture(drive->host("src")).value("big.bin").size(), (1 << 20) + 5);

    // Silent: no window, however long it takes (here the copy goes on by itself).
    windows->onShowProgress = nullptr;
    // Marked as shown so the copy does not wait; FOF_SILENT then keeps the window count at 1.
    waiting.progressShown = true;
    EXPECT_EQ(call(FO_COPY, zeroList({"C:\\src\\a.txt"}), zeroList({"C:\\dst"}), FOF_SILENT), 0);
    EXPECT_EQ(windows->progressShown, 1);
}

TEST_F(FileOperationCall, DeleteAsksAndMovesToTheTrashOrDeletesForGood) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // The trash lives under XDG_DATA_HOME, so pointing it into the tree puts trashed files at
    // data/Trash/files.
    qputenv("XDG_DATA_HOME", drive->host("data"));
    struct Row {
        const char* name;
        std::uint16_t flags;
        bool shift;
        bool answer;
        // The question as recorded: delete, then 1 for a delete for good or 0 for the trash, then
        // the number of items, here 2.
        QString question;
        bool inTrash;
        bool gone;
    } rows[] = {
        {"to the trash", FOF_ALLOWUNDO, false, true, "delete:0:2", true, true},
        {"with Shift for good", FOF_ALLOWUNDO, true, true, "delete:1:2", false, true},
        {"without undo for good", 0, false, true, "delete:1:2", false, true},
        {"answered No", FOF_ALLOWUNDO, false, false, "delete:0:2", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        windows->asked.clear();
        windows->shift = row.shift;
        windows->deleteAnswer = row.answer;
        bool aborted = false;
        call(FO_DELETE, zeroList({"C:\\src\\a.txt", "C:\\src\\b.txt"}), {}, row.flags, &aborted);
        EXPECT_EQ(windows->asked, QStringList{row.question});
        EXPECT_EQ(windows->deleteNames, (QStringList{"a.txt", "b.txt"}));
        EXPECT_EQ(!drive->exists("src/a.txt"), row.gone);
        EXPECT_EQ(drive->exists("data/Trash/files/a.txt"), row.inTrash);
        // A No answer keeps both files and marks the operation aborted.
        EXPECT_EQ(aborted, !row.answer);
        resetTree();
        qputenv("XDG_DATA_HOME", drive->host("data"));
    }
    qputenv("XDG_DATA_HOME", previous);
}

TEST(FileOperationAcrossFileSystems, AMoveCopiesThenDeletesTheSource) {
    TempDrive drive;
    // mkdtemp fills in the XXXXXX in place, so it is given the array's writable data.
    QByteArray pattern = "/dev/shm/velmora-test-XXXXXX";
    struct stat a, b;
    if (::stat("/dev/shm", &b) != 0 || !::mkdtemp(pattern.data()))
        GTEST_SKIP() << "no /dev/shm here";
    const QByteArray other = pattern;
    ASSERT_EQ(::stat(drive.hostRoot().constData(), &a), 0);
    // Only different devices make this a move across file systems; on one device the folder is
    // removed and the test skipped.
    if (a.st_dev == b.st_dev) {
        removeHostTree(other);
        GTEST_SKIP() << "the temporary folder and /dev/shm are one file system";
    }
    drive.makeDir("src");
    drive.makeDir("src/sub");
    drive.makeFile("src/a.txt", "aaa");
    drive.makeFile("src/sub/c.txt", QByteArray(100000, 'c'));
    ASSERT_EQ(::symlink("a.txt", drive.host("src/link").constData()), 0);
    const TreePicture before = picture(drive.host("src"), true);

    FaultyFileSystem fs;
    fs.logging = true;
    ScriptedWindows windows;
    OperationProgress progress;
    FileOperationEngine engine(fs, windows, progress);
    // The engine is driven directly, with a logging fake file system so the order of its calls can
    // be checked.
    engine.move({drive.host("src")}, other);
    EXPECT_EQ(engine.result(), 0u) << windows.asked.join('\n').toStdString();
    EXPECT_FALSE(drive.exists("src"));
    EXPECT_EQ(picture(other + "/src", true), before);
    // Nothing of the source went before the copy was made durable.
    const QString log = fs.log.join('\n');
    // syncFs must appear, and before the unlink of c.txt: the source is removed only after the
    // copy is flushed.
    EXPECT_GE(log.indexOf("syncFs"), 0);
    EXPECT_LT(log.indexOf("syncFs"), log.indexOf("unlinkAt c.txt")) << log.toStdString();
    removeHostTree(other);
}

} // namespace
