// The selection of the real main window's left pane over a folder of 100,000
// files (Qt's offscreen platform), each against the pane's full refresh of the
// same folder with nothing selected:
// - select all, then deselect all but one with a key press (End), every item's
//   change report updating the status line;
// - a full refresh with every item selected, which selects them again by name.

#include "MainWindowSetup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <memory>

namespace {
constexpr int kFiles = 100000;
TDadShellList* g_pane = nullptr;

QWidget* paneView() {
    return g_pane->findChild<QAbstractItemView*>();
}

void BM_PaneFullRefresh(benchmark::State& state) {
    g_pane->ClearSelection();
    for (auto _ : state) {
        g_pane->FullRefresh();
        if (g_pane->Items().Count() != kFiles)
            state.SkipWithError("wrong item count");
    }
}

void BM_DeselectAllByAKey(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_pane->SelectAll();
        g_pane->Items()[0]->setFocused(true);
        state.ResumeTiming();
        QTest::keyClick(paneView(), Qt::Key_End);
        if (g_pane->SelCount() != 1)
            state.SkipWithError("End did not leave one item selected");
    }
}

void BM_RefreshWithAllSelected(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_pane->SelectAll();
        state.ResumeTiming();
        g_pane->FullRefresh();
        if (g_pane->SelCount() != kFiles)
            state.SkipWithError("the selection was not kept");
    }
}
} // namespace

BENCHMARK(BM_PaneFullRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_DeselectAllByAKey)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RefreshWithAllSelected)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();

int main(int argc, char** argv) {
    bench::MainWindowSetup setup(argc, argv, kFiles);
    g_pane = setup.form().DadShellList1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("deselect_all", "BM_DeselectAllByAKey", "BM_PaneFullRefresh");
    reporter.printRatio("refresh_selected", "BM_RefreshWithAllSelected", "BM_PaneFullRefresh");
    return 0;
}
