/*
 * Keeps an image list in step with the system image list. UpdateSystemList sizes the list to 16 or
 * 32 pixels and asks for the system list through a file-info query on the system drive root. When
 * shared, the images stay with the system list; otherwise each one is copied in. image and
 * systemCount read from whichever side holds the images, which is why setSize and setShareImages
 * both reload through UpdateSystemList. The free functions look up system icon indexes and draw an
 * icon centred in a framed bitmap.
 */
#include "shell/DadSystemImageList.h"

#include "platform/kernel/SystemInfo.h"
#include "platform/kernel/WinTypes.h"
#include "platform/namespace/SystemImageList.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"

#include <QPainter>

TDadSystemImageList::TDadSystemImageList() : ui::TImageList(16, 16) {
    // Small and shared are the field defaults, so this only sizes the list to 16 pixels and leaves
    // the images with the system list.
    UpdateSystemList();
}

void TDadSystemImageList::setSize(TDadImageListSize size) {
    // An unchanged size skips the reload, which would clear and refill the list.
    if (m_size == size)
        return;
    m_size = size;
    UpdateSystemList();
}

void TDadSystemImageList::setShareImages(bool share) {
    ui::TImageList::Clear(); // the current images go first
    m_shareImages = share;
    UpdateSystemList();
}

void TDadSystemImageList::UpdateSystemList() {
    const int pixels = m_size == si_small ? 16 : 32;
    ui::TImageList::setSize(pixels, pixels);
    // Cleared even when sharing, so a list that stops copying keeps no stale private images.
    ui::TImageList::Clear();
    shellns::SHFILEINFOW info;
    shellns::SystemImageList* system =
        shellns::SHGetFileInfoW({}, ShellRuntime::systemDriveRoot(), 0, &info,
                                shellns::SHGFI_SYSICONINDEX |
                                    (m_size == si_small ? unsigned{shellns::SHGFI_SMALLICON} : 0u));
    // When shared, nothing is copied and image() reads the system list itself; a failed query
    // leaves the private list empty.
    if (!system || m_shareImages)
        return;
    for (int i = 0; i < system->count(); ++i)
        ui::TImageList::Add(system->image(i, pixels));
}

QPixmap TDadSystemImageList::image(int index) const {
    if (!m_shareImages)
        return ui::TImageList::image(index);
    // When shared, the private list is empty, so the index is looked up in the system list at this
    // list's current width.
    return shellns::SystemImageList::instance().image(index, Width());
}

int TDadSystemImageList::systemCount() const {
    return m_shareImages ? shellns::SystemImageList::instance().count() : Count();
}

int PathIconIndex(const QString& path, bool large, bool useFileAttributes, bool open) {
    unsigned flags =
        shellns::SHGFI_SYSICONINDEX | (large ? 0u : unsigned{shellns::SHGFI_SMALLICON});
    if (open)
        flags |= shellns::SHGFI_OPENICON;
    // With useFileAttributes the path need not exist: it is looked up as a normal file of that
    // name.
    unsigned attributes = 0;
    if (useFileAttributes) {
        flags |= shellns::SHGFI_USEFILEATTRIBUTES;
        attributes = kernel::FILE_ATTRIBUTE_NORMAL;
    }
    // Critical-error prompts stay suppressed while the path is probed.
    kernel::ErrorModeScope errorMode(kernel::SEM_FAILCRITICALERRORS);
    shellns::SHFILEINFOW info;
    if (!shellns::SHGetFileInfoW({}, path, attributes, &info, flags))
        return -1;
    return info.iIcon;
}

int FolderIconIndex(bool open) {
    // The temporary folder serves as a real folder whose small icon is taken.
    const int index = PathIconIndex(TempFolder(), false, false, open);
    if (index >= 0)
        return index;
    // Without a temporary folder under a drive, the icon of any plain folder.
    shellns::SHFILEINFOW info;
    // With the directory attribute and SHGFI_USEFILEATTRIBUTES, the name is not looked up on disk
    // and yields the generic folder icon.
    shellns::SHGetFileInfoW({}, QStringLiteral("folder"), kernel::FILE_ATTRIBUTE_DIRECTORY, &info,
                            shellns::SHGFI_SYSICONINDEX | shellns::SHGFI_SMALLICON |
                                shellns::SHGFI_USEFILEATTRIBUTES |
                                (open ? unsigned{shellns::SHGFI_OPENICON} : 0u));
    return info.iIcon;
}

QImage CenteredIconBitmap(const ui::TImageList* images, int height, int width, int imageIndex) {
    if (!images || width <= 0 || height <= 0)
        return {};
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.setBrush(Qt::NoBrush);
    // The frame lies on the outermost pixels: for 20 x 10 it runs from (0,0) to (19,9).
    painter.drawRect(0, 0, width - 1, height - 1);
    const QPixmap icon = images->image(imageIndex);
    if (!icon.isNull())
        painter.drawPixmap((width - icon.width()) / 2, (height - icon.height()) / 2, icon);
    return bitmap;
}
