/*
 * Menus are heap-allocated MenuData trees: items are stored by value in a vector, and a popup item
 * owns its sub-menu pointer, so DestroyMenu frees the whole tree depth-first. Insertion clamps the
 * position, which lets AppendMenuW append by passing kNoMenuItem. InsertMenuW and
 * SetMenuDefaultItem leave at most one item flagged MF_DEFAULT. Lookups return pointers into the
 * item vector, and a later insert into that menu may invalidate them.
 */
#include "platform/ui/Menus.h"

namespace ui {

HMENU CreatePopupMenu() {
    return new MenuData;
}

bool DestroyMenu(HMENU menu) {
    // A null menu fails; the recursive calls below rely on this for items that have no sub-menu.
    if (!menu)
        return false;
    for (MenuItemData& item : menu->items)
        DestroyMenu(item.subMenu);
    delete menu;
    return true;
}

bool InsertMenuW(HMENU menu, kernel::UINT position, kernel::UINT flags, std::uintptr_t idOrSubMenu,
                 const QString& text) {
    if (!menu)
        return false;
    MenuItemData item;
    // MF_BYPOSITION is not stored because the position is always read as an index.
    item.flags = flags & ~MF_BYPOSITION;
    item.text = text;
    if (flags & MF_POPUP)
        item.subMenu = reinterpret_cast<HMENU>(idOrSubMenu);
    else
        item.id = static_cast<kernel::UINT>(idOrSubMenu);
    // A new default item takes the flag from every existing item.
    if (item.flags & MF_DEFAULT) {
        for (MenuItemData& other : menu->items)
            other.flags &= ~MF_DEFAULT;
    }
    // With 3 items and position kNoMenuItem, at is 3 and the item is appended.
    const std::size_t at = std::min<std::size_t>(position, menu->items.size());
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

bool AppendMenuW(HMENU menu, kernel::UINT flags, std::uintptr_t idOrSubMenu, const QString& text) {
    return InsertMenuW(menu, kNoMenuItem, flags, idOrSubMenu, text);
}

int GetMenuItemCount(HMENU menu) {
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

const MenuItemData* menuItemAt(HMENU menu, int position) {
    if (!menu || position < 0 || position >= static_cast<int>(menu->items.size()))
        return nullptr;
    return &menu->items[static_cast<std::size_t>(position)];
}

kernel::UINT GetMenuItemID(HMENU menu, int position) {
    const MenuItemData* item = menuItemAt(menu, position);
    // A sub-menu item reports kNoMenuItem even though its id field is 0.
    return item && !item->subMenu ? item->id : kNoMenuItem;
}

HMENU GetSubMenu(HMENU menu, int position) {
    const MenuItemData* item = menuItemAt(menu, position);
    return item ? item->subMenu : nullptr;
}

bool SetMenuDefaultItem(HMENU menu, kernel::UINT value, bool byPosition) {
    if (!menu)
        return false;
    bool found = false;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        MenuItemData& item = menu->items[i];
        // By identifier, sub-menu items never match. Only the first match gets the flag, and every
        // other item is cleared, so with no match the menu ends up with no default.
        const bool match = byPosition ? i == value : (!item.subMenu && item.id == value);
        if (match && !found) {
            item.flags |= MF_DEFAULT;
            found = true;
        } else {
            item.flags &= ~MF_DEFAULT;
        }
    }
    return found;
}

// The flags argument is ignored.
kernel::UINT GetMenuDefaultItem(HMENU menu, bool byPosition, kernel::UINT) {
    if (!menu)
        return kNoMenuItem;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItemData& item = menu->items[i];
        if (item.flags & MF_DEFAULT)
            return byPosition ? static_cast<kernel::UINT>(i) : item.id;
    }
    return kNoMenuItem;
}

const MenuItemData* findMenuItem(HMENU menu, kernel::UINT id) {
    if (!menu)
        return nullptr;
    for (const MenuItemData& item : menu->items) {
        // The search is depth-first: a sub-menu is searched before any later sibling, and
        // separators are skipped.
        if (item.subMenu) {
            if (const MenuItemData* inner = findMenuItem(item.subMenu, id))
                return inner;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

QString stripMnemonic(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a&&b" becomes "a&b" and "&Open" becomes "Open"; a trailing "&", as in "a&", is kept
        // because no character follows it.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" stands for one "&"
        plain += text[i];
    }
    return plain;
}

} // namespace ui
