/*
 * Keeps one vector of pixmaps at a single size. Every mutator ends in changed(), which calls
 * OnChange so views can repaint.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>

namespace ui {

void TImageList::setSize(int width, int height) {
    // Setting the same size again is a no-op: the list is not emptied and OnChange does not fire.
    if (m_size == QSize(width, height))
        return;
    m_size = QSize(width, height);
    m_images.clear();
    changed();
}

int TImageList::Add(const QPixmap& image) {
    // Scaling keeps the aspect ratio, so an image of another shape ends up smaller than the list
    // size in one direction. For example, 32x16 scaled into a 16x16 list gives 16x8.
    m_images.push_back(image.size() == m_size
                           ? image
                           : image.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    changed();
    return Count() - 1;
}

bool TImageList::Replace(int index, const QPixmap& image) {
    if (index < 0 || index >= Count())
        return false;
    m_images[index] = image.size() == m_size
                          ? image
                          : image.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    changed();
    return true;
}

void TImageList::Clear() {
    m_images.clear();
    changed();
}

QPixmap TImageList::image(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return m_images[index];
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const {
    // Goes through the virtual image(), so images a subclass supplies are drawn too. An index out
    // of range draws nothing.
    const QPixmap pixmap = image(index);
    if (!pixmap.isNull())
        painter.drawPixmap(x, y, pixmap);
}

void TImageList::changed() {
    if (OnChange)
        OnChange();
}

} // namespace ui
