// Popup menus: the menu handle built from the application's items, and the
// real menu shown by TrackPopupMenu, chosen with the keyboard.

#include "platform/ui/PopupMenu.h"
#include "platform/ui/MessageWindow.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests the menu layer in two ways. The first builds a TPopupMenu from nested items and checks,
// through the handle query functions, that each item's default, separator, grayed, checked and
// submenu state and its command reach the handle. The second builds a bare handle with AppendMenuW
// and drives TrackPopupMenu with key clicks sent from a timer. An owner window records every
// message it receives, so the test can check which message comes first and which comes last.
TEST(PopupMenu, TheHandleCarriesTheItemsAttributesAndCommands) {
    ui::TPopupMenu menu;
    ui::TMenuItem* open = menu.Items().Add(QStringLiteral("&Öffnen"));
    open->Default = true;
    menu.Items().Add(QStringLiteral("-"));
    ui::TMenuItem* off = menu.Items().Add(QStringLiteral("Aus"));
    off->Enabled = false;
    off->Checked = true;
    ui::TMenuItem* more = menu.Items().Add(QStringLiteral("Mehr"));
    ui::TMenuItem* inner = more->Add(QStringLiteral("Innen"));

    const ui::HMENU handle = menu.Handle();
    ASSERT_EQ(ui::GetMenuItemCount(handle), 4);
    // The default item is reported by its command, so it has to match the command given to open.
    EXPECT_EQ(ui::GetMenuDefaultItem(handle, false, 0), open->Command());
    // Index 1 is the "-" item: a lone dash becomes a separator, not a text item.
    EXPECT_TRUE(ui::menuItemAt(handle, 1)->flags & ui::MF_SEPARATOR);
    EXPECT_EQ(ui::menuItemAt(handle, 2)->flags & (ui::MF_GRAYED | ui::MF_CHECKED),
              ui::MF_GRAYED | ui::MF_CHECKED);
    // The submenu at index 3 is the handle owned by more, so items added to more show up under
    // that entry.
    EXPECT_EQ(ui::GetSubMenu(handle, 3), more->Handle());
    EXPECT_EQ(ui::GetMenuItemID(ui::GetSubMenu(handle, 3), 0), inner->Command());
    for (const ui::TMenuItem* item : {open, off, inner})
        EXPECT_GT(item->Command(), 255u); // never among the shell's 1 to 255
    // FindItem reaches nested items: inner lives in more's submenu yet is found from the top menu.
    EXPECT_EQ(menu.FindItem(inner->Command(), ui::TPopupMenu::TFindItemKind::fkCommand), inner);
    EXPECT_EQ(menu.FindItem(reinterpret_cast<std::uintptr_t>(more->Handle()),
                            ui::TPopupMenu::TFindItemKind::fkHandle),
              more);
    // The part after the bar is the long hint; text without a bar is returned whole.
    EXPECT_EQ(ui::GetLongHint(QStringLiteral("kurz|lang")), QStringLiteral("lang"));
    EXPECT_EQ(ui::GetLongHint(QStringLiteral("beides")), QStringLiteral("beides"));
}

TEST(PopupMenu, TrackPopupMenuReturnsTheChosenCommandAndReportsToItsOwner) {
    const ui::HMENU menu = ui::CreatePopupMenu();
    ui::AppendMenuW(menu, ui::MF_GRAYED, 7, QStringLiteral("Grau"));
    ui::AppendMenuW(menu, ui::MF_STRING, 8, QStringLiteral("&Erstes"));
    ui::AppendMenuW(menu, ui::MF_STRING, 9, QStringLiteral("&Zweites"));
    ui::TMessageWindow owner;
    QList<std::pair<kernel::UINT, ui::WPARAM>> messages;
    owner.OnMessage = [&](kernel::UINT message, ui::WPARAM wParam, ui::LPARAM) {
        messages.append({message, wParam});
        return true;
    };
    struct Row {
        const char* name;
        QList<int> keys;
        kernel::UINT chosen;
    };
    // Grau is grayed and skipped, so one Down reaches Erstes (8) and two reach Zweites (9); Escape
    // dismisses the menu and yields 0.
    const Row rows[] = {
        {"second item", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 9},
        {"first item", {Qt::Key_Down, Qt::Key_Return}, 8},
        {"dismissed", {Qt::Key_Escape}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        // TrackPopupMenu blocks until the menu closes, so the keys come from a timer that fires
        // inside its loop; the 50 ms delay gives the popup time to open.
        QTimer::singleShot(50, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(popup);
            for (const int key : row.keys)
                QTest::keyClick(popup, Qt::Key(key));
        });
        EXPECT_EQ(ui::TrackPopupMenu(menu, ui::TPM_RETURNCMD, 20, 20, owner.handle()), row.chosen);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.first().first, ui::WM_INITMENUPOPUP);
        EXPECT_EQ(messages.last().first, ui::WM_MENUSELECT); // closed: no item selected
        // The high 16 bits of wParam hold the flags, and every row, dismissal included, must end
        // with 0xFFFF there.
        EXPECT_EQ(messages.last().second >> 16, 0xFFFFu);
        if (row.chosen) {
            bool selected = false;
            for (const auto& [message, wParam] : messages)
                selected |= message == ui::WM_MENUSELECT && (wParam & 0xFFFF) == row.chosen;
            EXPECT_TRUE(selected);
        }
    }
    // The handle came from CreatePopupMenu and no TPopupMenu owns it, so the test frees it.
    ui::DestroyMenu(menu);
}

} // namespace
