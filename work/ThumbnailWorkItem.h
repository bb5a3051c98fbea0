#pragma once
// The work item that makes one thumbnail: extracted on a worker thread through
// a private folder browser, handed to its viewer on the GUI thread.

#include "platform/namespace/IdList.h"
#include "work/ThreadPool.h"

#include <QImage>

namespace work {

class TThumbnailWorkItem : public TBasicWorkItem {
public:
    // Made on the GUI thread: the object's absolute id list is copied.
    TThumbnailWorkItem(shellns::IdListSpan absoluteIdList, IThumbnailViewer* viewer, int imageIndex,
                       int width, int height, TOwner owner);

    void DoWork() override;
    // GUI thread: nothing for an aborted item, else the viewer's SetThumbnail.
    virtual void DeliverThumbnail();

    const int ThumbnailWidth;
    const int ThumbnailHeight;
    const int ImageIndex;
    // None until made, and none when the object has no thumbnail.
    const QImage& Bitmap() const { return m_bitmap; }

private:
    shellns::IdList m_idList;
    IThumbnailViewer* m_viewer; // touched on the GUI thread only
    QImage m_bitmap;
};

} // namespace work
