#pragma once
// The themed button: a push button drawn with the desktop's style, with a
// caption, a glyph, a modal result for its form and a click event. It can be
// its form's default button (pressed by Enter) or its cancel button (pressed
// by Escape).

#include "platform/ui/Forms.h"

#include <QIcon>
#include <QPushButton>
#include <functional>

class TBitBtnXP : public QPushButton {
public:
    explicit TBitBtnXP(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    void setGlyph(const QIcon& glyph) { setIcon(glyph); }

    // A click closes the button's modal form with this result (mrNone: it does not).
    ui::TModalResult ModalResult() const { return m_modalResult; }
    void setModalResult(ui::TModalResult result) { m_modalResult = result; }

    // Escape presses the cancel button of a form; set once the button is on its form.
    bool Cancel() const { return m_cancel; }
    void setCancel(bool cancel);

    // The click event; the sender is the button.
    std::function<void(QObject* sender)> OnClick;

    // What a click does: the form takes the modal result, then OnClick runs.
    void Click();

private:
    ui::TModalResult m_modalResult = ui::mrNone;
    bool m_cancel = false;
};
