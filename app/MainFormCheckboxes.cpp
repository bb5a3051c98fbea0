// The "Kontrollkästchen" item of the "Optionen" menu: the active pane's check
// boxes, and the totals of its checked items in its status line.

#include "app/MainForm.h"
#include "platform/namespace/DetailsFormat.h"

void TMainForm::Kontrollkstchen1Click() {
    const int paneIndex = ActivePane;
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    TDadShellLink* link = paneIndex == 0 ? DadShellLink1 : DadShellLink2;
    if (TDadSelectionList* selection = link ? link->SelectionList() : nullptr) {
        // Totals change with the checks and whenever a folder's sum arrives.
        const auto update = [this, paneIndex](TDadSelectionList*) {
            updateLabelAndStatus(paneIndex);
        };
        selection->OnChange = update;
        selection->OnCompletedCalculateFiles = update;
    }
    pane->setCheckboxes(!pane->Checkboxes());
    Kontrollkstchen1->setChecked(pane->Checkboxes());
    updateLabelAndStatus(paneIndex);
}

QString TMainForm::checkedTotalsText(int paneIndex) {
    TDadShellList* pane = paneIndex == 0 ? DadShellList1 : DadShellList2;
    TDadShellLink* link = paneIndex == 0 ? DadShellLink1 : DadShellLink2;
    TDadSelectionList* selection = link ? link->SelectionList() : nullptr;
    if (!pane->Checkboxes() || !selection)
        return {};
    return QStringLiteral("%1 Dateien, %2 Ordner, %3")
        .arg(selection->FileCount())
        .arg(selection->FolderCount())
        .arg(shellns::formatCapacity(selection->SelectedSize()));
}
