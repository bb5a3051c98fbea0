// Copying within one file system against cp: one 1 GiB file (cp), and
// 10,000 files of 10 KiB in one folder (cp -r). Prints "RATIO copy_big" and
// "RATIO copy_small" from the medians of runs in which both take turns.

#include "platform/kernel/DriveTable.h"

#include "platform/fileops/FileOperationEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passing environ to posix_spawnp gives rm and cp this process's environment, including the PATH
// they are looked up on.
extern char** environ;

namespace {

using namespace fileops;

// Each small file is 10 × 1024 = 10,240 bytes, and the big file is 2^30 = 1,073,741,824 bytes.
constexpr int kSmallFiles = 10000;
constexpr int kSmallSize = 10 * 1024;
constexpr std::int64_t kBigSize = std::int64_t(1) << 30;

// main sets this once. Every fixture and copy target lives under it, and the whole tree is removed
// at the end.
QByteArray g_root;

// Answers nothing: the benchmark meets no question.
class QuietWindows : public IOperationWindows {
public:
    bool confirmDelete(DeleteQuestion, const QStringList&) override { return true; }
    ReplaceAnswer askReplace(const FileFacts&, const FileFacts&) override {
        return ReplaceAnswer::Cancel;
    }
    MergeAnswer askMerge(const FileFacts&, const FileFacts&) override {
        return MergeAnswer::Cancel;
    }
    ErrorAnswer askError(OperationKind, const QString&, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        return ErrorAnswer::Cancel;
    }
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    QString askRestoreFolder(const QString&, const QString&) override { return {}; }
    bool shiftHeld() override { return false; }
    void showProgress(const ProgressSnapshot&, std::function<void()>) override {}
    void updateProgress(const ProgressSnapshot&) override {}
    void closeProgress() override {}
};

// Writes size bytes by repeating one 1 MiB block, and aborts on any open or write failure. A 10
// KiB file takes one write of 10,240 bytes, and the 1 GiB file takes 1,024 writes of 1,048,576
// bytes.
void writeFile(const QByteArray& path, std::int64_t size) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        std::abort();
    // The block is built on the first call and shared by every later file. Byte i is i*131 mod
    // 251, so byte 2 is 262 mod 251 = 11, and the content is not all zeros.
    static const std::vector<char> block = [] {
        std::vector<char> b(1 << 20);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = char(i * 131 % 251);
        return b;
    }();
    for (std::int64_t done = 0; done < size;) {
        const ssize_t n =
            ::write(fd, block.data(),
                    std::size_t(std::min<std::int64_t>(size - done, std::int64_t(block.size()))));
        // A write may take fewer bytes than asked. done advances by n and the loop writes the
        // rest, while zero or a negative result aborts.
        if (n <= 0)
            std::abort();
        done += n;
    }
    ::close(fd);
}

// Spawns rm -rf and waits for it. Unlike run, a failed spawn or a nonzero exit is ignored.
void removeTree(const QByteArray& path) {
    const char* argv[] = {"rm", "-rf", path.constData(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
        ::waitpid(pid, nullptr, 0);
}

// Spawns the command found on PATH with the given arguments and waits. It aborts if the spawn
// fails, the wait fails or the status is not 0, which also covers a child killed by a signal.
void run(std::initializer_list<const char*> args) {
    std::vector<char*> argv;
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) < 0 || status != 0)
        std::abort();
}

// A fresh engine with two workers copies source into targetFolder per call. For big.bin this
// yields out/big.bin, the same path cp writes to and compare removes.
void copyWithEngine(const QByteArray& source, const QByteArray& targetFolder) {
    QuietWindows windows;
    OperationProgress progress;
    EngineOptions options;
    options.workers = 2;
    FileOperationEngine engine(realFileSystem(), windows, progress, options);
    engine.copy({source}, targetFolder);
    // A nonzero result aborts instead of recording the time of a failed copy.
    if (engine.result() != 0)
        std::abort();
}

double seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's copy alone. With 5 runs it picks index
// 2 and with 7 runs index 3, the true middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and the baseline take turns, so a change of the machine's load hits
// both alike; each run starts with the target removed and the disk synced.
void compare(const char* name, int runs, const QByteArray& target,
             const std::function<void()>& ours, const std::function<void()>& baseline) {
    std::vector<double> oursTimes, baselineTimes;
    for (int i = 0; i < runs; ++i) {
        removeTree(target);
        ::sync();
        oursTimes.push_back(seconds(ours));
        removeTree(target);
        ::sync();
        baselineTimes.push_back(seconds(baseline));
        std::printf("%s run %d: ours %.0f ms, baseline %.0f ms\n", name, i + 1,
                    oursTimes.back() * 1000, baselineTimes.back() * 1000);
    }
    removeTree(target);
    // Below 1 means the engine was faster. For example, medians of 0.9 s and 1.0 s print 0.900.
    std::printf("RATIO %s %.3f\n", name, median(oursTimes) / median(baselineTimes));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_root = pattern;
    ::mkdir((g_root + "/out").constData(), 0755);
    ::mkdir((g_root + "/small").constData(), 0755);
    // The fixtures are written once before any timing and synced, so every run reads the same
    // files.
    writeFile(g_root + "/big.bin", kBigSize);
    for (int i = 0; i < kSmallFiles; ++i)
        writeFile(g_root + "/small/Datei" + QByteArray::number(i) + ".bin", kSmallSize);
    ::sync();

    const QByteArray big = g_root + "/big.bin", bigTarget = g_root + "/out/big.bin";
    compare(
        "copy_big", 5, bigTarget, [&] { copyWithEngine(big, g_root + "/out"); },
        [&] {
            run({"cp", big.constData(), bigTarget.constData()});
        });
    const QByteArray small = g_root + "/small", smallTarget = g_root + "/out/small";
    compare(
        "copy_small", 7, smallTarget, [&] { copyWithEngine(small, g_root + "/out"); },
        [&] {
            // cp -r into a missing smallTarget creates it as the copy. Because the target is
            // removed before each run, cp never nests a second small folder inside an existing
            // one.
            run({"cp", "-r", small.constData(), smallTarget.constData()});
        });
    // Removes the fixtures and the out folder along with the root.
    removeTree(g_root);
    return 0;
}
