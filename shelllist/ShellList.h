#pragma once
// The file pane: a list view showing the items of one folder of the shell
// namespace through its own folder browser, with an optional parent-folder
// entry, the selection kept by name across refreshes, and navigation.

#include "platform/namespace/UiObjects.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PopupMenu.h"
#include "shell/DadSystemImageList.h"
#include "shell/ShellBrowser.h"
#include "shelllist/PaneSorter.h"
#include "shelllist/SelectionStateImages.h"
#include "shelllist/ShellLink.h"
#include "shelllist/ShellListItem.h"
#include "work/ShellChangeNotifier.h"
#include "work/ThreadPool.h"

#include <QImage>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class TDadShellList;

enum TDadBackgroundImageStyle { bisLeftTop, bisRightBottom, bisTiled };
using TDadListNotifyEvent = std::function<void(TDadShellList* sender)>;
using TOnAddItem = std::function<void(TDadShellList* sender, ui::TListItem* item, bool& canAdd)>;

// The operation flags of a report (ReportOperation, OnOperation).
using TDadShellOperations = std::uint16_t;
enum : TDadShellOperations {
    opCopy = 1,
    opMove = 2,
    opDragOut = 4,
    opDropped = 8,
    opCutVanished = 16,
    opPaste = 32,
    opRemoveSelected = 64,
    opLeaveFolder = 128,
    opFromClipboard = 256,
    opRename = 512,
};
// The operations after which the linked controls refresh.
inline constexpr TDadShellOperations kLinkRefreshOperations =
    opMove | opRemoveSelected | opLeaveFolder | opRename;
static_assert(kLinkRefreshOperations == 706);
using TOnOperation = std::function<void(TDadShellList* sender, TDadShellOperations operation,
                                        const QStringList& files, const QString& destination)>;

// The drop effects a pane offers when dragging out and proposes when
// dropping in: all three, or copy, move or link alone.
enum TDadCopyMode { cmDefault, cmCopy, cmMove, cmLink };
// Before a drop is carried out: `dropTarget` is the item dropped on, none
// when it is the list itself; clearing executeDrop leaves the drop undone.
using TOnBeforeShellDropEvent =
    std::function<void(TDadShellList* sender, ui::TListItem* dropTarget, bool& executeDrop)>;

class TDadShellList : public ui::TListView, public IDadShellControl, public work::IThumbnailViewer {
public:
    // The option word: nine Boolean properties in one 16-bit value.
    enum Option : std::uint16_t {
        optShowNethood = 1,
        optShowRecycleBin = 2,
        optShowErrorMessages = 4,
        optShowHidden = 8,
        optShowFiles = 16,
        optShowContextMenuOnTop = 32,
        optColorCompressed = 64,
        optColorEncrypted = 128,
        optNoFillOnStartup = 256,
    };
    static constexpr std::uint16_t kDefaultOptions = 19;

    explicit TDadShellList(QWidget* parent = nullptr, rtl::TComponent* owner = nullptr);
    ~TDadShellList() override;

    // After the stored properties were applied: fills the list (or opens the
    // stored path) and takes the system's icon-title font.
    void Loaded() override;

    // Properties.
    bool AutomaticRefresh() const { return m_automaticRefresh; }
    void setAutomaticRefresh(bool value);
    QImage BackgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image);
    TDadBackgroundImageStyle BackgroundImageStyle() const { return m_backgroundImageStyle; }
    void setBackgroundImageStyle(TDadBackgroundImageStyle style);
    bool Details() const { return m_details; }
    void setDetails(bool value);
    bool FileSystemOnly() const { return m_browser.FileSystemOnly(); }
    void setFileSystemOnly(bool value);
    QString Filter() const { return m_browser.Filter(); }
    void setFilter(const QString& value);
    QString Path();
    void setPath(const QString& path);
    TDadShellFolder SpecialFolder();
    void setSpecialFolder(TDadShellFolder value);
    bool ShowFolders() const { return m_showFolders; }
    void setShowFolders(bool value);
    bool ShowParentFolder() const { return m_showParentFolder; }
    void setShowParentFolder(bool value);
    std::uint16_t OptionWord() const { return m_options; }
    void setOptionWord(std::uint16_t word);
    bool option(Option o) const { return m_options & o; }
    void setOption(Option o, bool on);
    bool ShowNethood() const { return option(optShowNethood); }
    void setShowNethood(bool v) { setOption(optShowNethood, v); }
    bool ShowRecycleBin() const { return option(optShowRecycleBin); }
    void setShowRecycleBin(bool v) { setOption(optShowRecycleBin, v); }
    bool ShowErrorMessages() const { return option(optShowErrorMessages); }
    void setShowErrorMessages(bool v) { setOption(optShowErrorMessages, v); }
    bool ShowHidden() const { return option(optShowHidden); }
    void setShowHidden(bool v) { setOption(optShowHidden, v); }
    bool ShowFiles() const { return option(optShowFiles); }
    void setShowFiles(bool v) { setOption(optShowFiles, v); }
    bool ShowContextMenuOnTop() const { return option(optShowContextMenuOnTop); }
    void setShowContextMenuOnTop(bool v) { setOption(optShowContextMenuOnTop, v); }
    bool ColorCompressed() const { return option(optColorCompressed); }
    void setColorCompressed(bool v) { setOption(optColorCompressed, v); }
    bool ColorEncrypted() const { return option(optColorEncrypted); }
    void setColorEncrypted(bool v) { setOption(optColorEncrypted, v); }
    bool NoFillOnStartup() const { return option(optNoFillOnStartup); }
    void setNoFillOnStartup(bool v) { setOption(optNoFillOnStartup, v); }
    bool Thumbnails() const { return m_thumbnails; }
    void setThumbnails(bool value);
    int ThumbnailHeight() const { return m_thumbnailImages.Height(); }
    int ThumbnailWidth() const { return m_thumbnailImages.Width(); }
    void setThumbnailSize(int width, int height);
    void setViewStyle(ui::TViewStyle style) override;
    bool ShowOverlayIcons() const { return m_showOverlayIcons; }
    void setShowOverlayIcons(bool value);
    bool UseSystemFont() const { return m_useSystemFont; }
    void setUseSystemFont(bool value) { m_useSystemFont = value; }
    bool Checkboxes() const { return m_checkboxes; }
    // Needs a ShellLink: set on without one, it stays off.
    void setCheckboxes(bool value);
    // Registers the pane as a drop target, or revokes it; when the
    // registration fails it stays off.
    bool OleDragDrop() const { return m_oleDragDrop; }
    void setOleDragDrop(bool value);
    TDadCopyMode CopyMode() const { return m_copyMode; }
    void setCopyMode(TDadCopyMode mode) { m_copyMode = mode; }
    // The effects of CopyMode (copy 1, move 2, link 4).
    kernel::DWORD copyModeEffects() const;
    TOnBeforeShellDropEvent OnBeforeShellDrop;
    bool ShellContextMenu() const { return m_shellContextMenu; }
    void setShellContextMenu(bool value) { m_shellContextMenu = value; }
    QString Version() const { return QStringLiteral("TDadShellList V5.4"); }
    void setVersion(const QString&) {}
    // Leaves the old link and joins the new one.
    void setShellLink(TDadShellLink* link) override;
    TDadShellLink* ShellLink() const override { return m_shellLink; }

    // Operations.
    // Advances the item's check box: a checked item (or one inside a checked
    // folder) is taken out of the link's selection, any other put in.
    void ToggleCheck(ui::TListItem* item);
    // After ToggleCheck: the item's index and path and its new check state.
    std::function<void(TDadShellList*, int index, const QString& path, TDadSelectionState state)>
        OnCheckStateChanged;
    rtl::TStringList& SelectedFiles();
    void FullRefresh() override;
    // The items made to match a new enumeration of the folder, without
    // re-reading it (a full refresh above 300 items).
    void Refresh() override;
    bool GoUp() override;
    bool CreateNewFolder(QString name, bool edit);
    void SelectAll() override;
    // Carries out a shell verb (any letter case) on the selection. "default"
    // or "open" on a single folder (or a shortcut to one) shows it in the
    // list; on the parent entry alone "default" goes up and every verb
    // answers True. Deleting, pasting and cutting are reported afterwards.
    bool InvokeVerb(const QByteArray& verb);
    // Carries out the verb on the shown folder itself (pasting into it).
    bool PasteIntoFolder(const QByteArray& verb);
    // The shell's context menu of the selection with PopupMenu added, at a
    // screen point; the verb chosen, empty when none was carried out.
    QString ShowShellContextMenu(QPoint screenPoint);
    // The application's menu added to the shell's, and the menu of the
    // empty space (neither owned).
    ui::TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(ui::TPopupMenu* menu) { m_popupMenu = menu; }
    ui::TPopupMenu* BackgroundPopupMenu() const { return m_backgroundPopupMenu; }
    void setBackgroundPopupMenu(ui::TPopupMenu* menu) { m_backgroundPopupMenu = menu; }
    // Reports each InvokeVerb with its verb and the names of the selection.
    std::function<void(TDadShellList*, const QByteArray& verb, const QStringList& selection)>
        OnInvokeVerb;
    void ChangeFolder(IdListSpan folder) override;
    int ChangeFolderAndSelect(IdListSpan folder, IdListSpan item) override;
    int SelectByIdList(IdListSpan item);
    int FindItemByIdList(IdListSpan item);
    QString ItemPath(ui::TListItem* item);
    IdListSpan FolderIdList();
    TShellBrowser& ShellBrowser() { return m_browser; }
    TDadShellChangeNotifier& ChangeNotifier() { return m_notifier; }

    // Automatic refresh: change reports restart this one-shot timer, whose
    // end refreshes the list once for a whole burst.
    QTimer& RefreshTimer() { return m_refreshTimer; }
    void restartRefreshTimer();
    // Tells the owner (OnOperation) and the linked controls about a file
    // operation; names are full paths.
    void ReportOperation(TDadShellOperations code, QStringList names, const QString& destination);
    TOnOperation OnOperation;

    static TDadShellListItem* record(const ui::TListItem* item);

    // The pane as the target of a drag (the calls of its drop-target
    // registration; points in screen coordinates).
    com::HRESULT DragEnter(shellns::IDataObject* data, kernel::DWORD keyState, shellns::POINTL pt,
                           kernel::DWORD* effect);
    com::HRESULT DragOver(kernel::DWORD keyState, shellns::POINTL pt, kernel::DWORD* effect);
    com::HRESULT DragLeave();
    com::HRESULT Drop(shellns::IDataObject* data, kernel::DWORD keyState, shellns::POINTL pt,
                      kernel::DWORD* effect);
    // The pane as the source of its own drag: it goes on while the drag's
    // button is held, drops when it is let go, and ends at Escape or another button.
    com::HRESULT QueryContinueDrag(bool escapePressed, kernel::DWORD keyState);
    // The item drawn as the drop target; none.
    ui::TListItem* DropTargetItem() const { return m_dropTargetItem; }
    // The button of the drag this pane runs (1 left, 2 right), 0 when none.
    kernel::DWORD DragButton() const { return m_dragButton; }
    // Tests measure the automatic scrolling's time (empty: the system's tick count).
    static void setTickCountForTesting(std::function<kernel::DWORD()> tickCount);

    // Events of the pane (the list view's reports of the same names are
    // taken by the pane, which hands them on through these).
    TOnAddItem OnAddItem;
    TDadListNotifyEvent OnPopulated;
    TDadListNotifyEvent OnPathChanged;
    TDadListNotifyEvent OnBeforeFullRefresh;
    TDadListNotifyEvent OnCreateColumns;
    std::function<void(ui::TListView*, ui::TListItem*)> OnGetImageIndex;
    std::function<void(ui::TListView*, ui::TListItem*, ui::TItemChange)> OnChange;
    std::function<void(ui::TListView*, ui::TListColumn*)> OnColumnClick;
    std::function<void(ui::TListView*, ui::TListItem*, QColor& textColor)> OnCustomDrawItem;
    // When assigned, every sort goes through the text comparison and then this
    // handler, which may change the result.
    std::function<void(TDadShellList*, ui::TListItem*, ui::TListItem*, std::intptr_t data,
                       int& compare)>
        OnCompare;

    // Columns and sorting.
    void SortItems();
    void UpdateSortArrows();
    // As a click on the header of list column c does.
    void setSortColumnByClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_sorter.descending(); }
    int ShellColumnCount() const { return m_shellColumnCount; }
    // The pixels of one character of a column width, in the pane's font.
    int columnCharacterWidth() const;
    static constexpr int kFolderPixelsPerCharacter = 7;
    const std::vector<int>& ColumnMap() const { return m_columnMap; }
    const QPixmap& upArrow() const { return m_upArrow; }
    const QPixmap& downArrow() const { return m_downArrow; }

    // A thumbnail made on a worker arrives (GUI thread): framed in silver, it
    // replaces the placeholder at imageIndex. A null bitmap or an index that
    // is gone is ignored.
    void SetThumbnail(const QImage& bitmap, int imageIndex) override;
    const ui::TImageList& ThumbnailImages() const { return m_thumbnailImages; }

protected:
    void KeyDownStage(ui::TVirtualKey& key, ui::TShiftState shift) override;
    void KeyPressStage(QChar& key) override;
    void ContextMenuStage(bool fromKeyboard, QPoint at) override;
    void DblClickStage(QPoint at) override;
    void BeginDragStage(ui::TListItem* item, Qt::MouseButton button) override;
    void InfoTipStage(ui::TListItem* item, QString& tip) override;
    bool CanEdit(ui::TListItem* item) override;
    void Edited(ui::TListItem* item, QString& text) override;
    void prepareRename();
    void markCut();
    static QStringList clipboardFileNames();
    QPoint selectionCorner(ui::TListItem* item);

    bool admitted();
    void AddShellItem(bool details);
    void AddParentFolderItem(const QString& caption = QString());
    void CompleteItem(ui::TListItem* item);
    void completeThumbnail(ui::TListItem* item, const TDadShellListItem& rec);
    void clearThumbnailQueue();
    void CreateColumns();
    void folderChanged();
    void selectByNames();
    QString selectionName(ui::TListItem* item);
    bool selectionNameIs(ui::TListItem* item, const QString& name);
    void fetchAheadForNames(int index);
    void clearItems();
    void applyBackgroundImage();
    QStringList detailTexts();
    int compareItems(ui::TListItem* a, ui::TListItem* b, bool folderCompare, int shellColumn);
    void changeReported(TNotificationEvent event, IdListSpan item);
    void refreshTimerFired();
    void completeAgain(ui::TListItem* item);
    // The item's check state from the link's selection list, when check boxes are on.
    void updateCheckState(ui::TListItem* item, const TDadShellListItem& rec);
    bool allowsGoingUp() const { return !m_shellLink || m_shellLink->AllowGoingUp(); }
    // Drag and drop.
    void registerDropTarget();
    void revokeDropTarget();
    com::ComPtr<shellns::IDropTarget> folderDropTarget();
    com::ComPtr<shellns::IDropTarget> itemDropTarget(ui::TListItem* item);
    void autoScroll(QPoint at);
    void clearDragState();
    void forgetDropItem(const ui::TListItem* item);

private:
    TShellBrowser m_browser;
    TDadShellChangeNotifier m_notifier;
    QTimer m_refreshTimer;
    TDadShellLink* m_shellLink = nullptr;
    TDadSystemImageList m_smallImages;
    TDadSystemImageList m_largeImages;
    ui::TImageList m_thumbnailImages{100, 100};
    rtl::TStringList m_selectedNames;

    // The pane's refresh and selection states:
    //
    //   Idle ──FullRefresh──▶ Refreshing ──fill done──▶ Selecting ──▶ Idle
    //                          (m_fullRefreshing)        (m_selecting, also set)
    //
    // - Idle: the items match the folder as last read; m_selectedNames is either
    //   empty (made again from the selected items when asked) or the names just
    //   selected. Every change report of the list empties it, since the user's
    //   selection is the truth.
    // - Refreshing: the names of the selection were taken, the items are being
    //   replaced inside one update bracket. Refresh() does nothing here (a
    //   report reaching it from the fill would start a refresh inside one).
    // - Selecting: the names are selected again (selectByNames). Change reports
    //   caused by it leave m_selectedNames alone, and a change of the names list
    //   during it does not start another selection.
    // Both flags are scoped (restored on every exit, an exception included), so
    // a failing refresh always returns to Idle. Destruction sets m_selecting for
    // good: reports from the items being freed act on nothing.
    bool m_selecting = false;
    bool m_fullRefreshing = false;
    bool m_windowCreated = false;
    IdList m_folderIdList;
    QString m_storedPath;
    std::uint16_t m_options = kDefaultOptions;
    bool m_automaticRefresh = true;
    QImage m_backgroundImage;
    TDadBackgroundImageStyle m_backgroundImageStyle = bisTiled;
    bool m_details = true;
    bool m_showFolders = true;
    bool m_showParentFolder = false;
    bool m_thumbnails = false;
    bool m_showOverlayIcons = true;
    bool m_useSystemFont = true;
    bool m_checkboxes = false;
    std::unique_ptr<ui::TImageList> m_checkStateImages;
    bool m_oleDragDrop = true;
    bool m_dropTargetRegistered = false;
    TDadCopyMode m_copyMode = cmDefault;
    // The drag-and-drop state: the data of the drag over the list, the shown
    // folder's and the item's drop targets, the item that took the drag
    // (highlighted), the button of a drag that started here, the key state
    // of the last move and the time of the last scroll step.
    com::ComPtr<shellns::IDataObject> m_dragData;
    com::ComPtr<shellns::IDropTarget> m_folderDropTarget;
    com::ComPtr<shellns::IDropTarget> m_itemDropTarget;
    ui::TListItem* m_dropTargetItem = nullptr;
    kernel::DWORD m_dragButton = 0;
    kernel::DWORD m_keyState = 0;
    kernel::DWORD m_lastScrollTime = 0;
    // An item that refused the drag at this key state is not asked again
    // at every move; the effect of the last move decides whether a drop is taken.
    ui::TListItem* m_refusedItem = nullptr;
    kernel::DWORD m_refusedKeyState = 0;
    kernel::DWORD m_lastOverEffect = 0;
    bool m_shellContextMenu = true;
    ui::TPopupMenu* m_popupMenu = nullptr;
    ui::TPopupMenu* m_backgroundPopupMenu = nullptr;

    int m_shellColumnCount = 0;
    int m_sortColumn = 0;
    TPaneSorter m_sorter;
    std::array<int, 255> m_savedWidths{};
    std::vector<int> m_columnMap;
    bool m_keepsLayout = false;
    QPixmap m_upArrow;
    QPixmap m_downArrow;
};
