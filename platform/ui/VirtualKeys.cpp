/*
 * Translates Qt key events into virtual-key codes and Qt modifiers into shift-state flags. Keypad
 * operators are checked first so they get their own codes. F-keys, letters and digits are mapped
 * by arithmetic, and the remaining keys through a switch.
 */
#include "platform/ui/VirtualKeys.h"

namespace ui {

TVirtualKey virtualKeyOf(const QKeyEvent* event) {
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Only the four keypad operators are mapped here; other keypad keys fall through to the
    // general mapping.
    if (keypad) {
        switch (key) {
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    // Both F-key ranges are contiguous. For example, Key_F5 is Key_F1 + 4, which gives 112 + 4 =
    // 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return static_cast<TVirtualKey>(VK_F1 + (key - Qt::Key_F1));
    // A letter maps to its uppercase code whether or not Shift is held, because Qt reports a key
    // code rather than the character.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<TVirtualKey>(key); // same codes as ASCII
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab; it becomes VK_TAB, and the Shift shows up in the shift state.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    // Reached only without the keypad modifier.
    case Qt::Key_Plus:
    case Qt::Key_Asterisk:
        return VK_OEM_PLUS; // the numeric pad's own keys were told apart above
    case Qt::Key_Minus:
        return VK_OEM_MINUS;
    default:
        return 0;
    }
}

// The Meta modifier has no flag and is dropped.
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= ssShift;
    if (modifiers & Qt::AltModifier)
        state |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        state |= ssCtrl;
    return state;
}

} // namespace ui
