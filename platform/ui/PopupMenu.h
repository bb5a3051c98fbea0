#pragma once
// The framework's popup menus: TMenuItem and TPopupMenu as the application
// builds them (caption, shortcut, click handler, check marks, images, hints),
// and TrackPopupMenu, which shows a menu handle and returns the chosen
// command. Application items take command identifiers from 256 up, so they
// never meet the identifiers 1 to 255 that the shell's items get in a
// context menu.

#include "platform/kernel/WinTypes.h"
#include "platform/ui/Menus.h"

#include <QAction>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class TMenuItem;
class TPopupMenu;
using TMenuItemEvent = std::function<void(TMenuItem* sender)>;

enum class TMenuBreak { mbNone, mbBreak, mbBarBreak };

class TMenuItem {
public:
    TMenuItem();
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    QString Caption; // "-" is a separator
    QString ShortCut;
    QString Name;
    TMenuItemEvent OnClick;
    TMenuBreak Break = TMenuBreak::mbNone;
    bool Checked = false;
    bool Default = false;
    bool Enabled = true;
    int GroupIndex = 0;
    int HelpContext = 0;
    bool RadioItem = false;
    std::intptr_t Tag = 0;
    bool Visible = true;
    int ImageIndex = -1;
    QString Hint; // "short|long"; the long part is the menu's help text
    QPointer<QAction> Action;

    // The identifier this item has in menu handles, fixed for its lifetime.
    kernel::UINT Command() const { return m_command; }
    TMenuItem* Parent() const { return m_parent; }
    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)).get(); }
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    // A new item with a caption, added at the end.
    TMenuItem* Add(const QString& caption, TMenuItemEvent onClick = {});
    bool IsLine() const { return Caption == QLatin1String("-"); }
    // Runs OnClick when the item is enabled.
    void Click();
    // The sub-menu handle this item had in the last handle built; none for a plain item.
    HMENU Handle() const { return m_handle; }

private:
    friend void fillMenuItems(HMENU target, TMenuItem& parent, const TImageList* images);
    kernel::UINT m_command;
    TMenuItem* m_parent = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> m_items;
    HMENU m_handle = nullptr;
};

// Fills a menu handle with the items below `parent` (sub-menus made anew).
void fillMenuItems(HMENU target, TMenuItem& parent, const TImageList* images);

// The long part of a hint ("short|long" -> "long"; a hint without "|" is both).
QString GetLongHint(const QString& hint);

class TPopupMenu {
public:
    TPopupMenu();
    ~TPopupMenu();
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    TMenuItem& Items() { return m_root; }
    const TImageList* Images = nullptr; // shared, not owned
    std::function<void(TPopupMenu* sender)> OnPopup;

    // A menu handle of the items as they are now, owned by the popup menu
    // (made anew on each call; the previous one is freed).
    HMENU Handle();
    enum class TFindItemKind { fkCommand, fkHandle };
    // The item with that command identifier or sub-menu handle, searched recursively.
    TMenuItem* FindItem(std::uintptr_t value, TFindItemKind kind);
    // Fires OnPopup, shows the menu at a screen point and clicks the chosen item.
    void Popup(int x, int y);

private:
    TMenuItem m_root;
    HMENU m_handle = nullptr;
};

enum : kernel::UINT {
    TPM_RIGHTBUTTON = 0x0002,
    TPM_RETURNCMD = 0x0100,
};

// Shows the menu at a screen point and waits until it closes; returns the
// chosen command identifier, 0 when the menu was dismissed. The owner window
// (a message window) receives the menu messages while the menu is open.
kernel::UINT TrackPopupMenu(HMENU menu, kernel::UINT flags, int x, int y, kernel::HWND owner);

// Tests choose from the menu handle instead of a shown menu (empty: the real menu again).
using PopupMenuTracker = std::function<kernel::UINT(HMENU menu, int x, int y, kernel::HWND owner)>;
void setPopupMenuTrackerForTesting(PopupMenuTracker tracker);

} // namespace ui
