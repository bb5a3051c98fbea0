#pragma once
// Windows virtual-key codes and shift states as the key reports carry them.

#include <QKeyEvent>
#include <cstdint>

namespace ui {

using TVirtualKey = std::uint16_t;

enum : TVirtualKey {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
    VK_OEM_PLUS = 0xBB,  // "+" (and "*" above it) of the main keyboard
    VK_OEM_MINUS = 0xBD, // "-" of the main keyboard
};

enum TShiftFlag : std::uint8_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
};
using TShiftState = std::uint8_t;

// The virtual key of a Qt key event (0 for keys without one). Keys of the
// numeric pad give their own codes (add 107, multiply 106, ...).
TVirtualKey virtualKeyOf(const QKeyEvent* event);
TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers);

} // namespace ui
