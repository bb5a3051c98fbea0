#include "dialogs/FilterFUnit.h"

#include "dialogs/DialogControls.h"

using namespace dialogs;

TFilterForm::TFilterForm(QWidget* parent) : ui::TForm(QStringLiteral("Filter"), 292, 103, parent) {
    setObjectName(QStringLiteral("FilterForm"));
    new ui::TBevel(this, 40);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Filter:"), 8, 8);
    BitBtn1 = makeOkButton(this, "BitBtn1", {38, 71, 107, 25});
    BitBtn2 = makeCancelButton(this, "BitBtn2", QStringLiteral("A&bbrechen"), {150, 71, 105, 25});
    Edit1 = makeEdit(this, "Edit1", 48, 8, 233);
    // The edit comes last in the focus order; showing the dialog puts the focus there.
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Edit1);
}

void TFilterForm::FormShow() {
    Edit1->setFocus();
}
