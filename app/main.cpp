// The program entry: the application object, the shell components, the main
// window, then the message loop until the main window closes.

#include "app/DialogWindows.h"
#include "app/MainForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "shell/ShellRuntime.h"
#include "work/ThreadPool.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    // Qt's own buttons speak German whatever the user's locale.
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    ui::TApplication application;
    application.setTitle(QStringLiteral("Datei-Manager"));
    if (!ui::guarded([] { ShellRuntime::StartUp(); }) || application.Terminated())
        return 1;

    // The worker pools: made empty before the first window; ended after the
    // message loop, while the windows their completions reach still exist
    // (their threads are waited for with the messages processed).
    work::CreateThreadPools();
    int result = 0;
    {
        TMainForm mainForm;
        application.setMainForm(&mainForm);
        CreateDialogWindows(mainForm);
        mainForm.show();
        result = application.Run();
        work::DestroyThreadPools();
    }
    ShellRuntime::ShutDown();
    return result;
}
