/*
 * Builds the file-marking dialog: a "Dateimaske:" label, a mask edit preset to "*.*", and OK and
 * cancel buttons. The tab order runs from the edit to OK to cancel.
 */
#include "dialogs/SelectFUnit.h"

#include "dialogs/DialogControls.h"

using namespace dialogs;

TSelectForm::TSelectForm(QWidget* parent)
    : ui::TForm(QStringLiteral("Dateien markieren"), 323, 113, parent) {
    setObjectName(QStringLiteral("SelectForm"));
    new ui::TBevel(this, 41);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Dateimaske:"), 16, 8);
    Edit1 = makeEdit(this, "Edit1", 88, 8, 121);
    Edit1->setText(QStringLiteral("*.*"));
    BitBtn1 = makeOkButton(this, "BitBtn1", {53, 80, 107, 25});
    BitBtn2 = makeCancelButton(this, "BitBtn2", QStringLiteral("A&bbrechen"), {165, 80, 105, 25});
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}
