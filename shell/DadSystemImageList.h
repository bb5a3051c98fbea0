#pragma once
// An image list that shows the system image list in small or large size, so
// that an item's icon is simply its system icon index; and the icon helpers
// of the file panes.

#include "platform/ui/ImageList.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

enum TDadImageListSize { si_small = 0, si_large = 1 };

class TDadSystemImageList : public ui::TImageList {
public:
    // Shares the system list in small size from the start.
    TDadSystemImageList();

    TDadImageListSize Size() const { return m_size; }
    void setSize(TDadImageListSize size);
    // True: the images are the system list's own; False: a private copy made
    // when the list was (re)loaded, which later additions do not reach.
    bool ShareImages() const { return m_shareImages; }
    void setShareImages(bool share);
    int DrawingStyle() const { return m_drawingStyle; }
    void setDrawingStyle(int style) { m_drawingStyle = style; }
    // The colour behind the images; an invalid colour (the default) means
    // none: the images are drawn over whatever lies beneath them.
    QColor BkColor() const { return m_bkColor; }
    void setBkColor(const QColor& colour) { m_bkColor = colour; }

    // Loads the system list in the current size (shared or copied).
    void UpdateSystemList();

    QPixmap image(int index) const override;
    int systemCount() const;

private:
    TDadImageListSize m_size = si_small;
    bool m_shareImages = true;
    int m_drawingStyle = 2;
    QColor m_bkColor; // invalid: no background colour
};

// The system icon index of a path (large or small, the open form of a folder);
// with useFileAttributes the icon comes from the name alone. -1 on failure.
int PathIconIndex(const QString& path, bool large, bool useFileAttributes, bool open);
// The icon index of a plain closed or open folder.
int FolderIconIndex(bool open);
// A width x height bitmap with a silver frame and the image of the list
// centred in it; a null image on failure.
QImage CenteredIconBitmap(const ui::TImageList* images, int height, int width, int imageIndex);
