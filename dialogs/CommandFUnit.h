#pragma once
// The command dialog: a command line to start, with a browse button for the
// program. Its form storage keeps the last command and the dialog's position
// from one showing to the next and from one run to the next.

#include "controls/BitBtnXP.h"
#include "controls/FilenameEdit.h"
#include "platform/ui/Forms.h"
#include "settings/FormPlacement.h"

#include <QLabel>

class TCommandForm : public ui::TForm {
    Q_OBJECT // "TCommandForm" names the form storage's section

        public : explicit TCommandForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    TFilenameEdit* FilenameEdit1 = nullptr;
    TBitBtnXP* BitBtn1 = nullptr;
    TBitBtnXP* BitBtn2 = nullptr;
    settings::TFormStorage* FormStorage1 = nullptr;

protected:
    void FormShow() override;
};
