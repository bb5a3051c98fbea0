#pragma once
// The marking dialog: the file mask of the files to mark.

#include "controls/BitBtnXP.h"
#include "platform/ui/Forms.h"

#include <QLabel>
#include <QLineEdit>

class TSelectForm : public ui::TForm {
public:
    explicit TSelectForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr; // starts as "*.*" and keeps the last text for the run
    TBitBtnXP* BitBtn1 = nullptr;
    TBitBtnXP* BitBtn2 = nullptr;
};
