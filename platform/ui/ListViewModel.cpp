/*
 * Presents the control's item array to Qt's views as a table: each row reads its TListItem, column
 * 0 shows the caption and later columns the sub-items. The row count the views see (m_rows)
 * changes only through the insert, remove and reset calls the control makes, so data() and
 * indexOf() check rows against it rather than against the array. Image indexes and custom-draw
 * colours come from the control's handlers while rows are painted, never while sizes are measured,
 * and the colour is cached per row and paint pass. In-place edits reach the control through
 * setData() and its Edited stage.
 */
#include "platform/ui/ListViewModel.h"

#include "platform/kernel/DisplayText.h"
#include "platform/ui/Guard.h"

#include <QBrush>
#include <QPalette>
#include <QPixmap>

namespace ui {

namespace {
Qt::Alignment alignmentOf(rtl::TAlignment alignment) {
    // taLeftJustify and any other value align left; every alignment is centred vertically.
    switch (alignment) {
    case rtl::TAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case rtl::TAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case rtl::TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}
} // namespace

ListViewModel::ListViewModel(TListView* control) : m_control(control) {}

int ListViewModel::rowCount(const QModelIndex& parent) const {
    // m_rows, not the array size: inside an update bracket the array may already hold rows the
    // views were never told about.
    return parent.isValid() ? 0 : m_rows;
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

TListItem* ListViewModel::itemAt(int row) const {
    const auto& items = m_control->m_items.m_items;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<std::size_t>(row)].get();
}

QModelIndex ListViewModel::indexOf(const TListItem* item, int column) const {
    if (!item)
        return {};
    // Rows the views do not know yet, or a row now holding another item, give an invalid index.
    const int row = item->Index();
    if (row < 0 || row >= m_rows || itemAt(row) != item)
        return {}; // not (or not yet) a row the views know
    return index(row, column);
}

TViewStyle ListViewModel::viewStyle() const {
    return m_control->m_viewStyle;
}

TImageList* ListViewModel::iconImages() const {
    return m_control->m_viewStyle == TViewStyle::vsIcon ? m_control->m_largeImages
                                                        : m_control->m_smallImages;
}

TImageList* ListViewModel::stateImages() const {
    return m_control->m_stateImages;
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    // Rows beyond m_rows are not shown, even when the array has them.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    const int column = index.column();
    const TListItem* item = itemAt(row);
    if (!item)
        return {};

    switch (role) {
    case Qt::DisplayRole:
        // Drawn as a person reads them; the captions themselves stay as they are.
        if (column == 0)
            return kernel::displayText(item->Caption());
        if (column > 0)
            return kernel::displayText(item->SubItem(column - 1));
        return QString();
    case Qt::EditRole:
        if (column == 0)
            return item->Caption();
        if (column > 0)
            return item->SubItem(column - 1);
        return QString();
    case Qt::DecorationRole:
        return column == 0 ? decoration(row) : QVariant();
    case Qt::TextAlignmentRole: {
        // Columns align their cells in the report view only; the other views
        // keep their own layout (captions under or beside the icon).
        if (m_control->m_viewStyle != TViewStyle::vsReport)
            return {};
        const TListColumns& columns = m_control->m_columns;
        if (column >= columns.Count())
            return {};
        // Item(column) cannot throw here, since column was checked against Count().
        return static_cast<int>(alignmentOf(columns.Item(column)->Alignment));
    }
    case Qt::ForegroundRole:
        return textColor(row);
    case OverlayImageRole: {
        // The overlay index picks an entry of overlayTable, and that entry is the image index.
        // Example: overlay 1 with table {5, 7} draws image 7 of the icon images.
        const TImageList* images = iconImages();
        const int overlay = item->m_overlayIndex;
        if (!images || overlay < 0 || overlay >= static_cast<int>(overlayTable.size()))
            return {};
        const QPixmap pixmap = images->image(overlayTable[static_cast<std::size_t>(overlay)]);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    case StateImageRole: {
        const TImageList* images = stateImages();
        if (!images || item->m_stateIndex < 0)
            return {};
        const QPixmap pixmap = images->image(item->m_stateIndex);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    case CutRole:
        return item->m_cut;
    case DropTargetRole:
        return item->m_dropTarget;
    default:
        return {};
    }
}

// The icon of a row. An item without an image index is asked for one here,
// while it is painted, and only then.
QVariant ListViewModel::decoration(int row) const {
    TListItem* item = itemAt(row);
    // The handler runs only when there is no image index, nothing is being measured and a handler
    // is set. If it leaves the index negative, there is no icon and the item is asked again on the
    // next paint.
    if (item->m_imageIndex < 0 && measuring == 0 && m_control->OnGetImageIndex) {
        const auto handler = m_control->OnGetImageIndex;
        // m_asking is saved and restored, so a handler that causes another row to be asked does
        // not lose the outer item.
        const TListItem* outer = m_asking;
        m_asking = item;
        guardedDeferred([&] { handler(m_control, item); });
        m_asking = outer;
        item = itemAt(row); // the handler may have changed the array
        if (!item)
            return {};
    }
    const TImageList* images = iconImages();
    if (!images || item->m_imageIndex < 0)
        return {};
    const QPixmap pixmap = images->image(item->m_imageIndex);
    return pixmap.isNull() ? QVariant() : QVariant(pixmap);
}

// The text colour a custom-draw handler chooses for a row; asked once per row
// and paint pass (a report row paints several cells).
QVariant ListViewModel::textColor(int row) const {
    if (!m_control->OnCustomDrawItem || measuring > 0)
        return {};
    // The cache is keyed by paint pass and row. For a report row of four cells, the handler runs
    // once for the first cell and the other three reuse m_color.
    if (m_colorPass != m_paintPass || m_colorRow != row) {
        const auto handler = m_control->OnCustomDrawItem;
        const QColor normal = m_control->palette().color(QPalette::Text);
        QColor color = normal;
        TListItem* item = itemAt(row);
        guardedDeferred([&] { handler(m_control, item, color); });
        m_colorPass = m_paintPass;
        m_colorRow = row;
        // A colour equal to the palette's text colour is stored as invalid, so no ForegroundRole
        // is given and the view uses its own default.
        m_color = color != normal ? color : QColor();
    }
    return m_color.isValid() ? QVariant(QBrush(m_color)) : QVariant();
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const TListColumns& columns = m_control->m_columns;
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.Count())
        return {};
    const TListColumn& column = *columns.Item(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.Caption;
    case Qt::TextAlignmentRole:
        return static_cast<int>(alignmentOf(column.Alignment));
    case Qt::DecorationRole:
        return column.HeaderBitmap.isNull() ? QVariant() : QVariant(column.HeaderBitmap);
    case BitmapOnRightRole:
        return column.BitmapOnRight;
    default:
        return {};
    }
}

Qt::ItemFlags ListViewModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the caption cell of the item being edited is editable.
    if (m_editing && index.column() == 0 && itemAt(index.row()) == m_editing)
        result |= Qt::ItemIsEditable;
    return result;
}

// The end of an in-place edit: the control's Edited stage (OnEdited, then the
// caption). Called from the view's commit of the editor, so a failing
// handler is shown afterwards, not from inside the commit.
bool ListViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0)
        return false;
    TListItem* item = itemAt(index.row());
    if (!item || item != m_editing)
        return false;
    QString text = value.toString();
    bool changed = false;
    guardedDeferred([&] {
        m_control->Edited(item, text);
        // This is true only if, after Edited ran, the item is still the model's editing item.
        // Otherwise the view is told nothing changed.
        changed = m_editing == item;
    });
    return changed;
}

void ListViewModel::beginInsertItem(int row) {
    beginInsertRows(QModelIndex(), row, row);
}

void ListViewModel::endInsertItem() {
    // The count is raised between begin and end, so rowCount() already includes the new row when
    // endInsertRows() notifies the views.
    ++m_rows;
    endInsertRows();
}

void ListViewModel::beginRemoveItem(int row) {
    beginRemoveRows(QModelIndex(), row, row);
}

void ListViewModel::endRemoveItem() {
    --m_rows;
    // The cached colour's row number may now belong to another item.
    m_colorRow = -1;
    endRemoveRows();
}

void ListViewModel::resetItems() {
    beginResetModel();
    // The one place where the row count catches up with the array.
    m_rows = static_cast<int>(m_control->m_items.m_items.size());
    m_colorRow = -1;
    m_editing = nullptr; // the views close their editors
    endResetModel();
}

void ListViewModel::beginReorder() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListViewModel::endReorder(const std::vector<int>& newRowOfOldRow) {
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Each persistent index moves to its item's new row; an index whose row is outside the table
    // becomes invalid.
    for (const QModelIndex& old : from) {
        const int row = old.row();
        to.append(row >= 0 && row < static_cast<int>(newRowOfOldRow.size())
                      ? createIndex(newRowOfOldRow[static_cast<std::size_t>(row)], old.column())
                      : QModelIndex());
    }
    changePersistentIndexList(from, to);
    m_colorRow = -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListViewModel::setColumnCount(int count) {
    // There is always at least column 0, the caption. Example: going from 1 to 3 inserts columns 1
    // and 2.
    count = std::max(1, count);
    if (count > m_columns) {
        beginInsertColumns(QModelIndex(), m_columns, count - 1);
        m_columns = count;
        endInsertColumns();
    } else if (count < m_columns) {
        beginRemoveColumns(QModelIndex(), count, m_columns - 1);
        m_columns = count;
        endRemoveColumns();
    }
}

void ListViewModel::headerChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

void ListViewModel::rowChanged(int row) {
    // Rows the views do not know yet are ignored.
    if (row < 0 || row >= m_rows)
        return;
    if (row == m_colorRow)
        m_colorRow = -1;
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

void ListViewModel::allRowsChanged() {
    m_colorRow = -1;
    // With no rows, the range would be invalid, so nothing is emitted.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

void ListViewModel::forgetItem(const TListItem* item) {
    if (m_editing == item)
        m_editing = nullptr;
    if (m_asking == item)
        m_asking = nullptr;
    // Cleared on every removal, since the cached row may now hold another item.
    m_colorRow = -1;
}

void ListViewModel::forgetAllItems() {
    m_editing = nullptr;
    m_asking = nullptr;
    m_colorRow = -1;
}

} // namespace ui
