/*
 * Implements the list view control as a QWidget that stacks two Qt views: a tree view for the
 * report style and a list view for the icon styles. Both share one model and one
 * QItemSelectionModel. Qt's selection and focus changes come back through onSelectionChanged and
 * onCurrentChanged, are taken into the item selection and collected into reports; the echo counter
 * keeps the mirror's own writes from coming back. Each view style has a layout object that
 * configures the shared model and its view, and applyStyle switches between them. Entry points
 * from Qt hold an Entry and run the user's handlers inside the guard, and teardown must dismantle
 * the views before the control's members go.
 */
#include "platform/ui/listview/ListViewImpl.h"

#include "platform/ui/Guard.h"
#include "platform/ui/listview/KeyHandling.h"

#include <QApplication>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace ui {

using listview::Quiet;

// qtSelection is parented to the Impl, not to a view, so deleting either view leaves it alive;
// teardown deletes it explicitly.
TListView::Impl::Impl(TListView* control)
    : q(control), array(control->m_items), model(new ListViewModel(control)),
      qtSelection(new QItemSelectionModel(model, this)), mirror(*model, *qtSelection, echo),
      selection(array, mirror), reports(control) {
    reportDelegate = new ListItemDelegate(model, true, this);
    iconDelegate = new ListItemDelegate(model, false, this);

    report = new ReportView(this, control);
    header = new ListHeader(report);
    report->setHeader(header);
    icons = new IconView(this, control);

    using listview::IconModeLayout;
    using listview::ListModeLayout;
    // One layout per TViewStyle value, indexed by the enum. Small icons flow left to right and the
    // list style top to bottom, both in the icon view.
    layouts[static_cast<std::size_t>(TViewStyle::vsIcon)] =
        std::make_unique<IconModeLayout>(icons, iconDelegate);
    layouts[static_cast<std::size_t>(TViewStyle::vsSmallIcon)] =
        std::make_unique<ListModeLayout>(icons, iconDelegate, QListView::LeftToRight);
    layouts[static_cast<std::size_t>(TViewStyle::vsList)] =
        std::make_unique<ListModeLayout>(icons, iconDelegate, QListView::TopToBottom);
    layouts[static_cast<std::size_t>(TViewStyle::vsReport)] =
        std::make_unique<listview::ReportLayout>(report, header, reportDelegate);

    // Both views get the same model and selection model, so a selection made in one is already
    // there when the style switches.
    const auto share = [this](QAbstractItemView* view, ListItemDelegate* delegate) {
        view->setModel(model);
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(qtSelection);
        // setSelectionModel does not delete the view's previous selection model. The one the view
        // made for itself is deleted here; the parent check keeps a model the view does not own.
        if (own && own != qtSelection && own->parent() == view)
            delete own;
        view->setItemDelegate(delegate);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setTextElideMode(Qt::ElideRight);
        // Qt's own drag start is off; drags begin through dragStarted and BeginDragStage.
        view->setDragEnabled(false);
    };
    share(report, reportDelegate);
    share(icons, iconDelegate);

    // Sideways by pixels, not by whole columns (a drag near the edge scrolls
    // one step at a time).
    report->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    report->setRootIsDecorated(false);
    report->setUniformRowHeights(true);
    report->setItemsExpandable(false);
    report->setExpandsOnDoubleClick(false);
    report->setAllColumnsShowFocus(true);
    // Qt does no sorting of its own; the order changes only through CustomSort and ReorderItems.
    report->setSortingEnabled(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    // A zero minimum lets a column's stored Width of 0 be applied as it is.
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    icons->setUniformItemSizes(true);
    icons->setSelectionRectVisible(true);
    icons->setLayoutMode(QListView::SinglePass);

    // The stack sits on the control itself without margins, so the current view fills the whole
    // control.
    stack = new QStackedLayout(control);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(report);
    stack->addWidget(icons);

    connect(qtSelection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                onSelectionChanged(selected, deselected);
            });
    connect(qtSelection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        const Entry entry(*this);
        // The handler is copied before it is called, so it stays alive even if it replaces
        // OnColumnClick while running. Sections outside m_columns are ignored.
        const auto handler = q->OnColumnClick;
        if (handler && logical >= 0 && logical < q->m_columns.Count()) {
            TListColumn* column = q->m_columns.Item(logical);
            guarded([&] { handler(q, column); });
        }
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // applyingColumns is set while applyColumns resizes the sections. Widths pushed from
        // m_columns are therefore not written back or reported as the user's changes.
        if (applyingColumns)
            return;
        const Entry entry(*this);
        if (logical >= 0 && logical < q->m_columns.Count())
            q->m_columns.Item(logical)->Width = size;
        columnsChangedByUser();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (applyingColumns)
            return;
        const Entry entry(*this);
        columnsChangedByUser();
    });
    for (ListItemDelegate* delegate : {reportDelegate, iconDelegate})
        connect(delegate, &QAbstractItemDelegate::closeEditor, this,
                [this] { model->setEditingItem(nullptr); });
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    labelEditTimer.setSingleShot(true);
    // Fires one double-click interval after selectedItemClicked started it. doubleClicked stops
    // it, so a double click never opens the editor.
    connect(&labelEditTimer, &QTimer::timeout, this, [this] {
        const Entry entry(*this);
        TListItem* item = model->itemAt(labelEditRow);
        // Still there, still alone selected: a stale row or a new selection ends it.
        if (item && item == labelEditItem && item->Selected() && q->SelCount() == 1)
            guarded([&] { editCaption(item); });
        // Cleared either way, so a later timeout without a new click does nothing.
        labelEditItem = nullptr;
    });
    // The filter on the control watches palette, font, enter and leave; the one on the header
    // viewport tracks mouse presses for columnsChangedByUser.
    control->installEventFilter(this);
    header->viewport()->installEventFilter(this);

    // One column until applyColumns sets the count from m_columns.
    model->setColumnCount(1);
    applySelectionMode();
    applyStyle();
    applyPalette();
}

// Takes the views down while the items, the model and the control still exist.
void TListView::Impl::teardown() {
    // The timer and every connection go first, so no slot runs into a half-removed view. The
    // layouts go next because they were given the views and delegates. The views go before the
    // selection model and the model they point to.
    labelEditTimer.stop();
    if (auto* app = QCoreApplication::instance())
        disconnect(app, nullptr, this, nullptr);
    disconnect(qtSelection, nullptr, this, nullptr);
    disconnect(header, nullptr, this, nullptr);
    q->removeEventFilter(this);
    header->viewport()->removeEventFilter(this);
    q->setFocusProxy(nullptr);
    for (auto& layout : layouts)
        layout.reset();
    delete report;
    delete icons;
    report = nullptr;
    icons = nullptr;
    header = nullptr;
    delete qtSelection;
    qtSelection = nullptr;
    delete model;
    model = nullptr;
}

// ---- Selection and reports ------------------------------------------------------

void TListView::Impl::reportStates(std::vector<TListItem*> changed) {
    // A single change goes through reportOne and several go as one batch; an empty list reports
    // nothing.
    if (changed.size() == 1)
        reports.reportOne(changed.front(), TItemChange::ctState);
    else if (!changed.empty())
        reports.report(std::move(changed), TItemChange::ctState);
}

void TListView::Impl::onSelectionChanged(const QItemSelection& selected,
                                         const QItemSelection& deselected) {
    // Skipped while the mirror itself writes Qt's selection (echo.mirroring) and while rows are
    // stale, when Qt's row numbers may not match the items.
    if (echo.mirroring > 0 || array.rowsStale())
        return;
    const Entry entry(*this);
    // takeFromQt applies the deselected and selected rows to the item selection; reports collects
    // what it returns.
    reports.collect(selection.takeFromQt(listview::QtSelectionMirror::rowsOf(deselected),
                                         listview::QtSelectionMirror::rowsOf(selected)));
}

void TListView::Impl::onCurrentChanged(const QModelIndex& current) {
    if (echo.mirroring > 0 || array.rowsStale())
        return;
    const Entry entry(*this);
    reports.collect(selection.focusFromQt(current.isValid() ? current.row() : -1));
}

void TListView::Impl::userAction(const std::function<void()>& action) {
    const Entry entry(*this);
    reports.userAction(action);
}

void TListView::Impl::repaint(const TListItem* item) {
    // While the model is asking for this item's image, the row is painted after the answer. Inside
    // an update bracket only repaintWaiting is set; checkConsistency expects that flag to be clear
    // outside a bracket.
    if (model->isAskingImageOf(item))
        return; // painted right after the answer
    if (array.updating()) {
        repaintWaiting = true;
        return;
    }
    const QModelIndex index = model->indexOf(item);
    if (index.isValid())
        model->rowChanged(index.row());
}

// ---- Appearance -----------------------------------------------------------------

void TListView::Impl::applyStyle() {
    // Defaults of 16x16 and 32x32 apply when no list is set; a missing state list gives an empty
    // size.
    const QSize small = q->m_smallImages ? q->m_smallImages->size() : QSize(16, 16);
    const QSize large = q->m_largeImages ? q->m_largeImages->size() : QSize(32, 32);
    // Both views relayout only when the state images' size differs from the one last applied.
    if (appliedState != (q->m_stateImages ? q->m_stateImages->size() : QSize())) {
        appliedState = q->m_stateImages ? q->m_stateImages->size() : QSize();
        report->relayout();
        icons->relayout();
    }
    appliedSmall = small;
    appliedLarge = large;
    const QFontMetrics metrics(q->font());
    // Cell sizes come from the images and the font. For example, with 32x32 large images, an
    // average character width of 6 and a line spacing of 15, the icon cell is max(68, 72) by
    // 32+30+10, i.e. 72x72. With 16x16 small images and a font height of 13, the small cell is
    // 16+8+168 = 192 by max(16, 13)+4 = 20.
    model->iconCell = QSize(std::max(large.width() + 36, metrics.averageCharWidth() * 12),
                            large.height() + metrics.lineSpacing() * 2 + 10);
    model->smallCell = QSize(small.width() + 8 + metrics.averageCharWidth() * 28,
                             std::max(small.height(), metrics.height()) + 4);
    report->setIconSize(small);

    const listview::ViewLayout& current = layout();
    layouts[static_cast<std::size_t>(q->m_viewStyle)]->configure(*model, {small, large});

    QAbstractItemView* target = current.view();
    if (stack->currentWidget() != target) {
        const QWidget* previous = stack->currentWidget();
        // Focus moves with the view: if the outgoing view had focus, the incoming one takes it.
        const bool hadFocus = previous && previous->hasFocus();
        stack->setCurrentWidget(target);
        if (target == report)
            report->relayout(); // its rows were measured for another style's images
        if (hadFocus)
            target->setFocus(Qt::OtherFocusReason);
    }
    // The control's focus proxy follows the visible view, so focusing the control focuses that
    // view.
    if (q->focusProxy() != target)
        q->setFocusProxy(target);
    target->viewport()->update();
}

void TListView::Impl::applyColumns() {
    {
        // Both scoped guards end at the closing brace: sectionResized signals from resizeSection
        // are ignored, and the echo stays quiet while the count changes. refreshMirror then runs
        // with both guards lifted.
        const QScopedValueRollback applying(applyingColumns, true);
        const Quiet quiet(echo);
        const TListColumns& columns = q->m_columns;
        model->setColumnCount(columns.Count());
        model->headerChanged();
        for (int i = 0; i < columns.Count(); ++i)
            header->resizeSection(i, std::max(0, columns.Item(i)->Width));
    }
    // New columns of selected rows are selected too.
    selection.refreshMirror();
    header->viewport()->update();
    report->viewport()->update();
}

void TListView::Impl::columnsChangedByUser() {
    // While a header button is held, resize and move signals keep arriving. They fold into one
    // OnColumnsChanged call, which eventFilter sends on release.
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
        // Each view gets its own copy of the control's palette; only the inactive highlight
        // colours differ from it.
        QPalette palette = q->palette();
        if (q->m_hideSelection) {
            // A transparent highlight hides the selection when unfocused, and the text takes the
            // normal text colour, so selected rows look like the others.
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
    // Extended selection allows Shift and Ctrl ranges; both views always share the same mode.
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
    // Only one restyle is posted at a time. restylePosted clears when the restyle runs, and
    // applyStyle then records the applied sizes, so the next pass finds no difference.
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
    // The device-independent size keeps the bottom-right placement correct when the pixmap has a
    // device pixel ratio above 1.
    const QSize size = backgroundPixmap.deviceIndependentSize().toSize();
    switch (backgroundPlacement) {
    case TBackgroundImagePlacement::LeftTop:
        painter.drawPixmap(area.topLeft(), backgroundPixmap);
        break;
    case TBackgroundImagePlacement::RightBottom:
        // QRect::right is the last pixel inside, hence +1. For example, an area 200 wide from x =
        // 0 and a pixmap 50 wide give x = 200 - 50 = 150.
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
    const listview::ViewLayout& current = layout();
    QAbstractItemView* view = current.view();
    QRect rect = view->visualRect(index);
    // An item the view gives no rectangle for yields an empty result.
    if (!rect.isValid())
        return {};
    // When the layout says the code spans the row, the whole row is returned. drBounds otherwise
    // keeps the cell. The icon and label codes ask the style for sub-element rectangles of the
    // delegate's item option, and any other code gets their union.
    if (current.spansRow(code, model->rowSelect)) {
        rect = current.rowRect(rect);
    } else if (code != TDisplayCode::drBounds) {
        // The measuring counter is raised only while the delegate fills in the option.
        ++model->measuring;
        QStyleOptionViewItem option = current.access().itemOption();
        option.rect = rect;
        option = current.delegate()->itemOption(option, index);
        --model->measuring;
        QStyle* style = view->style();
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, view);
        const QRect label = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
        rect = code == TDisplayCode::drIcon    ? icon
               : code == TDisplayCode::drLabel ? label
                                               : icon.united(label);
    }
    // The result is in the control's coordinates. For example, a header 20 pixels high shifts a
    // row's y by 20.
    return rect.translated(view->viewport()->mapTo(q, QPoint(0, 0)));
}

void TListView::Impl::makeVisible(const TListItem* item, bool partialOK) {
    const QModelIndex index = model->indexOf(item);
    if (!index.isValid())
        return;
    QAbstractItemView* view = currentView();
    // With partialOK any overlap with the viewport is enough. Otherwise EnsureVisible scrolls the
    // item into view.
    if (partialOK && view->visualRect(index).intersects(view->viewport()->rect()))
        return;
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

bool TListView::Impl::editCaption(TListItem* item) {
    if (q->m_readOnly)
        return false;
    // Asked again while its editor is open (the main window's rename and the
    // pane's F2): the open editor stays, with what was typed so far.
    if (item && model->editingItem() == item)
        return true;
    if (const auto handler = q->OnEditing) {
        // The generation is compared around OnEditing. If the handler changed the items in any
        // way, the item may be gone, so editing is refused.
        const std::uint64_t before = array.generation();
        bool allow = true;
        handler(q, item, allow);
        if (!allow || array.generation() != before)
            return false;
    }
    if (!q->CanEdit(item))
        return false;
    const QModelIndex index = model->indexOf(item);
    if (!index.isValid())
        return false;
    currentView()->scrollTo(index);
    model->setEditingItem(item);
    // If startEdit fails, the editing item is cleared again, so IsEditing never reports an editor
    // that did not open.
    if (!layout().access().startEdit(index)) {
        model->setEditingItem(nullptr);
        return false;
    }
    return true;
}

TListItem* TListView::Impl::topItem() const {
    const QModelIndex index = layout().topIndex();
    return index.isValid() ? model->itemAt(index.row()) : nullptr;
}

// ---- Qt's side ------------------------------------------------------------------

void TListView::Impl::keyPressed(ListViewAccess& view, QKeyEvent* event) {
    const Entry entry(*this);
    listview::handleKey(q, *this, view, event);
}

void TListView::Impl::doubleClicked(QPoint viewportPos) {
    const Entry entry(*this);
    // Stops a label edit still pending from the first click.
    labelEditTimer.stop();
    // An OnDblClick handler takes the place of DblClickStage; only one of them runs.
    if (const auto handler = q->OnDblClick) {
        guarded([&] { handler(q); });
        return;
    }
    const QPoint at = currentView()->viewport()->mapTo(q, viewportPos);
    guarded([&] { q->DblClickStage(at); });
}

void TListView::Impl::mouseReleased(const QMouseEvent* event, QPoint viewportPos) {
    const Entry entry(*this);
    const auto handler = q->OnMouseUp;
    if (!handler)
        return;
    const QPoint at = currentView()->viewport()->mapTo(q, viewportPos);
    const Qt::MouseButton button = event->button();
    const TShiftState shift = shiftStateOf(event->modifiers());
    guarded([&] { handler(q, button, shift, at.x(), at.y()); });
}

void TListView::Impl::selectedItemClicked(int row, QPoint viewportPos) {
    const Entry entry(*this);
    TListItem* item = model->itemAt(row);
    // Nothing happens while the control is read-only or while an editor is open.
    if (!item || q->m_readOnly || model->editingItem())
        return;
    const QPoint at = currentView()->viewport()->mapTo(q, viewportPos);
    // Only a click on the label of an already selected item starts the timer. Its timeout opens
    // the editor if the item is then still the only one selected.
    if (!displayRect(item, TDisplayCode::drLabel).contains(at))
        return;
    labelEditItem = item;
    labelEditRow = row;
    labelEditTimer.start(QApplication::doubleClickInterval());
}

namespace {

// The tip broken into lines no wider than `width` pixels, at blanks where
// it can be (a word wider than the width stands alone on its line).
QString wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            // Each line starts with a word whatever its width. For example, if "aa bb" fits the
            // width and "aa bb cc" does not, the result is "aa bb" and "cc". Empty text gives one
            // empty line.
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines.append(line);
                line = word;
            } else {
                line = longer;
            }
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool TListView::Impl::toolTipRequested(QPoint viewportPos, QPoint globalPos) {
    const Entry entry(*this);
    QAbstractItemView* view = currentView();
    // With the hint off no item is asked, so no tip appears.
    TListItem* item = q->m_showHint ? model->itemAt(view->indexAt(viewportPos).row()) : nullptr;
    QString tip;
    if (item)
        guarded([&] { q->InfoTipStage(item, tip); });
    if (tip.isEmpty()) {
        // An empty tip also hides any tip still showing.
        QToolTip::hideText();
        return false;
    }
    // Beside the mouse pointer, by the pointer's size; shown while the mouse
    // stays on the item; no wider than the list.
    const int cursorSize = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QRect itemRect = view->visualRect(model->indexOf(item));
    // The tip is offset by the small-icon size. Passing the item's rectangle makes Qt hide the tip
    // when the pointer leaves it.
    QToolTip::showText(globalPos + QPoint(cursorSize, cursorSize),
                       wrapped(tip, QFontMetrics(QToolTip::font()), view->viewport()->width()),
                       view->viewport(), itemRect);
    return true;
}

void TListView::Impl::contextMenuRequested(bool fromKeyboard, QPoint viewportPos) {
    const Entry entry(*this);
    // From the keyboard the point is a null QPoint, and ContextMenuStage decides where the menu
    // goes.
    const QPoint at = fromKeyboard ? QPoint() : currentView()->viewport()->mapTo(q, viewportPos);
    guarded([&] { q->ContextMenuStage(fromKeyboard, at); });
}

void TListView::Impl::dragStarted(int row, Qt::MouseButton button) {
    const Entry entry(*this);
    TListItem* item = model->itemAt(row);
    // Stale rows are skipped because the row from Qt may not name the right item.
    if (item && !array.rowsStale())
        guarded([&] { q->BeginDragStage(item, button); });
}

bool TListView::Impl::stateImageClicked(int row, QPoint pos) {
    const Entry entry(*this);
    TListItem* item = model->itemAt(row);
    const TImageList* states = q->StateImages();
    if (!item || !states || item->StateIndex() < 0 || array.rowsStale())
        return false;
    const listview::ViewLayout& current = layout();
    QAbstractItemView* view = current.view();
    const QModelIndex index = model->indexOf(item);
    const QRect rect = view->visualRect(index);
    if (!rect.contains(pos))
        return false;
    ++model->measuring;
    QStyleOptionViewItem option = current.access().itemOption();
    option.rect = rect;
    option = current.delegate()->itemOption(option, index);
    --model->measuring;
    const QRect icon =
        view->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, view);
    // The click counts only left of the icon rectangle and below icon.bottom() minus the state
    // height. For example, with the icon's left edge at 20, its bottom at 40 and a state height of
    // 16, (10, 30) counts but (10, 20) and (25, 30) do not.
    if (pos.x() >= icon.left() || pos.y() <= icon.bottom() - states->Height())
        return false;
    if (const auto handler = q->OnStateImageClick)
        guarded([&] { handler(q, item); });
    // True means the state image was hit, whether or not a handler exists.
    return true;
}

// OnEnter and OnExit follow the keyboard focus into and out of the control;
// a window losing activation moves nothing.
void TListView::Impl::onFocusChanged(QWidget* now) {
    // now is null when focus leaves the application's windows; the inside flag then stays as it
    // was.
    if (!now)
        return;
    const bool inside = now == q || q->isAncestorOf(now);
    // Only a crossing of the control's boundary fires. Moves between the two views, or into an
    // editor inside, stay silent.
    if (inside == focusInside)
        return;
    const Entry entry(*this);
    focusInside = inside;
    if (const auto handler = inside ? q->OnEnter : q->OnExit)
        guarded([&] { handler(q); });
}

bool TListView::Impl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == q) {
        if (event->type() == QEvent::PaletteChange) {
            applyPalette();
        } else if (event->type() == QEvent::FontChange) {
            // A new font changes the cell sizes, which applyStyle computes.
            applyStyle();
        } else if (event->type() == QEvent::Enter) {
            const Entry entry(*this);
            if (const auto handler = q->OnMouseEnter)
                guarded([&] { handler(q); });
        } else if (event->type() == QEvent::Leave) {
            const Entry entry(*this);
            if (const auto handler = q->OnMouseLeave)
                guarded([&] { handler(q); });
        }
    } else if (header && watched == header->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            headerPressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            headerPressed = false;
            if (columnsChangedPending) {
                const Entry entry(*this);
                columnsChangedByUser();
            }
        }
    }
    // No event is ever filtered out; Qt handles each one as usual.
    return false;
}

// ---- TListView ------------------------------------------------------------------

TListView::TListView(QWidget* parent, rtl::TComponent* owner)
    : QWidget(parent), rtl::TComponent(owner), m_items(this), m_columns(this) {
    // The Impl is made in the body, so m_items and m_columns already exist when it binds to them.
    d = std::make_unique<Impl>(this);
}

TListView::~TListView() {
    // teardown runs in the body, while m_items, m_columns and the widget are still whole.
    d->teardown();
}

kernel::HWND TListView::windowHandle() const {
    // The window handle is the widget pointer itself.
    return kernel::HWND(const_cast<TListView*>(this));
}

QWidget* TListView::focusWidget() const {
    return d->currentView();
}

QString TListView::checkConsistency() const {
    if (QString broken = d->array.checkConsistency(); !broken.isEmpty())
        return broken;
    if (QString broken = d->selection.checkConsistency(); !broken.isEmpty())
        return broken;
    if (QString broken = d->reports.checkConsistency(); !broken.isEmpty())
        return broken;
    // Outside an update bracket, neither an item change nor a repaint may be left pending.
    if (!m_items.isUpdating()) {
        if (m_items.m_changedInUpdate)
            return QStringLiteral("items changed in a bracket that has ended");
        if (d->repaintWaiting)
            return QStringLiteral("a repaint waits outside an update bracket");
    }
    return {};
}

void TListView::setViewStyle(TViewStyle style) {
    m_viewStyle = style;
    d->applyStyle();
    // The focused item stays in sight in the new view.
    if (const QModelIndex index = d->model->indexOf(d->selection.focused()); index.isValid())
        d->currentView()->scrollTo(index);
}

void TListView::setSmallImages(TImageList* images) {
    m_smallImages = images;
    d->applyStyle();
    // The report's rows are measured again for the new small-image size.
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

void TListView::ImagesChanged() {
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
    return d->selection.first();
}

int TListView::SelCount() const {
    return d->selection.count();
}

TListItem* TListView::ItemFocused() const {
    return d->selection.focused();
}

void TListView::setItemFocused(TListItem* item) {
    // Focus is set on the item itself. Passing nullptr removes the focus from the focused item, if
    // there is one.
    if (item)
        item->setFocused(true);
    else if (TListItem* focused = d->selection.focused())
        focused->setFocused(false);
}

void TListView::ClearSelection() {
    std::vector<TListItem*> changed = d->selection.clear();
    if (!changed.empty())
        d->reports.report(std::move(changed), TItemChange::ctState);
}

void TListView::SelectAll() {
    // In single-select mode SelectAll does nothing.
    if (!d->multiSelect)
        return;
    std::vector<TListItem*> changed = d->selection.selectAll();
    if (!changed.empty())
        d->reports.report(std::move(changed), TItemChange::ctState);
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
    // The indexes are brought up to date before m_index is read below.
    d->array.ensureIndexes();
    std::vector<bool> seen(items.size(), false);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 32 < order.size())
            __builtin_prefetch(order[i + 32]); // the items lie scattered over the heap
        TListItem* item = order[i];
        // order must be a permutation of exactly these items: each entry owned by this control,
        // its m_index pointing back to it, and no index seen twice. A size mismatch or a null,
        // foreign or repeated entry returns false before anything moves.
        if (!item || item->m_owner != this || item->m_index < 0 ||
            item->m_index >= static_cast<int>(items.size()) ||
            items[static_cast<std::size_t>(item->m_index)].get() != item || seen[item->m_index])
            return false;
        seen[item->m_index] = true;
    }
    return d->applyOrder(order);
}

TListItem* TListView::GetItemAt(int x, int y) const {
    if (d->array.rowsStale())
        return nullptr;
    QAbstractItemView* view = d->currentView();
    const QPoint point = view->viewport()->mapFrom(this, QPoint(x, y));
    // Points outside the viewport, including those over the header, give nullptr.
    if (!view->viewport()->rect().contains(point))
        return nullptr;
    const QModelIndex index = view->indexAt(point);
    return index.isValid() ? d->model->itemAt(index.row()) : nullptr;
}

TListItem* TListView::TopItem() const {
    return d->array.rowsStale() ? nullptr : d->topItem();
}

TListItem* TListView::FindCaption(int start, const QString& text, bool partial, bool inclusive,
                                  bool wrap) const {
    const int count = m_items.Count();
    if (count == 0)
        return nullptr;
    // A negative start begins at 0; inclusive tests start itself, otherwise the search begins at
    // the next item. For example, with count 5, start 3, exclusive and wrap, the indices 4, 0, 1,
    // 2, 3 are tried; without wrap only index 4 is tried. With start 4, exclusive: without wrap
    // the result is nullptr, with wrap the search restarts at 0.
    int first = start < 0 ? 0 : (inclusive ? start : start + 1);
    if (first >= count) {
        if (!wrap)
            return nullptr;
        first = 0;
    }
    const int steps = wrap ? count : count - first;
    for (int step = 0; step < steps; ++step) {
        TListItem* item = m_items.m_items[static_cast<std::size_t>((first + step) % count)].get();
        const QString caption = item->Caption();
        // Comparison ignores case, and partial means a prefix match, so an empty text with partial
        // matches the first item tried.
        const bool match = partial ? caption.startsWith(text, Qt::CaseInsensitive)
                                   : caption.compare(text, Qt::CaseInsensitive) == 0;
        if (match)
            return item;
    }
    return nullptr;
}

// The stages do nothing by default; subclasses override them.
void TListView::KeyDownStage(TVirtualKey&, TShiftState) {}

void TListView::KeyPressStage(QChar&) {}

void TListView::ContextMenuStage(bool, QPoint) {}

void TListView::DblClickStage(QPoint) {}

void TListView::BeginDragStage(TListItem* item, Qt::MouseButton) {
    if (const auto handler = OnBeginDrag)
        handler(this, item);
}

QRect TListView::ClientRect() const {
    const QWidget* viewport = d->currentView()->viewport();
    // The viewport's area in control coordinates, so it excludes the header and the scroll bars.
    return QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
}

bool TListView::ScrollLine(Qt::Orientation orientation, int direction) {
    QAbstractItemView* view = d->currentView();
    QScrollBar* bar =
        orientation == Qt::Horizontal ? view->horizontalScrollBar() : view->verticalScrollBar();
    // Returns false when there is no bar, when direction is 0, or when the bar is already at the
    // end it would move towards.
    if (!bar || direction == 0 ||
        (direction < 0 ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum()))
        return false;
    if (orientation == Qt::Horizontal &&
        view->horizontalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // The bar's own step is a good part of a column: a line is one text line.
        bar->setValue(bar->value() + (direction < 0 ? -1 : 1) * view->fontMetrics().height());
        return true;
    }
    bar->triggerAction(direction < 0 ? QAbstractSlider::SliderSingleStepSub
                                     : QAbstractSlider::SliderSingleStepAdd);
    return true;
}

void TListView::InfoTipStage(TListItem* item, QString& tip) {
    if (const auto handler = OnInfoTip)
        handler(this, item, tip);
}

bool TListView::CanEdit(TListItem*) {
    return true;
}

void TListView::Edited(TListItem* item, QString& text) {
    // The handler may change the text before it becomes the caption.
    if (const auto handler = OnEdited)
        handler(this, item, text);
    if (d->model->editingItem() == item) // else the handler removed the item
        item->setCaption(text);
}

bool TListView::IsEditing() const {
    return d->model->editingItem() != nullptr;
}

void TListView::setBackgroundImage(const QImage& image, TBackgroundImagePlacement placement) {
    // A null image clears the background, and hasBackground tells the model whether one exists.
    // Both viewports repaint because either one may be showing.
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
