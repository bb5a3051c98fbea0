/*
 * Makes one thumbnail: the constructor copies the id list and registers DeliverThumbnail as the
 * completion, DoWork extracts the bitmap through a browser of its own, and DeliverThumbnail then
 * hands it to the viewer.
 */
#include "work/ThumbnailWorkItem.h"

#include "shell/IdListUtils.h"
#include "shell/ShellBrowser.h"

namespace work {

TThumbnailWorkItem::TThumbnailWorkItem(shellns::IdListSpan absoluteIdList, IThumbnailViewer* viewer,
                                       int imageIndex, int width, int height, TOwner owner)
    : ThumbnailWidth(width), ThumbnailHeight(height), ImageIndex(imageIndex),
      m_idList(CopyIDList(absoluteIdList)), m_viewer(viewer) {
    Owner = owner;
    setCompletion([this] { DeliverThumbnail(); });
}

void TThumbnailWorkItem::DoWork() {
    // The local takes the list out of the item and frees it when DoWork returns, even after an
    // exception.
    const shellns::IdList idList = std::move(m_idList);
    try {
        // A browser of this thread's own, which shows no windows and never
        // asks for the main window.
        TShellBrowser browser;
        browser.setShowErrorMessages(false);
        browser.SelectIDList(idList.view());
        m_bitmap = browser.ExtractThumbnail(ThumbnailWidth, ThumbnailHeight);
    } catch (...) {
        // Any failure leaves a null image, so the viewer still gets a call, with an empty
        // thumbnail.
        m_bitmap = QImage();
    }
}

void TThumbnailWorkItem::DeliverThumbnail() {
    if (Aborted() || !m_viewer)
        return;
    m_viewer->SetThumbnail(m_bitmap, ImageIndex);
}

} // namespace work
