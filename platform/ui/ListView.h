#pragma once
// The list-view control: items with a caption, sub-items, image, overlay and
// state-image indices, the states Cut, DropTarget, Focused and Selected and a
// data pointer; columns; four view styles; update brackets; a custom sort;
// caption editing; hit tests; and reports (change, get-image-index, column
// click, custom-draw colour, begin-drag, keys, double-click).
//
// Built over a Qt item model with Qt's item views. Item state lives in the
// control's own item array; Qt's selection model mirrors it. It holds 100,000
// items and stays quick: no widget and no signal per item during a fill, and
// uniform item sizes in every view style, so a view never asks all items.
//
// Reports are plain std::function calls made inside the exception guard
// (platform/ui/Guard.h): an exception from a handler is shown in the error box
// and never crosses a Qt frame. Hold no item pointer across a handler that may
// delete items.

#include "platform/rtl/Component.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/VirtualKeys.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class TListView;
class ListViewModel; // the Qt model behind the control (ListViewModel.h)
namespace listview {
class ItemArray;  // the array as the control's pieces see it (listview/ItemArray.h)
struct KeyStages; // the key handling's door to the control's own stages
} // namespace listview

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum class TItemChange { ctText, ctImage, ctState };
enum class TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum class TBackgroundImagePlacement { LeftTop, RightBottom, Tiled };

class TListItem {
public:
    // The item's own caption, or, while it has none (a null text), what the
    // list's caption source makes for it.
    QString Caption() const;
    // Reports ctText (OnChange) when the text changes.
    void setCaption(const QString& caption);
    // Sub-item texts (columns 1 to n-1); changing them reports nothing.
    // The item's own sub-item texts, or, while it has none, what the list's
    // sub-item source makes for it.
    QStringList SubItems() const;
    // One sub-item text, empty past the last.
    QString SubItem(int index) const;
    void setSubItems(const QStringList& subItems);
    void addSubItem(const QString& text);

    // Image indices; changing them reports nothing (the item is repainted).
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int index);
    int OverlayIndex() const { return m_overlayIndex; }
    void setOverlayIndex(int index);
    int StateIndex() const { return m_stateIndex; }
    void setStateIndex(int index);

    // States; each change reports ctState (OnChange).
    bool Cut() const { return m_cut; }
    void setCut(bool value);
    bool DropTarget() const { return m_dropTarget; }
    void setDropTarget(bool value);
    bool Focused() const;
    void setFocused(bool value);
    bool Selected() const { return m_selected; }
    void setSelected(bool value);

    void* Data() const { return m_data; }
    void setData(void* data) { m_data = data; }

    int Index() const;
    TListView* ListView() const { return m_owner; }
    QRect DisplayRect(TDisplayCode code) const;
    // Scrolls the item into view (fully unless partialOK).
    void MakeVisible(bool partialOK);
    // Starts in-place editing of the caption; false when ReadOnly or refused.
    bool EditCaption();
    // Repaints the item.
    void Update();
    // Removes the item (OnDeletion runs first).
    void Delete();

private:
    friend class TListView;
    friend class TListItems;
    friend class ListViewModel;
    friend class listview::ItemArray;
    explicit TListItem(TListView* owner) : m_owner(owner) {}

    // What sorts and fills touch for every item comes first, in one cache line.
    TListView* m_owner;
    void* m_data = nullptr;
    int m_index = 0; // kept current by the item array
    int m_imageIndex = -1;
    int m_overlayIndex = -1;
    int m_stateIndex = -1;
    bool m_cut = false;
    bool m_dropTarget = false;
    bool m_selected = false;
    // Kept only once set: most items of a large list never have texts of
    // their own (the caption source makes them) nor show their sub-items.
    std::unique_ptr<QString> m_caption;
    std::unique_ptr<QStringList> m_subItems;
};

class TListItems {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TListItem* Item(int index) const;
    TListItem* operator[](int index) const { return Item(index); }
    // Appends an item (caption empty, indices -1).
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    // Inside an update bracket, additions and deletions tell the views nothing;
    // the closing EndUpdate tells them once. Brackets nest.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return m_updateCount > 0; }

private:
    friend class TListView;
    friend class TListItem;
    friend class ListViewModel;
    friend class listview::ItemArray;
    explicit TListItems(TListView* owner) : m_owner(owner) {}
    void renumber(int from);

    TListView* m_owner;
    std::vector<std::unique_ptr<TListItem>> m_items;
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
};

struct TListColumn {
    QString Caption;
    rtl::TAlignment Alignment = rtl::TAlignment::taLeftJustify;
    int Width = 50;
    QPixmap HeaderBitmap; // drawn in the header beside the caption (sort arrows)
    bool BitmapOnRight = true;
};

class TListColumns {
public:
    int Count() const { return static_cast<int>(m_columns.size()); }
    TListColumn* Item(int index) const;
    TListColumn* operator[](int index) const { return Item(index); }
    TListColumn* Add();
    void Clear();
    void BeginUpdate();
    // Applies captions, widths, alignments and bitmaps to the header.
    void EndUpdate();
    // After changing a column's fields outside a bracket.
    void Changed();

private:
    friend class TListView;
    explicit TListColumns(TListView* owner) : m_owner(owner) {}
    TListView* m_owner;
    std::vector<std::unique_ptr<TListColumn>> m_columns;
    int m_updateCount = 0;
};

class TListView : public QWidget, public rtl::TComponent {
public:
    explicit TListView(QWidget* parent = nullptr, rtl::TComponent* owner = nullptr);
    ~TListView() override;

    TListItems& Items() { return m_items; }
    TListColumns& Columns() { return m_columns; }

    TViewStyle ViewStyle() const { return m_viewStyle; }
    virtual void setViewStyle(TViewStyle style);

    // Image lists are not owned; a view shows the small list in vsSmallIcon,
    // vsList and vsReport and the large one in vsIcon.
    TImageList* SmallImages() const { return m_smallImages; }
    void setSmallImages(TImageList* images);
    TImageList* LargeImages() const { return m_largeImages; }
    void setLargeImages(TImageList* images);
    TImageList* StateImages() const { return m_stateImages; }
    void setStateImages(TImageList* images);
    // Overlay images: drawn over the item's icon, from the same image list, at
    // the index the overlay table gives (index 0 of the overlay table first).
    void setOverlayImages(std::vector<int> imageIndexOfOverlay);
    // An image of one of the lists changed in place: the items are drawn again.
    void ImagesChanged();

    bool MultiSelect() const;
    void setMultiSelect(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    bool RowSelect() const;
    void setRowSelect(bool value);
    bool HideSelection() const { return m_hideSelection; }
    void setHideSelection(bool value);
    bool ShowColumnHeaders() const;
    void setShowColumnHeaders(bool value);
    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool value) { m_showHint = value; }
    bool AutoArrange() const { return m_autoArrange; }
    void setAutoArrange(bool value) { m_autoArrange = value; }

    // The first selected item, the number of selected items, the focused item.
    TListItem* Selected() const;
    int SelCount() const;
    TListItem* ItemFocused() const;
    void setItemFocused(TListItem* item);
    void ClearSelection();
    void SelectAll();

    // Sorts the items with the comparison (negative, 0, positive) through one
    // layout change; selection, focus and the current scroll item are kept.
    // The sort is stable. Returns false when there is nothing to compare with.
    // Makes the caption of an item that has none of its own, when the view or
    // a caller asks for it: a list of many items keeps no text per item.
    using TCaptionSource = std::function<QString(const TListItem* item)>;
    void setCaptionSource(TCaptionSource source) { m_captionSource = std::move(source); }
    // The same for the sub-item texts (columns 1 to n-1), one text at a time:
    // how many an item has (0 for an item the source does not serve), and
    // each by its index. A view painting a cell asks for that cell's text only.
    struct TSubItemSource {
        std::function<int(const TListItem* item)> count;
        std::function<QString(const TListItem* item, int index)> text;
    };
    void setSubItemSource(TSubItemSource source) { m_subItemSource = std::move(source); }

    using TCompare = std::function<int(TListItem* a, TListItem* b, std::intptr_t data)>;
    bool CustomSort(const TCompare& compare, std::intptr_t data);
    // Puts the items into the given order (every item once) as a sort does,
    // for callers that worked the order out themselves. False, and nothing
    // changed, when `order` is not an order of exactly the list's items.
    bool ReorderItems(const std::vector<TListItem*>& order);

    // Hit tests and searching.
    TListItem* GetItemAt(int x, int y) const; // in the control's coordinates
    TListItem* TopItem() const;
    // The first item from `start` on (after it unless inclusive) whose caption
    // equals text ignoring case (begins with it when partial); wraps when asked.
    TListItem* FindCaption(int start, const QString& text, bool partial, bool inclusive,
                           bool wrap) const;
    bool IsEditing() const;

    // The background image and its placement; a null image removes it.
    void setBackgroundImage(const QImage& image, TBackgroundImagePlacement placement);
    void setTextBackgroundTransparent(bool transparent);

    // The part of the control that shows the items (below the column header),
    // in the control's coordinates.
    QRect ClientRect() const;
    // Scrolls one line left or up (direction < 0) or right or down (> 0);
    // false when that scroll bar cannot move that way.
    bool ScrollLine(Qt::Orientation orientation, int direction);

    // The widget that has the keyboard focus inside the control (the view).
    QWidget* focusWidget() const;

    // Empty when the invariants the control keeps hold, else the first one
    // broken: the selected count against the item states, the first-selected
    // hint, the indices before the stale mark, the focused item, and outside
    // update brackets Qt's selection and current row against the items and no
    // deferred work left. Walks all items.
    QString checkConsistency() const;

    // Reports.
    std::function<void(TListView*, TListItem*, TItemChange)> OnChange;
    std::function<void(TListView*, TListItem*)> OnGetImageIndex; // only while painted
    std::function<void(TListView*, TListColumn*)> OnColumnClick;
    std::function<void(TListView*)> OnColumnsChanged; // a column dragged or resized
    // Custom-draw colour of an item's text; the handler may change the colour.
    std::function<void(TListView*, TListItem*, QColor& textColor)> OnCustomDrawItem;
    std::function<void(TListView*)> OnDblClick; // anywhere in the control
    // A left click on an item's state image: left of its icon, no higher than
    // the state image above the icon's bottom edge. It selects nothing.
    std::function<void(TListView*, TListItem*)> OnStateImageClick;
    // Key down: Windows virtual-key code by reference (set 0 to consume), shift state.
    std::function<void(TListView*, TVirtualKey& key, TShiftState shift)> OnKeyDown;
    // Character stage, derived from the original key (Enter gives 13); by
    // reference, 0 consumes it.
    std::function<void(TListView*, QChar& key)> OnKeyPress;
    std::function<void(TListView*, TListItem*, bool& allowEdit)> OnEditing;
    std::function<void(TListView*, TListItem*, QString& text)> OnEdited;
    std::function<void(TListView*, TListItem*)> OnBeginDrag; // left or right button
    std::function<void(TListView*, TListItem*, QString& infoTip)> OnInfoTip;
    // A mouse button released over the items, at a position in the control's coordinates.
    std::function<void(TListView*, Qt::MouseButton, TShiftState, int x, int y)> OnMouseUp;
    std::function<void(TListView*, TListItem*)> OnDeletion; // before an item goes
    std::function<void(TListView*)> OnEnter;
    std::function<void(TListView*)> OnExit;
    std::function<void(TListView*)> OnMouseEnter;
    std::function<void(TListView*)> OnMouseLeave;

protected:
    // The control's own stages, for a derived control. KeyDownStage gets the
    // key that OnKeyDown left (not 0), before Qt's navigation sees it; set it
    // 0 to consume it. KeyPressStage gets the character that OnKeyPress left.
    virtual void KeyDownStage(TVirtualKey& key, TShiftState shift);
    virtual void KeyPressStage(QChar& key);
    // The context menu asked for, from the keyboard or by the mouse at a
    // position in the control's coordinates; the control shows none itself.
    virtual void ContextMenuStage(bool fromKeyboard, QPoint at);
    // A left double-click at a position in the control's coordinates, when
    // OnDblClick is not assigned.
    virtual void DblClickStage(QPoint at);
    // A drag of an item started with the left or the right button: fires OnBeginDrag.
    virtual void BeginDragStage(TListItem* item, Qt::MouseButton button);
    // The info tip of the item the mouse rests on (ShowHint on): fires
    // OnInfoTip; an empty tip shows none.
    virtual void InfoTipStage(TListItem* item, QString& tip);
    // Whether the caption of `item` may be edited (ReadOnly off and OnEditing
    // allowing it were asked before).
    virtual bool CanEdit(TListItem* item);
    // The end of an edit with a new text: fires OnEdited, which may change the
    // text, then the text becomes the caption. A derived control that keeps
    // the item calls this first.
    virtual void Edited(TListItem* item, QString& text);

    bool isWindowed() const override { return true; }
    kernel::HWND windowHandle() const override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumns;
    friend class ListViewModel;
    friend struct listview::KeyStages;
    struct Impl;
    std::unique_ptr<Impl> d;

    TListItems m_items;
    TListColumns m_columns;
    TCaptionSource m_captionSource;
    TSubItemSource m_subItemSource;
    TViewStyle m_viewStyle = TViewStyle::vsIcon;
    TImageList* m_smallImages = nullptr;
    TImageList* m_largeImages = nullptr;
    TImageList* m_stateImages = nullptr;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_autoArrange = false;
    bool m_showHint = false;
};

} // namespace ui
