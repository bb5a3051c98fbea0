#pragma once
// The system image list: one process-wide list of item icons in 16 and 32
// pixels with the same indices in both sizes, filled on demand. Icons come
// from the desktop's icon theme by MIME type; where the theme has none (or
// no theme is installed) a drawn fallback stands in, so every index always
// has an image. Overlay images (0 share, 1 link) are drawn over icons.
// GUI thread only.

#include "platform/namespace/IdList.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <vector>

namespace shellns {

class SystemImageList {
public:
    static SystemImageList& instance();

    // The index of the icon with this key, adding it when new. Keys: "folder",
    // "folder-open", "file", "drive", "drive-removable", "computer", "trash",
    // "network", "documents", "overlay-share", "overlay-link" or "mime:<type>".
    int indexOf(const QString& key);
    int count() const { return static_cast<int>(m_keys.size()); }
    QString keyAt(int index) const;
    // The image at index in 16 or 32 pixels; null for an unknown index.
    QPixmap image(int index, int size);
    // The overlay image (0 share, 1 link) in 16 or 32 pixels.
    QPixmap overlay(int overlayIndex, int size);

    // The icon index of a file name by its type alone, without touching the disk.
    int fileIconIndex(QByteArrayView hostName, bool executable);
    // The icon index of a single item of an id list (the last item decides).
    int itemIconIndex(IdListSpan absolute, bool open);

    // Forgets rendered images (after the icon theme changed, and in tests).
    void clearRendered();

private:
    SystemImageList();
    QPixmap render(const QString& key, int size) const;

    std::vector<QString> m_keys;
    QHash<QString, int> m_indexByKey;
    QHash<QString, int> m_indexByExtension;
    std::vector<QPixmap> m_small;
    std::vector<QPixmap> m_large;
};

// The shell's file-information call, as far as the icon index goes.
enum : unsigned {
    SHGFI_LARGEICON = 0x0000,
    SHGFI_SMALLICON = 0x0001,
    SHGFI_OPENICON = 0x0002,
    SHGFI_PIDL = 0x0008,
    SHGFI_USEFILEATTRIBUTES = 0x0010,
    SHGFI_SYSICONINDEX = 0x4000,
};
struct SHFILEINFOW {
    int iIcon = -1;
    unsigned dwAttributes = 0;
};
// By id list (SHGFI_PIDL), by Windows path, or by name alone
// (SHGFI_USEFILEATTRIBUTES with the given attributes). With SHGFI_SYSICONINDEX
// the result is the system image list (non-null) and iIcon its index; none
// (null) on failure.
SystemImageList* SHGetFileInfoW(IdListSpan idList, const QString& path, unsigned attributes,
                                SHFILEINFOW* info, unsigned flags);

} // namespace shellns
