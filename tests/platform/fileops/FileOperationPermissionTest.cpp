// Permission cases, run as an unprivileged user: a forked child drops to
// "nobody" (the tests run as root in CI, where no access is ever denied).

#include "platform/fileops/FileOperationEngine.h"

#include "FileOpsSupport.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>

using namespace fileops_test;

namespace {

// Runs `check` in a child as "nobody"; its failures come back as messages.
void runUnprivileged(const QByteArray& tree, const std::function<QStringList()>& check) {
    // Starts from the test's own ids; only a run as root swaps them for nobody's, so an already
    // unprivileged run keeps its ids and the child skips the drop below.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        // The ASSERT returns from this helper when nobody is missing, before anything is chowned
        // or forked.
        ASSERT_NE(nobody, nullptr) << "no user nobody";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The private tree belongs to the user the child becomes.
        ASSERT_EQ(::system(("chown -R " + QByteArray::number(uid) + ":" + QByteArray::number(gid) +
                            " '" + tree + "'")
                               .constData()),
                  0);
    }
    int pipeFds[2];
    // The pipe carries the child's failure text to the parent: the child writes to end 1 and the
    // parent reads end 0.
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The child runs `check` alone, and gtest results inside it would not reach the parent, so
    // outcomes travel back only as text and an exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Supplementary groups and the gid are changed while still root, because after setresuid
        // the process may no longer change them; any failure exits with 3, which the parent
        // reports as a failed drop.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                                ::setresuid(uid, uid, uid) != 0))
            ::_exit(3);
        // An empty list joins to an empty array, so exit 0 means every CHECK_THAT held and any
        // message makes it 1.
        const QByteArray failures = check().join('\n').toUtf8();
        (void)!::write(pipeFds[1], failures.constData(), std::size_t(failures.size()));
        ::_exit(failures.isEmpty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray report;
    char buffer[4096];
    // Reads until end-of-file, which comes only when the child's write end closes; the parent
    // closed its own copy first, or the loop would never end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    // The child is reaped only after the pipe is drained, so a child blocked on a full pipe cannot
    // stall the wait.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
    // Any non-zero status other than 3 prints the child's collected messages as the failure.
    EXPECT_EQ(WEXITSTATUS(status), 0) << report.constData();
}

// Records the failing line and the condition's source text instead of asserting, because it runs
// in the forked child, where only the returned list reaches the parent; do/while(0) keeps it one
// statement after an if.
#define CHECK_THAT(condition, failures)                                                            \
    do {                                                                                           \
        if (!(condition))                                                                          \
            failures << QStringLiteral("line %1: %2")                                              \
                            .arg(__LINE__)                                                         \
                            .arg(QString::fromLatin1(#condition));                                 \
    } while (0)

class Unprivileged : public TempTreeTest {
protected:
    // The root is opened to 0755 so nobody can enter it, and private.txt gets 0600 so the copy's
    // mode can be told apart from the other files'.
    void buildTree() override {
        ::chmod(drive->hostRoot().constData(), 0755);
        drive->makeDir("src");
        drive->makeDir("src/secret");
        drive->makeDir("src/locked");
        drive->makeDir("dst");
        drive->makeDir("readonly");
        drive->makeFile("src/a.txt", "aaa");
        drive->makeFile("src/private.txt", "mine");
        drive->makeFile("src/secret/s.txt", "hidden");
        drive->makeFile("src/locked/keep.txt", "keep");
        ::chmod(drive->host("src/private.txt").constData(), 0600);
    }
    // Rights that bind only an unprivileged user, set after the tree was given to it.
    void lock() {
        ::chmod(drive->host("src/secret").constData(), 0);
        ::chmod(drive->host("src/locked").constData(), 0555);
        ::chmod(drive->host("readonly").constData(), 0555);
    }
    QByteArray h(const QByteArray& relative) const { return drive->host(relative); }
};

// lock() runs in the parent before the chown; chown keeps the modes, so the locks still bind the
// child.
TEST_F(Unprivileged, AnUnreadableFolderIsSkippedAndTheRestIsCopiedWithoutWiderRights) {
    lock();
    runUnprivileged(drive->hostRoot(), [&] {
        QStringList failures;
        ::umask(0); // nothing narrows the new files but the source's own rights
        ScriptedWindows windows;
        OperationProgress progress;
        // The engine is built inside the child, so every file access it makes is done as the
        // unprivileged user.
        FileOperationEngine engine(realFileSystem(), windows, progress);
        engine.copy({h("src")}, h("dst"));
        // The default Skip answer lets the copy go on past the unreadable folder, which is
        // reported by its C: path.
        CHECK_THAT(windows.askedAny("error:C:\\src\\secret: Zugriff verweigert"), failures);
        // With modes on, each value ends in " mode:" and the octal permission bits, e.g. "file:aaa
        // mode:644".
        const TreePicture copied = picture(h("dst/src"), true);
        CHECK_THAT(copied.value("a.txt") == "file:aaa mode:644", failures);
        CHECK_THAT(copied.value("private.txt") == "file:mine mode:600", failures);
        CHECK_THAT(copied.value("locked/keep.txt") == "file:keep mode:644", failures);
        // The copy keeps the source folder's 555 even though keep.txt was written into it, so the
        // folder's mode must be set only after its contents.
        CHECK_THAT(copied.value("locked") == "dir mode:555", failures);
        CHECK_THAT(!copied.contains("secret/s.txt"), failures);
        // The asked questions and the picture go back only when something failed, as extra context
        // in the report.
        if (!failures.isEmpty())
            failures << windows.asked << QString::fromUtf8(describe(copied));
        return failures;
    });
}

TEST_F(Unprivileged, ADeleteKeepsWhatItMayNotRemoveAndSaysSo) {
    lock();
    runUnprivileged(drive->hostRoot(), [&] {
        QStringList failures;
        ScriptedWindows windows;
        OperationProgress progress;
        FileOperationEngine engine(realFileSystem(), windows, progress);
        engine.remove({h("src")});
        // keep.txt sits in a 0555 folder, so the unprivileged user cannot unlink it.
        CHECK_THAT(windows.askedAny("error:C:\\src\\locked\\keep.txt: Zugriff verweigert"),
                   failures);
        CHECK_THAT(windows.askedAny("error:C:\\src\\secret: Zugriff verweigert"), failures);
        // The file it could not remove must still exist, while a.txt, in a writable folder, must
        // be gone.
        CHECK_THAT(::access(h("src/locked/keep.txt").constData(), F_OK) == 0, failures);
        CHECK_THAT(::access(h("src/a.txt").constData(), F_OK) != 0, failures);
        if (!failures.isEmpty())
            failures << windows.asked;
        return failures;
    });
}

TEST_F(Unprivileged, AReadOnlyTargetGetsNothingNotEvenATemporaryFile) {
    lock();
    runUnprivileged(drive->hostRoot(), [&] {
        QStringList failures;
        ScriptedWindows windows;
        OperationProgress progress;
        FileOperationEngine engine(realFileSystem(), windows, progress);
        engine.copy({h("src/a.txt")}, h("readonly"));
        engine.move({h("src/private.txt")}, h("readonly"));
        // Each of the two operations is expected to raise exactly one question.
        CHECK_THAT(windows.asked.size() == 2, failures);
        // An empty picture means no name at all was created in readonly, not even a temporary one.
        CHECK_THAT(picture(h("readonly")).isEmpty(), failures);
        // Without modes the value is just "file:" and the content, so the failed move left the
        // source untouched.
        CHECK_THAT(picture(h("src")).value("private.txt") == "file:mine", failures);
        CHECK_THAT(engine.result() == kernel::ERROR_ACCESS_DENIED, failures);
        if (!failures.isEmpty())
            failures << windows.asked;
        return failures;
    });
}

} // namespace
