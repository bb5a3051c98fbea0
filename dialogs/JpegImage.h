#pragma once
// JPEG pictures decoded from memory with libjpeg.

#include <QByteArrayView>
#include <QImage>

// The picture in the data. A picture that is damaged or cut short gives the
// rows that decoded before the damage, the rest transparent; data whose
// header cannot be read gives a null image. Pictures of more than 64
// megapixels are refused (null image).
QImage decodeJpeg(QByteArrayView data);
