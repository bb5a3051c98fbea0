// Sorting the 100,000 items of one folder in a pane by each column, each against readdir plus one
// fstatat per entry of the same folder.

#include "PaneSetup.h"

#include <algorithm>
#include <random>

namespace {
constexpr int kFiles = 100000;
// Set by main before any benchmark runs, and pointing into the setup that lives until main
// returns.
bench::BigFolder* g_folder = nullptr;
TDadShellList* g_pane = nullptr;

// Puts the items into a random order (not measured).
void shuffle(std::mt19937& random) {
    // Copies the pane's item pointers, shuffles them and hands the new order back to the pane, so
    // the next SortItems starts from unsorted items.
    std::vector<ui::TListItem*> order;
    for (int i = 0; i < g_pane->Items().Count(); ++i)
        order.push_back(g_pane->Items()[i]);
    std::shuffle(order.begin(), order.end(), random);
    g_pane->ReorderItems(order);
}

void BM_BaselineReaddirStat(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::listWithStat(g_folder->hostFolder()));
}

void BM_Sort(benchmark::State& state) {
    // The column comes from Arg: 0 name, 1 size, 2 type, 3 date and 4 attributes, as the
    // registrations below pair them.
    const int column = static_cast<int>(state.range(0));
    // The pane keeps the column left by the previous benchmark, so the click is made only when the
    // wanted column differs from it.
    if (g_pane->SortColumn() != column)
        g_pane->setSortColumnByClick(column);
    // Seeded with 1, so every repetition of every column sorts the same series of orders.
    std::mt19937 random(1);
    for (auto _ : state) {
        // Only SortItems is timed; the shuffle is paused out.
        state.PauseTiming();
        shuffle(random);
        state.ResumeTiming();
        g_pane->SortItems();
    }
}
} // namespace

BENCHMARK(BM_BaselineReaddirStat)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Sort)
    ->Name("BM_SortName")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Sort)
    ->Name("BM_SortSize")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Sort)
    ->Name("BM_SortDate")
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

BENCHMARK(BM_Sort)
    ->Name("BM_SortType")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Sort)
    ->Name("BM_SortAttributes")
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    bench::PaneSetup setup(argc, argv, kFiles, QStringLiteral("C:\\big"));
    g_folder = &setup.folder();
    g_pane = &setup.pane();

    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each ratio sets one sort column against the same readdir-and-fstatat baseline.
    reporter.printRatio("sort_name", "BM_SortName", "BM_BaselineReaddirStat");
    reporter.printRatio("sort_size", "BM_SortSize", "BM_BaselineReaddirStat");
    reporter.printRatio("sort_date", "BM_SortDate", "BM_BaselineReaddirStat");
    reporter.printRatio("sort_type", "BM_SortType", "BM_BaselineReaddirStat");
    reporter.printRatio("sort_attributes", "BM_SortAttributes", "BM_BaselineReaddirStat");
    return 0;
}
