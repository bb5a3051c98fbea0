/*
 * Helpers that make named controls at fixed positions on a parent: a label sized to its text, an
 * edit of kEditHeight, and OK and cancel buttons that carry a modal result.
 */
#include "dialogs/DialogControls.h"

#include <QStyle>

namespace dialogs {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, width, kEditHeight);
    return edit;
}

TBitBtnXP* makeOkButton(QWidget* parent, const char* name, const QRect& geometry, bool glyph) {
    auto* button = new TBitBtnXP(parent);
    button->setObjectName(QLatin1String(name));
    button->setCaption(QStringLiteral("OK"));
    if (glyph)
        button->setGlyph(button->style()->standardIcon(QStyle::SP_DialogOkButton));
    button->setGeometry(geometry);
    button->setModalResult(ui::mrOk);
    // The OK button is the default, pressed by Enter.
    button->setDefault(true);
    return button;
}

TBitBtnXP* makeCancelButton(QWidget* parent, const char* name, const QString& caption,
                            const QRect& geometry, bool glyph) {
    auto* button = new TBitBtnXP(parent);
    button->setObjectName(QLatin1String(name));
    button->setCaption(caption);
    if (glyph)
        button->setGlyph(button->style()->standardIcon(QStyle::SP_DialogCancelButton));
    button->setGeometry(geometry);
    button->setModalResult(ui::mrCancel);
    // setCancel registers the button with the form it finds through window(), so the parent should
    // already sit on its form.
    button->setCancel(true);
    return button;
}

} // namespace dialogs
