// Shows one window of the file operations on its own, for screenshots:
// show_shellwindow progress|replace|delete|error|properties-file|
// properties-folder|properties-drive|contextmenu|contextmenu-top
// (the last five work in the drive C: of VELMORA_DRIVES, where they make
// sample files)

#include "platform/kernel/DriveTable.h"
#include "platform/namespace/ShellApi.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/shellwindows/ProgressWindow.h"
#include "platform/ui/shellwindows/PropertiesWindow.h"
#include "platform/ui/shellwindows/ReplaceDialog.h"
#include "platform/ui/shellwindows/ShellWindows.h"
#include "shell/ShellBrowser.h"

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>

// Builds one window chosen by argv[1]. Windows that are only shown run the event loop and return
// its result, and modal ones return 0 when closed. Any other name passes the sample-file step and
// ends with the usage text and exit code 2.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator qtTranslation;
    // Loads Qt's German strings when they can be found, so standard texts match the German
    // windows. Without them the program runs untranslated.
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QApplication::setApplicationDisplayName(QStringLiteral("Datei-Manager"));
    // With no argument the empty string matches no mode.
    const char* which = argc > 1 ? argv[1] : "";
    using namespace fileops;

    if (!std::strcmp(which, "progress")) {
        ProgressSnapshot s;
        s.kind = OperationKind::Copy;
        s.currentFile = QStringLiteral("Urlaub 2024 - Gardasee.mkv");
        s.counting = false;
        // Shifts by 30 and by 20 give 3 GiB in total and 1300 MiB done.
        s.bytesTotal = 3ull << 30;
        s.itemsTotal = 214;
        s.bytesDone = 1300ull << 20;
        s.itemsDone = 88;
        s.bytesPerSecond = 96.4 * 1024 * 1024;
        s.secondsLeft = 19;
        // The cancel callback does nothing, because nothing is running.
        shellwindows::ProgressWindow window(nullptr, s, [] {});
        window.show();
        return app.exec();
    }
    if (!std::strcmp(which, "replace")) {
        FileFacts existing, incoming;
        existing.name = incoming.name = QStringLiteral("Bericht Quartal 3.txt");
        // Both sides name the same host file. Only the sizes and times differ between the two.
        existing.hostPath = incoming.hostPath = "/etc/hostname";
        existing.size = 18432;
        existing.modified = QDateTime(QDate(2024, 9, 30), QTime(17, 45));
        incoming.size = 20971;
        incoming.modified = QDateTime(QDate(2024, 10, 2), QTime(9, 12));
        shellwindows::ReplaceDialog dialog(nullptr, existing, incoming);
        // ask() runs the dialog modally. Its answer is not used.
        dialog.ask();
        return 0;
    }
    if (!std::strcmp(which, "delete")) {
        std::unique_ptr<QMessageBox> box(shellwindows::makeDeleteQuestion(
            nullptr, DeleteQuestion::ToTrash,
            {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c")}));
        box->exec();
        return 0;
    }
    if (!std::strcmp(which, "error")) {
        std::unique_ptr<QMessageBox> box(shellwindows::makeErrorQuestion(
            nullptr, OperationKind::Copy, QStringLiteral("C:\\Projekte\\geheim"),
            QStringLiteral("Zugriff verweigert")));
        box->exec();
        return 0;
    }
    // Sample files in the private drive C:.
    const QByteArray root = kernel::DriveTable::current()->drive(2)->root;
    ::mkdir((root + "/Projekte").constData(), 0755);
    ::mkdir((root + "/Projekte/Bilder").constData(), 0755);
    for (const char* name : {"Projekte/Bericht Quartal 3.txt", "Projekte/Bilder/Gardasee.jpg",
                             "Projekte/Bilder/Verona.jpg", "Projekte/Notizen.txt"}) {
        // Each sample file gets 18432 bytes of 'x'. A file that cannot be opened is skipped.
        QFile file(QString::fromUtf8(root + '/' + name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(18432, 'x'));
    }
    // Turns a Windows path into an item id list, shows its properties window, and runs the event
    // loop until the program quits.
    const auto properties = [&](const char* path) {
        std::vector<shellns::IdList> items;
        items.push_back(shellns::idListOfWindowsPath(QString::fromUtf8(path)));
        QDialog* window = shellwindows::makePropertiesWindow(nullptr, items);
        window->show();
        return app.exec();
    };
    if (!std::strcmp(which, "properties-file"))
        return properties("C:\\Projekte\\Bericht Quartal 3.txt");
    if (!std::strcmp(which, "properties-folder"))
        return properties("C:\\Projekte");
    if (!std::strcmp(which, "properties-drive"))
        return properties("C:\\");
    if (!std::strcmp(which, "contextmenu") || !std::strcmp(which, "contextmenu-top")) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Kontextmenü"));
        window.setGeometry(200, 150, 460, 360); // placed: twm would wait for a click
        window.show();
        TShellBrowser browser;
        // Only the "contextmenu-top" mode asks for the on-top layout.
        browser.setShowContextMenuOnTop(!std::strcmp(which, "contextmenu-top"));
        // An empty handler, so the menu's rename entry has something to call.
        browser.OnRename = [](TShellBrowser*) {};
        // A small menu of the program's own commands, handed to ShowContextMenu.
        ui::TPopupMenu application;
        application.Items().Add(QStringLiteral("&Ansicht aktualisieren"));
        application.Items().Add(QStringLiteral("Alles &markieren"));
        // The 500 ms delay lets the window appear before the menu opens. The program quits once
        // ShowContextMenu returns.
        QTimer::singleShot(500, [&] {
            // The browser's object name carries the Windows path of the item that the menu is for.
            browser.setObjectName(QStringLiteral("C:\\Projekte\\Bericht Quartal 3.txt"));
            browser.ShowContextMenu(window.mapToGlobal(QPoint(40, 30)), &application);
            app.quit();
        });
        return app.exec();
    }
    std::fprintf(stderr, "usage: show_shellwindow progress|replace|delete|error|"
                         "properties-file|properties-folder|properties-drive|contextmenu|"
                         "contextmenu-top\n");
    return 2;
}
