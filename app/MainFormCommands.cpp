// The main window's file commands: rename in place, edit, copy, move, make a
// folder, delete and the command line, plus the options dialog and the about
// box. The work itself is the pane's, its folder browser's or the shell's;
// the commands add no messages and look at no results.

#include "app/MainForm.h"
#include "dialogs/AboutBoxUnit.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/CodePage.h"

namespace {
QByteArray withBackslash(QByteArray folder) {
    if (!folder.endsWith('\\'))
        folder += '\\';
    return folder;
}
} // namespace

TDadShellList* TMainForm::activePane() const {
    return ActivePane == 0 ? DadShellList1 : DadShellList2;
}

TDadShellList* TMainForm::otherPane() const {
    return ActivePane == 0 ? DadShellList2 : DadShellList1;
}

void TMainForm::ReNameBtnClick() {
    TDadShellList* pane = activePane();
    if (ui::TListItem* first = pane->Selected()) {
        pane->setFocus();
        first->EditCaption(); // the pane renames the file when the edit ends
    }
}

void TMainForm::EditBtnClick() {
    TDadShellList* pane = activePane();
    ui::TListItem* first = pane->Selected();
    if (!first)
        return;
    const TDadShellListItem* record = TDadShellList::record(first);
    if (!record || record->parentEntry)
        return; // the parent entry is a folder
    TShellBrowser& browser = pane->ShellBrowser();
    browser.SetObjectIDList(record->idList.view());
    if (browser.IsFolder())
        return;
    const QByteArray file =
        withBackslash(kernel::wideToAnsi(pane->Path())) + kernel::wideToAnsi(browser.ObjectName());
    const QByteArray editor =
        OptionsForm ? kernel::wideToAnsi(OptionsForm->ViewerED->FileName()) : EditorApplication;
    // The path is the whole parameter text, unquoted, blanks and all.
    fileops::ShellExecuteA(kernel::HWND(this), "open", editor, file, {}, fileops::SW_SHOW);
}

void TMainForm::copyOrMove(unsigned operation) {
    TDadShellList* source = activePane();
    TDadShellList* target = otherPane();
    const QString sourcePath = source->Path();
    const QString targetPath = target->Path();
    if (sourcePath.isEmpty() || targetPath.isEmpty())
        return; // a virtual folder has no place for files
    const QByteArray folder = withBackslash(kernel::wideToAnsi(sourcePath));
    fileops::SHFILEOPSTRUCTA record;
    record.hwnd = kernel::HWND(this);
    record.wFunc = operation;
    for (const QString& name : source->SelectedFiles().strings()) {
        record.pFrom += folder + kernel::wideToAnsi(name);
        record.pFrom += '\0';
    }
    record.pFrom += '\0';
    record.pTo = kernel::wideToAnsi(targetPath) + QByteArray(2, '\0');
    record.fFlags = 0;
    fileops::SHFileOperationA(&record);
    // The source pane follows the disk through its own change reports.
    target->FullRefresh();
}

void TMainForm::CopyBtnClick() {
    copyOrMove(fileops::FO_COPY);
}

void TMainForm::MoveBtnClick() {
    copyOrMove(fileops::FO_MOVE);
}

void TMainForm::MkDirBtnClick() {
    if (!RenameForm)
        return;
    // The dialog serves only this command, so the new labels stay.
    RenameForm->Label1->setText(QStringLiteral("Name des Verzeichnisses:"));
    RenameForm->setWindowTitle(QStringLiteral("Verzeichnis erstellen"));
    RenameForm->RenameEdit->clear();
    if (RenameForm->ShowModal() != ui::mrOk)
        return;
    TDadShellList* pane = activePane();
    pane->CreateNewFolder(RenameForm->RenameEdit->text(), false);
    pane->FullRefresh();
}

void TMainForm::DelBtnClick() {
    activePane()->InvokeVerb("delete");
}

void TMainForm::Kommandozeile1Click() {
    if (!CommandForm)
        return;
    // Seen only until a command has been stored: the form storage puts the
    // stored text over it as the dialog shows.
    CommandForm->FilenameEdit1->setText(
        kernel::ansiToWide(kernel::wideToAnsi(activePane()->Path())));
    if (CommandForm->ShowModal() != ui::mrOk)
        return;
    // Started in the program's current folder, whatever the panes show.
    fileops::WinExec(kernel::wideToAnsi(CommandForm->FilenameEdit1->FileName()), fileops::SW_SHOW);
}

void TMainForm::Einstellungen1Click() {
    if (OptionsForm)
        OptionsForm->ShowModal(); // the edit is the live setting, whatever the result
}

void TMainForm::berdasProgramm1Click() {
    if (AboutBox)
        AboutBox->ShowModal();
}
