/*
 * Builds the folder-name dialog: a label, the name edit, and OK and cancel buttons without glyphs,
 * in that tab order. Each text change re-runs RenameEditChange inside the error guard. Showing and
 * activating both put the focus back on the edit.
 */
#include "dialogs/RenameUnit.h"

#include "dialogs/DialogControls.h"
#include "platform/ui/Guard.h"

using namespace dialogs;

TRenameForm::TRenameForm(QWidget* parent)
    : ui::TForm(QStringLiteral("Umbenennen"), 328, 116, parent) {
    setObjectName(QStringLiteral("RenameForm"));
    new ui::TBevel(this, 44);
    Label1 = makeLabel(this, "Label1", QStringLiteral("Umbenennen nach:"), 24, 8);
    RenameEdit = makeEdit(this, "RenameEdit", 24, 32, 281);
    Okbtn = makeOkButton(this, "Okbtn", {71, 80, 91, 25}, false);
    Cancelbtn =
        makeCancelButton(this, "Cancelbtn", QStringLiteral("&Abbrechen"), {167, 80, 89, 25}, false);
    setTabOrder(RenameEdit, Okbtn);
    setTabOrder(Okbtn, Cancelbtn);
    QObject::connect(RenameEdit, &QLineEdit::textChanged, this,
                     [this] { ui::guarded([this] { RenameEditChange(); }); });
}

void TRenameForm::RenameEditChange() {
    // Clearing the edit disables OK; typing one character enables it again.
    Okbtn->setEnabled(!RenameEdit->text().isEmpty());
}

void TRenameForm::FormShow() {
    RenameEdit->setFocus();
}

void TRenameForm::FormActivate() {
    RenameEdit->setFocus();
}
