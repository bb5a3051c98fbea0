// The folder size of a tree of 100,000 files in 1,000 folders, summed by a
// folder-size work item on the folder-size pool, against `du -sb` of the same
// tree: "RATIO foldersize".

#include "BenchSupport.h"
#include "shell/DadSelectionList.h"
#include "shell/ShellRuntime.h"
#include "work/ThreadPool.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

// 1,000 × 100 = 100,000 files, the count BM_FolderSizePool checks FileCount against.
constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

// The tree "C:\tree\dNNN\fNN.txt"; every third file holds a few bytes.
class Tree {
public:
    // Builds the tree under a fresh temp root. A file that cannot be created is skipped silently,
    // so the count check in the benchmark catches it.
    Tree() {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        ::mkdir(host().constData(), 0755);
        for (int d = 0; d < kFolders; ++d) {
            const QByteArray folder = host() + "/d" + QByteArray::number(d);
            ::mkdir(folder.constData(), 0755);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const QByteArray file = folder + "/f" + QByteArray::number(f) + ".txt";
                const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) {
                    // f = 0, 3, …, 99 gives 34 files per folder with 7 bytes each. That is 34,000
                    // files and 238,000 bytes in all, and every other file is empty.
                    if (f % 3 == 0)
                        (void)!::write(fd, "content", 7);
                    ::close(fd);
                }
            }
        }
        // The table is installed after the tree exists, so the Windows-style path the work item
        // receives can reach m_root.
        kernel::DriveTable table;
        table.setDrive(2, m_root);
        kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
    }
    ~Tree() {
        // Removes the whole temp root, not just the tree folder.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(m_root)});
    }
    QByteArray host() const { return m_root + "/tree"; }

private:
    QByteArray m_root;
};

// main sets this before the benchmarks run.
Tree* g_tree = nullptr;

void BM_DuBaseline(benchmark::State& state) {
    for (auto _ : state) {
        QProcess du;
        du.start(QStringLiteral("du"), {QStringLiteral("-sb"), QFile::decodeName(g_tree->host())});
        // waitForFinished(-1) waits with no timeout. A start failure or a nonzero exit marks the
        // run as an error.
        if (!du.waitForFinished(-1) || du.exitCode() != 0)
            state.SkipWithError("du failed");
        benchmark::DoNotOptimize(du.readAllStandardOutput());
    }
}

void BM_FolderSizePool(benchmark::State& state) {
    for (auto _ : state) {
        bool done = false;
        int files = 0;
        // The callback captures done and files by reference, and both outlive the wait below.
        auto* item = new TDadFolderSizeThread(QStringLiteral("C:\\tree"), true);
        const work::WorkItemPtr reference = work::WorkItemPtr::adopt(item);
        item->setOnDone([&](work::TBasicWorkItem*) {
            files = item->FileCount;
            done = true;
        });
        work::FolderSizePool()->AddWorkItem(reference);
        // Runs the event loop until the callback sets done. If the callback never runs, this loop
        // never ends.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (files != kFolders * kFilesPerFolder)
            state.SkipWithError("files were missed");
    }
}

} // namespace

// One iteration per repetition, since a single pass already walks the whole tree. The seven
// repetitions feed the median.
BENCHMARK(BM_DuBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FolderSizePool)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Tree tree;
    g_tree = &tree;
    ShellRuntime::StartUp();
    // The pools are created after the runtime starts and destroyed before it shuts down, the
    // reverse order.
    work::CreateThreadPools();
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("foldersize", "BM_FolderSizePool", "BM_DuBaseline");
    work::DestroyThreadPools();
    ShellRuntime::ShutDown();
    return 0;
}
