// Folders of 300,000 files as a user meets them: the main window's start with
// such a folder in the left pane and the pane's "Neu lesen", each against
// `find` of the same folder; the growth of a pane's full refresh from 100,000
// to 300,000 files; and the slowest page of the report view while paging
// through 100,000 items. Medians of three runs, the baselines in the same runs.

#include "BenchSupport.h"
#include "app/MainForm.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "shell/ShellRuntime.h"
#include "shelllist/ShellList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {
constexpr int kRuns = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double millisecondsOf(F f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double findOf(const QByteArray& folder) {
    const QByteArray command = "find '" + folder + "' -printf '%s\\n' > /dev/null";
    return millisecondsOf([&] {
        if (std::system(command.constData()) != 0)
            std::abort();
    });
}

// The item view the pane shows (the report view).
QAbstractItemView* shownView(QWidget* pane) {
    for (QAbstractItemView* view : pane->findChildren<QAbstractItemView*>()) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApplication(argc, argv);
    bench::BigFolder folders(300000);
    const QByteArray hundredThousand = folders.addFolder("big100", 100000);
    kernel::setModuleHostPathForTesting(folders.hostFolder() + "/../prog/dateimanager");
    ShellRuntime::StartUp();
    {
        ui::TApplication application;
        application.setTitle(QStringLiteral("Datei-Manager"));
        findOf(folders.hostFolder()); // a warm cache for everyone

        std::vector<double> find300, start, reread;
        for (int run = 0; run < kRuns; ++run) {
            find300.push_back(findOf(folders.hostFolder()));
            std::unique_ptr<TMainForm> form;
            start.push_back(millisecondsOf([&] {
                form = std::make_unique<TMainForm>();
                form->DadShellList1->setPath(QStringLiteral("C:\\big"));
                form->show();
                QCoreApplication::processEvents();
                form->DadShellList1->repaint();
                form->DadShellList2->repaint();
            }));
            reread.push_back(millisecondsOf([&] {
                form->DadShellList1->FullRefresh(); // "Neu lesen"
                QCoreApplication::processEvents();
                form->DadShellList1->repaint();
            }));
        }
        std::printf("RATIO start_300k %.3f\n", median(start) / median(find300));
        std::printf("RATIO reread_300k %.3f\n", median(reread) / median(find300));
        std::fflush(stdout);

        TDadShellList pane;
        pane.resize(600, 400);
        pane.show();
        std::vector<double> refresh100, refresh300;
        for (int run = 0; run < kRuns; ++run) {
            pane.setPath(QStringLiteral("C:\\big100"));
            refresh100.push_back(millisecondsOf([&] { pane.FullRefresh(); }));
            pane.setPath(QStringLiteral("C:\\big"));
            refresh300.push_back(millisecondsOf([&] { pane.FullRefresh(); }));
        }
        std::printf("# full refresh: 100,000 files %.0f ms, 300,000 files %.0f ms\n",
                    median(refresh100), median(refresh300));
        std::printf("RATIO scale_300k %.3f\n", median(refresh300) / (3 * median(refresh100)));
        std::fflush(stdout);

        // Paging: each page made visible and painted at once.
        pane.setPath(QStringLiteral("C:\\big100"));
        QCoreApplication::processEvents();
        QAbstractItemView* view = shownView(&pane);
        if (!view)
            std::abort();
        view->viewport()->repaint(); // the first paint lays the view out
        double slowest = 0;
        for (int page = 0; page < 50; ++page) {
            QScrollBar* bar = view->verticalScrollBar();
            slowest = std::max(slowest, millisecondsOf([&] {
                                   bar->setValue(bar->value() + bar->pageStep());
                                   view->viewport()->repaint();
                               }));
        }
        std::printf("PAGE_PAINT_MS %.1f\n", slowest);
    }
    ShellRuntime::ShutDown();
    return 0;
}
