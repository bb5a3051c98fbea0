#pragma once
// The options dialog: the editor application. Its edit is the live setting:
// the edit command reads it each time and the main window stores it at close,
// so there is no cancel.

#include "controls/BitBtnXP.h"
#include "controls/FilenameEdit.h"
#include "platform/ui/Forms.h"

#include <QByteArray>
#include <QLabel>

class TOptionsForm : public ui::TForm {
public:
    // Takes the editor read from the options file (8-bit text). A name the
    // file-name rules reject is reported in the error box; the edit then keeps
    // "notepad.exe".
    explicit TOptionsForm(const QByteArray& editorApplication, QWidget* parent = nullptr);

    QLabel* Label3 = nullptr;
    TFilenameEdit* ViewerED = nullptr;
    TBitBtnXP* BitBtn1 = nullptr;

    void FormCreate();

private:
    QByteArray m_editorApplication;
};
