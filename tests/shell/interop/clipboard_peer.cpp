// The program's side of the clipboard interop test, on a real display:
//   clipboard_peer cut FOLDER    cuts every file of the Windows folder FOLDER
//                                through the folder browser, prints "ready" and
//                                keeps the clipboard until it is ended
//   clipboard_peer paste FOLDER  pastes the clipboard into FOLDER; exit code 0
//                                when the verb succeeded

#include "platform/ui/Application.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellRuntime.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ui::TApplication application;
    if (argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    TShellBrowser browser;
    if (!std::strcmp(argv[1], "cut")) {
        browser.setFolder(folder);
        QStringList names;
        while (browser.NextObject())
            names.append(browser.GetObjectName());
        browser.MultiObjects() = names;
        if (!browser.ExecuteVerb("cut"))
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (!std::strcmp(argv[1], "paste")) {
        // The X clipboard answers through the event loop.
        int result = 1;
        QTimer::singleShot(0, [&] {
            browser.setObjectName(folder);
            result = browser.ExecuteVerb("paste") ? 0 : 1;
            app.quit();
        });
        app.exec();
        return result;
    }
    return 2;
}
