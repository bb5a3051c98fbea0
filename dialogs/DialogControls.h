#pragma once
// The controls the dialog windows share: labels and edits at fixed places,
// and their OK and cancel buttons.

#include "controls/BitBtnXP.h"

#include <QLabel>
#include <QLineEdit>
#include <QRect>

namespace dialogs {

// The height of a one-line edit in the dialog font.
inline constexpr int kEditHeight = 21;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width);
// The OK button: caption "OK", closes its form with OK and is pressed by Enter.
TBitBtnXP* makeOkButton(QWidget* parent, const char* name, const QRect& geometry,
                        bool glyph = true);
// The cancel button: closes its form with Cancel and is pressed by Escape.
TBitBtnXP* makeCancelButton(QWidget* parent, const char* name, const QString& caption,
                            const QRect& geometry, bool glyph = true);

} // namespace dialogs
