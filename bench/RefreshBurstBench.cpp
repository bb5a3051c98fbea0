// A burst of changes in a shown folder of 100,000 files: another process
// creates 100 files as fast as it can; the time from its last creation until
// the pane shows them all, less the 600 ms the pane waits for the burst to
// end, against the pane's own full refresh of the folder (medians of the
// same run). Prints "RATIO refresh_burst <value>": one coalesced re-read
// gives about 1.

#include "PaneSetup.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/wait.h>
#include <vector>

namespace {
constexpr int kFiles = 100000;
constexpr int kBurst = 100;
constexpr int kRuns = 7;

double nowMs() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Another process makes the files; the time of its last creation comes back
// through a pipe.
double createInOtherProcess(const QByteArray& folder, int run) {
    std::vector<QByteArray> names;
    for (int i = 0; i < kBurst; ++i)
        names.push_back(folder + "/Neu" + QByteArray::number(run) + "_" + QByteArray::number(i));
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        for (const QByteArray& name : names) {
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        const double last = nowMs();
        (void)!::write(pipeEnds[1], &last, sizeof last);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    double last = 0;
    (void)!::read(pipeEnds[0], &last, sizeof last);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return last;
}
} // namespace

int main(int argc, char** argv) {
    bench::PaneSetup setup(argc, argv, kFiles, QStringLiteral("C:\\big"));
    TDadShellList& pane = setup.pane();
    const QByteArray folder = setup.folder().hostFolder();

    // The two measures take turns, so that a busy machine weighs on both alike.
    std::vector<double> fullRefreshes;
    std::vector<double> bursts;
    for (int run = 0; run < kRuns; ++run) {
        const double start = nowMs();
        pane.FullRefresh();
        fullRefreshes.push_back(nowMs() - start);
        QCoreApplication::processEvents();

        int expected = pane.Items().Count();
        const double last = createInOtherProcess(folder, run);
        expected += kBurst;
        while (pane.Items().Count() != expected) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (nowMs() - last > 60000) {
                std::fprintf(stderr, "refresh_burst: the pane did not show the files\n");
                return 1;
            }
        }
        bursts.push_back(nowMs() - last - pane.RefreshTimer().interval());
        QCoreApplication::processEvents();
    }
    const double fullRefresh = median(fullRefreshes);
    const double burst = median(bursts);
    std::printf("refresh_burst: burst shown %.1f ms after the timer, full refresh %.1f ms\n", burst,
                fullRefresh);
    std::printf("RATIO refresh_burst %.3f\n", burst / fullRefresh);
    return 0;
}
