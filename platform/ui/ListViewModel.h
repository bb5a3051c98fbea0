#pragma once
// The Qt model behind the list-view control (private to platform/ui): one row
// per item of the control's item array, one column per list column (column 0
// is the caption, column k the sub-item k-1). It owns no item; it reads the
// control's array and tells the views about changes only when the control says
// so, so the row count the views know may lag behind the array inside an
// update bracket. It also keeps what the item delegate needs for drawing.

#include "platform/ui/ListView.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSize>
#include <cstdint>
#include <vector>

namespace ui {

// Roles the item delegate and the header read beyond Qt's own.
enum ListViewRole : int {
    OverlayImageRole = Qt::UserRole + 1, // QPixmap drawn over the icon
    StateImageRole,                      // QPixmap drawn left of the icon
    CutRole,                             // bool: drawn faded
    DropTargetRole,                      // bool: drawn highlighted
    BitmapOnRightRole,                   // header: bool, the bitmap follows the caption
};

class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(TListView* control);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The item of a row of the array, or null.
    TListItem* itemAt(int row) const;
    QModelIndex indexOf(const TListItem* item, int column = 0) const;
    int lastColumn() const { return m_columns - 1; }

    // Structural changes of the array, told to the views. Between begin and
    // end the array changes; the row count follows in end.
    void beginInsertItem(int row);
    void endInsertItem();
    void beginRemoveItem(int row);
    void endRemoveItem();
    // Tells the views the whole array changed (one reset).
    void resetItems();
    // Sorting: before the array is reordered, and after it with the new row
    // of every old row; persistent indexes (selection, current item) follow.
    void beginReorder();
    void endReorder(const std::vector<int>& newRowOfOldRow);
    void setColumnCount(int count);
    void headerChanged();

    // Repaints one row or all of them.
    void rowChanged(int row);
    void allRowsChanged();

    // Caption editing: only the item being edited is editable.
    void setEditingItem(TListItem* item) { m_editing = item; }
    TListItem* editingItem() const { return m_editing; }
    // Forgets an item that leaves the array.
    void forgetItem(const TListItem* item);
    void forgetAllItems();
    // True while the item's image index is being asked for (its change needs
    // no repaint then: the answer is returned in the same call).
    bool isAskingImageOf(const TListItem* item) const { return m_asking == item; }

    // Above 0, the views measure rather than paint: items are not asked for
    // an image index or a custom-draw colour.
    int measuring = 0;

    // A new paint pass: the custom-draw colours are asked again.
    void startPaintPass() { ++m_paintPass; }

    // What the delegate needs for drawing.
    TViewStyle viewStyle() const;
    TImageList* iconImages() const; // small or large by the style
    TImageList* stateImages() const;
    std::vector<int> overlayTable;
    bool textBackgroundTransparent = false;
    bool hasBackground = false;
    bool rowSelect = false;
    QSize iconCell;  // an item of the icon view
    QSize smallCell; // an item of the small-icon and list views

private:
    QVariant decoration(int row) const;
    QVariant textColor(int row) const;

    TListView* m_control;
    int m_rows = 0;    // the rows the views know
    int m_columns = 1; // the columns the views know
    TListItem* m_editing = nullptr;
    mutable const TListItem* m_asking = nullptr;
    std::uint64_t m_paintPass = 1;
    mutable std::uint64_t m_colorPass = 0;
    mutable int m_colorRow = -1;
    mutable QColor m_color;
};

} // namespace ui
