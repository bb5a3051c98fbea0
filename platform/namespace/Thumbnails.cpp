/*
 * Turns an absolute id list into a host path, opens it without blocking and decodes the picture
 * through QImageReader at reduced size. Only regular files are read. A header size above
 * kMaxThumbnailSourcePixels stops before decoding; 8192x8192 exactly passes.
 */
#include "platform/namespace/Thumbnails.h"

#include "platform/namespace/ShellApi.h"

#include <QFile>
#include <QImageReader>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shellns {

QImage extractThumbnail(IdListSpan absolute, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    const std::optional<QByteArray> host = hostPathOfIdList(absolute);
    if (!host)
        return {};
    // Without blocking, and regular files only: a FIFO or device is never opened
    // for reading.
    const int fd = ::open(host->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<long long>(size.width()) * size.height() > kMaxThumbnailSourcePixels)
        return {};
    QSize scaled = size;
    // Pictures are only shrunk, never enlarged: 4000x3000 in 256x256 becomes 256x192. A 10000x1
    // strip would get height 0, so it is raised to 1.
    if (size.width() > width || size.height() > height)
        scaled = size.scaled(width, height, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(scaled);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace shellns
