/*
 * Draws the list-view control's rows and header from the roles ListViewModel provides. ListHeader
 * paints a column's header bitmap next to its caption as one block placed by the column's
 * alignment, and falls back to QHeaderView's own painting when there is no bitmap.
 * ListItemDelegate leaves room left of each item for the state image, draws the overlay over the
 * icon, fades cut items and shows drop targets as selected. While it computes sizes it raises the
 * model's measuring counter, so no image-index or custom-draw handler runs during layout.
 */
#include "platform/ui/ListViewWidgets.h"

#include <QIcon>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

namespace ui {

namespace {
// A pixmap at half opacity, for the icons of cut items.
QPixmap faded(const QPixmap& pixmap) {
    QPixmap result(pixmap.size());
    // Keeping the device pixel ratio keeps the faded copy at the same logical size on high-density
    // screens.
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(0.5);
    painter.drawPixmap(0, 0, pixmap);
    return result;
}

QSize logicalSize(const QPixmap& pixmap) {
    // Placement is done in logical pixels, so a high-density pixmap lands where a normal one
    // would.
    return pixmap.deviceIndependentSize().toSize();
}

} // namespace

// ---- Header -----------------------------------------------------------------

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid())
        return;
    const QAbstractItemModel* source = model();
    const QPixmap bitmap =
        source
            ? source->headerData(logicalIndex, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>()
            : QPixmap();
    if (bitmap.isNull()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const bool onRight =
        source->headerData(logicalIndex, Qt::Horizontal, BitmapOnRightRole).toBool();

    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // The icon is cleared so the style does not draw the bitmap as well; the section background is
    // drawn first, the label and bitmap after it.
    option.icon = QIcon();
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    // Caption and bitmap form one block placed by the column's alignment.
    const QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    const QSize bitmapSize = logicalSize(bitmap);
    const int gap = 4;
    // Example: a label 100 wide, a bitmap 16 wide and a gap of 4 leave 80 for the text. A 50-wide
    // text makes a 70-wide block, which starts 30 in when right-aligned and 15 in when centred.
    const int room = std::max(0, label.width() - bitmapSize.width() - gap);
    option.text = fontMetrics().elidedText(option.text, Qt::ElideRight, room);
    const int textWidth = std::min(room, fontMetrics().horizontalAdvance(option.text));
    const int block = textWidth + gap + bitmapSize.width();
    int left = label.left();
    if (option.textAlignment & Qt::AlignRight)
        left = label.right() + 1 - block;
    else if (option.textAlignment & Qt::AlignHCenter)
        left = label.left() + (label.width() - block) / 2;
    // A block wider than the label starts at its left edge rather than before it.
    left = std::max(left, label.left());

    // With BitmapOnRight the caption comes first, then the bitmap.
    const int textLeft = onRight ? left : left + bitmapSize.width() + gap;
    const int bitmapLeft = onRight ? left + textWidth + gap : left;
    option.rect = QRect(textLeft, label.top(), textWidth, label.height());
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->drawPixmap(bitmapLeft, label.top() + (label.height() - bitmapSize.height()) / 2,
                        bitmap);
    painter->restore();
}

// ---- Item delegate ----------------------------------------------------------

ListItemDelegate::ListItemDelegate(ListViewModel* model, bool report, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_report(report) {}

// The room left of the icon that state images take: in the report, list and
// small-icon views, for every item once the control has state images.
int ListItemDelegate::stateRoom(const QModelIndex& index) const {
    const TImageList* images = m_model->stateImages();
    if (!images || index.column() != 0)
        return 0;
    // The icon view of a non-report view takes no room; paint() places the state image at the
    // icon's corner instead.
    if (!m_report && m_model->viewStyle() == TViewStyle::vsIcon)
        return 0;
    // The image width plus a 2-pixel margin.
    return images->Width() + 2;
}

void ListItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0) {
        // Items without an image keep the icon's room, so captions line up.
        if (const TImageList* images = m_model->iconImages()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = images->size();
        }
        // Cut items show their icon faded, taken at the decoration size set above.
        if (!option->icon.isNull() && index.data(CutRole).toBool())
            option->icon = QIcon(faded(option->icon.pixmap(option->decorationSize)));
    }
    if (index.data(DropTargetRole).toBool())
        option->state |= QStyle::State_Selected;
    // Without row selection only the caption column shows the selection.
    if (m_report && !m_model->rowSelect && index.column() > 0)
        option->state &= ~QStyle::State_Selected;
    // When the control has a background and the text background is not transparent, cells are
    // filled with the palette's base colour.
    if (m_model->hasBackground && !m_model->textBackgroundTransparent)
        option->backgroundBrush = option->palette.base();
}

QStyleOptionViewItem ListItemDelegate::itemOption(const QStyleOptionViewItem& viewOption,
                                                  const QModelIndex& index) const {
    QStyleOptionViewItem option = viewOption;
    initStyleOption(&option, index);
    // The cell's content starts after the state-image strip.
    option.rect.setLeft(option.rect.left() + stateRoom(index));
    return option;
}

void ListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& viewOption,
                             const QModelIndex& index) const {
    const QStyleOptionViewItem option = itemOption(viewOption, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    painter->save();
    if (const int room = stateRoom(index); room > 0) {
        const QPixmap state = index.data(StateImageRole).value<QPixmap>();
        if (!state.isNull()) {
            // The strip is measured on the unshifted cell, left of where the content begins.
            const QRect area(viewOption.rect.left(), viewOption.rect.top(), room,
                             viewOption.rect.height());
            painter->drawPixmap(
                QStyle::alignedRect(option.direction, Qt::AlignCenter, logicalSize(state), area),
                state);
        }
    }
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    if (!m_report && m_model->viewStyle() == TViewStyle::vsIcon && m_model->stateImages() &&
        index.column() == 0) {
        const QPixmap state = index.data(StateImageRole).value<QPixmap>();
        if (!state.isNull()) {
            const QRect icon =
                style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
            const QSize size = logicalSize(state);
            // In the icon view the state image sits just left of the icon, its bottom edge level
            // with the icon's.
            painter->drawPixmap(
                QRect(QPoint(icon.left() - size.width(), icon.bottom() + 1 - size.height()), size),
                state);
        }
    }
    if (index.column() == 0) {
        QPixmap overlay = index.data(OverlayImageRole).value<QPixmap>();
        if (!overlay.isNull()) {
            // Cut items also get a faded overlay, matching their faded icon.
            if (index.data(CutRole).toBool())
                overlay = faded(overlay);
            const QRect icon =
                style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
            painter->drawPixmap(
                QStyle::alignedRect(option.direction, Qt::AlignCenter, logicalSize(overlay), icon),
                overlay);
        }
    }
    painter->restore();
}

QSize ListItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Sizes are worked out without asking for images and colours.
    ++m_model->measuring;
    // The scope guard lowers the counter on every one of the returns below.
    const auto measured = qScopeGuard([this] { --m_model->measuring; });
    if (!m_report) {
        switch (m_model->viewStyle()) {
        case TViewStyle::vsIcon:
            return m_model->iconCell;
        case TViewStyle::vsSmallIcon:
        case TViewStyle::vsList: {
            const QSize natural = QStyledItemDelegate::sizeHint(option, index);
            // Small-icon and list cells are as wide as smallCell plus the state strip, and at
            // least smallCell's height.
            return {m_model->smallCell.width() + stateRoom(index),
                    std::max(natural.height(), m_model->smallCell.height())};
        }
        case TViewStyle::vsReport:
            break;
        }
    }
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += stateRoom(index);
    // Report rows are at least 2 pixels taller than the icon and state images.
    if (const TImageList* images = m_model->iconImages())
        size.setHeight(std::max(size.height(), images->Height() + 2));
    if (const TImageList* states = m_model->stateImages())
        size.setHeight(std::max(size.height(), states->Height() + 2));
    return size;
}

} // namespace ui
