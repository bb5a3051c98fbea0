#pragma once
// The filter dialog: the file mask a pane shows.

#include "controls/BitBtnXP.h"
#include "platform/ui/Forms.h"

#include <QLabel>
#include <QLineEdit>

class TFilterForm : public ui::TForm {
public:
    explicit TFilterForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    TBitBtnXP* BitBtn1 = nullptr;
    TBitBtnXP* BitBtn2 = nullptr;
    QLineEdit* Edit1 = nullptr;

protected:
    void FormShow() override;
};
