/*
 * Builds the options dialog: a label, a file-name edit for the editor application (preset to
 * "notepad.exe", filtering for executables) and an OK button. The stored 8-bit editor name is
 * copied in the initializer list because FormCreate reads it. That is why FormCreate runs last,
 * after every control exists.
 */
#include "dialogs/OptionsFUnit.h"

#include "dialogs/DialogControls.h"
#include "platform/kernel/CodePage.h"
#include "platform/ui/Guard.h"

using namespace dialogs;

TOptionsForm::TOptionsForm(const QByteArray& editorApplication, QWidget* parent)
    : ui::TForm(QStringLiteral("Optionen"), 441, 136, parent),
      m_editorApplication(editorApplication) {
    setObjectName(QStringLiteral("OptionsForm"));
    new ui::TBevel(this, 48);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Editor Anwendung:"), 8, 8);
    ViewerED = new TFilenameEdit(this);
    ViewerED->setObjectName(QStringLiteral("ViewerED"));
    ViewerED->setGeometry(208, 8, 217, kEditHeight);
    ViewerED->setText(QStringLiteral("notepad.exe"));
    ViewerED->setDefaultExt(QStringLiteral("exe"));
    ViewerED->setFilter(QStringLiteral("Anwendungen (*.exe)|*.exe|Alle Dateien (*.*)|*.*"));
    BitBtn1 = makeOkButton(this, "BitBtn1", {164, 96, 113, 25});
    setTabOrder(ViewerED, BitBtn1);
    // A failing create handler is shown; the window exists all the same.
    ui::guarded([this] { FormCreate(); });
}

void TOptionsForm::FormCreate() {
    // The 8-bit name is widened through the ANSI code page before the edit takes it.
    ViewerED->setFileName(kernel::ansiToWide(m_editorApplication));
}
