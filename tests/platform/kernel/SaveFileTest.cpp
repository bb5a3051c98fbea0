/*
 * Tests the atomic save: written data stays out of sight until commit, which replaces the target
 * whole and keeps its permissions. A failure, a cancel, or dropping the object without a commit
 * leaves the old file in place, and no temporary file remains. A hook swaps the low-level write
 * function so that writes can be made to fail. Only a regular, writable target, possibly reached
 * through a symlink, is accepted, and a refusal happens at open.
 */
#include "platform/kernel/SaveFile.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using kernel::TSaveFile;

class SaveFile : public ::testing::Test {
protected:
    // The write hook is global, so it is reset after each test. A test that fails midway then
    // cannot leave writes failing in later tests.
    void TearDown() override { TSaveFile::setWriteFunctionForTesting({}); }
    QByteArray read(const QByteArray& relative) {
        QFile file(QFile::decodeName(drive.host(relative)));
        // The "<missing>" marker makes an absent file show up clearly in a failed comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Everything in the tree's root: no temporary file may be left behind.
    QStringList entries() {
        return QDir(QFile::decodeName(drive.hostRoot()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    mode_t mode(const QByteArray& relative) {
        struct stat st;
        // Only the permission bits (07777) are kept. A missing file gives 0.
        return ::stat(drive.host(relative).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDrive drive;
};

TEST_F(SaveFile, CommitReplacesTheFileWholeAndKeepsItsPermissions) {
    drive.makeFile("a.ini", "old");
    ASSERT_EQ(::chmod(drive.host("a.ini").constData(), 0640), 0);
    TSaveFile file(drive.host("a.ini"));
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(file.write(QByteArray("new ")));
    EXPECT_TRUE(file.write(QByteArray("text")));
    EXPECT_EQ(read("a.ini"), "old"); // nothing changes before the commit
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read("a.ini"), "new text");
    EXPECT_EQ(mode("a.ini"), 0640u);
    EXPECT_EQ(entries(), QStringList{"a.ini"});

    TSaveFile fresh(drive.host("b.ini"));
    ASSERT_TRUE(fresh.open());
    ASSERT_TRUE(fresh.commit());
    // umask can only be read by setting it, so the test sets it to 0 and immediately restores it.
    // For example, a mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode("b.ini"), 0666u & ~mask);
}

// Whatever goes wrong before the commit, the old file stays whole and no
// temporary file is left.
TEST_F(SaveFile, AFailureOrACancelKeepsTheOldFile) {
    enum Ending { FailingWrite, Cancel, DroppedWithoutCommit };
    const struct {
        const char* what;
        Ending ending;
    } cases[] = {
        {"the disk fills up", FailingWrite},
        {"cancelled", Cancel},
        {"dropped without a commit", DroppedWithoutCommit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drive.makeFile("a.ini", "old");
        {
            TSaveFile file(drive.host("a.ini"));
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.write(QByteArray("partly")));
            if (c.ending == FailingWrite) {
                TSaveFile::setWriteFunctionForTesting([](int, const void*, std::size_t) -> ssize_t {
                    errno = ENOSPC;
                    return -1;
                });
                EXPECT_FALSE(file.write(QByteArray("more")));
                TSaveFile::setWriteFunctionForTesting({});
                // The error sticks: later writes and the commit fail too.
                EXPECT_FALSE(file.write(QByteArray("even more")));
                EXPECT_FALSE(file.commit());
                // The object records which stage failed and the errno from that failure.
                EXPECT_EQ(file.failedStage(), TSaveFile::Stage::Write);
                EXPECT_EQ(file.error(), ENOSPC);
            } else if (c.ending == Cancel) {
                file.cancel();
                EXPECT_FALSE(file.commit());
            }
        }
        EXPECT_EQ(read("a.ini"), "old");
        EXPECT_EQ(entries(), QStringList{"a.ini"});
    }
}

TEST_F(SaveFile, AWriteTheFileCanDoWithoutDoesNotStick) {
    TSaveFile file(drive.host("a.ini"));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(QByteArray("kept")));
    TSaveFile::setWriteFunctionForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    // A failed writeIfPossible does not mark the file as failed. The commit still succeeds and
    // keeps only "kept".
    EXPECT_FALSE(file.writeIfPossible("x", 1));
    TSaveFile::setWriteFunctionForTesting({});
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(read("a.ini"), "kept");
}

TEST_F(SaveFile, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
    drive.makeDir("real");
    drive.makeFile("real/a.ini", "old");
    // The link target is relative, so it resolves from the link's own folder to real/a.ini.
    ASSERT_EQ(::symlink("real/a.ini", drive.host("link.ini").constData()), 0);
    TSaveFile file(drive.host("link.ini"));
    ASSERT_TRUE(file.open());
    file.write(QByteArray("new"));
    ASSERT_TRUE(file.commit());
    struct stat st;
    ASSERT_EQ(::lstat(drive.host("link.ini").constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read("real/a.ini"), "new");
    // The temporary file was made beside the target in "real" and must be gone after the commit.
    EXPECT_EQ(QDir(QFile::decodeName(drive.host("real")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.ini"});
}

// Only a regular file the user may write is replaced.
TEST_F(SaveFile, TargetsThatMayNotBeReplacedAreRefused) {
    const struct {
        const char* what;
        std::function<void(const QByteArray& path)> make;
    } cases[] = {
        {"a folder", [](const QByteArray& path) { ASSERT_EQ(::mkdir(path.constData(), 0755), 0); }},
        {"a FIFO", [](const QByteArray& path) { ASSERT_EQ(::mkfifo(path.constData(), 0644), 0); }},
        {"a read-only file",
         [this](const QByteArray&) {
             drive.makeFile("target", "old");
             ASSERT_EQ(::chmod(drive.host("target").constData(), 0444), 0);
         }},
        {"a link in a loop",
         [](const QByteArray& path) { ASSERT_EQ(::symlink("target", path.constData()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case created under the same name, whether it is a folder, a
        // FIFO, a file or a link.
        removeHostTree(drive.host("target"));
        c.make(drive.host("target"));
        TSaveFile file(drive.host("target"));
        EXPECT_FALSE(file.open());
        EXPECT_EQ(file.failedStage(), TSaveFile::Stage::Open);
        EXPECT_FALSE(file.write(QByteArray("x")));
        EXPECT_FALSE(file.commit());
        // Only the refused target remains, and no temporary file was created for it.
        EXPECT_EQ(entries(), QStringList{"target"});
    }
}

} // namespace
