#pragma once
// The state of the list-view control beside its items (private to
// platform/ui), shared by ListView.cpp (the Qt views, Qt's signals and the
// control's own members) and ListViewItems.cpp (the items, the array and the
// columns). The pieces it ties together live in platform/ui/listview/.

#include "platform/rtl/Exceptions.h"
#include "platform/ui/ListView.h"
#include "platform/ui/ListViewModel.h"
#include "platform/ui/ListViewWidgets.h"
#include "platform/ui/listview/ChangeReports.h"
#include "platform/ui/listview/ItemArray.h"
#include "platform/ui/listview/QtSelectionMirror.h"
#include "platform/ui/listview/SelectionState.h"
#include "platform/ui/listview/ViewLayouts.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <array>
#include <memory>

// The sanitizer build checks the control's invariants when the outermost
// update bracket ends and after each entry from Qt.
#ifdef VELMORA_CHECK_INVARIANTS
#define VELMORA_LISTVIEW_ASSERT_CONSISTENT(control)                                                \
    do {                                                                                           \
        const QString broken = (control)->checkConsistency();                                      \
        if (!broken.isEmpty())                                                                     \
            qFatal("list view inconsistent: %s", qPrintable(broken));                              \
    } while (false)
#else
#define VELMORA_LISTVIEW_ASSERT_CONSISTENT(control)                                                \
    do {                                                                                           \
    } while (false)
#endif

namespace ui {

// "List index exceeds the maximum", raised for an index out of range.
rtl::EGeneralError listIndexError(int index);

// The front of the control: the Qt views and the pieces of listview/ (the
// array, the selection, the change reports, the layout per style and the key
// stages), and what ties them to Qt's signals and events.
struct TListView::Impl : QObject, ListViewHost {
    explicit Impl(TListView* control);
    void teardown();

    const listview::ViewLayout& layout() const {
        return *layouts[static_cast<std::size_t>(q->m_viewStyle)];
    }
    QAbstractItemView* currentView() const { return layout().view(); }

    // State changes by code: the reports of the changed items.
    void reportStates(std::vector<TListItem*> changed);
    void repaint(const TListItem* item);

    // The array.
    void forget(TListItem* item);
    void forgetAll();
    void removeRow(int row);
    void endUpdate();
    bool sort(const TCompare& compare, std::intptr_t data);
    // Puts the items into `order` (a permutation of them) through one layout change.
    bool applyOrder(std::vector<TListItem*> order);

    // Appearance.
    void applyStyle();
    void applyColumns();
    void applyPalette();
    void applySelectionMode();
    void columnsChangedByUser();

    // Geometry.
    QRect displayRect(const TListItem* item, TDisplayCode code);
    void makeVisible(const TListItem* item, bool partialOK);
    bool editCaption(TListItem* item);
    TListItem* topItem() const;

    // Qt's side. Every entry from Qt runs through an Entry; the outermost one
    // checks the invariants when it ends (in the sanitizer build).
    struct Entry {
        explicit Entry(Impl& impl) : d(impl), alive(impl.q) { ++d.entries; }
        ~Entry() {
            if (!alive)
                return; // a handler destroyed the control
            if (--d.entries == 0 && d.echo.mirroring == 0)
                VELMORA_LISTVIEW_ASSERT_CONSISTENT(d.q);
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        Impl& d;
        const QPointer<TListView> alive;
    };
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCurrentChanged(const QModelIndex& current);
    void onFocusChanged(QWidget* now);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ListViewHost
    void keyPressed(ListViewAccess& view, QKeyEvent* event) override;
    void userAction(const std::function<void()>& action) override;
    void doubleClicked(QPoint viewportPos) override;
    void mouseReleased(const QMouseEvent* event, QPoint viewportPos) override;
    void selectedItemClicked(int row, QPoint viewportPos) override;
    bool toolTipRequested(QPoint viewportPos, QPoint globalPos) override;
    void contextMenuRequested(bool fromKeyboard, QPoint viewportPos) override;
    void dragStarted(int row, Qt::MouseButton button) override;
    bool stateImageClicked(int row, QPoint pos) override;
    bool hasBackground() const override { return !backgroundPixmap.isNull(); }
    void paintBackground(QPainter& painter, const QRect& area) override;
    bool scrollLocked() const override { return echo.scrollLock > 0; }
    void paintStarted() override;

    // A click on the selected item's label starts its edit once no double
    // click followed it.
    QTimer labelEditTimer;
    TListItem* labelEditItem = nullptr; // compared only, never followed
    int labelEditRow = -1;

    TListView* q;
    listview::ItemArray array;
    listview::EchoLock echo;
    ListViewModel* model;
    QItemSelectionModel* qtSelection;
    listview::QtSelectionMirror mirror;
    listview::SelectionState<listview::ItemArray> selection;
    listview::ChangeReports reports;

    ReportView* report = nullptr;
    IconView* icons = nullptr;
    ListHeader* header = nullptr;
    ListItemDelegate* reportDelegate = nullptr;
    ListItemDelegate* iconDelegate = nullptr;
    QStackedLayout* stack = nullptr;
    // By TViewStyle.
    std::array<std::unique_ptr<listview::ViewLayout>, 4> layouts;

    int entries = 0;
    bool repaintWaiting = false; // a repaint waits for the bracket's end
    bool multiSelect = false;
    bool showHeaders = true;
    bool focusInside = false;
    bool applyingColumns = false;
    bool headerPressed = false;
    bool columnsChangedPending = false;
    // The image sizes the views were set up for; image lists may change size.
    QSize appliedSmall;
    QSize appliedLarge;
    QSize appliedState;
    bool restylePosted = false;
    QPixmap backgroundPixmap;
    TBackgroundImagePlacement backgroundPlacement = TBackgroundImagePlacement::Tiled;
};

} // namespace ui
