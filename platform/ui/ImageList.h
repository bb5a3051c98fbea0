#pragma once
// An image list: images of one size addressed by index, drawn by the views
// (GUI thread only).

#include <QPixmap>
#include <QSize>
#include <functional>
#include <vector>

class QPainter;

namespace ui {

class TImageList {
public:
    explicit TImageList(int width = 16, int height = 16) : m_size(width, height) {}
    virtual ~TImageList() = default;

    int Width() const { return m_size.width(); }
    int Height() const { return m_size.height(); }
    QSize size() const { return m_size; }
    // Changing the size empties the list.
    void setSize(int width, int height);
    int Count() const { return static_cast<int>(m_images.size()); }

    // Appends an image (scaled to the list's size); returns its index.
    int Add(const QPixmap& image);
    // Replaces the image at index; false when there is none.
    bool Replace(int index, const QPixmap& image);
    void Clear();
    // The image at index, or a null pixmap.
    virtual QPixmap image(int index) const;
    void Draw(QPainter& painter, int x, int y, int index) const;

    // Called after any change, so views can repaint.
    std::function<void()> OnChange;

private:
    void changed();

    QSize m_size;
    std::vector<QPixmap> m_images;
};

} // namespace ui
