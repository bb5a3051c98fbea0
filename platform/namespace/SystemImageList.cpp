/*
 * Maps shell items and file names to indices in one process-wide icon list, and renders the image
 * behind each index only when it is asked for. A key string names each icon, and indexOf hands out
 * indices in the order keys are first requested. fileIconIndex and itemIconIndex turn a name or an
 * id list into such a key, and SHGetFileInfoW sends its three lookup modes to them. render first
 * tries the names themeNames gives for a key, then falls back to a picture drawFallback paints
 * from drawingOf's choice. Keys and indices last as long as the process, and clearRendered drops
 * only the pixmaps.
 */
#include "platform/namespace/SystemImageList.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/WinTypes.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace shellns {

namespace {
// Theme icon names to try for a key, best first.
QStringList themeNames(const QString& key) {
    // mid(5) drops the five characters of "mime:". The type's own icon name comes first and its
    // generic one second. The database is static, so it is built once for all calls.
    if (key.startsWith(u"mime:")) {
        static QMimeDatabase db;
        const QMimeType type = db.mimeTypeForName(key.mid(5));
        return {type.iconName(), type.genericIconName()};
    }
    if (key == u"folder")
        return {QStringLiteral("folder")};
    if (key == u"folder-open")
        return {QStringLiteral("folder-open"), QStringLiteral("folder")};
    if (key == u"documents")
        return {QStringLiteral("folder-documents"), QStringLiteral("folder")};
    if (key == u"drive")
        return {QStringLiteral("drive-harddisk")};
    if (key == u"drive-removable")
        return {QStringLiteral("drive-removable-media"), QStringLiteral("drive-harddisk")};
    if (key == u"computer")
        return {QStringLiteral("computer")};
    if (key == u"trash")
        return {QStringLiteral("user-trash")};
    if (key == u"network")
        return {QStringLiteral("network-workgroup"), QStringLiteral("network-server")};
    if (key == u"desktop")
        return {QStringLiteral("user-desktop")};
    return {QStringLiteral("application-x-generic"), QStringLiteral("text-x-generic")};
}

// What a drawn fallback shows for a key.
enum class Drawing {
    Folder,
    FolderOpen,
    File,
    Text,
    Image,
    Archive,
    Executable,
    Drive,
    Removable,
    Computer,
    Trash,
    Network
};

// Fixed keys are matched first, then a "mime:" key is sorted by its type text. The text and image
// prefixes are tested before the archive and executable substrings, so "mime:text/x-tar" draws as
// Text. "documents" and "desktop" share the plain folder, and "file" or anything unmatched draws
// as a blank page.
Drawing drawingOf(const QString& key) {
    if (key == u"folder" || key == u"documents" || key == u"desktop")
        return Drawing::Folder;
    if (key == u"folder-open")
        return Drawing::FolderOpen;
    if (key == u"drive")
        return Drawing::Drive;
    if (key == u"drive-removable")
        return Drawing::Removable;
    if (key == u"computer")
        return Drawing::Computer;
    if (key == u"trash")
        return Drawing::Trash;
    if (key == u"network")
        return Drawing::Network;
    if (key.startsWith(u"mime:")) {
        const QString type = key.mid(5);
        if (type.startsWith(u"text/"))
            return Drawing::Text;
        if (type.startsWith(u"image/"))
            return Drawing::Image;
        if (type.contains(u"zip") || type.contains(u"tar") || type.contains(u"compressed") ||
            type.contains(u"archive"))
            return Drawing::Archive;
        if (type.contains(u"executable") || type.contains(u"x-sharedlib") ||
            type.contains(u"x-shellscript"))
            return Drawing::Executable;
    }
    return Drawing::File;
}

// Coordinates are fractions of the side s, so one shape serves 16 and 32 pixels. The two lines
// mark the crease of the folded top-right corner. The pen is s/16 wide, which is 2 pixels at 32.
void drawPage(QPainter& p, qreal s, const QColor& fill) {
    QPainterPath page;
    page.moveTo(0.2 * s, 0.05 * s);
    page.lineTo(0.62 * s, 0.05 * s);
    page.lineTo(0.82 * s, 0.25 * s);
    page.lineTo(0.82 * s, 0.95 * s);
    page.lineTo(0.2 * s, 0.95 * s);
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 90, 90), s / 16));
    p.setBrush(fill);
    p.drawPath(page);
    p.drawLine(QPointF(0.62 * s, 0.05 * s), QPointF(0.62 * s, 0.25 * s));
    p.drawLine(QPointF(0.62 * s, 0.25 * s), QPointF(0.82 * s, 0.25 * s));
}

QPixmap drawFallback(Drawing drawing, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QPen outline(QColor(80, 80, 80), s / 16);
    switch (drawing) {
    case Drawing::Folder:
    case Drawing::FolderOpen: {
        p.setPen(outline);
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(0.06 * s, 0.25 * s, 0.88 * s, 0.65 * s));
        p.drawRect(QRectF(0.06 * s, 0.15 * s, 0.38 * s, 0.12 * s));
        // The open folder adds a lighter flap over the closed shape, reaching to the right edge at
        // 1.0 * s.
        if (drawing == Drawing::FolderOpen) {
            p.setBrush(QColor(250, 215, 120));
            QPolygonF flap({QPointF(0.2 * s, 0.45 * s), QPointF(1.0 * s, 0.45 * s),
                            QPointF(0.86 * s, 0.9 * s), QPointF(0.06 * s, 0.9 * s)});
            p.drawPolygon(flap);
        }
        break;
    }
    case Drawing::File:
        drawPage(p, s, Qt::white);
        break;
    case Drawing::Text:
        drawPage(p, s, Qt::white);
        p.setPen(QPen(QColor(120, 120, 160), s / 20));
        // Four lines are drawn, at y = 0.4, 0.55, 0.7 and 0.85 of the size; the next step, 1.0,
        // ends the loop.
        for (qreal y = 0.4; y < 0.9; y += 0.15)
            p.drawLine(QPointF(0.3 * s, y * s), QPointF(0.72 * s, y * s));
        break;
    case Drawing::Image:
        drawPage(p, s, Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 160, 90));
        p.drawPolygon(QPolygonF({QPointF(0.26 * s, 0.85 * s), QPointF(0.45 * s, 0.5 * s),
                                 QPointF(0.58 * s, 0.7 * s), QPointF(0.66 * s, 0.6 * s),
                                 QPointF(0.76 * s, 0.85 * s)}));
        p.setBrush(QColor(240, 180, 40));
        p.drawEllipse(QPointF(0.62 * s, 0.4 * s), 0.07 * s, 0.07 * s);
        break;
    case Drawing::Archive:
        p.setPen(outline);
        p.setBrush(QColor(190, 150, 100));
        p.drawRect(QRectF(0.12 * s, 0.2 * s, 0.76 * s, 0.72 * s));
        p.setBrush(QColor(150, 110, 70));
        p.drawRect(QRectF(0.44 * s, 0.2 * s, 0.12 * s, 0.72 * s));
        break;
    case Drawing::Executable:
        p.setPen(outline);
        p.setBrush(QColor(210, 220, 240));
        p.drawRect(QRectF(0.08 * s, 0.15 * s, 0.84 * s, 0.7 * s));
        p.setBrush(QColor(60, 90, 170));
        p.drawRect(QRectF(0.08 * s, 0.15 * s, 0.84 * s, 0.16 * s));
        break;
    case Drawing::Drive:
    case Drawing::Removable:
        p.setPen(outline);
        p.setBrush(drawing == Drawing::Drive ? QColor(170, 170, 175) : QColor(120, 150, 200));
        p.drawRoundedRect(QRectF(0.06 * s, 0.35 * s, 0.88 * s, 0.35 * s), s / 10, s / 10);
        p.setBrush(QColor(60, 200, 60));
        p.drawEllipse(QPointF(0.8 * s, 0.53 * s), 0.05 * s, 0.05 * s);
        break;
    case Drawing::Computer:
        p.setPen(outline);
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(0.1 * s, 0.12 * s, 0.8 * s, 0.55 * s));
        p.setBrush(QColor(70, 120, 190));
        p.drawRect(QRectF(0.18 * s, 0.2 * s, 0.64 * s, 0.4 * s));
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(0.3 * s, 0.75 * s, 0.4 * s, 0.12 * s));
        break;
    case Drawing::Trash:
        p.setPen(outline);
        p.setBrush(QColor(190, 195, 200));
        p.drawPolygon(QPolygonF({QPointF(0.22 * s, 0.25 * s), QPointF(0.78 * s, 0.25 * s),
                                 QPointF(0.7 * s, 0.92 * s), QPointF(0.3 * s, 0.92 * s)}));
        p.drawRect(QRectF(0.15 * s, 0.15 * s, 0.7 * s, 0.1 * s));
        break;
    case Drawing::Network:
        p.setPen(outline);
        p.setBrush(QColor(100, 160, 220));
        p.drawEllipse(QRectF(0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s));
        p.drawLine(QPointF(0.12 * s, 0.5 * s), QPointF(0.88 * s, 0.5 * s));
        p.drawEllipse(QRectF(0.35 * s, 0.12 * s, 0.3 * s, 0.76 * s));
        break;
    }
    return pixmap;
}

// The badge fills the bottom-left 45% of the square and the rest stays transparent, so it can be
// laid over an icon. Pens are at least one pixel wide, since s/32 would be 0.5 at 16 pixels. Index
// 1 draws a blue arrow, and any other index draws the green mark.
QPixmap drawOverlay(int overlayIndex, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF badge(0, 0.55 * s, 0.45 * s, 0.45 * s);
    p.setPen(QPen(QColor(60, 60, 60), qMax<qreal>(1, s / 32)));
    p.setBrush(Qt::white);
    p.drawRect(badge);
    p.setPen(QPen(overlayIndex == 1 ? QColor(20, 60, 200) : QColor(40, 140, 40),
                  qMax<qreal>(1, s / 16)));
    if (overlayIndex == 1) { // link: a bent arrow
        p.drawLine(QPointF(0.08 * s, 0.92 * s), QPointF(0.34 * s, 0.66 * s));
        p.drawLine(QPointF(0.34 * s, 0.66 * s), QPointF(0.2 * s, 0.66 * s));
        p.drawLine(QPointF(0.34 * s, 0.66 * s), QPointF(0.34 * s, 0.8 * s));
    } else { // share: an open hand
        p.drawEllipse(QRectF(0.1 * s, 0.65 * s, 0.25 * s, 0.25 * s));
    }
    return pixmap;
}

// A drive is removable only when the table knows it and its root lies under /media/ or
// /run/media/. An unknown drive number gets the fixed-drive icon.
bool isRemovableDrive(int drive) {
    const auto table = kernel::DriveTable::current();
    const kernel::DriveTable::Drive* d = table->drive(drive);
    return d && (d->root.startsWith("/media/") || d->root.startsWith("/run/media/"));
}
} // namespace

SystemImageList& SystemImageList::instance() {
    static SystemImageList list;
    return list;
}

// Requesting the three keys on the empty list fixes their indices: "file" is 0, "folder" is 1 and
// "folder-open" is 2.
SystemImageList::SystemImageList() {
    // The desktop's theme when the platform names none.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // The indices every list starts with.
    for (const char* key : {"file", "folder", "folder-open"})
        indexOf(QString::fromLatin1(key));
}

// A known key returns its index. A new key grows m_keys, m_small and m_large together, so every
// index below count() addresses all three, and its null pixmap slots are filled later by image().
// Indices are never removed or reused.
int SystemImageList::indexOf(const QString& key) {
    const auto found = m_indexByKey.constFind(key);
    if (found != m_indexByKey.constEnd())
        return *found;
    const int index = count();
    m_keys.push_back(key);
    m_small.emplace_back();
    m_large.emplace_back();
    m_indexByKey.insert(key, index);
    return index;
}

// An index out of range, negative included, gives an empty string.
QString SystemImageList::keyAt(int index) const {
    return index >= 0 && index < count() ? m_keys[index] : QString();
}

// Overlay keys bypass the theme. Empty names, which a MIME type may have, are skipped, and the
// first theme name giving a non-null pixmap wins. A key the theme cannot serve still gets a drawn
// picture.
QPixmap SystemImageList::render(const QString& key, int size) const {
    if (key == u"overlay-share")
        return drawOverlay(0, size);
    if (key == u"overlay-link")
        return drawOverlay(1, size);
    for (const QString& name : themeNames(key)) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            const QPixmap pixmap = icon.pixmap(size, size);
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    return drawFallback(drawingOf(key), size);
}

// Sizes up to 16 use the small cache rendered at 16 pixels, and larger sizes use the large cache
// at 32, so asking for 24 gives a 32-pixel image. Each slot renders once and is then served from
// the cache until clearRendered.
QPixmap SystemImageList::image(int index, int size) {
    if (index < 0 || index >= count())
        return {};
    std::vector<QPixmap>& images = size <= 16 ? m_small : m_large;
    if (images[index].isNull())
        images[index] = render(m_keys[index], size <= 16 ? 16 : 32);
    return images[index];
}

// Overlays are drawn afresh on each call and never cached.
QPixmap SystemImageList::overlay(int overlayIndex, int size) {
    if (overlayIndex < 0 || overlayIndex > 1)
        return {};
    return drawOverlay(overlayIndex, size <= 16 ? 16 : 32);
}

// Keys and indices stay, so indices already handed out remain valid, and the next image() call
// renders again.
void SystemImageList::clearRendered() {
    for (QPixmap& p : m_small)
        p = QPixmap();
    for (QPixmap& p : m_large)
        p = QPixmap();
}

int SystemImageList::fileIconIndex(QByteArrayView hostName, bool executable) {
    if (executable)
        return indexOf(QStringLiteral("mime:application/x-executable"));
    // Types come from the name: cached by extension, or by the whole name without one.
    const qsizetype dot = lastIndexIn(hostName, '.');
    // Extension keys start with the dot and whole-name keys with "=", so the two never collide.
    // For example, "Photo.JPG" is keyed ".jpg", "Makefile" is keyed "=makefile", and ".bashrc"
    // (dot at 0) is keyed "=.bashrc".
    const QString cacheKey =
        (dot > 0 ? QString() : QStringLiteral("=")) +
        kernel::hostNameToWide(dot > 0 ? hostName.sliced(dot) : hostName).toLower();
    const auto cached = m_indexByExtension.constFind(cacheKey);
    if (cached != m_indexByExtension.constEnd())
        return *cached;
    // On a miss the type is matched by name only, and the default type maps to "file". That result
    // is cached too, so each key is looked up once.
    static QMimeDatabase db;
    const QMimeType type =
        db.mimeTypeForFile(kernel::hostNameToWide(hostName), QMimeDatabase::MatchExtension);
    const int index = type.isDefault() ? indexOf(QStringLiteral("file"))
                                       : indexOf(QStringLiteral("mime:") + type.name());
    m_indexByExtension.insert(cacheKey, index);
    return index;
}

// A list that soundItems rejects gives -1, and an empty list is the root, shown as the desktop.
// Otherwise only the last item's kind decides. Folders among file and trash entries take the open
// or closed folder icon, and other files go by name through fileIconIndex.
int SystemImageList::itemIconIndex(IdListSpan absolute, bool open) {
    const auto items = soundItems(absolute);
    if (!items)
        return -1;
    if (items->empty())
        return indexOf(QStringLiteral("desktop"));
    const IdListSpan last = items->back();
    switch (*itemKind(last)) {
    case ItemKind::Computer:
        return indexOf(QStringLiteral("computer"));
    case ItemKind::Documents:
        return indexOf(QStringLiteral("documents"));
    case ItemKind::Network:
        return indexOf(QStringLiteral("network"));
    case ItemKind::Trash:
        return indexOf(QStringLiteral("trash"));
    case ItemKind::Drive:
        return indexOf(isRemovableDrive(*decodeDriveItem(last)) ? QStringLiteral("drive-removable")
                                                                : QStringLiteral("drive"));
    case ItemKind::File:
    case ItemKind::TrashEntry: {
        const FileItemData file = *decodeFileLike(last);
        if (file.isFolder())
            return indexOf(open ? QStringLiteral("folder-open") : QStringLiteral("folder"));
        return fileIconIndex(file.hostName, file.isExecutable());
    }
    }
    return -1;
}

// Only SHGFI_OPENICON, SHGFI_PIDL and SHGFI_USEFILEATTRIBUTES are read, and SHGFI_PIDL takes
// precedence.
SystemImageList* SHGetFileInfoW(IdListSpan idList, const QString& path, unsigned attributes,
                                SHFILEINFOW* info, unsigned flags) {
    SystemImageList& list = SystemImageList::instance();
    const bool open = flags & SHGFI_OPENICON;
    int index = -1;
    if (flags & SHGFI_PIDL) {
        index = list.itemIconIndex(idList, open);
    } else if (flags & SHGFI_USEFILEATTRIBUTES) {
        // From the name alone: the disk is not asked.
        QString name = path;
        // Trailing backslashes go first, so "C:\docs\" still gives "docs". With no backslash,
        // lastIndexOf returns -1 and the whole name is kept. A name with no host form falls back
        // to "file".
        while (name.endsWith(QLatin1Char('\\')))
            name.chop(1);
        name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
        if (attributes & kernel::FILE_ATTRIBUTE_DIRECTORY)
            index = list.indexOf(open ? QStringLiteral("folder-open") : QStringLiteral("folder"));
        else if (const auto host = kernel::wideNameToHost(name))
            index = list.fileIconIndex(*host, false);
        else
            index = list.indexOf(QStringLiteral("file"));
    } else {
        const IdList absolute = idListOfWindowsPath(path);
        if (absolute)
            index = list.itemIconIndex(absolute, open);
    }
    // On failure info is left untouched.
    if (index < 0)
        return nullptr;
    if (info)
        info->iIcon = index;
    return &list;
}

} // namespace shellns
