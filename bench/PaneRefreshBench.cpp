// A full refresh of a pane showing a folder of 100,000 files (Qt's offscreen
// platform) against readdir plus one fstatat per entry; and the pane's memory
// per item above an empty pane.

#include "PaneSetup.h"

#include <fstream>

namespace {
constexpr int kFiles = 100000;
bench::BigFolder* g_folder = nullptr;
TDadShellList* g_pane = nullptr;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    }
    return 0;
}

void BM_BaselineReaddirStat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::listWithStat(g_folder->hostFolder()));
}

void BM_PaneFullRefresh(benchmark::State& state) {
    for (auto _ : state) {
        g_pane->FullRefresh();
        if (g_pane->Items().Count() != kFiles)
            state.SkipWithError("wrong item count");
    }
}
} // namespace

BENCHMARK(BM_BaselineReaddirStat)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_PaneFullRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    bench::PaneSetup setup(argc, argv, kFiles, QStringLiteral("C:\\"));
    g_folder = &setup.folder();
    TDadShellList& pane = setup.pane();

    // Memory: the peak while the pane fills, above the empty pane.
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak
        const long long before = statusBytes("VmRSS");
        pane.setPath(QStringLiteral("C:\\big"));
        QCoreApplication::processEvents();
        const long long peak = statusBytes("VmHWM");
        std::printf("BYTES_PER_ITEM %.0f\n", static_cast<double>(peak - before) / kFiles);
    }

    g_pane = &pane;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("pane_full_refresh", "BM_PaneFullRefresh", "BM_BaselineReaddirStat");
    return 0;
}
