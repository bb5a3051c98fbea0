#pragma once
// The folder-name dialog: one edit for a name, OK and "Abbrechen". The
// make-folder command relabels it before every showing.

#include "controls/BitBtnXP.h"
#include "platform/ui/Forms.h"

#include <QLabel>
#include <QLineEdit>

class TRenameForm : public ui::TForm {
public:
    explicit TRenameForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* RenameEdit = nullptr;
    TBitBtnXP* Okbtn = nullptr;
    TBitBtnXP* Cancelbtn = nullptr;

    // OK is possible exactly while the edit holds text; it follows changes of
    // the text only, so before the first change it stays enabled.
    void RenameEditChange();

protected:
    void FormShow() override;
    void FormActivate() override;
};
