/*
 * Runs a key event through the list view's stages in order: OnKeyDown, the control's key-down
 * stage and Qt's base navigation, then OnKeyPress, the control's key-press stage and incremental
 * search for typed characters. Any stage can swallow the key by zeroing it or clearing the
 * character, and a handler that throws counts as swallowing it. A QPointer is checked after each
 * handler because a handler may destroy the control. Navigation and search run through
 * host.userAction, so the state changes they cause are reported as one batch.
 */
#include "platform/ui/listview/KeyHandling.h"

#include "platform/ui/Guard.h"

#include <QKeySequence>
#include <QPointer>

namespace ui::listview {

// Maps back from the virtual keys that a handler may substitute. The keypad operators carry
// KeypadModifier. An unknown code gives key 0, which keyDownStage treats as a key not used.
QtKey qtKeyOf(TVirtualKey key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return {key, {}};
    if (key >= VK_F1 && key <= VK_F12)
        return {Qt::Key_F1 + (key - VK_F1), {}};
    switch (key) {
    case VK_BACK:
        return {Qt::Key_Backspace, {}};
    case VK_TAB:
        return {Qt::Key_Tab, {}};
    case VK_RETURN:
        return {Qt::Key_Return, {}};
    case VK_ESCAPE:
        return {Qt::Key_Escape, {}};
    case VK_SPACE:
        return {Qt::Key_Space, {}};
    case VK_PRIOR:
        return {Qt::Key_PageUp, {}};
    case VK_NEXT:
        return {Qt::Key_PageDown, {}};
    case VK_END:
        return {Qt::Key_End, {}};
    case VK_HOME:
        return {Qt::Key_Home, {}};
    case VK_LEFT:
        return {Qt::Key_Left, {}};
    case VK_UP:
        return {Qt::Key_Up, {}};
    case VK_RIGHT:
        return {Qt::Key_Right, {}};
    case VK_DOWN:
        return {Qt::Key_Down, {}};
    case VK_INSERT:
        return {Qt::Key_Insert, {}};
    case VK_DELETE:
        return {Qt::Key_Delete, {}};
    case VK_MULTIPLY:
        return {Qt::Key_Asterisk, Qt::KeypadModifier};
    case VK_ADD:
        return {Qt::Key_Plus, Qt::KeypadModifier};
    case VK_SUBTRACT:
        return {Qt::Key_Minus, Qt::KeypadModifier};
    case VK_DIVIDE:
        return {Qt::Key_Slash, Qt::KeypadModifier};
    default:
        return {};
    }
}

// Alt combinations give no character. Return gives 13, and Ctrl+Return gives 10. Delete gives no
// character even when the event carries text.
QChar characterOf(const QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier)
        return {};
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(event->modifiers() & Qt::ControlModifier ? 10 : 13);
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

// The control's own stages are protected: only the key handling calls them.
struct KeyStages {
    static void keyDown(TListView* control, TVirtualKey& key, TShiftState shift) {
        control->KeyDownStage(key, shift);
    }
    static void keyPress(TListView* control, QChar& key) { control->KeyPressStage(key); }
};

namespace {

// The key-down stage and Qt's navigation; true when the key was used.
// A handler may destroy the control: `alive` says so, and nothing is touched then.
bool keyDownStage(TListView* control, ListViewHost& host, ListViewAccess& view, QKeyEvent* event,
                  const QPointer<TListView>& alive) {
    const TVirtualKey original = virtualKeyOf(event);
    TVirtualKey key = original;
    if (key == 0)
        return false;
    if (const auto handler = control->OnKeyDown) {
        const TShiftState shift = shiftStateOf(event->modifiers());
        // The handler may change or zero the key through its reference.
        if (!guarded([&] { handler(control, key, shift); }))
            key = 0; // a failing handler ends the key
        if (!alive)
            return true;
    }
    if (key == 0)
        return true;
    // A key replaced by a Space is a neutral key: it must not select the
    // current item as a typed Space does, nor reach the control's stage as one.
    if (key != original && key == VK_SPACE)
        return true;
    {
        const TShiftState shift = shiftStateOf(event->modifiers());
        if (!guarded([&] { KeyStages::keyDown(control, key, shift); }))
            key = 0;
        if (!alive || key == 0)
            return true;
    }
    // A key that was not replaced keeps Qt's key code. A replaced key is translated and takes the
    // replacement's keypad modifier. For example, a Down key that a handler turns into VK_ADD is
    // sent as Key_Plus with KeypadModifier.
    const QtKey replacement = key == original ? QtKey{event->key(), {}} : qtKeyOf(key);
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key != original)
        modifiers = (modifiers & ~Qt::KeypadModifier) | replacement.keypad;
    QKeyEvent navigation(QEvent::KeyPress, replacement.key, modifiers, QString(),
                         event->isAutoRepeat(), event->count());
    // The control puts nothing on the clipboard by itself.
    if (replacement.key == 0 || navigation.matches(QKeySequence::Copy))
        return false;
    host.userAction([&] { view.baseKeyPress(&navigation); });
    // If the control was destroyed during navigation, the key counts as used.
    return !alive || navigation.isAccepted();
}

} // namespace

void handleKey(TListView* control, ListViewHost& host, ListViewAccess& view, QKeyEvent* event) {
    const QPointer<TListView> alive(control);
    bool accepted = keyDownStage(control, host, view, event, alive);
    if (!alive)
        return;

    QChar character = characterOf(event);
    if (!character.isNull()) {
        if (const auto handler = control->OnKeyPress) {
            if (!guarded([&] { handler(control, character); }))
                character = QChar();
            if (!alive)
                return;
            // A character cleared by the handler counts as used.
            if (character.isNull())
                accepted = true;
        }
        if (!character.isNull()) {
            if (!guarded([&] { KeyStages::keyPress(control, character); }))
                character = QChar();
            if (!alive)
                return;
            if (character.isNull())
                accepted = true;
        }
        // Only printable characters above space, other than DEL, and without Ctrl, Alt or Meta,
        // start a search. For example, Shift+A searches for "A", but Ctrl+A does not.
        const bool typed =
            character.unicode() > 32 && character.unicode() != 127 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed) {
            host.userAction([&] { view.search(QString(character)); });
            accepted = true;
        }
    }
    event->setAccepted(accepted);
}

} // namespace ui::listview
