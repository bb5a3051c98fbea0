// The main window's marking commands: marking a pane's items by a list of
// wildcard masks, and inverting the marking of its files.

#include "app/MainForm.h"
#include "dialogs/SelectFUnit.h"
#include "platform/kernel/CodePage.h"
#include "shelllist/Masks.h"

#include <optional>

void TMainForm::Markieren1Click() {
    ui::TVirtualKey key = ui::VK_ADD;
    if (ActivePane == 0)
        DadShellList1KeyDown(key, 0);
    else
        DadShellList2KeyDown(key, 0);
}

void TMainForm::Markierungumkehren1Click() {
    ui::TVirtualKey key = ui::VK_MULTIPLY;
    if (ActivePane == 0)
        DadShellList1KeyDown(key, 0);
    else
        DadShellList2KeyDown(key, 0);
}

void TMainForm::Markieren(TDadShellList* pane) {
    // The dialog's edit keeps what was typed, cancelled or not.
    if (!SelectForm || SelectForm->ShowModal() != ui::mrOk)
        return;
    const QByteArray masks = kernel::wideToAnsi(SelectForm->Edit1->text());
    if (pane == DadShellList1)
        SelectFiles1(masks);
    else
        SelectFiles2(masks);
}

void TMainForm::SelectFiles1(const QByteArray& masks) {
    selectFiles(0, masks);
}
void TMainForm::SelectFiles2(const QByteArray& masks) {
    selectFiles(1, masks);
}

void TMainForm::selectFiles(int paneIndex, const QByteArray& masks) {
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    markInOneBatch(paneIndex, [&] {
        pane->ClearSelection();
        const auto apply = [&](const QByteArray& mask) {
            if (mask.isEmpty())
                return;
            // Compiled at the first item, once for all of them: a malformed
            // mask raises its error there, and a pane without items has
            // nothing to match it against.
            std::optional<TMask> compiled;
            ui::TListItems& items = pane->Items();
            for (int i = 0; i < items.Count(); ++i) {
                ui::TListItem* item = items[i];
                if (!compiled)
                    compiled.emplace(mask);
                if (compiled->Matches(kernel::wideToAnsi(item->Caption())))
                    item->setSelected(true);
            }
        };
        // Commas separate the masks; blanks belong to them.
        qsizetype start = 0;
        for (;;) {
            const qsizetype comma = masks.indexOf(',', start);
            apply(masks.mid(start, comma < 0 ? -1 : comma - start));
            if (comma < 0)
                break;
            start = comma + 1;
        }
    });
}

void TMainForm::Markierungumkehren(TDadShellList* pane) {
    markInOneBatch(pane == DadShellList1 ? 0 : 1, [pane] {
        ui::TListItems& items = pane->Items();
        TShellBrowser& browser = pane->ShellBrowser();
        for (int i = 0; i < items.Count(); ++i) {
            ui::TListItem* item = items[i];
            const TDadShellListItem* record = TDadShellList::record(item);
            if (record && record->parentEntry)
                continue; // the entry for the parent folder is a folder too
            browser.SetObjectIDList(record ? record->idList.view() : IdListSpan());
            if (!browser.IsFolder())
                item->setSelected(!item->Selected());
        }
    });
}

void TMainForm::markInOneBatch(int paneIndex, const std::function<void()>& change) {
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    // A batch inside a batch (a handler reached from one) leaves the finish to the outer one.
    const bool outer = !m_batchMarking[paneIndex];
    const auto finish = [&] {
        pane->Items().EndUpdate();
        if (outer) {
            m_batchMarking[paneIndex] = false;
            updateLabelAndStatus(paneIndex);
        }
    };
    pane->Items().BeginUpdate();
    m_batchMarking[paneIndex] = true;
    try {
        change();
    } catch (...) {
        finish(); // the marks made so far stay, and the status line shows them
        throw;
    }
    finish();
}
