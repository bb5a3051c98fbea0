// The main window's handling of its two panes: which one is active, opening
// folders, the parent buttons, the key table, the drive menus, the list
// styles, re-reading, filtering, and the folder label and status line.

#include "app/MainForm.h"
#include "dialogs/FilterFUnit.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/DisplayText.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/DetailsColumns.h"
#include "platform/ui/Guard.h"

#include <QKeyEvent>

namespace {
const QColor kActiveBar(0, 0, 255); // 0xFF0000 in blue-green-red order
const QColor kInactiveBar(128, 128, 128);

void paintBar(QWidget* bar, const QColor& colour) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, colour);
    bar->setPalette(palette);
}
} // namespace

void TMainForm::wirePanes() {
    // Each pane's reports go to the handlers named after it, left and right twins.
    DadShellList1->OnEnter = [this](ui::TListView*) { DadShellList1Enter(); };
    DadShellList2->OnEnter = [this](ui::TListView*) { DadShellList2Enter(); };
    DadShellList1->OnDblClick = [this](ui::TListView*) { DadShellList1DblClick(); };
    DadShellList2->OnDblClick = [this](ui::TListView*) { DadShellList2DblClick(); };
    DadShellList1->OnKeyPress = [this](ui::TListView*, QChar& key) { DadShellList1KeyPress(key); };
    DadShellList2->OnKeyPress = [this](ui::TListView*, QChar& key) { DadShellList2KeyPress(key); };
    DadShellList1->OnKeyDown = [this](ui::TListView*, ui::TVirtualKey& key, ui::TShiftState shift) {
        DadShellList1KeyDown(key, shift);
    };
    DadShellList2->OnKeyDown = [this](ui::TListView*, ui::TVirtualKey& key, ui::TShiftState shift) {
        DadShellList2KeyDown(key, shift);
    };
    DadShellList1->OnChange = [this](ui::TListView*, ui::TListItem* item, ui::TItemChange change) {
        DadShellList1Change(item, change);
    };
    DadShellList2->OnChange = [this](ui::TListView*, ui::TListItem* item, ui::TItemChange change) {
        DadShellList2Change(item, change);
    };
    // The label and the status line also follow every fill: an empty folder
    // sends no change report, nor does a re-read whose selected file is gone.
    DadShellList1->OnPopulated = [this](TDadShellList*) { updateLabelAndStatus(0); };
    DadShellList2->OnPopulated = [this](TDadShellList*) { updateLabelAndStatus(1); };
    // The panes see Alt+F1 and Alt+F2 themselves, so the key table handles them
    // (and hands the pane a Space) instead of the menu shortcut.
    DadShellList1->installEventFilter(this);
    DadShellList2->installEventFilter(this);

    const auto button = [this](QToolButton* b, void (TMainForm::*handler)()) {
        QObject::connect(b, &QToolButton::clicked, this,
                         [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); });
    };
    button(ParentButton, &TMainForm::ParentButtonClick);
    button(Parent2Btn, &TMainForm::Parent2BtnClick);
    button(DriveBtn1, &TMainForm::DriveBtn1Click);
    button(DriveBtn2, &TMainForm::DriveBtn2Click);
    QObject::connect(Laufwerkwechseln1, &QAction::triggered, this,
                     [this] { ui::guarded([this] { DriveBtn1Click(); }); });
    QObject::connect(Laufwerkwechseln2, &QAction::triggered, this,
                     [this] { ui::guarded([this] { DriveBtn2Click(); }); });

    const auto menuItem = [this](const char* name, std::function<void()> action) {
        if (QAction* item = findChild<QAction*>(QLatin1String(name)))
            QObject::connect(item, &QAction::triggered, this, [action] { ui::guarded(action); });
    };
    // The file commands, from the toolbar and from the menu.
    button(ReNameBtn, &TMainForm::ReNameBtnClick);
    button(EditBtn, &TMainForm::EditBtnClick);
    button(CopyBtn, &TMainForm::CopyBtnClick);
    button(MoveBtn, &TMainForm::MoveBtnClick);
    button(MkDirBtn, &TMainForm::MkDirBtnClick);
    button(DelBtn, &TMainForm::DelBtnClick);
    button(ToolButton1, &TMainForm::Kommandozeile1Click);
    menuItem("Umbenennen1", [this] { ReNameBtnClick(); });
    menuItem("Bearbeiten1", [this] { EditBtnClick(); });
    menuItem("Kopieren1", [this] { CopyBtnClick(); });
    menuItem("Verschieben1", [this] { MoveBtnClick(); });
    menuItem("Lschen1", [this] { DelBtnClick(); });
    menuItem("Verzeichniserstellen1", [this] { MkDirBtnClick(); });
    menuItem("Kommandozeile1", [this] { Kommandozeile1Click(); });
    menuItem("EinfacheListe1", [this] { DadShellList1->setViewStyle(ui::TViewStyle::vsList); });
    menuItem("Detailiert1", [this] { DadShellList1->setViewStyle(ui::TViewStyle::vsReport); });
    menuItem("EinfacheListe2", [this] { DadShellList2->setViewStyle(ui::TViewStyle::vsList); });
    menuItem("DetailierteListe1",
             [this] { DadShellList2->setViewStyle(ui::TViewStyle::vsReport); });
    menuItem("Neulesen1", [this] { DadShellList1->FullRefresh(); });
    menuItem("Neulesen2", [this] { DadShellList2->FullRefresh(); });
    menuItem("Filter1", [this] { Filter1Click(); });
    menuItem("Filter2", [this] { Filter2Click(); });
    menuItem("Markieren1", [this] { Markieren1Click(); });
    menuItem("Markierungumkehren1", [this] { Markierungumkehren1Click(); });
    // A drive button shows itself pressed while its menu is open, and only then.
    QObject::connect(PopupMenu1, &QMenu::aboutToHide, DriveBtn1,
                     [this] { DriveBtn1->setDown(false); });
    QObject::connect(PopupMenu2, &QMenu::aboutToHide, DriveBtn2,
                     [this] { DriveBtn2->setDown(false); });
    QObject::connect(PopupMenu1, &QMenu::triggered, this,
                     [this](QAction* item) { ui::guarded([this, item] { DriveClick1(item); }); });
    QObject::connect(PopupMenu2, &QMenu::triggered, this,
                     [this](QAction* item) { ui::guarded([this, item] { DriveClick2(item); }); });
}

// ---- Activating a pane and opening ---------------------------------------------

void TMainForm::activatePane(int pane) {
    ActivePane = pane;
    paintBar(Panel13, pane == 0 ? kActiveBar : kInactiveBar);
    paintBar(Panel6, pane == 1 ? kActiveBar : kInactiveBar);
}

void TMainForm::Miniaturansichten1Click() {
    TDadShellList* pane = activePaneList();
    if (!pane->Thumbnails()) {
        m_styleBeforeThumbnails[ActivePane] = pane->ViewStyle();
        pane->setThumbnails(true);
    } else {
        // Setting the view style switches the thumbnails off.
        pane->setViewStyle(m_styleBeforeThumbnails[ActivePane]);
    }
    Miniaturansichten1->setChecked(pane->Thumbnails());
}

ui::TViewStyle TMainForm::savedViewStyle(int pane) const {
    const TDadShellList* list = pane == 0 ? DadShellList1 : DadShellList2;
    return list->Thumbnails() ? m_styleBeforeThumbnails[pane] : list->ViewStyle();
}

void TMainForm::DadShellList1Enter() {
    activatePane(0);
}
void TMainForm::DadShellList2Enter() {
    activatePane(1);
}

// The first item becomes selected and current, so the next key acts from it.
void TMainForm::firstItemRule(TDadShellList* pane) {
    if (pane->SelCount() == 0 && pane->Items().Count() > 0) {
        pane->Items()[0]->setSelected(true);
        pane->Items()[0]->setFocused(true);
    }
}

void TMainForm::ParentButtonClick() {
    DadShellList1->GoUp();
    firstItemRule(DadShellList1);
}

void TMainForm::Parent2BtnClick() {
    DadShellList2->GoUp();
    firstItemRule(DadShellList2);
}

void TMainForm::openSelection(TDadShellList* pane) {
    if (ui::TListItem* first = pane->Selected()) {
        const TDadShellListItem* record = TDadShellList::record(first);
        pane->ShellBrowser().SetObjectIDList(record ? record->idList.view() : IdListSpan());
        // A selected file is not opened here: the pane's own Enter handling does that.
        if ((record && record->parentEntry) || pane->ShellBrowser().IsFolder())
            pane->InvokeVerb("default");
    }
    firstItemRule(pane);
}

void TMainForm::DadShellList1DblClick() {
    openSelection(DadShellList1);
}
void TMainForm::DadShellList2DblClick() {
    openSelection(DadShellList2);
}

void TMainForm::keyPress(TDadShellList* pane, QChar& key) {
    if (pane->IsEditing() || key != QChar(13))
        return;
    openSelection(pane);
    key = QChar(0);
}

void TMainForm::DadShellList1KeyPress(QChar& key) {
    keyPress(DadShellList1, key);
}
void TMainForm::DadShellList2KeyPress(QChar& key) {
    keyPress(DadShellList2, key);
}

// ---- The key table ---------------------------------------------------------------

void TMainForm::keyDown(TDadShellList* pane, ui::TVirtualKey& key, ui::TShiftState shift) {
    if (shift & ui::ssAlt) {
        if (key == ui::VK_F1) {
            DriveBtn1Click();
            key = ui::VK_SPACE;
        } else if (key == ui::VK_F2) {
            DriveBtn2Click();
            key = ui::VK_SPACE;
        }
        return;
    }
    if (shift & ui::ssCtrl)
        return;
    switch (key) {
    case ui::VK_DELETE:
    case ui::VK_F8:
        // Consumed: the pane's own Delete would ask a second time.
        DelBtnClick();
        key = 0;
        break;
    case ui::VK_MULTIPLY:
        Markierungumkehren(pane);
        break;
    case ui::VK_ADD:
        Markieren(pane);
        break;
    case ui::VK_F2:
        ReNameBtnClick();
        break;
    case ui::VK_F4:
        EditBtnClick();
        break;
    case ui::VK_F5:
        CopyBtnClick();
        key = ui::VK_SPACE; // the pane must not re-read itself afterwards
        break;
    case ui::VK_F6:
        MoveBtnClick();
        break;
    case ui::VK_F7:
        MkDirBtnClick();
        break;
    default: // Tab is the window's: it moves the focus to the other pane
        break;
    }
}

void TMainForm::DadShellList1KeyDown(ui::TVirtualKey& key, ui::TShiftState shift) {
    keyDown(DadShellList1, key, shift);
}
void TMainForm::DadShellList2KeyDown(ui::TVirtualKey& key, ui::TShiftState shift) {
    keyDown(DadShellList2, key, shift);
}

// ---- Drives ------------------------------------------------------------------------

void TMainForm::FillDrivesList() {
    PopupMenu1->clear();
    PopupMenu2->clear();
    // The roots as the 8-bit interface reports them: each ended by a zero, then an empty one.
    const QByteArray roots = kernel::wideToAnsi(kernel::GetLogicalDriveStringsW());
    for (const QByteArray& root : roots.split('\0')) {
        if (root.isEmpty())
            break;
        const QString caption = kernel::ansiToWide(root);
        PopupMenu1->addAction(caption);
        PopupMenu2->addAction(caption);
    }
}

void TMainForm::showDriveMenu(QToolButton* button, QMenu* menu) {
    button->setDown(true);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TMainForm::DriveBtn1Click() {
    showDriveMenu(DriveBtn1, PopupMenu1);
}
void TMainForm::DriveBtn2Click() {
    showDriveMenu(DriveBtn2, PopupMenu2);
}

void TMainForm::DriveClick1(QAction* item) {
    DadShellList1->setPath(item->text().remove(QLatin1Char('&')));
}
void TMainForm::DriveClick2(QAction* item) {
    DadShellList2->setPath(item->text().remove(QLatin1Char('&')));
}

// ---- Filter, label and status line -------------------------------------------------

void TMainForm::filterPane(TDadShellList* pane) {
    if (!FilterForm)
        return;
    FilterForm->Edit1->setText(kernel::ansiToWide(kernel::wideToAnsi(pane->Filter())));
    if (FilterForm->ShowModal() == ui::mrOk)
        pane->setFilter(FilterForm->Edit1->text());
}

void TMainForm::Filter1Click() {
    filterPane(DadShellList1);
}
void TMainForm::Filter2Click() {
    filterPane(DadShellList2);
}

void TMainForm::updateLabelAndStatus(int paneIndex) {
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    QLabel* label = paneIndex == 0 ? Label1 : Label2;
    QStatusBar* status = paneIndex == 0 ? StatusBar2 : StatusBar3;
    // At most the last 45 characters of the path; a UTF-8 sequence is one character.
    const QByteArray path = kernel::wideToAnsi(pane->Path());
    const QList<qsizetype> starts = kernel::ansiCharacterStarts(path);
    const QByteArray shown = starts.size() > 45 ? path.mid(starts[starts.size() - 45]) : path;
    label->setText(kernel::displayText(kernel::ansiToWide(shown)));

    QByteArray text;
    ui::TListItem* first = pane->Selected();
    if (first) {
        text = kernel::wideToAnsi(first->Caption());
        const TDadShellListItem* record = TDadShellList::record(first);
        pane->ShellBrowser().SetObjectIDList(record ? record->idList.view() : IdListSpan());
        text += "; " + kernel::wideToAnsi(
                           pane->ShellBrowser().GetDetailsText(shellns::kColumnSize, false));
        text += "; " + kernel::wideToAnsi(
                           pane->ShellBrowser().GetDetailsText(shellns::kColumnModified, false));
    }
    QString message = kernel::displayText(kernel::ansiToWide(text));
    if (const QString totals = checkedTotalsText(paneIndex); !totals.isEmpty())
        message += (message.isEmpty() ? QString() : QStringLiteral("; ")) + totals;
    status->showMessage(message);
    m_statusItem[paneIndex] = first;
}

void TMainForm::paneChanged(int paneIndex, ui::TListItem* changed) {
    // The status line describes the first selected item: a report about another
    // item that leaves it first changes nothing shown. (Selecting or deselecting
    // many items reports each; this keeps that linear.)
    if (m_batchMarking[paneIndex])
        return; // the batch works the status line out once at its end
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    ui::TListItem* shown = m_statusItem[paneIndex];
    if (shown && changed != shown && pane->Selected() == shown)
        return;
    updateLabelAndStatus(paneIndex);
}

void TMainForm::DadShellList1Change(ui::TListItem* item, ui::TItemChange) {
    paneChanged(0, item);
}
void TMainForm::DadShellList2Change(ui::TListItem* item, ui::TItemChange) {
    paneChanged(1, item);
}
