#pragma once
// The layout of the list-view control per view style (private to
// platform/ui): which of the two Qt views shows the items, how that view is
// set up for the style, how wide an item's bounds are and which item is at
// the top. One class per style family instead of branches on the style.

#include "platform/ui/ListView.h"
#include "platform/ui/ListViewWidgets.h"

#include <QListView>
#include <QRect>
#include <QSize>

namespace ui::listview {

// The icon sizes a view is set up for, and the cells derived from them.
struct StyleSizes {
    QSize small;
    QSize large;
};

class ViewLayout {
public:
    virtual ~ViewLayout() = default;

    virtual QAbstractItemView* view() const = 0;
    virtual ListViewAccess& access() const = 0;
    virtual ListItemDelegate* delegate() const = 0;
    // Sets the view up for the style; the model holds the cell sizes.
    virtual void configure(const ListViewModel& model, const StyleSizes& sizes) = 0;
    // True when an item's rectangle for `code` is its whole row.
    virtual bool spansRow(TDisplayCode code, bool rowSelect) const;
    // The whole row around an item's rectangle (in the viewport).
    virtual QRect rowRect(const QRect& itemRect) const { return itemRect; }
    // The index at the top left of the viewport, or an invalid one.
    virtual QModelIndex topIndex() const = 0;
};

// vsReport: rows under the column header in the tree view.
class ReportLayout final : public ViewLayout {
public:
    ReportLayout(ReportView* view, ListHeader* header, ListItemDelegate* delegate)
        : m_view(view), m_header(header), m_delegate(delegate) {}

    QAbstractItemView* view() const override { return m_view; }
    ListViewAccess& access() const override { return *m_view; }
    ListItemDelegate* delegate() const override { return m_delegate; }
    void configure(const ListViewModel&, const StyleSizes&) override {}
    bool spansRow(TDisplayCode code, bool rowSelect) const override;
    QRect rowRect(const QRect& itemRect) const override;
    QModelIndex topIndex() const override;

private:
    ReportView* m_view;
    ListHeader* m_header;
    ListItemDelegate* m_delegate;
};

// vsIcon: large icons on a grid, captions wrapped below them.
class IconModeLayout final : public ViewLayout {
public:
    IconModeLayout(IconView* view, ListItemDelegate* delegate)
        : m_view(view), m_delegate(delegate) {}

    QAbstractItemView* view() const override { return m_view; }
    ListViewAccess& access() const override { return *m_view; }
    ListItemDelegate* delegate() const override { return m_delegate; }
    void configure(const ListViewModel& model, const StyleSizes& sizes) override;
    QModelIndex topIndex() const override;

private:
    IconView* m_view;
    ListItemDelegate* m_delegate;
};

// vsSmallIcon (rows filled left to right) and vsList (columns filled top to
// bottom): small icons with the caption beside them.
class ListModeLayout final : public ViewLayout {
public:
    ListModeLayout(IconView* view, ListItemDelegate* delegate, QListView::Flow flow)
        : m_view(view), m_delegate(delegate), m_flow(flow) {}

    QAbstractItemView* view() const override { return m_view; }
    ListViewAccess& access() const override { return *m_view; }
    ListItemDelegate* delegate() const override { return m_delegate; }
    void configure(const ListViewModel& model, const StyleSizes& sizes) override;
    QModelIndex topIndex() const override;

private:
    IconView* m_view;
    ListItemDelegate* m_delegate;
    QListView::Flow m_flow;
};

} // namespace ui::listview
