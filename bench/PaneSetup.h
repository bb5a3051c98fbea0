#pragma once
// A pane shown on Qt's offscreen platform over a private folder of many files,
// for the benchmarks of the file pane.

#include "BenchSupport.h"
#include "shell/ShellRuntime.h"
#include "shelllist/ShellList.h"

#include <QApplication>
#include <memory>

namespace bench {

class PaneSetup {
public:
    PaneSetup(int& argc, char** argv, int files, const QString& path) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(argc, argv);
        benchmark::Initialize(&argc, argv);
        m_folder = std::make_unique<BigFolder>(files);
        ShellRuntime::StartUp();
        m_pane = std::make_unique<TDadShellList>();
        m_pane->resize(600, 400);
        m_pane->show();
        m_pane->setPath(path);
        QCoreApplication::processEvents();
        listWithStat(m_folder->hostFolder()); // warm cache
    }
    ~PaneSetup() {
        m_pane.reset();
        ShellRuntime::ShutDown();
    }

    BigFolder& folder() { return *m_folder; }
    TDadShellList& pane() { return *m_pane; }

private:
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<BigFolder> m_folder;
    std::unique_ptr<TDadShellList> m_pane;
};

} // namespace bench
