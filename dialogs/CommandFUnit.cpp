/*
 * Builds the command dialog at fixed positions: the edit with its label, OK and cancel buttons,
 * and a form storage that keeps the edit's text; FormShow gives the edit the focus.
 */
#include "dialogs/CommandFUnit.h"

#include "dialogs/DialogControls.h"

using namespace dialogs;

TCommandForm::TCommandForm(QWidget* parent)
    : ui::TForm(QStringLiteral("Kommandozeile"), 485, 101, parent) {
    setObjectName(QStringLiteral("CommandForm"));
    new ui::TBevel(this, 38);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Kommando:"), 8, 8);
    FilenameEdit1 = new TFilenameEdit(this);
    FilenameEdit1->setObjectName(QStringLiteral("FilenameEdit1"));
    FilenameEdit1->setGeometry(88, 8, 377, kEditHeight);
    BitBtn1 = makeOkButton(this, "BitBtn1", {134, 71, 107, 25});
    BitBtn2 = makeCancelButton(this, "BitBtn2", QStringLiteral("A&bbrechen"), {246, 71, 105, 25});
    setTabOrder(FilenameEdit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    FormStorage1 = new settings::TFormStorage(this);
    FormStorage1->setObjectName(QStringLiteral("FormStorage1"));
    // The stored property names the edit by its object name, so that name must stay FilenameEdit1;
    // Loaded runs once the property is listed.
    FormStorage1->StoredProps().Add(QStringLiteral("FilenameEdit1.Text"));
    FormStorage1->Loaded();
}

void TCommandForm::FormShow() {
    FilenameEdit1->setFocus();
}
