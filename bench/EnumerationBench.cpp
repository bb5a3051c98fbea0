// Enumerating a folder of 100,000 files through the folder browser, with the
// texts a pane shows for each item, against readdir plus one fstatat per entry.

#include "BenchSupport.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellRuntime.h"

#include <QCoreApplication>

namespace {
constexpr int kFiles = 100000;
// main sets this before the benchmarks run, pointing at the folder on main's stack.
bench::BigFolder* g_folder = nullptr;

// Each iteration lists the folder through the shared helper. DoNotOptimize keeps the result from
// being discarded.
void BM_BaselineReaddirStat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::listWithStat(g_folder->hostFolder()));
}

void BM_ShellBrowserEnumerate(benchmark::State& state) {
    // The browser and its folder are set up before the timed loop, so only the enumerations are
    // measured.
    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\big"));
    for (auto _ : state) {
        // Setting the folder's own id list again restarts NextObject from the first item.
        browser.SetFolderIDList(browser.GetFolderIDList()); // a new enumeration
        std::size_t count = 0;
        while (browser.NextObject()) {
            const QString name = browser.GetObjectName();
            const QString display = browser.DisplayName();
            const bool folder = browser.IsFolder();
            const QString size = browser.GetDetailsText(1, false);
            const QString date = browser.GetDetailsText(3, false);
            // The comparison binds last, so each item adds 1 when any of its texts is non-empty or
            // it is a folder. An item with all-empty texts would make the count fall short.
            count += name.size() + display.size() + folder + size.size() + date.size() > 0;
        }
        // A wrong count marks the run as an error instead of reporting its time.
        if (count != kFiles)
            state.SkipWithError("wrong item count");
        benchmark::DoNotOptimize(count);
    }
}
} // namespace

BENCHMARK(BM_BaselineReaddirStat)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ShellBrowserEnumerate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::BigFolder folder(kFiles);
    g_folder = &folder;
    // The runtime starts after the folder exists and before any benchmark uses the browser.
    ShellRuntime::StartUp();
    bench::listWithStat(folder.hostFolder()); // warm cache
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("enumerate_browser", "BM_ShellBrowserEnumerate", "BM_BaselineReaddirStat");
    ShellRuntime::ShutDown();
    return 0;
}
