/*
 * Implements the dialog form and the bevel. The constructor fixes the size and centres the form.
 * ShowModal runs QDialog::exec and keeps the code it returns. setModalResult, which reject and
 * Escape both use, asks CloseQuery before calling done. Event overrides run the form's handlers
 * and the component hooks inside the exception guard, so an exception from a handler is reported
 * and does not leave a Qt frame.
 */
#include "platform/ui/Forms.h"

#include "platform/ui/Guard.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace ui {

TForm::TForm(const QString& caption, int clientWidth, int clientHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);
    // The centre of the available area minus the form's own centre gives the top-left that centres
    // it. Without a primary screen the form stays where Qt places it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm::~TForm() {
    // Runs in TForm's own destructor, before QDialog's destructor deletes the child controls, so
    // the hook can still reach them.
    if (OnDestroy)
        guarded([this] { OnDestroy(); });
}

TModalResult TForm::ShowModal() {
    m_modalResult = mrNone;
    // exec returns the value passed to done, so a result set through setModalResult comes back as
    // that TModalResult. The field is reset first so that it reads mrNone while the form is open.
    const int result = exec();
    m_modalResult = static_cast<TModalResult>(result);
    return m_modalResult;
}

void TForm::setModalResult(TModalResult result) {
    m_modalResult = result;
    // mrNone is only recorded: nothing is asked and the form stays open.
    if (result == mrNone)
        return;
    // A refused close puts the result back to mrNone, so ModalResult never reports a close that
    // did not happen.
    if (!CloseQuery()) {
        m_modalResult = mrNone;
        return;
    }
    done(result);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose && OnCloseQuery)
        OnCloseQuery(canClose);
    return canClose;
}

void TForm::setBorderStyle(TFormBorderStyle style) {
    m_borderStyle = style;
    // The sizeable styles lift both bounds that setFixedSize set. Every other style pins minimum
    // and maximum to the present size.
    if (style == bsSizeable || style == bsSizeToolWin) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    } else {
        setFixedSize(size());
    }
}

void TForm::setCancelButton(QAbstractButton* button) {
    m_cancelButton = button;
}

void TForm::reject() {
    // Going through setModalResult makes this path ask CloseQuery like any other close.
    guarded([this] { setModalResult(mrCancel); });
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (OnShow)
        guarded([this] { OnShow(); });
    guarded([this] { FormShow(); });
}

bool TForm::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // FormActivate runs after QDialog has processed the event, and the base class's handled flag
    // is returned unchanged.
    if (event->type() == QEvent::WindowActivate)
        guarded([this] { FormActivate(); });
    return handled;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    guarded([this, event] {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            // Escape presses the cancel button; a form without one stays open.
            QAbstractButton* button = m_cancelButton.data();
            if (button && button->isVisible() && button->isEnabled())
                button->click();
            // Accepted even when no usable button exists, so Escape never reaches QDialog's own
            // handling, which would reject the form.
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

TBevel::TBevel(QWidget* parent, int height) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The geometry comes from the parent's size once, at construction; later resizes of the parent
    // do not move the bevel.
    setGeometry(0, parent->height() - height, parent->width(), height);
    lower(); // the bevel sits behind the buttons it surrounds
}

void TBevel::paintEvent(QPaintEvent*) {
    // Painting uses the deferred guard because no error box may open inside paintEvent.
    guardedDeferred([this] {
        QPainter painter(this);
        // A dark line above a light one draws the lowered edge.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width() - 1, 1);
    });
}

} // namespace ui
