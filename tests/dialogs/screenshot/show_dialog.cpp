// Shows one of the program's dialog windows on its own, for screenshots:
// show_dialog rename|filter|select|command|options|about

#include "dialogs/AboutBoxUnit.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/FilterFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "dialogs/SelectFUnit.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstring>
#include <memory>

// The first argument selects the dialog. With no argument the name is empty, matches none of the
// choices and leads to the usage text with exit code 2.
int main(int argc, char* argv[]) {
    // The QApplication is created first, because the translator and every form below rely on it.
    QApplication qtApplication(argc, argv);
    QTranslator qtTranslation;
    // Qt's German base texts are installed only if the file loads from Qt's translations folder;
    // otherwise Qt's built-in texts stay.
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    ui::TApplication application;
    application.setTitle(QStringLiteral("Datei-Manager"));

    const char* which = argc > 1 ? argv[1] : "";
    std::unique_ptr<ui::TForm> form;
    if (!std::strcmp(which, "rename"))
        form = std::make_unique<TRenameForm>();
    else if (!std::strcmp(which, "filter"))
        form = std::make_unique<TFilterForm>();
    else if (!std::strcmp(which, "select"))
        form = std::make_unique<TSelectForm>();
    else if (!std::strcmp(which, "command"))
        form = std::make_unique<TCommandForm>();
    else if (!std::strcmp(which, "options"))
        form = std::make_unique<TOptionsForm>("notepad.exe");
    else if (!std::strcmp(which, "about"))
        form = std::make_unique<TAboutBox>();
    if (!form) {
        std::fprintf(stderr, "usage: show_dialog rename|filter|select|command|options|about\n");
        return 2;
    }
    // The program exits with 0 whatever ShowModal returns.
    form->ShowModal();
    return 0;
}
