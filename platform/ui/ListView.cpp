#include "platform/ui/ListView.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ListViewModel.h"
#include "platform/ui/ListViewWidgets.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <algorithm>
#include <climits>
#include <unordered_set>

namespace ui {

namespace {

rtl::EGeneralError indexError(int index) {
    return rtl::EGeneralError(
        QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
}

// The Qt key a replacement virtual key stands for (0 for none), with the
// keypad flag for the keys of the numeric pad.
struct QtKey {
    int key = 0;
    Qt::KeyboardModifiers keypad;
};

QtKey qtKeyOf(TVirtualKey key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return {key, {}};
    if (key >= VK_F1 && key <= VK_F12)
        return {Qt::Key_F1 + (key - VK_F1), {}};
    switch (key) {
    case VK_BACK:
        return {Qt::Key_Backspace, {}};
    case VK_TAB:
        return {Qt::Key_Tab, {}};
    case VK_RETURN:
        return {Qt::Key_Return, {}};
    case VK_ESCAPE:
        return {Qt::Key_Escape, {}};
    case VK_SPACE:
        return {Qt::Key_Space, {}};
    case VK_PRIOR:
        return {Qt::Key_PageUp, {}};
    case VK_NEXT:
        return {Qt::Key_PageDown, {}};
    case VK_END:
        return {Qt::Key_End, {}};
    case VK_HOME:
        return {Qt::Key_Home, {}};
    case VK_LEFT:
        return {Qt::Key_Left, {}};
    case VK_UP:
        return {Qt::Key_Up, {}};
    case VK_RIGHT:
        return {Qt::Key_Right, {}};
    case VK_DOWN:
        return {Qt::Key_Down, {}};
    case VK_INSERT:
        return {Qt::Key_Insert, {}};
    case VK_DELETE:
        return {Qt::Key_Delete, {}};
    case VK_MULTIPLY:
        return {Qt::Key_Asterisk, Qt::KeypadModifier};
    case VK_ADD:
        return {Qt::Key_Plus, Qt::KeypadModifier};
    case VK_SUBTRACT:
        return {Qt::Key_Minus, Qt::KeypadModifier};
    case VK_DIVIDE:
        return {Qt::Key_Slash, Qt::KeypadModifier};
    default:
        return {};
    }
}

// The character a key event types: Enter and Return give 13 (10 with Ctrl, as
// a line feed), other keys the first character of their text, keys without
// text none. With Alt a key types no character: it is a system key (Alt+Enter
// belongs to the properties command, not to opening).
QChar characterOf(const QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier)
        return {};
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(event->modifiers() & Qt::ControlModifier ? 10 : 13);
    case Qt::Key_Delete:
        return {};
    default:
        break;
    }
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

// ---- The control's state beside the items ----------------------------------

struct TListView::Impl : QObject, ListViewHost {
    explicit Impl(TListView* control);
    void teardown();

    // While the control changes Qt's selection or current index itself, the
    // echo of those changes is ignored and the view does not scroll.
    struct Mirroring {
        explicit Mirroring(Impl& impl) : d(impl) {
            ++d.mirroring;
            ++d.scrollLock;
        }
        ~Mirroring() {
            --d.mirroring;
            --d.scrollLock;
        }
        Mirroring(const Mirroring&) = delete;
        Mirroring& operator=(const Mirroring&) = delete;
        Impl& d;
    };

    QAbstractItemView* currentView() const;
    ListViewAccess& currentAccess() const;
    ListItemDelegate* currentDelegate() const;
    bool updating() const { return q->m_items.isUpdating(); }
    // Inside a bracket that added or removed items, the rows the views know
    // no longer match the array.
    bool rowsStale() const { return updating() && q->m_items.m_changedInUpdate; }

    // Item indices are renumbered lazily: from dirtyFrom on they are stale.
    void markDirty(int from);
    void ensureIndexes();
    bool contains(const TListItem* item);

    // Item state and its mirror in Qt's selection model.
    void setSelectedState(TListItem* item, bool value);
    std::vector<TListItem*> selectedItems() const;
    TListItem* firstSelected();
    void mirrorSelection(const std::vector<TListItem*>& items);
    void mirrorCurrent();
    void reapplyMirror();
    void syncCurrent();
    QItemSelection rowsSelection(std::vector<int> rows) const;

    // Reports.
    void notifyOne(TListItem* item, TItemChange change);
    void notify(std::vector<TListItem*> items, TItemChange change);
    void notifyGuarded(std::vector<TListItem*> items);
    void collect(const std::vector<TListItem*>& changed);
    void repaint(const TListItem* item);

    // The array.
    void forget(TListItem* item);
    void forgetAll();
    void dispose(std::unique_ptr<TListItem> item);
    void removeRow(int row);
    void finishDeleting(TListItem* item);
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

    // Qt's side.
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onCurrentChanged(const QModelIndex& current);
    void onFocusChanged(QWidget* now);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ListViewHost
    void keyPressed(ListViewAccess& view, QKeyEvent* event) override;
    void userAction(const std::function<void()>& action) override;
    void doubleClicked() override;
    void dragStarted(int row) override;
    bool hasBackground() const override { return !backgroundPixmap.isNull(); }
    void paintBackground(QPainter& painter, const QRect& area) override;
    bool scrollLocked() const override { return scrollLock > 0; }
    void paintStarted() override;

    TListView* q;
    ListViewModel* model = nullptr;
    QItemSelectionModel* selection = nullptr;
    ReportView* report = nullptr;
    IconView* icons = nullptr;
    ListHeader* header = nullptr;
    ListItemDelegate* reportDelegate = nullptr;
    ListItemDelegate* iconDelegate = nullptr;
    QStackedLayout* stack = nullptr;

    TListItem* focused = nullptr;
    int selectedCount = 0;
    // No item above this row is selected, while the array has not changed
    // since (the generation it was taken at). It keeps Selected() linear over
    // a run of change reports that each ask for the first selected item.
    std::size_t noSelectionAbove = 0;
    std::uint64_t noSelectionGeneration = 0;
    int dirtyFrom = INT_MAX;
    std::uint64_t generation = 0; // counts additions, removals and sorts
    int mirroring = 0;
    int scrollLock = 0;
    bool mirrorDirty = false;  // the selection mirror waits for the bracket's end
    bool repaintDirty = false; // a repaint waits for the bracket's end

    // State changes made by Qt's own input handling, reported when it returns.
    int userActions = 0;
    std::vector<TListItem*> pending;
    std::unordered_set<TListItem*> pendingSet;
    // Lists being reported: an item that goes is blanked in them.
    std::vector<std::vector<TListItem*>*> reporting;
    // Items whose OnDeletion runs; one removed meanwhile is kept until then.
    std::vector<TListItem*> deleting;
    std::vector<std::unique_ptr<TListItem>> zombies;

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

TListView::Impl::Impl(TListView* control) : q(control) {
    model = new ListViewModel(control);
    selection = new QItemSelectionModel(model, this);
    reportDelegate = new ListItemDelegate(model, true, this);
    iconDelegate = new ListItemDelegate(model, false, this);

    report = new ReportView(this, control);
    header = new ListHeader(report);
    report->setHeader(header);
    icons = new IconView(this, control);

    const auto share = [this](QAbstractItemView* view, ListItemDelegate* delegate) {
        view->setModel(model);
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(selection);
        if (own && own != selection && own->parent() == view)
            delete own;
        view->setItemDelegate(delegate);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setTextElideMode(Qt::ElideRight);
        view->setDragEnabled(false);
    };
    share(report, reportDelegate);
    share(icons, iconDelegate);

    report->setRootIsDecorated(false);
    report->setUniformRowHeights(true);
    report->setItemsExpandable(false);
    report->setExpandsOnDoubleClick(false);
    report->setAllColumnsShowFocus(true);
    report->setSortingEnabled(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    icons->setUniformItemSizes(true);
    icons->setSelectionRectVisible(true);
    icons->setLayoutMode(QListView::SinglePass);

    stack = new QStackedLayout(control);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(report);
    stack->addWidget(icons);

    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                onSelectionChanged(selected, deselected);
            });
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        const auto handler = q->OnColumnClick;
        if (handler && logical >= 0 && logical < q->m_columns.Count()) {
            TListColumn* column = q->m_columns.Item(logical);
            guarded([&] { handler(q, column); });
        }
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (applyingColumns)
            return;
        if (logical >= 0 && logical < q->m_columns.Count())
            q->m_columns.Item(logical)->Width = size;
        columnsChangedByUser();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!applyingColumns)
            columnsChangedByUser();
    });
    for (ListItemDelegate* delegate : {reportDelegate, iconDelegate})
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this] { model->setEditingItem(nullptr); });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    control->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    model->setColumnCount(1);
    applySelectionMode();
    applyStyle();
    applyPalette();
}

// Takes the views down while the items, the model and the control still exist.
void TListView::Impl::teardown() {
    if (auto* app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    disconnect(selection, nullptr, this, nullptr);
    disconnect(header, nullptr, this, nullptr);
    q->removeEventFilter(this);
    header->viewport()->removeEventFilter(this);
    q->setFocusProxy(nullptr);
    delete report;
    delete icons;
    report = nullptr;
    icons = nullptr;
    header = nullptr;
    delete selection;
    selection = nullptr;
    delete model;
    model = nullptr;
}

QAbstractItemView* TListView::Impl::currentView() const {
    return q->m_viewStyle == TViewStyle::vsReport ? static_cast<QAbstractItemView*>(report)
                                                  : static_cast<QAbstractItemView*>(icons);
}

ListViewAccess& TListView::Impl::currentAccess() const {
    return q->m_viewStyle == TViewStyle::vsReport ? static_cast<ListViewAccess&>(*report)
                                                  : static_cast<ListViewAccess&>(*icons);
}

ListItemDelegate* TListView::Impl::currentDelegate() const {
    return q->m_viewStyle == TViewStyle::vsReport ? reportDelegate : iconDelegate;
}

// ---- Indices ------------------------------------------------------------------

void TListView::Impl::markDirty(int from) {
    if (from < q->m_items.Count())
        dirtyFrom = std::min(dirtyFrom, from);
}

void TListView::Impl::ensureIndexes() {
    if (dirtyFrom == INT_MAX)
        return;
    const int from = dirtyFrom;
    dirtyFrom = INT_MAX;
    q->m_items.renumber(from);
}

bool TListView::Impl::contains(const TListItem* item) {
    ensureIndexes();
    const int row = item->m_index;
    return row >= 0 && row < q->m_items.Count() &&
           q->m_items.m_items[static_cast<std::size_t>(row)].get() == item;
}

// ---- Selection and focus --------------------------------------------------------

void TListView::Impl::setSelectedState(TListItem* item, bool value) {
    if (item->m_selected == value)
        return;
    item->m_selected = value;
    if (contains(item)) {
        selectedCount += value ? 1 : -1;
        if (value && static_cast<std::size_t>(item->m_index) < noSelectionAbove)
            noSelectionAbove = static_cast<std::size_t>(item->m_index);
    }
}

TListItem* TListView::Impl::firstSelected() {
    if (selectedCount == 0)
        return nullptr;
    if (noSelectionGeneration != generation) {
        noSelectionGeneration = generation;
        noSelectionAbove = 0;
    }
    const auto& items = q->m_items.m_items;
    for (std::size_t row = noSelectionAbove; row < items.size(); ++row) {
        if (items[row]->m_selected) {
            noSelectionAbove = row;
            return items[row].get();
        }
    }
    noSelectionAbove = items.size();
    return nullptr;
}

std::vector<TListItem*> TListView::Impl::selectedItems() const {
    std::vector<TListItem*> result;
    if (selectedCount == 0)
        return result;
    for (const auto& item : q->m_items.m_items) {
        if (item->m_selected)
            result.push_back(item.get());
    }
    return result;
}

// The selection of whole rows, contiguous rows merged into one range.
QItemSelection TListView::Impl::rowsSelection(std::vector<int> rows) const {
    QItemSelection result;
    std::sort(rows.begin(), rows.end());
    const int last = model->lastColumn();
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        result.append(QItemSelectionRange(model->index(rows[i], 0), model->index(rows[j], last)));
        i = j + 1;
    }
    return result;
}

void TListView::Impl::mirrorSelection(const std::vector<TListItem*>& items) {
    if (updating()) {
        mirrorDirty = true;
        return;
    }
    std::vector<int> on;
    std::vector<int> off;
    for (const TListItem* item : items) {
        const QModelIndex index = model->indexOf(item);
        if (index.isValid())
            (item->m_selected ? on : off).push_back(index.row());
    }
    const Mirroring quiet(*this);
    if (!off.empty())
        selection->select(rowsSelection(std::move(off)), QItemSelectionModel::Deselect);
    if (!on.empty())
        selection->select(rowsSelection(std::move(on)), QItemSelectionModel::Select);
}

void TListView::Impl::mirrorCurrent() {
    if (updating()) {
        mirrorDirty = true;
        return;
    }
    const Mirroring quiet(*this);
    syncCurrent();
}

void TListView::Impl::syncCurrent() {
    const QModelIndex wanted = model->indexOf(focused);
    const QModelIndex current = selection->currentIndex();
    const bool same =
        wanted.isValid() ? current.isValid() && current.row() == wanted.row() : !current.isValid();
    if (!same)
        selection->setCurrentIndex(wanted, QItemSelectionModel::NoUpdate);
}

// Makes Qt's selection and current index match the items again.
void TListView::Impl::reapplyMirror() {
    const Mirroring quiet(*this);
    std::vector<int> rows;
    if (selectedCount > 0) {
        const auto& items = q->m_items.m_items;
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row]->m_selected)
                rows.push_back(static_cast<int>(row));
        }
    }
    selection->select(rowsSelection(std::move(rows)), QItemSelectionModel::ClearAndSelect);
    syncCurrent();
}

void TListView::Impl::onSelectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    if (mirroring > 0 || rowsStale())
        return;
    std::vector<TListItem*> changed;
    const auto apply = [&](const QItemSelection& ranges, bool value) {
        for (const QItemSelectionRange& range : ranges) {
            if (range.left() > 0)
                continue; // the caption column carries an item's selection
            for (int row = range.top(); row <= range.bottom(); ++row) {
                TListItem* item = model->itemAt(row);
                if (item && item->m_selected != value) {
                    setSelectedState(item, value);
                    changed.push_back(item);
                }
            }
        }
    };
    apply(deselected, false);
    apply(selected, true);
    collect(changed);
}

void TListView::Impl::onCurrentChanged(const QModelIndex& current) {
    if (mirroring > 0 || rowsStale())
        return;
    TListItem* now = current.isValid() ? model->itemAt(current.row()) : nullptr;
    if (now == focused)
        return;
    std::vector<TListItem*> changed;
    if (focused)
        changed.push_back(focused);
    if (now)
        changed.push_back(now);
    focused = now;
    collect(changed);
}

// ---- Reports --------------------------------------------------------------------

void TListView::Impl::notifyOne(TListItem* item, TItemChange change) {
    if (const auto handler = q->OnChange)
        handler(q, item, change);
}

void TListView::Impl::notify(std::vector<TListItem*> items, TItemChange change) {
    const auto handler = q->OnChange;
    if (!handler)
        return;
    struct Registered {
        Registered(Impl& d, std::vector<TListItem*>* list) : d(d), list(list) {
            d.reporting.push_back(list);
        }
        ~Registered() {
            d.reporting.erase(std::find(d.reporting.begin(), d.reporting.end(), list));
        }
        Registered(const Registered&) = delete;
        Registered& operator=(const Registered&) = delete;
        Impl& d;
        std::vector<TListItem*>* list;
    } registered(*this, &items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (TListItem* item = items[i])
            handler(q, item, change);
    }
}

void TListView::Impl::notifyGuarded(std::vector<TListItem*> items) {
    guarded([&] { notify(std::move(items), TItemChange::ctState); });
}

// State changes Qt made: reported at once, or, inside Qt's handling of user
// input, once per item when that handling returns.
void TListView::Impl::collect(const std::vector<TListItem*>& changed) {
    if (changed.empty())
        return;
    if (userActions == 0) {
        notifyGuarded(changed);
        return;
    }
    for (TListItem* item : changed) {
        if (pendingSet.insert(item).second)
            pending.push_back(item);
    }
}

void TListView::Impl::userAction(const std::function<void()>& action) {
    {
        ++userActions;
        struct Leave {
            ~Leave() { --d.userActions; }
            Impl& d;
        } leave{*this};
        action();
    }
    if (userActions == 0 && !pending.empty()) {
        std::vector<TListItem*> batch;
        batch.swap(pending);
        pendingSet.clear();
        notifyGuarded(std::move(batch));
    }
}

void TListView::Impl::repaint(const TListItem* item) {
    if (model->isAskingImageOf(item))
        return; // painted right after the answer
    if (updating()) {
        repaintDirty = true;
        return;
    }
    const QModelIndex index = model->indexOf(item);
    if (index.isValid())
        model->rowChanged(index.row());
}

// ---- The array ------------------------------------------------------------------

// An item leaves the array: nothing may point at it any more.
void TListView::Impl::forget(TListItem* item) {
    if (focused == item)
        focused = nullptr;
    if (item->m_selected)
        --selectedCount;
    if (pendingSet.erase(item))
        std::replace(pending.begin(), pending.end(), item, static_cast<TListItem*>(nullptr));
    for (std::vector<TListItem*>* list : reporting)
        std::replace(list->begin(), list->end(), item, static_cast<TListItem*>(nullptr));
    model->forgetItem(item);
}

void TListView::Impl::forgetAll() {
    focused = nullptr;
    selectedCount = 0;
    pending.clear();
    pendingSet.clear();
    for (std::vector<TListItem*>* list : reporting)
        std::fill(list->begin(), list->end(), nullptr);
    model->forgetAllItems();
}

// Frees an item that left the array, unless its OnDeletion is still running.
void TListView::Impl::dispose(std::unique_ptr<TListItem> item) {
    if (std::find(deleting.begin(), deleting.end(), item.get()) != deleting.end())
        zombies.push_back(std::move(item));
}

void TListView::Impl::finishDeleting(TListItem* item) {
    deleting.erase(std::find(deleting.begin(), deleting.end(), item));
    const auto zombie = std::find_if(zombies.begin(), zombies.end(),
                                     [item](const auto& owned) { return owned.get() == item; });
    if (zombie != zombies.end())
        zombies.erase(zombie);
}

void TListView::Impl::removeRow(int row) {
    TListItems& items = q->m_items;
    const auto position = items.m_items.begin() + row;
    std::unique_ptr<TListItem> owned;
    ++generation;
    if (updating()) {
        owned = std::move(*position);
        items.m_items.erase(position);
        markDirty(row);
        forget(owned.get());
        items.m_changedInUpdate = true;
    } else {
        const Mirroring quiet(*this);
        model->beginRemoveItem(row);
        owned = std::move(*position);
        items.m_items.erase(position);
        markDirty(row);
        forget(owned.get());
        model->endRemoveItem();
        syncCurrent(); // Qt moves its current index to a neighbour
    }
    dispose(std::move(owned));
}

// The end of the outermost update bracket: one reset when items were added or
// removed, then the selection mirror and a repaint when they wait.
void TListView::Impl::endUpdate() {
    TListItems& items = q->m_items;
    if (items.m_changedInUpdate) {
        items.m_changedInUpdate = false;
        {
            const Mirroring quiet(*this);
            model->resetItems();
        }
        mirrorDirty = true;
        repaintDirty = false;
    }
    if (mirrorDirty) {
        mirrorDirty = false;
        reapplyMirror();
    }
    if (repaintDirty) {
        repaintDirty = false;
        model->allRowsChanged();
    }
}

bool TListView::Impl::sort(const TCompare& compare, std::intptr_t data) {
    auto& items = q->m_items.m_items;
    const std::size_t count = items.size();
    ensureIndexes();
    std::vector<TListItem*> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].get();
    const std::uint64_t before = generation;
    const bool sorted = guardedDeferred([&] {
        std::stable_sort(order.begin(), order.end(),
                         [&](TListItem* a, TListItem* b) { return compare(a, b, data) < 0; });
    });
    if (!sorted || generation != before || items.size() != count)
        return false; // a failing comparison, or one that changed the array
    return applyOrder(order);
}

bool TListView::Impl::applyOrder(std::vector<TListItem*> order) {
    auto& items = q->m_items.m_items;
    const std::size_t count = items.size();
    ++generation;

    const bool tellViews = !rowsStale();
    QAbstractItemView* view = currentView();
    TListItem* top = nullptr;
    if (tellViews &&
        (view->verticalScrollBar()->value() > 0 || view->horizontalScrollBar()->value() > 0))
        top = topItem();

    std::vector<int> newRowOfOldRow(count);
    if (tellViews)
        model->beginReorder();
    for (auto& owned : items)
        owned.release();
    for (std::size_t row = 0; row < count; ++row) {
        newRowOfOldRow[static_cast<std::size_t>(order[row]->m_index)] = static_cast<int>(row);
        items[row].reset(order[row]);
        order[row]->m_index = static_cast<int>(row);
    }
    if (tellViews) {
        const Mirroring quiet(*this);
        model->endReorder(newRowOfOldRow);
    }
    if (top) // the item at the top stays there
        view->scrollTo(model->indexOf(top), QAbstractItemView::PositionAtTop);
    return true;
}

// ---- Appearance -----------------------------------------------------------------

void TListView::Impl::applyStyle() {
    const TViewStyle style = q->m_viewStyle;
    const QSize small = q->m_smallImages ? q->m_smallImages->size() : QSize(16, 16);
    const QSize large = q->m_largeImages ? q->m_largeImages->size() : QSize(32, 32);
    if (appliedState != (q->m_stateImages ? q->m_stateImages->size() : QSize())) {
        appliedState = q->m_stateImages ? q->m_stateImages->size() : QSize();
        report->relayout();
        icons->relayout();
    }
    appliedSmall = small;
    appliedLarge = large;
    const QFontMetrics metrics(q->font());
    model->iconCell = QSize(std::max(large.width() + 36, metrics.averageCharWidth() * 12),
                            large.height() + metrics.lineSpacing() * 2 + 10);
    model->smallCell = QSize(small.width() + 8 + metrics.averageCharWidth() * 28,
                             std::max(small.height(), metrics.height()) + 4);
    report->setIconSize(small);

    if (style != TViewStyle::vsReport) {
        if (style == TViewStyle::vsIcon) {
            icons->setViewMode(QListView::IconMode);
            icons->setFlow(QListView::LeftToRight);
            icons->setGridSize(model->iconCell + QSize(4, 4));
            icons->setWordWrap(true);
            icons->setIconSize(large);
        } else {
            icons->setViewMode(QListView::ListMode);
            icons->setFlow(style == TViewStyle::vsList ? QListView::TopToBottom
                                                       : QListView::LeftToRight);
            icons->setGridSize(QSize());
            icons->setSpacing(1);
            icons->setWordWrap(false);
            icons->setIconSize(small);
        }
        icons->setMovement(QListView::Static);
        icons->setWrapping(true);
        icons->setResizeMode(QListView::Adjust);
        icons->setDragEnabled(false);
        icons->relayout();
    }

    QAbstractItemView* target = currentView();
    if (stack->currentWidget() != target) {
        const QWidget* previous = stack->currentWidget();
        const bool hadFocus = previous && previous->hasFocus();
        stack->setCurrentWidget(target);
        if (target == report)
            report->relayout(); // its rows were measured for another style's images
        if (hadFocus)
            target->setFocus(Qt::OtherFocusReason);
    }
    if (q->focusProxy() != target)
        q->setFocusProxy(target);
    target->viewport()->update();
}

void TListView::Impl::applyColumns() {
    {
        applyingColumns = true;
        struct Done {
            ~Done() { d.applyingColumns = false; }
            Impl& d;
        } done{*this};
        const Mirroring quiet(*this);
        const TListColumns& columns = q->m_columns;
        model->setColumnCount(columns.Count());
        model->headerChanged();
        for (int i = 0; i < columns.Count(); ++i)
            header->resizeSection(i, std::max(0, columns.Item(i)->Width));
    }
    // New columns of selected rows are selected too.
    if (selectedCount > 0) {
        if (updating())
            mirrorDirty = true;
        else
            reapplyMirror();
    }
    header->viewport()->update();
    report->viewport()->update();
}

void TListView::Impl::columnsChangedByUser() {
    if (headerPressed) {
        columnsChangedPending = true; // reported once the mouse is released
        return;
    }
    columnsChangedPending = false;
    if (const auto handler = q->OnColumnsChanged)
        guarded([&] { handler(q); });
}

// Without HideSelection the selection keeps its colour when the view has no
// focus; with it, it is not drawn then.
void TListView::Impl::applyPalette() {
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(report), static_cast<QAbstractItemView*>(icons)}) {
        QPalette palette = q->palette();
        if (q->m_hideSelection) {
            palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Inactive, QPalette::Text));
        } else {
            palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             palette.color(QPalette::Active, QPalette::Highlight));
            palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             palette.color(QPalette::Active, QPalette::HighlightedText));
        }
        view->setPalette(palette);
    }
}

void TListView::Impl::applySelectionMode() {
    const auto mode =
        multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    report->setSelectionMode(mode);
    icons->setSelectionMode(mode);
}

// A paint pass begins. An image list that changed its size since the views
// were set up for it sets them up again, after this pass.
void TListView::Impl::paintStarted() {
    model->startPaintPass();
    const QSize small = q->m_smallImages ? q->m_smallImages->size() : QSize(16, 16);
    const QSize large = q->m_largeImages ? q->m_largeImages->size() : QSize(32, 32);
    const QSize state = q->m_stateImages ? q->m_stateImages->size() : QSize();
    if ((small != appliedSmall || large != appliedLarge || state != appliedState) &&
        !restylePosted) {
        restylePosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                restylePosted = false;
                applyStyle();
            },
            Qt::QueuedConnection);
    }
}

void TListView::Impl::paintBackground(QPainter& painter, const QRect& area) {
    const QSize size = backgroundPixmap.deviceIndependentSize().toSize();
    switch (backgroundPlacement) {
    case TBackgroundImagePlacement::LeftTop:
        painter.drawPixmap(area.topLeft(), backgroundPixmap);
        break;
    case TBackgroundImagePlacement::RightBottom:
        painter.drawPixmap(area.right() + 1 - size.width(), area.bottom() + 1 - size.height(),
                           backgroundPixmap);
        break;
    case TBackgroundImagePlacement::Tiled:
        painter.drawTiledPixmap(area, backgroundPixmap);
        break;
    }
}

// ---- Geometry -------------------------------------------------------------------

QRect TListView::Impl::displayRect(const TListItem* item, TDisplayCode code) {
    const QModelIndex index = model->indexOf(item);
    if (!index.isValid())
        return {};
    QAbstractItemView* view = currentView();
    QRect rect = view->visualRect(index);
    if (!rect.isValid())
        return {};
    const bool report = q->m_viewStyle == TViewStyle::vsReport;
    if (report && (code == TDisplayCode::drBounds ||
                   (code == TDisplayCode::drSelectBounds && model->rowSelect))) {
        rect.setLeft(-header->offset());
        rect.setWidth(header->length());
    } else if (code != TDisplayCode::drBounds) {
        ++model->measuring;
        QStyleOptionViewItem option = currentAccess().itemOption();
        option.rect = rect;
        option = currentDelegate()->itemOption(option, index);
        --model->measuring;
        QStyle* style = view->style();
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, view);
        const QRect label = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
        rect = code == TDisplayCode::drIcon    ? icon
               : code == TDisplayCode::drLabel ? label
                                               : icon.united(label);
    }
    return rect.translated(view->viewport()->mapTo(q, QPoint(0, 0)));
}

void TListView::Impl::makeVisible(const TListItem* item, bool partialOK) {
    const QModelIndex index = model->indexOf(item);
    if (!index.isValid())
        return;
    QAbstractItemView* view = currentView();
    if (partialOK && view->visualRect(index).intersects(view->viewport()->rect()))
        return;
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

bool TListView::Impl::editCaption(TListItem* item) {
    if (q->m_readOnly)
        return false;
    if (const auto handler = q->OnEditing) {
        const std::uint64_t before = generation;
        bool allow = true;
        handler(q, item, allow);
        if (!allow || generation != before)
            return false;
    }
    const QModelIndex index = model->indexOf(item);
    if (!index.isValid())
        return false;
    currentView()->scrollTo(index);
    model->setEditingItem(item);
    if (!currentAccess().startEdit(index)) {
        model->setEditingItem(nullptr);
        return false;
    }
    return true;
}

TListItem* TListView::Impl::topItem() const {
    QModelIndex index;
    if (q->m_viewStyle == TViewStyle::vsReport) {
        // The row at the top, hit in the first column that has a width.
        for (int visual = 0; visual < header->count() && !index.isValid(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
                continue;
            index = report->indexAt(QPoint(header->sectionViewportPosition(logical), 0));
        }
    } else if (q->m_viewStyle == TViewStyle::vsIcon) {
        const QSize grid = icons->gridSize();
        index = icons->indexAt(QPoint(grid.width() / 2, grid.height() / 2));
    } else {
        const int inset = icons->spacing() + 1;
        index = icons->indexAt(QPoint(inset, inset));
    }
    return index.isValid() ? model->itemAt(index.row()) : nullptr;
}

// ---- Qt's side ------------------------------------------------------------------

// Keys: OnKeyDown with the virtual key (the handler may replace it, or consume
// it with 0), Qt's navigation with what is left, then the character stage from
// the original key (OnKeyPress, then the incremental search).
void TListView::Impl::keyPressed(ListViewAccess& view, QKeyEvent* event) {
    const QPointer<TListView> alive(q);
    const TVirtualKey original = virtualKeyOf(event);
    TVirtualKey key = original;
    bool accepted = false;
    if (key != 0) {
        if (const auto handler = q->OnKeyDown) {
            const TShiftState shift = shiftStateOf(event->modifiers());
            if (!guarded([&] { handler(q, key, shift); }))
                key = 0; // a failing handler ends the key
            if (!alive)
                return;
        }
        if (key == 0 || (key != original && key == VK_SPACE)) {
            // Consumed; a key replaced by a Space is a neutral key: it must
            // not select the current item as a typed Space does.
            accepted = true;
        } else {
            const QtKey replacement = key == original ? QtKey{event->key(), {}} : qtKeyOf(key);
            Qt::KeyboardModifiers modifiers = event->modifiers();
            if (key != original)
                modifiers = (modifiers & ~Qt::KeypadModifier) | replacement.keypad;
            QKeyEvent navigation(QEvent::KeyPress, replacement.key, modifiers, QString(),
                                 event->isAutoRepeat(), event->count());
            // The control puts nothing on the clipboard by itself.
            if (replacement.key != 0 && !navigation.matches(QKeySequence::Copy)) {
                userAction([&] { view.baseKeyPress(&navigation); });
                if (!alive)
                    return;
                accepted = navigation.isAccepted();
            }
        }
    }

    QChar character = characterOf(event);
    if (!character.isNull()) {
        if (const auto handler = q->OnKeyPress) {
            if (!guarded([&] { handler(q, character); }))
                character = QChar();
            if (!alive)
                return;
            if (character.isNull())
                accepted = true;
        }
        const bool typed =
            character.unicode() > 32 && character.unicode() != 127 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed) {
            userAction([&] { view.search(QString(character)); });
            accepted = true;
        }
    }
    event->setAccepted(accepted);
}

void TListView::Impl::doubleClicked() {
    if (const auto handler = q->OnDblClick)
        guarded([&] { handler(q); });
}

void TListView::Impl::dragStarted(int row) {
    const auto handler = q->OnBeginDrag;
    TListItem* item = model->itemAt(row);
    if (handler && item && !rowsStale())
        guarded([&] { handler(q, item); });
}

// OnEnter and OnExit follow the keyboard focus into and out of the control;
// a window losing activation moves nothing.
void TListView::Impl::onFocusChanged(QWidget* now) {
    if (!now)
        return;
    const bool inside = now == q || q->isAncestorOf(now);
    if (inside == focusInside)
        return;
    focusInside = inside;
    if (const auto handler = inside ? q->OnEnter : q->OnExit)
        guarded([&] { handler(q); });
}

bool TListView::Impl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == q) {
        if (event->type() == QEvent::PaletteChange) {
            applyPalette();
        } else if (event->type() == QEvent::FontChange) {
            applyStyle();
        } else if (event->type() == QEvent::Enter) {
            if (const auto handler = q->OnMouseEnter)
                guarded([&] { handler(q); });
        } else if (event->type() == QEvent::Leave) {
            if (const auto handler = q->OnMouseLeave)
                guarded([&] { handler(q); });
        }
    } else if (header && watched == header->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            headerPressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            headerPressed = false;
            if (columnsChangedPending)
                columnsChangedByUser();
        }
    }
    return false;
}

// ---- TListItem ------------------------------------------------------------------

void TListItem::setCaption(const QString& caption) {
    if (m_caption == caption)
        return;
    m_caption = caption;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.notifyOne(this, TItemChange::ctText);
}

void TListItem::setSubItems(const QStringList& subItems) {
    m_subItems = subItems;
    m_owner->d->repaint(this);
}

void TListItem::addSubItem(const QString& text) {
    m_subItems.append(text);
    m_owner->d->repaint(this);
}

void TListItem::setImageIndex(int index) {
    if (m_imageIndex == index)
        return;
    m_imageIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setOverlayIndex(int index) {
    if (m_overlayIndex == index)
        return;
    m_overlayIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setStateIndex(int index) {
    if (m_stateIndex == index)
        return;
    m_stateIndex = index;
    m_owner->d->repaint(this);
}

void TListItem::setCut(bool value) {
    if (m_cut == value)
        return;
    m_cut = value;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.notifyOne(this, TItemChange::ctState);
}

void TListItem::setDropTarget(bool value) {
    if (m_dropTarget == value)
        return;
    m_dropTarget = value;
    TListView::Impl& d = *m_owner->d;
    d.repaint(this);
    d.notifyOne(this, TItemChange::ctState);
}

bool TListItem::Focused() const {
    return m_owner->d->focused == this;
}

void TListItem::setFocused(bool value) {
    TListView::Impl& d = *m_owner->d;
    if (value == (d.focused == this))
        return;
    if (value && !d.contains(this))
        return; // an item that has left the array takes no focus
    TListItem* previous = d.focused;
    d.focused = value ? this : nullptr;
    d.mirrorCurrent();
    if (previous && value)
        d.notify({previous, this}, TItemChange::ctState);
    else
        d.notifyOne(this, TItemChange::ctState);
}

void TListItem::setSelected(bool value) {
    if (m_selected == value)
        return;
    TListView::Impl& d = *m_owner->d;
    // With single selection, selecting an item deselects the others first.
    std::vector<TListItem*> changed;
    if (value && !d.multiSelect)
        changed = d.selectedItems();
    for (TListItem* other : changed)
        d.setSelectedState(other, false);
    d.setSelectedState(this, value);
    changed.push_back(this);
    d.mirrorSelection(changed);
    if (changed.size() == 1)
        d.notifyOne(this, TItemChange::ctState);
    else
        d.notify(std::move(changed), TItemChange::ctState);
}

int TListItem::Index() const {
    m_owner->d->ensureIndexes();
    return m_index;
}

QRect TListItem::DisplayRect(TDisplayCode code) const {
    return m_owner->d->displayRect(this, code);
}

void TListItem::MakeVisible(bool partialOK) {
    m_owner->d->makeVisible(this, partialOK);
}

bool TListItem::EditCaption() {
    return m_owner->d->editCaption(this);
}

void TListItem::Update() {
    m_owner->d->repaint(this);
}

void TListItem::Delete() {
    TListView::Impl& d = *m_owner->d;
    if (d.contains(this))
        m_owner->m_items.Delete(m_index);
}

// ---- TListItems -----------------------------------------------------------------

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count())
        throw indexError(index);
    return m_items[static_cast<std::size_t>(index)].get();
}

TListItem* TListItems::Add() {
    return Insert(Count());
}

TListItem* TListItems::Insert(int index) {
    index = std::clamp(index, 0, Count());
    TListView::Impl& d = *m_owner->d;
    std::unique_ptr<TListItem> item(new TListItem(m_owner));
    TListItem* result = item.get();
    result->m_index = index;
    ++d.generation;
    const auto position = m_items.begin() + index;
    if (isUpdating()) {
        m_items.insert(position, std::move(item));
        d.markDirty(index + 1);
        m_changedInUpdate = true;
        return result;
    }
    const TListView::Impl::Mirroring quiet(d);
    d.model->beginInsertItem(index);
    m_items.insert(position, std::move(item));
    d.markDirty(index + 1);
    d.model->endInsertItem();
    return result;
}

// OnDeletion runs while the item is still in the array; the handler may
// change the array, so the item is looked up again afterwards.
void TListItems::Delete(int index) {
    TListItem* item = Item(index);
    TListView::Impl& d = *m_owner->d;
    if (std::find(d.deleting.begin(), d.deleting.end(), item) != d.deleting.end())
        return; // its OnDeletion is running already
    d.deleting.push_back(item);
    struct Done {
        ~Done() { d.finishDeleting(item); }
        TListView::Impl& d;
        TListItem* item;
    } done{d, item};
    const std::uint64_t before = d.generation;
    if (const auto handler = m_owner->OnDeletion)
        handler(m_owner, item);
    int row = index;
    if (d.generation != before) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [item](const auto& owned) { return owned.get() == item; });
        if (found == m_items.end())
            return; // the handler removed it
        row = static_cast<int>(found - m_items.begin());
    }
    d.removeRow(row);
}

// The items leave the array first (one reset for the views), then OnDeletion
// runs for each of them in order.
void TListItems::Clear() {
    if (m_items.empty())
        return;
    TListView::Impl& d = *m_owner->d;
    std::vector<std::unique_ptr<TListItem>> gone;
    gone.swap(m_items);
    ++d.generation;
    d.dirtyFrom = INT_MAX;
    d.forgetAll();
    if (isUpdating()) {
        m_changedInUpdate = true;
    } else {
        const TListView::Impl::Mirroring quiet(d);
        d.model->resetItems();
    }
    struct Dispose {
        ~Dispose() {
            for (auto& item : gone)
                d.dispose(std::move(item));
        }
        TListView::Impl& d;
        std::vector<std::unique_ptr<TListItem>>& gone;
    } dispose{d, gone};
    if (const auto handler = m_owner->OnDeletion) {
        for (const auto& item : gone)
            handler(m_owner, item.get());
    }
}

void TListItems::BeginUpdate() {
    ++m_updateCount;
}

void TListItems::EndUpdate() {
    if (m_updateCount == 0)
        return;
    if (--m_updateCount > 0)
        return;
    m_owner->d->endUpdate();
}

void TListItems::renumber(int from) {
    for (std::size_t i = static_cast<std::size_t>(std::max(0, from)); i < m_items.size(); ++i)
        m_items[i]->m_index = static_cast<int>(i);
}

// ---- TListColumns ---------------------------------------------------------------

TListColumn* TListColumns::Item(int index) const {
    if (index < 0 || index >= Count())
        throw indexError(index);
    return m_columns[static_cast<std::size_t>(index)].get();
}

TListColumn* TListColumns::Add() {
    m_columns.push_back(std::make_unique<TListColumn>());
    TListColumn* column = m_columns.back().get();
    Changed();
    return column;
}

void TListColumns::Clear() {
    m_columns.clear();
    Changed();
}

void TListColumns::BeginUpdate() {
    ++m_updateCount;
}

void TListColumns::EndUpdate() {
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        m_owner->d->applyColumns();
}

void TListColumns::Changed() {
    if (m_updateCount == 0)
        m_owner->d->applyColumns();
}

// ---- TListView ------------------------------------------------------------------

TListView::TListView(QWidget* parent, rtl::TComponent* owner)
    : QWidget(parent), rtl::TComponent(owner), m_items(this), m_columns(this) {
    d = std::make_unique<Impl>(this);
}

TListView::~TListView() {
    d->teardown();
}

kernel::HWND TListView::windowHandle() const {
    return kernel::HWND(const_cast<TListView*>(this));
}

QWidget* TListView::focusWidget() const {
    return d->currentView();
}

void TListView::setViewStyle(TViewStyle style) {
    m_viewStyle = style;
    d->applyStyle();
    // The focused item stays in sight in the new view.
    if (const QModelIndex index = d->model->indexOf(d->focused); index.isValid())
        d->currentView()->scrollTo(index);
}

void TListView::setSmallImages(TImageList* images) {
    m_smallImages = images;
    d->applyStyle();
    d->report->relayout();
}

void TListView::setLargeImages(TImageList* images) {
    m_largeImages = images;
    d->applyStyle();
}

void TListView::setStateImages(TImageList* images) {
    m_stateImages = images;
    d->report->relayout();
    d->icons->relayout();
    d->applyStyle();
}

void TListView::setOverlayImages(std::vector<int> imageIndexOfOverlay) {
    d->model->overlayTable = std::move(imageIndexOfOverlay);
    d->currentView()->viewport()->update();
}

bool TListView::MultiSelect() const {
    return d->multiSelect;
}

void TListView::setMultiSelect(bool value) {
    d->multiSelect = value;
    d->applySelectionMode();
}

bool TListView::RowSelect() const {
    return d->model->rowSelect;
}

void TListView::setRowSelect(bool value) {
    d->model->rowSelect = value;
    d->report->viewport()->update();
}

void TListView::setHideSelection(bool value) {
    m_hideSelection = value;
    d->applyPalette();
}

bool TListView::ShowColumnHeaders() const {
    return d->showHeaders;
}

void TListView::setShowColumnHeaders(bool value) {
    d->showHeaders = value;
    d->report->setHeaderHidden(!value);
}

TListItem* TListView::Selected() const {
    return d->firstSelected();
}

int TListView::SelCount() const {
    return d->selectedCount;
}

TListItem* TListView::ItemFocused() const {
    return d->focused;
}

void TListView::setItemFocused(TListItem* item) {
    if (item)
        item->setFocused(true);
    else if (d->focused)
        d->focused->setFocused(false);
}

void TListView::ClearSelection() {
    std::vector<TListItem*> changed = d->selectedItems();
    if (changed.empty())
        return;
    for (TListItem* item : changed)
        d->setSelectedState(item, false);
    if (m_items.isUpdating()) {
        d->mirrorDirty = true;
    } else {
        const Impl::Mirroring quiet(*d);
        d->selection->clearSelection();
    }
    d->notify(std::move(changed), TItemChange::ctState);
}

void TListView::SelectAll() {
    if (!d->multiSelect)
        return;
    std::vector<TListItem*> changed;
    for (const auto& item : m_items.m_items) {
        if (!item->m_selected)
            changed.push_back(item.get());
    }
    if (changed.empty())
        return;
    for (TListItem* item : changed)
        d->setSelectedState(item, true);
    if (m_items.isUpdating()) {
        d->mirrorDirty = true;
    } else if (m_items.Count() > 0) {
        const Impl::Mirroring quiet(*d);
        d->selection->select(
            QItemSelection(d->model->index(0, 0),
                           d->model->index(m_items.Count() - 1, d->model->lastColumn())),
            QItemSelectionModel::Select);
    }
    d->notify(std::move(changed), TItemChange::ctState);
}

bool TListView::CustomSort(const TCompare& compare, std::intptr_t data) {
    if (!compare)
        return false;
    return d->sort(compare, data);
}

bool TListView::ReorderItems(const std::vector<TListItem*>& order) {
    auto& items = m_items.m_items;
    if (order.size() != items.size())
        return false;
    d->ensureIndexes();
    std::vector<bool> seen(items.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 32 < order.size())
            __builtin_prefetch(order[i + 32]); // the items lie scattered over the heap
        TListItem* item = order[i];
        if (!item || item->m_owner != this || item->m_index < 0 ||
            item->m_index >= static_cast<int>(items.size()) ||
            items[static_cast<std::size_t>(item->m_index)].get() != item || seen[item->m_index])
            return false;
        seen[item->m_index] = true;
    }
    return d->applyOrder(order);
}

TListItem* TListView::GetItemAt(int x, int y) const {
    if (d->rowsStale())
        return nullptr;
    QAbstractItemView* view = d->currentView();
    const QPoint point = view->viewport()->mapFrom(this, QPoint(x, y));
    if (!view->viewport()->rect().contains(point))
        return nullptr;
    const QModelIndex index = view->indexAt(point);
    return index.isValid() ? d->model->itemAt(index.row()) : nullptr;
}

TListItem* TListView::TopItem() const {
    return d->rowsStale() ? nullptr : d->topItem();
}

TListItem* TListView::FindCaption(int start, const QString& text, bool partial, bool inclusive,
                                  bool wrap) const {
    const int count = m_items.Count();
    if (count == 0)
        return nullptr;
    int first = start < 0 ? 0 : (inclusive ? start : start + 1);
    if (first >= count) {
        if (!wrap)
            return nullptr;
        first = 0;
    }
    const int steps = wrap ? count : count - first;
    for (int step = 0; step < steps; ++step) {
        TListItem* item = m_items.m_items[static_cast<std::size_t>((first + step) % count)].get();
        const bool match = partial ? item->m_caption.startsWith(text, Qt::CaseInsensitive)
                                   : item->m_caption.compare(text, Qt::CaseInsensitive) == 0;
        if (match)
            return item;
    }
    return nullptr;
}

bool TListView::IsEditing() const {
    return d->model->editingItem() != nullptr;
}

void TListView::setBackgroundImage(const QImage& image, TBackgroundImagePlacement placement) {
    d->backgroundPixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    d->backgroundPlacement = placement;
    d->model->hasBackground = !d->backgroundPixmap.isNull();
    d->report->viewport()->update();
    d->icons->viewport()->update();
}

void TListView::setTextBackgroundTransparent(bool transparent) {
    d->model->textBackgroundTransparent = transparent;
    d->currentView()->viewport()->update();
}

} // namespace ui
