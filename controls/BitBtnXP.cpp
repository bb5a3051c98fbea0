/*
 * Routes the button's clicked signal through ui::guarded to Click, which hands a modal result
 * other than mrNone to the form before OnClick runs; setCancel registers or withdraws the button
 * as its form's cancel button.
 */
#include "controls/BitBtnXP.h"

#include "platform/ui/Guard.h"

TBitBtnXP::TBitBtnXP(QWidget* parent) : QPushButton(parent) {
    QObject::connect(this, &QPushButton::clicked, this,
                     [this] { ui::guarded([this] { Click(); }); });
}

void TBitBtnXP::setCancel(bool cancel) {
    m_cancel = cancel;
    if (auto* form = dynamic_cast<ui::TForm*>(window())) {
        if (cancel)
            form->setCancelButton(this);
        else if (form->cancelButton() == this)
            form->setCancelButton(nullptr);
    }
}

void TBitBtnXP::Click() {
    if (m_modalResult != ui::mrNone) {
        if (auto* form = dynamic_cast<ui::TForm*>(window()))
            form->setModalResult(m_modalResult);
    }
    if (OnClick)
        OnClick(this);
}
