// Wildcard masks and marking by mask:
// - MatchesMask of five typical masks against 100,000 names, each mask over
//   all names (MatchesMask compiles a mask once and keeps it for the calls
//   with the same mask), against fnmatch with the same patterns ignoring
//   case, in the same run: RATIO mask; and the same calls with the mask
//   changing at every name, so that every call compiles (no ratio: fnmatch
//   has no compiled form to keep). fnmatch runs in the "C.UTF-8" locale, where
//   it reads names as UTF-8 characters as the masks do ("?" takes "ä");
//   BM_FnmatchBytes shows it in the "C" locale, byte by byte, for reference;
// - marking "*.txt" in the real main window's left pane over a folder of
//   100,000 files (every one matches), against the pane's full refresh of the
//   same folder with nothing selected: RATIO mark_pane;
// - a mask of 30 star groups against a name of 10,000 characters, which a
//   search that tries every combination of the stars would not finish.

#include "MainWindowSetup.h"
#include "shelllist/Masks.h"

#include <clocale>
#include <fnmatch.h>
#include <locale.h>

namespace {
constexpr int kNames = 100000;
constexpr int kFiles = 100000;
const char* const kMasks[] = {"*.*", "*.txt", "Datei?.t*", "[a-m]*", "*a*b*c*"};

// Names as a folder might hold them: documents, pictures, sources, a few
// without an extension, some with umlauts.
const std::vector<QByteArray>& names() {
    static const std::vector<QByteArray> list = [] {
        static const char* const stems[] = {"Datei",     "bild", "Notizen",  "Makefile", "zahlen",
                                            "Übersicht", "abc",  "Rechnung", "main",     "Ärger"};
        static const char* const extensions[] = {".txt", ".jpg",    ".TXT", "",
                                                 ".cpp", ".tar.gz", ".doc", ".t"};
        std::vector<QByteArray> result;
        result.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            QByteArray name = stems[i % 10];
            if (i % 3 != 0)
                name += QByteArray::number(i % 13);
            name += extensions[(i / 10) % 8];
            result.push_back(name);
        }
        return result;
    }();
    return list;
}

void BM_MatchesMask(benchmark::State& state) {
    const std::vector<QByteArray>& list = names();
    for (auto _ : state) {
        std::size_t matched = 0;
        for (const char* mask : kMasks) {
            for (const QByteArray& name : list)
                matched += MatchesMask(name, mask);
        }
        benchmark::DoNotOptimize(matched);
    }
}

void BM_Fnmatch(benchmark::State& state) {
    const std::vector<QByteArray>& list = names();
    for (auto _ : state) {
        std::size_t matched = 0;
        for (const char* mask : kMasks) {
            for (const QByteArray& name : list)
                matched += ::fnmatch(mask, name.constData(), FNM_CASEFOLD) == 0;
        }
        benchmark::DoNotOptimize(matched);
    }
}

// fnmatch reading bytes, not characters: the "C" locale for this thread.
void BM_FnmatchBytes(benchmark::State& state) {
    const locale_t bytes = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t before = ::uselocale(bytes);
    BM_Fnmatch(state);
    ::uselocale(before);
    ::freelocale(bytes);
}

void BM_MatchesMaskCompilingEachCall(benchmark::State& state) {
    const std::vector<QByteArray>& list = names();
    for (auto _ : state) {
        std::size_t matched = 0;
        for (const QByteArray& name : list) {
            for (const char* mask : kMasks)
                matched += MatchesMask(name, mask);
        }
        benchmark::DoNotOptimize(matched);
    }
}

void BM_ManyStarsLongName(benchmark::State& state) {
    QByteArray mask;
    for (int i = 0; i < 29; ++i)
        mask += "*a";
    mask += "*b";
    const QByteArray name(10000, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchesMask(name, mask));
}

TMainForm* g_form = nullptr;

void BM_PaneFullRefresh(benchmark::State& state) {
    TDadShellList* pane = g_form->DadShellList1;
    pane->ClearSelection();
    for (auto _ : state) {
        pane->FullRefresh();
        if (pane->Items().Count() != kFiles)
            state.SkipWithError("wrong item count");
    }
}

void BM_MarkByMask(benchmark::State& state) {
    TDadShellList* pane = g_form->DadShellList1;
    for (auto _ : state) {
        state.PauseTiming();
        pane->ClearSelection();
        state.ResumeTiming();
        g_form->SelectFiles1("*.txt");
        if (pane->SelCount() != kFiles)
            state.SkipWithError("not every file was marked");
    }
}
} // namespace

BENCHMARK(BM_MatchesMask)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();
BENCHMARK(BM_Fnmatch)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();
BENCHMARK(BM_FnmatchBytes)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();
BENCHMARK(BM_MatchesMaskCompilingEachCall)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ManyStarsLongName)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_PaneFullRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly();
BENCHMARK(BM_MarkByMask)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();

int main(int argc, char** argv) {
    bench::MainWindowSetup setup(argc, argv, kFiles);
    // Whatever the environment says: the baseline reads UTF-8 as the masks do.
    std::setlocale(LC_ALL, "C.UTF-8");
    g_form = &setup.form();
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("mask", "BM_MatchesMask", "BM_Fnmatch");
    reporter.printRatio("mark_pane", "BM_MarkByMask", "BM_PaneFullRefresh");
    g_form = nullptr;
    return 0;
}
