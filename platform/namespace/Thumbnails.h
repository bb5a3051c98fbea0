#pragma once
// Thumbnails of namespace items (the image extractor of the shell): pictures
// decoded at reduced size, on any thread. The result is a QImage, never a
// QPixmap, so workers can make them.

#include "platform/namespace/IdList.h"

#include <QImage>

namespace shellns {

// Pictures with more pixels than this are not decoded.
inline constexpr long long kMaxThumbnailSourcePixels = 64ll * 1024 * 1024;

// The picture an absolute id list names, scaled to fit width x height with its
// aspect kept, decoded at that size where the format allows (JPEG through its
// scaled DCT). A null image for anything that is no regular file holding a
// readable picture of at most kMaxThumbnailSourcePixels: the caller keeps the
// type icon then.
QImage extractThumbnail(IdListSpan absolute, int width, int height);

} // namespace shellns
