#pragma once
// OLE drag and drop over Qt's: windows registered as drop targets get Qt's
// drag events as IDropTarget calls, and DoDragDrop runs the modal drag loop
// (QDrag::exec) with a data object offered in the formats Linux file
// managers read (text/uri-list and the gnome and kde lists), so drags work
// between the panes and with other programs alike.

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/UiObjects.h"

#include <Qt>
#include <functional>

namespace ui {

using kernel::DWORD;
using shellns::HRESULT;

inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);

// Makes the window (a widget) a drop target: every drag over it reaches
// `target`, which the registration holds until it is revoked or the window
// goes. One target per window.
HRESULT RegisterDragDrop(kernel::HWND window, shellns::IDropTarget* target);
HRESULT RevokeDragDrop(kernel::HWND window);

// Runs the drag of `data` until it is dropped or cancelled; `effect` is the
// effect the target did, always one of `okEffects` (none when cancelled).
// DRAGDROP_S_DROP or DRAGDROP_S_CANCEL; a failure when the data holds no files.
HRESULT DoDragDrop(shellns::IDataObject* data, shellns::IDropSource* source, DWORD okEffects,
                   DWORD* effect);

// Tests run their own drag loop instead of Qt's (empty: Qt's again).
using DragLoop = std::function<HRESULT(shellns::IDataObject* data, shellns::IDropSource* source,
                                       DWORD okEffects, DWORD* effect)>;
void setDragLoopForTesting(DragLoop loop);

// Effects and Qt's drop actions: copy, move and link each way.
Qt::DropActions dropActionsOfEffects(DWORD effects);
// One action: the first of copy, move and link the effects hold.
Qt::DropAction dropActionOfEffect(DWORD effect);
DWORD effectsOfDropActions(Qt::DropActions actions);
// The key state (MK_ bits) of buttons and modifiers.
DWORD keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

} // namespace ui
