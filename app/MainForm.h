#pragma once
// The main window: two file panes side by side with their header strips and
// status bars, the splitter between them, the function-key toolbar and the
// main menu; it reads "options.dat" at start and writes it at close.

#include "platform/rtl/Component.h"
#include "shelllist/ShellList.h"

#include <QAction>
#include <QByteArray>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <functional>
#include <memory>

class TRenameForm;
class TOptionsForm;
class TSelectForm;
class TCommandForm;
class TFilterForm;
class TAboutBox;

class TMainForm : public QMainWindow, public rtl::TComponent {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // State besides the controls.
    QByteArray ProgramFolder;     // with a trailing "\"; empty when under no drive
    QByteArray EditorApplication; // 8-bit text
    int ActivePane = 0;
    int LeftPanePercent = 50;

    // Where field 1 of the options file comes from at close: the editor the
    // options dialog holds (the dialogs install it; until then the editor read).
    std::function<QByteArray()> EditorForSaving;

    // The dialog windows, owned by this window; made once each after it
    // (CreateDialogWindows), null until then.
    TRenameForm* RenameForm = nullptr;
    TOptionsForm* OptionsForm = nullptr;
    TSelectForm* SelectForm = nullptr;
    TCommandForm* CommandForm = nullptr;
    TFilterForm* FilterForm = nullptr;
    TAboutBox* AboutBox = nullptr;

    // Handlers.
    void FormCreate();
    void FormResize();
    void Splitter1Moved();
    void FormClose();
    // Switches the active pane to the thumbnail view, or back to the view it had.
    void Miniaturansichten1Click();
    // Switches the active pane's check boxes on or off.
    void Kontrollkstchen1Click();

    // Pane control and navigation: each handler for the left pane, then its twin.
    void DadShellList1Enter();
    void DadShellList2Enter();
    void ParentButtonClick();
    void Parent2BtnClick();
    void DadShellList1DblClick();
    void DadShellList2DblClick();
    void DadShellList1KeyPress(QChar& key);
    void DadShellList2KeyPress(QChar& key);
    void DadShellList1KeyDown(ui::TVirtualKey& key, ui::TShiftState shift);
    void DadShellList2KeyDown(ui::TVirtualKey& key, ui::TShiftState shift);
    void FillDrivesList();
    void DriveBtn1Click();
    void DriveBtn2Click();
    void DriveClick1(QAction* item);
    void DriveClick2(QAction* item);
    void Filter1Click();
    void Filter2Click();
    void DadShellList1Change(ui::TListItem* item, ui::TItemChange change);
    void DadShellList2Change(ui::TListItem* item, ui::TItemChange change);

    // The file commands (MainFormCommands.cpp): each acts on the active pane;
    // copy and move take the other pane's folder as the target.
    void ReNameBtnClick();
    void EditBtnClick();
    void CopyBtnClick();
    void MoveBtnClick();
    void MkDirBtnClick();
    void DelBtnClick();
    void Kommandozeile1Click();
    void Einstellungen1Click();
    void berdasProgramm1Click();

    // Marking by mask (the dialog, then SelectFiles1/2) and inverting the
    // marking of the files, in the given pane; the menu items reach them
    // through the active pane's key-down handler.
    void Markieren(TDadShellList* pane);
    void Markierungumkehren(TDadShellList* pane);
    void Markieren1Click();
    void Markierungumkehren1Click();
    // Marks the items of the left / right pane that match one of the
    // comma-separated masks (8-bit text); nothing else stays marked.
    void SelectFiles1(const QByteArray& masks);
    void SelectFiles2(const QByteArray& masks);

    // Controls, named as in the form.
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QWidget* Panel13 = nullptr;
    QWidget* Panel6 = nullptr;
    QWidget* Panel14 = nullptr;
    QWidget* Panel7 = nullptr;
    QToolButton* DriveBtn1 = nullptr;
    QToolButton* DriveBtn2 = nullptr;
    QToolButton* ParentButton = nullptr;
    QToolButton* Parent2Btn = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TDadShellList* DadShellList1 = nullptr;
    TDadShellList* DadShellList2 = nullptr;
    // One link per pane, owned by this window (m_links).
    TDadShellLink* DadShellLink1 = nullptr;
    TDadShellLink* DadShellLink2 = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    QStatusBar* StatusBar3 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* ReNameBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* CopyBtn = nullptr;
    QToolButton* MoveBtn = nullptr;
    QToolButton* MkDirBtn = nullptr;
    QToolButton* DelBtn = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // Menu items with a shortcut.
    QAction* Laufwerkwechseln1 = nullptr;
    QAction* Laufwerkwechseln2 = nullptr;
    QAction* Kommandozeile1 = nullptr;
    QAction* Einstellungen1 = nullptr;
    QAction* berdasProgramm1 = nullptr;
    QAction* Miniaturansichten1 = nullptr;
    QAction* Kontrollkstchen1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activatePane(int pane);
    ui::TViewStyle savedViewStyle(int pane) const;
    TDadShellList* activePaneList() const {
        return ActivePane == 0 ? DadShellList1 : DadShellList2;
    }
    void firstItemRule(TDadShellList* pane);
    void openSelection(TDadShellList* pane);
    void keyPress(TDadShellList* pane, QChar& key);
    void keyDown(TDadShellList* pane, ui::TVirtualKey& key, ui::TShiftState shift);
    void showDriveMenu(QToolButton* button, QMenu* menu);
    void filterPane(TDadShellList* pane);
    void updateLabelAndStatus(int paneIndex);
    // With check boxes on: "n Dateien, n Ordner, size" of the pane's checked items.
    QString checkedTotalsText(int paneIndex);
    void paneChanged(int paneIndex, ui::TListItem* changed);
    void selectFiles(int paneIndex, const QByteArray& masks);
    TDadShellList* activePane() const;
    TDadShellList* otherPane() const;
    // Copy (FO_COPY) or move (FO_MOVE) of the active pane's marked items into
    // the other pane's folder.
    void copyOrMove(unsigned operation);
    // Runs a change of many items' marks as one batch for the pane's list:
    // one update bracket, the status line worked out once at the end (an
    // exception included).
    void markInOneBatch(int paneIndex, const std::function<void()>& change);
    void wirePanes();
    void buildPanes();
    void buildToolBar();
    void buildMenu();
    QWidget* buildPane(bool left);
    void loadOptions();
    void applyOuterSize();
    // The item each pane's status line describes, as last shown (null: none).
    ui::TListItem* m_statusItem[2] = {nullptr, nullptr};
    // While a pane's marks change in one batch, its change reports are left
    // to the end of the batch.
    bool m_batchMarking[2] = {false, false};
    bool m_outerSizeApplied = false;
    // The view style each pane had before its thumbnail view was switched on.
    ui::TViewStyle m_styleBeforeThumbnails[2] = {ui::TViewStyle::vsReport,
                                                 ui::TViewStyle::vsReport};
    // Freed before the panes (members go before the child widgets), each
    // telling its pane to leave it.
    std::unique_ptr<TDadShellLink> m_links[2];
    void selectFirstItems();
};
