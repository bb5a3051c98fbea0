#pragma once
// Menu handles: a popup menu as plain data (items with identifiers, captions,
// flags and sub-menus), filled by the application and by the shell's context
// menu handlers, which know no widget. TrackPopupMenu (PopupMenu.h) shows one.

#include "platform/kernel/WinTypes.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

class TImageList;
struct MenuData;
using HMENU = MenuData*;

// Item flags (the MF_ bits the callers use).
enum : kernel::UINT {
    MF_STRING = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_MENUBARBREAK = 0x0020,
    MF_MENUBREAK = 0x0040,
    MFT_RADIOCHECK = 0x0200,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
    MF_DEFAULT = 0x1000,
};

// Menu messages sent to the owner window of a shown menu.
enum : kernel::UINT {
    WM_DRAWITEM = 0x002B,
    WM_MEASUREITEM = 0x002C,
    WM_INITMENUPOPUP = 0x0117,
    WM_MENUSELECT = 0x011F,
};

struct MenuItemData {
    kernel::UINT id = 0;
    kernel::UINT flags = MF_STRING;
    QString text;     // "&" marks the mnemonic
    QString shortcut; // shown right of the text
    int imageIndex = -1;
    bool visible = true;
    HMENU subMenu = nullptr; // owned by the item
};

struct MenuData {
    std::vector<MenuItemData> items;
    const TImageList* images = nullptr; // shared, not owned
};

HMENU CreatePopupMenu();
// Frees the menu with its sub-menus.
bool DestroyMenu(HMENU menu);
// Inserts before `position` (by position; beyond the end appends). With
// MF_POPUP `idOrSubMenu` is the sub-menu, which the menu then owns.
bool InsertMenuW(HMENU menu, kernel::UINT position, kernel::UINT flags, std::uintptr_t idOrSubMenu,
                 const QString& text);
bool AppendMenuW(HMENU menu, kernel::UINT flags, std::uintptr_t idOrSubMenu, const QString& text);
int GetMenuItemCount(HMENU menu);
// The identifier of the item at a position; 0xFFFFFFFF for a sub-menu or none.
kernel::UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item at a position, or none.
const MenuItemData* menuItemAt(HMENU menu, int position);
// Makes the item with that identifier (or position) the default, clearing any other.
bool SetMenuDefaultItem(HMENU menu, kernel::UINT item, bool byPosition);
// The identifier (or position) of the default item; 0xFFFFFFFF when there is none.
kernel::UINT GetMenuDefaultItem(HMENU menu, bool byPosition, kernel::UINT flags);
// The item with that command identifier, searched in sub-menus too; none when missing.
const MenuItemData* findMenuItem(HMENU menu, kernel::UINT id);

// The menu's caption without its mnemonic marks ("Ö&ffnen" -> "Öffnen").
QString stripMnemonic(const QString& text);

inline constexpr kernel::UINT kNoMenuItem = 0xFFFFFFFFu;

} // namespace ui
