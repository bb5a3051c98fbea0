/*
 * Builds the six dialog windows as children of the main window and stores each in its member. It
 * then installs the source of the editor name saved at close: the options dialog's editor field
 * while that dialog exists, and the main window's EditorApplication after it is gone.
 */
#include "app/DialogWindows.h"

#include "app/MainForm.h"
#include "dialogs/AboutBoxUnit.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/FilterFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "dialogs/SelectFUnit.h"
#include "platform/kernel/CodePage.h"

#include <QPointer>

void CreateDialogWindows(TMainForm& mainForm) {
    mainForm.RenameForm = new TRenameForm(&mainForm);
    mainForm.OptionsForm = new TOptionsForm(mainForm.EditorApplication, &mainForm);
    mainForm.SelectForm = new TSelectForm(&mainForm);
    mainForm.CommandForm = new TCommandForm(&mainForm);
    mainForm.FilterForm = new TFilterForm(&mainForm);
    mainForm.AboutBox = new TAboutBox(&mainForm);

    // A guarded pointer turns null once the dialog is destroyed, so the saver below falls back
    // instead of reading a destroyed dialog.
    QPointer<TOptionsForm> options = mainForm.OptionsForm;
    mainForm.EditorForSaving = [options, &mainForm] {
        return options ? kernel::wideToAnsi(options->ViewerED->FileName())
                       : mainForm.EditorApplication;
    };
}
