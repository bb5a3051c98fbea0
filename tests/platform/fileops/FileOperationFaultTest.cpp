// The fault table: a small copy and a small move across file systems, with
// the Nth file-system call failing, for every N. After every run each source
// byte is still in its source or in a complete target, and no partial file
// stands under a final name.

#include "platform/fileops/FileOperationEngine.h"

#include "FileOpsSupport.h"

using namespace fileops_test;
using fileops_test::TempTreeTest;

namespace {

const Fault kFaults[] = {Fault::NoSpace,      Fault::IoError,  Fault::CrossDevice,
                         Fault::AccessDenied, Fault::NotFound, Fault::ShortWrite};
const ErrorAnswer kAnswers[] = {ErrorAnswer::Skip, ErrorAnswer::Cancel, ErrorAnswer::Retry};
const char* answerName(ErrorAnswer a) {
    return a == ErrorAnswer::Skip     ? "Überspringen"
           : a == ErrorAnswer::Cancel ? "Abbrechen"
                                      : "Wiederholen";
}

QByteArray bytes(int size, int seed) {
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) % 251);
    return b;
}

class FaultTable : public TempTreeTest {
protected:
    const QByteArray kOld = "old content of a";

    // The tables build a thousand trees: in memory where the machine has it.
    void SetUp() override {
        m_previousTmp = qgetenv("TMPDIR");
        if (::access("/dev/shm", W_OK) == 0)
            qputenv("TMPDIR", "/dev/shm");
        TempTreeTest::SetUp();
    }
    void TearDown() override {
        drive.reset();
        qputenv("TMPDIR", m_previousTmp);
    }

    void buildTree() override {
        drive->makeDir("src");
        drive->makeDir("src/sub");
        drive->makeDir("dst");
        drive->makeFile("src/a.txt", bytes(20000, 1));
        drive->makeFile("src/b.txt", "bee");
        drive->makeFile("src/sub/c.txt", bytes(5000, 2));
        ASSERT_EQ(::symlink("a.txt", drive->host("src/sub/link").constData()), 0);
        drive->makeFile("dst/a.txt", kOld);
        original = picture(drive->host("src"));
    }

    QByteArray m_previousTmp;
    int workers = 1;

    std::vector<QByteArray> sources() const {
        return {drive->host("src/a.txt"), drive->host("src/b.txt"), drive->host("src/sub")};
    }

    // Runs the operation with the Nth call failing; returns the number of calls made.
    int run(bool move, int failAt, Fault fault, ErrorAnswer answer) {
        FaultyFileSystem fs;
        fs.failAt = failAt;
        fs.fault = fault;
        fs.separateFolders = move; // the move copies, as across file systems
        ScriptedWindows windows;
        windows.errorAnswer = answer;
        OperationProgress progress;
        EngineOptions options;
        options.workers = workers;
        FileOperationEngine engine(fs, windows, progress, options);
        if (move)
            engine.move(sources(), drive->host("dst"));
        else
            engine.copy(sources(), drive->host("dst"));
        return fs.calls;
    }

    // Every entry of the target is complete: the source's bytes at the same
    // place, or (for the file that was there) the old bytes; no temporary file.
    void expectTargetComplete() {
        const TreePicture target = picture(drive->host("dst"));
        for (auto it = target.cbegin(); it != target.cend(); ++it) {
            SCOPED_TRACE(it.key().constData());
            EXPECT_FALSE(it.key().contains(".velmora-")) << "a partial file is left";
            if (it.key() == "a.txt" && it.value() == "file:" + kOld)
                continue;
            ASSERT_TRUE(original.contains(it.key())) << "unexpected entry";
            EXPECT_EQ(it.value(), original.value(it.key())) << "incomplete target";
        }
    }

    TreePicture original;
};

TEST_F(FaultTable, CopyWithEveryCallFailingOnce) {
    const int calls = run(false, 0, Fault::None, ErrorAnswer::Skip);
    ASSERT_GT(calls, 20);
    resetTree();
    for (const Fault fault : kFaults) {
        for (int n = 1; n <= calls + 1; ++n) {
            const ErrorAnswer answer = kAnswers[n % 3];
            SCOPED_TRACE(testing::Message()
                         << faultName(fault) << " at call " << n << ", " << answerName(answer));
            run(false, n, fault, answer);
            EXPECT_EQ(picture(drive->host("src")), original) << "a copy changed its source";
            expectTargetComplete();
            if (HasFailure())
                return;
            resetTree();
        }
    }
}

TEST_F(FaultTable, CopyWithTwoWorkersWithEveryCallFailingOnce) {
    // Enough files in one folder that the two copying threads share them.
    auto many = [this] {
        drive->makeDir("src/sub/many");
        for (int i = 0; i < 40; ++i)
            drive->makeFile("src/sub/many/f" + QByteArray::number(i), bytes(100 + i, i));
        original = picture(drive->host("src"));
    };
    many();
    workers = 2;
    const int calls = run(false, 0, Fault::None, ErrorAnswer::Skip);
    ASSERT_GT(calls, 400);
    ASSERT_EQ(picture(drive->host("dst/sub/many")).size(), 40);
    for (const Fault fault : {Fault::IoError, Fault::NoSpace}) {
        for (int n = 1; n <= calls + 1; ++n) {
            resetTree();
            many();
            const ErrorAnswer answer = kAnswers[n % 3];
            SCOPED_TRACE(testing::Message()
                         << faultName(fault) << " at call " << n << ", " << answerName(answer));
            run(false, n, fault, answer);
            EXPECT_EQ(picture(drive->host("src")), original) << "a copy changed its source";
            expectTargetComplete();
            if (HasFailure())
                return;
        }
    }
}

TEST_F(FaultTable, MoveAcrossFileSystemsWithEveryCallFailingOnce) {
    const int calls = run(true, 0, Fault::None, ErrorAnswer::Skip);
    ASSERT_GT(calls, 20);
    ASSERT_FALSE(drive->exists("src/sub")) << describe(picture(drive->hostRoot())).constData();
    resetTree();
    for (const Fault fault : kFaults) {
        for (int n = 1; n <= calls + 1; ++n) {
            const ErrorAnswer answer = kAnswers[n % 3];
            SCOPED_TRACE(testing::Message()
                         << faultName(fault) << " at call " << n << ", " << answerName(answer));
            run(true, n, fault, answer);
            expectTargetComplete();
            // Each source file is whole in its source, or whole in the target.
            const TreePicture source = picture(drive->host("src"));
            const TreePicture target = picture(drive->host("dst"));
            for (auto it = original.cbegin(); it != original.cend(); ++it) {
                if (it.value() == "dir")
                    continue;
                SCOPED_TRACE(it.key().constData());
                EXPECT_TRUE(source.value(it.key()) == it.value() ||
                            target.value(it.key()) == it.value())
                    << "lost\nsource:\n"
                    << describe(source).constData() << "target:\n"
                    << describe(target).constData();
            }
            if (HasFailure())
                return;
            resetTree();
        }
    }
}

} // namespace
