#pragma once
// The real main window shown on Qt's offscreen platform, its left pane over a
// private folder of many files ("C:\big"), for the benchmarks of what the
// window does with its panes. The program's folder lies in the private tree
// and holds no options file.

#include "BenchSupport.h"
#include "app/MainForm.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "shell/ShellRuntime.h"

#include <QApplication>
#include <memory>

namespace bench {

class MainWindowSetup {
public:
    MainWindowSetup(int& argc, char** argv, int files) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_qtApplication = std::make_unique<QApplication>(argc, argv);
        benchmark::Initialize(&argc, argv);
        m_folder = std::make_unique<BigFolder>(files);
        kernel::setModuleHostPathForTesting(m_folder->hostFolder() + "/../prog/dateimanager");
        ShellRuntime::StartUp();
        m_application = std::make_unique<ui::TApplication>();
        m_application->setTitle(QStringLiteral("Datei-Manager"));
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        QCoreApplication::processEvents();
        m_form->DadShellList1->setPath(QStringLiteral("C:\\big"));
        m_form->DadShellList1->setFocus();
        QCoreApplication::processEvents();
    }
    ~MainWindowSetup() {
        m_form.reset();
        m_application.reset();
        ShellRuntime::ShutDown();
    }
    MainWindowSetup(const MainWindowSetup&) = delete;
    MainWindowSetup& operator=(const MainWindowSetup&) = delete;

    TMainForm& form() { return *m_form; }
    BigFolder& folder() { return *m_folder; }

private:
    std::unique_ptr<QApplication> m_qtApplication;
    std::unique_ptr<BigFolder> m_folder;
    std::unique_ptr<ui::TApplication> m_application;
    std::unique_ptr<TMainForm> m_form;
};

} // namespace bench
