/*
 * Builds menu handles from TMenuItem trees and shows them, either as a Qt menu or through a
 * tracker that tests install. TPopupMenu::Handle rebuilds its handle from the item tree on every
 * call, and fillMenuItems records each item's sub-menu handle along the way. Popup fires OnPopup,
 * passes that handle to TrackPopupMenu, and clicks the item whose command comes back. While the Qt
 * menu is open, TrackPopupMenu sends WM_INITMENUPOPUP and WM_MENUSELECT to the owner, and it sends
 * a final WM_MENUSELECT once the menu closes. Command ids come from one process-wide atomic
 * counter that every item shares.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/ui/Guard.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageWindow.h"

#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <atomic>
#include <mutex>

namespace ui {

namespace {
// The range that application command ids cycle through.
constexpr kernel::UINT kFirstApplicationCommand = 256;
constexpr kernel::UINT kLastApplicationCommand = 0xFFFF;
std::atomic<kernel::UINT> g_nextCommand{kFirstApplicationCommand};

// fetch_add hands each caller its own id. Once the counter passes 0xFFFF it is reset. For example,
// the call that draws 0x10000 returns 256, and the next call gets 257.
kernel::UINT newCommand() {
    kernel::UINT id = g_nextCommand.fetch_add(1);
    if (id > kLastApplicationCommand) {
        // Ids are only unique among the items alive at one time; wrap around.
        g_nextCommand = kFirstApplicationCommand + 1;
        id = kFirstApplicationCommand;
    }
    return id;
}

// The mutex guards only g_tracker. TrackPopupMenu copies the tracker under the lock and then calls
// it without holding the lock.
std::mutex g_trackerMutex;
PopupMenuTracker g_tracker;

// Packs two 16-bit words the way a WPARAM carries them. For example, low 300 and high 0x10 give
// 0x0010012C.
WPARAM makeWParam(kernel::UINT low, kernel::UINT high) {
    return (low & 0xFFFF) | (WPARAM(high & 0xFFFF) << 16);
}

// Searches depth-first, checking each item before its children. A command matches only on leaf
// items, because an item with a sub-menu is appended with its handle in place of its command. A
// handle match needs a non-null handle, so plain items never match a value of 0.
TMenuItem* findIn(TMenuItem& parent, std::uintptr_t value, TPopupMenu::TFindItemKind kind) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        const bool match =
            kind == TPopupMenu::TFindItemKind::fkCommand
                ? item->Count() == 0 && item->Command() == value
                : item->Handle() && reinterpret_cast<std::uintptr_t>(item->Handle()) == value;
        if (match)
            return item;
        if (TMenuItem* inner = findIn(*item, value, kind))
            return inner;
    }
    return nullptr;
}

// Builds the Qt menu of a handle; each action carries its command, each
// sub-menu tells the owner when it opens and what is hovered.
void buildQMenu(QMenu& qmenu, HMENU menu, kernel::HWND owner) {
    // On hover, the action's position property leads back to the item. The owner then gets
    // WM_MENUSELECT with the item's id for a plain item, or with its position for a sub-menu item.
    // MF_DEFAULT is cleared from the flags, MF_POPUP is added for a sub-menu, and the lParam is
    // the menu handle.
    QObject::connect(&qmenu, &QMenu::hovered, &qmenu, [menu, owner](QAction* action) {
        guarded([&] {
            const QVariant position = action->property("velmoraPosition");
            const MenuItemData* item = menuItemAt(menu, position.toInt());
            // When there is no item at that position, nothing is sent.
            if (!item)
                return;
            const kernel::UINT flags = (item->flags & ~kernel::UINT{MF_DEFAULT}) |
                                       (item->subMenu ? kernel::UINT{MF_POPUP} : 0u);
            const kernel::UINT low = item->subMenu ? kernel::UINT(position.toInt()) : item->id;
            SendMessage(owner, WM_MENUSELECT, makeWParam(low, flags),
                        reinterpret_cast<LPARAM>(menu));
        });
    });
    // The loop runs over every item, hidden ones included, so i stays the item's position in the
    // handle rather than its row in the Qt menu.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const MenuItemData* item = menuItemAt(menu, i);
        if (!item->visible)
            continue;
        // A column break is shown as a separator placed before the item.
        if (item->flags & (MF_MENUBREAK | MF_MENUBARBREAK))
            qmenu.addSeparator();
        QAction* action = nullptr;
        // Separators get no action, so they carry no position property and no command.
        if (item->flags & MF_SEPARATOR) {
            qmenu.addSeparator();
            continue;
        }
        QString text = item->text;
        if (item->subMenu) {
            QMenu* sub = qmenu.addMenu(text);
            HMENU subHandle = item->subMenu;
            const int position = i;
            // When the sub-menu is about to open, the owner is told its handle and its position in
            // the parent menu.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [subHandle, position, owner] {
                guarded([&] {
                    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subHandle),
                                position);
                });
            });
            buildQMenu(*sub, subHandle, owner);
            action = sub->menuAction();
        } else {
            action = qmenu.addAction(text);
            // TrackPopupMenu reads this data back as the chosen command. Sub-menu actions carry
            // none.
            action->setData(item->id);
            if (!item->shortcut.isEmpty())
                action->setShortcut(QKeySequence(item->shortcut));
        }
        // The hovered handler uses this property to find the item again.
        action->setProperty("velmoraPosition", i);
        action->setEnabled(!(item->flags & (MF_GRAYED | MF_DISABLED)));
        // An action is made checkable only when the item is checked.
        if (item->flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item->flags & MF_DEFAULT) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        // No icon is set when there is no image list, when the index is negative, or when the
        // image list returns a null pixmap.
        if (menu->images && item->imageIndex >= 0) {
            const QPixmap image = menu->images->image(item->imageIndex);
            if (!image.isNull())
                action->setIcon(QIcon(image));
        }
    }
}
} // namespace

// Flags are built from the item's properties. For example, a disabled, checked item gets
// MF_STRING|MF_GRAYED|MF_CHECKED.
void fillMenuItems(HMENU target, TMenuItem& parent, const TImageList* images) {
    target->images = images;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        kernel::UINT flags = MF_STRING;
        // A separator replaces MF_STRING, but the other flags are still added to it.
        if (item->IsLine())
            flags = MF_SEPARATOR;
        if (!item->Enabled)
            flags |= MF_GRAYED;
        if (item->Checked)
            flags |= MF_CHECKED;
        if (item->RadioItem)
            flags |= MFT_RADIOCHECK;
        if (item->Default)
            flags |= MF_DEFAULT;
        if (item->Break == TMenuBreak::mbBreak)
            flags |= MF_MENUBREAK;
        else if (item->Break == TMenuBreak::mbBarBreak)
            flags |= MF_MENUBARBREAK;
        std::uintptr_t idOrSub = item->Command();
        // An item with children gets a new popup handle, filled recursively. That handle is
        // appended in place of the command and stored in m_handle, which FindItem's handle search
        // matches against.
        if (item->Count() > 0) {
            HMENU sub = CreatePopupMenu();
            fillMenuItems(sub, *item, images);
            item->m_handle = sub;
            flags |= MF_POPUP;
            idOrSub = reinterpret_cast<std::uintptr_t>(sub);
        } else {
            // A leaf's m_handle is cleared, so a handle from an earlier build does not linger.
            item->m_handle = nullptr;
        }
        AppendMenuW(target, flags, idOrSub, item->Caption);
        // The item just appended is read back from the end of the handle's item list to add the
        // fields that AppendMenuW does not take.
        MenuItemData& added = target->items.back();
        added.shortcut = item->ShortCut;
        added.imageIndex = item->ImageIndex;
        added.visible = item->Visible;
    }
}

// Each item draws the next command id once, when it is constructed.
TMenuItem::TMenuItem() : m_command(newCommand()) {}

TMenuItem::~TMenuItem() = default;

// The new item takes this item as its parent, and this item owns it.
TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    item->m_parent = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TMenuItem* TMenuItem::Add(const QString& caption, TMenuItemEvent onClick) {
    auto item = std::make_unique<TMenuItem>();
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    return Add(std::move(item));
}

void TMenuItem::Click() {
    if (Enabled && OnClick)
        OnClick(this);
}

// Returns the text after the first '|'. For example, "a|b|c" gives "b|c".
QString GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

TPopupMenu::TPopupMenu() = default;

TPopupMenu::~TPopupMenu() {
    DestroyMenu(m_handle);
}

// The previous handle is destroyed, so any handle returned earlier must not be used after this
// call.
HMENU TPopupMenu::Handle() {
    DestroyMenu(m_handle);
    m_handle = CreatePopupMenu();
    fillMenuItems(m_handle, m_root, Images);
    return m_handle;
}

TMenuItem* TPopupMenu::FindItem(std::uintptr_t value, TFindItemKind kind) {
    return findIn(m_root, value, kind);
}

// OnPopup runs before Handle, so changes it makes to the items appear in the menu. No owner window
// is given.
void TPopupMenu::Popup(int x, int y) {
    if (OnPopup)
        OnPopup(this);
    const kernel::UINT chosen =
        TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, kernel::HWND());
    // A result of 0 means the menu was dismissed, and then nothing is searched or clicked.
    if (TMenuItem* item = chosen ? FindItem(chosen, TFindItemKind::fkCommand) : nullptr)
        item->Click();
}

// The flags are ignored: the chosen command is always returned.
kernel::UINT TrackPopupMenu(HMENU menu, kernel::UINT, int x, int y, kernel::HWND owner) {
    if (!menu)
        return 0;
    PopupMenuTracker tracker;
    {
        std::lock_guard lock(g_trackerMutex);
        tracker = g_tracker;
    }
    kernel::UINT chosen = 0;
    // A test tracker replaces the shown menu. Without one, a QMenu is shown only under a
    // QApplication; otherwise chosen stays 0.
    if (tracker) {
        chosen = tracker(menu, x, y, owner);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMenu qmenu;
        buildQMenu(qmenu, menu, owner);
        // Opening the top menu is reported with position 0.
        QObject::connect(&qmenu, &QMenu::aboutToShow, &qmenu, [menu, owner] {
            guarded(
                [&] { SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0); });
        });
        // Actions without data, such as sub-menu titles, leave chosen at 0.
        if (QAction* action = qmenu.exec(QPoint(x, y)); action && action->data().isValid())
            chosen = action->data().toUInt();
    }
    // The menu has closed: no item is selected any more.
    SendMessage(owner, WM_MENUSELECT, makeWParam(0, 0xFFFF), 0);
    return chosen;
}

void setPopupMenuTrackerForTesting(PopupMenuTracker tracker) {
    std::lock_guard lock(g_trackerMutex);
    g_tracker = std::move(tracker);
}

} // namespace ui
