#pragma once
// Dialog forms: fixed-size windows centred on the screen, shown modally with a
// result, OK by Enter and the cancel button by Escape; and the bevel line that
// separates a dialog's buttons from its contents.

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {

// How a modal form was closed.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The kind of window a form is. There is no MDI frame here: the MDI styles
// only change how a form's stored placement is applied.
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
// Where a form is placed when it is made.
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
// The frame of a form; the sizeable ones can be resized by the user.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

class TForm : public QDialog {
    Q_OBJECT // the class name is the default section of a form's stored settings

        public :
        // A dialog of the given inner size, fixed, centred on the screen, with the
        // font "MS Sans Serif" at 8 points and a title bar with the close button only.
        TForm(const QString& caption, int clientWidth, int clientHeight, QWidget* parent = nullptr);
    // Runs OnDestroy while the form and its controls still exist.
    ~TForm() override;

    // Shows the form modally and returns how it was closed; the title bar's
    // close button counts as Cancel.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return m_modalResult; }
    // Closes a modally shown form with the result, once the close query
    // allows it (else the form stays open and the result goes back to
    // mrNone); mrNone leaves it open.
    void setModalResult(TModalResult result);
    // Asks the form's own FormCloseQuery, then OnCloseQuery, whether the form
    // may close. Every way of closing asks: the modal result, Escape, the
    // title bar's button.
    bool CloseQuery();

    // Hooks of components placed on the form (a form storage chains itself in
    // here and calls the handler it found): OnShow runs before the form's own
    // FormShow, OnCloseQuery after its FormCloseQuery (and only when that
    // allowed closing), OnDestroy when the form is destroyed. They run inside
    // the guard.
    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnDestroy;

    TFormStyle FormStyle() const { return m_formStyle; }
    void setFormStyle(TFormStyle style) { m_formStyle = style; }
    // A dialog is centred on the screen when it is made.
    TPosition Position() const { return m_position; }
    void setPosition(TPosition position) { m_position = position; }
    // A dialog frame by default; a sizeable style lifts the fixed size, any
    // other style fixes the form at its current size.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TFormBorderStyle style);

    // The button that Escape presses (a button whose Cancel property is on).
    // Without one Escape does nothing.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const { return m_cancelButton.data(); }

    // Escape and the title bar's close button close the form with Cancel.
    void reject() override;

protected:
    // The form's handlers, run through the exception guard.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& /*canClose*/) {}

    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TModalResult m_modalResult = mrNone;
    QPointer<QAbstractButton> m_cancelButton;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poScreenCenter;
    TFormBorderStyle m_borderStyle = bsDialog;
};

// A bevel aligned to the bottom edge of its parent that shows only its top
// line, lowered: the separator above a dialog's buttons.
class TBevel : public QWidget {
public:
    // Occupies the lowest `height` pixels of the parent's full width.
    TBevel(QWidget* parent, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
