/*
 * Checks decodeJpeg against pictures that libjpeg's encoder makes during the test: colour, grey
 * and progressive pictures, pictures cut short, and damaged or absurd data. encodeJpeg builds each
 * picture from a per-pixel function, and twoColours supplies a noisy red-over-blue pattern for it.
 * near compares decoded pixels with a tolerance wide enough for lossy coding. The tests expect a
 * decoded picture to keep its full size even when the data runs out, with rows that were never
 * decoded left fully transparent.
 */
#include "dialogs/JpegImage.h"
#include "support/QtPrinters.h"

#include <QtEndian>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

// A test picture made with libjpeg's encoder.
QByteArray encodeJpeg(int width, int height, const std::function<QRgb(int x, int y)>& pixel,
                      bool progressive = false, bool grey = false) {
    // The standard error manager is attached before jpeg_create_compress, because libjpeg reports
    // errors through info.err from creation onward.
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest has libjpeg allocate the output buffer and store its address and length in out
    // and size once compression finishes; the caller frees that buffer after copying it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = grey ? 1 : 3;
    // in_color_space has to be set before jpeg_set_defaults, which picks its colour and sampling
    // defaults from it.
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // One scanline is reused for every row: width bytes for grey, or 3 × width interleaved RGB
    // bytes for colour, so a 64-pixel-wide colour picture gives 192 bytes.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * info.input_components);
    // Each jpeg_write_scanlines call here writes one row and advances next_scanline by one, so y
    // is always the row being filled.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixel(x, y);
            if (grey) {
                row[x] = static_cast<unsigned char>(qGray(p));
            } else {
                row[3 * x] = static_cast<unsigned char>(qRed(p));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
                row[3 * x + 2] = static_cast<unsigned char>(qBlue(p));
            }
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied into the QByteArray before the libjpeg buffer is freed, so the returned
    // array owns its data.
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

// Top half red, bottom half blue, with some noise so that the picture's
// data is mostly its scan rather than its tables.
QRgb twoColours(int x, int y, int height) {
    // The unsigned arithmetic wraps at 32 bits where unsigned is 32-bit, and the shift by 27 keeps
    // the top 5 bits (0..31), so noise runs from -16 to 15.
    const int noise =
        static_cast<int>((static_cast<unsigned>(x) * 7919u + static_cast<unsigned>(y) * 104729u) *
                             2654435761u >>
                         27) -
        16;
    // strong runs from 192 to 207 and weak from 14 to 45. A red pixel is therefore at most 28 off
    // 220 and at most 25 off 20, which leaves room under near's limit of 48 for coding error.
    const int strong = 200 + noise / 2;
    const int weak = 30 + noise;
    return y < height / 2 ? qRgb(strong, weak, weak) : qRgb(weak, weak, strong);
}

// Each colour channel must differ by less than 48, and alpha must match exactly so that a
// transparent, undecoded pixel never passes as an opaque one.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 48 && std::abs(qGreen(a) - qGreen(b)) < 48 &&
           std::abs(qBlue(a) - qBlue(b)) < 48 && qAlpha(a) == qAlpha(b);
}

TEST(JpegImage, DecodesColourAndGreyPictures) {
    const QByteArray colour = encodeJpeg(64, 48, [](int x, int y) { return twoColours(x, y, 48); });
    const QImage image = decodeJpeg(colour);
    ASSERT_EQ(image.size(), QSize(64, 48));
    // (10, 5) lies in the red top half and (50, 40) in the blue bottom half of the 48 rows.
    EXPECT_TRUE(near(image.pixel(10, 5), qRgb(220, 20, 20)));
    EXPECT_TRUE(near(image.pixel(50, 40), qRgb(20, 20, 220)));

    // A uniform grey is encoded through qGray as one component per pixel and is expected back as
    // equal RGB channels.
    const QByteArray grey = encodeJpeg(
        30, 20, [](int, int) { return qRgb(90, 90, 90); }, false, true);
    const QImage greyImage = decodeJpeg(grey);
    ASSERT_EQ(greyImage.size(), QSize(30, 20));
    EXPECT_TRUE(near(greyImage.pixel(15, 10), qRgb(90, 90, 90)));

    const QByteArray progressive = encodeJpeg(
        40, 40, [](int x, int y) { return twoColours(x, y, 40); }, true);
    const QImage progressiveImage = decodeJpeg(progressive);
    ASSERT_EQ(progressiveImage.size(), QSize(40, 40));
    EXPECT_TRUE(near(progressiveImage.pixel(20, 35), qRgb(20, 20, 220)));
}

TEST(JpegImage, APictureCutShortGivesTheRowsThatDecoded) {
    const int height = 256;
    const QByteArray whole =
        encodeJpeg(64, height, [&](int x, int y) { return twoColours(x, y, height); });
    // Only the first 40 % of the bytes are kept, so a 10000-byte picture is cut to 4000 bytes.
    const QImage image = decodeJpeg(whole.left(whole.size() * 4 / 10));
    ASSERT_EQ(image.size(), QSize(64, height));
    EXPECT_TRUE(near(image.pixel(10, 0), qRgb(220, 20, 20)));
    EXPECT_EQ(qAlpha(image.pixel(10, height - 1)), 0); // never decoded: transparent, not grey
    // Every row is either decoded or empty, from top to bottom.
    int decoded = 0;
    // Counts the opaque rows from the top in column 0. The loop below then requires every later
    // row to be transparent in column 32, so decoded rows form one unbroken block from the top.
    while (decoded < height && qAlpha(image.pixel(0, decoded)) == 255)
        ++decoded;
    EXPECT_GT(decoded, 0);
    for (int y = decoded; y < height; ++y)
        EXPECT_EQ(qAlpha(image.pixel(32, y)), 0) << y;

    // Only the end marker missing: the whole picture.
    const QImage nearlyWhole = decodeJpeg(whole.left(whole.size() - 2));
    // With only the last 2 bytes missing, all scan data is present, so even the bottom row must
    // decode as blue.
    ASSERT_EQ(nearlyWhole.size(), QSize(64, height));
    EXPECT_TRUE(near(nearlyWhole.pixel(10, height - 1), qRgb(20, 20, 220)));
}

TEST(JpegImage, DamagedDataNeverEndsTheProcess) {
    const QByteArray whole = encodeJpeg(64, 64, [](int x, int y) { return twoColours(x, y, 64); });
    const QByteArray progressive = encodeJpeg(
        64, 64, [](int x, int y) { return twoColours(x, y, 64); }, true);
    // 100 bytes from two thirds of the way in are overwritten, inside the scan data; this case
    // still expects a picture.
    QByteArray scrambled = whole;
    for (qsizetype i = scrambled.size() * 2 / 3; i < scrambled.size() * 2 / 3 + 100; ++i)
        scrambled[i] = static_cast<char>((i * 37) & 0xFF);
    // A picture that claims to be 65000 x 65000 pixels.
    QByteArray huge = whole;
    // In the JPEG frame header the marker is followed by a 2-byte length and a 1-byte precision,
    // so the big-endian height sits at offset 5 and the width at offset 7.
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    qToBigEndian<quint16>(65000, huge.data() + sof + 5);
    qToBigEndian<quint16>(65000, huge.data() + sof + 7);

    const struct {
        const char* what;
        QByteArray data;
        bool picture; // some picture comes out
    } cases[] = {
        {"empty", {}, false},
        {"not a picture", "Dies ist kein Bild.", false},
        {"start marker only", QByteArray("\xFF\xD8", 2), false},
        {"header cut", whole.left(120), false},
        {"tables scrambled",
         [&] {
             QByteArray bytes = whole;
             // Bytes 200 to 399 are overwritten; this case expects no picture at all.
             for (qsizetype i = 200; i < 400; ++i)
                 bytes[i] = static_cast<char>((i * 37) & 0xFF);
             return bytes;
         }(),
         false},
        {"scrambled middle", scrambled, true},
        {"huge", huge, false},
        {"progressive cut short", progressive.left(progressive.size() / 2), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = decodeJpeg(c.data);
        // A case yields a picture exactly when its picture flag is set, and any picture that comes
        // out must have the full 64 × 64 size.
        EXPECT_EQ(!image.isNull(), c.picture);
        if (!image.isNull()) {
            EXPECT_EQ(image.size(), QSize(64, 64));
        }
    }
}

} // namespace
