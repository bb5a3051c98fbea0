// Shows one window of the file operations on its own, for screenshots:
// show_shellwindow progress|replace|delete|error

#include "platform/ui/shellwindows/ProgressWindow.h"
#include "platform/ui/shellwindows/ReplaceDialog.h"
#include "platform/ui/shellwindows/ShellWindows.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QApplication::setApplicationDisplayName(QStringLiteral("Datei-Manager"));
    const char* which = argc > 1 ? argv[1] : "";
    using namespace fileops;

    if (!std::strcmp(which, "progress")) {
        ProgressSnapshot s;
        s.kind = OperationKind::Copy;
        s.currentFile = QStringLiteral("Urlaub 2024 - Gardasee.mkv");
        s.counting = false;
        s.bytesTotal = 3ull << 30;
        s.itemsTotal = 214;
        s.bytesDone = 1300ull << 20;
        s.itemsDone = 88;
        s.bytesPerSecond = 96.4 * 1024 * 1024;
        s.secondsLeft = 19;
        shellwindows::ProgressWindow window(nullptr, s, [] {});
        window.show();
        return app.exec();
    }
    if (!std::strcmp(which, "replace")) {
        FileFacts existing, incoming;
        existing.name = incoming.name = QStringLiteral("Bericht Quartal 3.txt");
        existing.hostPath = incoming.hostPath = "/etc/hostname";
        existing.size = 18432;
        existing.modified = QDateTime(QDate(2024, 9, 30), QTime(17, 45));
        incoming.size = 20971;
        incoming.modified = QDateTime(QDate(2024, 10, 2), QTime(9, 12));
        shellwindows::ReplaceDialog dialog(nullptr, existing, incoming);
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
    std::fprintf(stderr, "usage: show_shellwindow progress|replace|delete|error\n");
    return 2;
}
