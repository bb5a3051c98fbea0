#pragma once
// The command dialog: a command line to start, with a browse button for the program.

#include "controls/BitBtnXP.h"
#include "controls/FilenameEdit.h"
#include "platform/ui/Forms.h"

#include <QLabel>

class TCommandForm : public ui::TForm {
public:
    explicit TCommandForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    TFilenameEdit* FilenameEdit1 = nullptr;
    TBitBtnXP* BitBtn1 = nullptr;
    TBitBtnXP* BitBtn2 = nullptr;

protected:
    void FormShow() override;
};
