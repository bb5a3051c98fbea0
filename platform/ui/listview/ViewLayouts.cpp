#include "platform/ui/listview/ViewLayouts.h"

namespace ui::listview {

namespace {

// What the icon view keeps in every style it shows: items stay where the
// layout puts them, wrap at the viewport's edge and follow its size.
void configureIconView(IconView* view) {
    view->setMovement(QListView::Static);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setDragEnabled(false);
    view->relayout();
}

} // namespace

bool ViewLayout::spansRow(TDisplayCode, bool) const {
    return false;
}

bool ReportLayout::spansRow(TDisplayCode code, bool rowSelect) const {
    return code == TDisplayCode::drBounds || (code == TDisplayCode::drSelectBounds && rowSelect);
}

QRect ReportLayout::rowRect(const QRect& itemRect) const {
    QRect rect = itemRect;
    rect.setLeft(-m_header->offset());
    rect.setWidth(m_header->length());
    return rect;
}

// The row at the top, hit in the first column that has a width.
QModelIndex ReportLayout::topIndex() const {
    for (int visual = 0; visual < m_header->count(); ++visual) {
        const int logical = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(logical) || m_header->sectionSize(logical) <= 0)
            continue;
        const QModelIndex index =
            m_view->indexAt(QPoint(m_header->sectionViewportPosition(logical), 0));
        if (index.isValid())
            return index;
    }
    return {};
}

void IconModeLayout::configure(const ListViewModel& model, const StyleSizes& sizes) {
    m_view->setViewMode(QListView::IconMode);
    m_view->setFlow(QListView::LeftToRight);
    m_view->setGridSize(model.iconCell + QSize(4, 4));
    m_view->setWordWrap(true);
    m_view->setIconSize(sizes.large);
    configureIconView(m_view);
}

QModelIndex IconModeLayout::topIndex() const {
    const QSize grid = m_view->gridSize();
    return m_view->indexAt(QPoint(grid.width() / 2, grid.height() / 2));
}

void ListModeLayout::configure(const ListViewModel&, const StyleSizes& sizes) {
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(m_flow);
    m_view->setGridSize(QSize());
    m_view->setSpacing(1);
    m_view->setWordWrap(false);
    m_view->setIconSize(sizes.small);
    configureIconView(m_view);
}

QModelIndex ListModeLayout::topIndex() const {
    const int inset = m_view->spacing() + 1;
    return m_view->indexAt(QPoint(inset, inset));
}

} // namespace ui::listview
