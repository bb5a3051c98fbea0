#pragma once
// The key stages of the list-view control (private to platform/ui). A key
// pressed in a view runs OnKeyDown with its virtual key (the handler may
// replace it, or consume it with 0), then Qt's navigation with what is left,
// then the character stage from the original key: OnKeyPress, then the
// incremental search by the typed character.

#include "platform/ui/ListView.h"
#include "platform/ui/ListViewWidgets.h"

#include <QChar>
#include <QKeyEvent>

namespace ui::listview {

// The Qt key a replacement virtual key stands for (0 for none), with the
// keypad flag for the keys of the numeric pad.
struct QtKey {
    int key = 0;
    Qt::KeyboardModifiers keypad;
};
QtKey qtKeyOf(TVirtualKey key);

// The character a key event types: Enter and Return give 13 (10 with Ctrl, as
// a line feed), other keys the first character of their text, keys without
// text none. With Alt a key types no character: it is a system key (Alt+Enter
// belongs to the properties command, not to opening).
QChar characterOf(const QKeyEvent* event);

// Runs the key stages for a key pressed in `view`; Qt's own handling runs as
// a user action of `host`, so the state changes it makes are reported once.
// The control may be destroyed by a handler; nothing touches it afterwards.
void handleKey(TListView* control, ListViewHost& host, ListViewAccess& view, QKeyEvent* event);

} // namespace ui::listview
