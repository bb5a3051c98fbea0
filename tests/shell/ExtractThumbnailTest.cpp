/*
 * Tests TShellBrowser::ExtractThumbnail on files whose content is, or only claims to be, a
 * picture. Each row selects a file by setting the browser's object name within the temporary
 * drive's root, asks for a thumbnail of a given box, and checks its size and the colour at its
 * centre. Pictures keep their aspect ratio and are never enlarged. Files that are not pictures,
 * folders, pipes and pictures with too many pixels give a null image.
 */
#include "shell/ShellBrowser.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns the bytes of a solid-colour picture encoded in the given format, ready to be written
// with makeFile.
QByteArray encoded(int width, int height, const char* format, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The header of a BMP picture of the given size, without its pixels.
QByteArray bitmapHeader(int width, int height) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    // File size = 54 header bytes + 3 bytes per 24-bit pixel, and the pixels start at offset 54.
    // For 10000 x 10000 the header claims 300,000,054 bytes, although only the header is written.
    out << quint32(54 + 3u * width * height) << quint32(0) << quint32(54);
    // 40 is the size of the info header that follows, with one plane and 24 bits per pixel.
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return bytes;
}

TEST(ExtractThumbnail, PicturesAreScaledToFitOthersGiveNone) {
    TempDrive drive;
    drive.makeFile("wide.jpg", encoded(400, 300, "JPEG"));
    drive.makeFile("tall.png", encoded(50, 200, "PNG", Qt::blue));
    drive.makeFile("small.png", encoded(20, 10, "PNG"));
    drive.makeFile("named.txt", encoded(40, 40, "PNG")); // the content decides, not the name
    drive.makeFile("text.jpg", "no picture at all");
    // The header claims 100 megapixels, which is refused before any pixel is decoded.
    drive.makeFile("huge.bmp", bitmapHeader(10000, 10000));
    drive.makeDir("folder");
    // A reader that opened this FIFO would block waiting for a writer, so the browser must reject
    // it without opening it.
    ASSERT_EQ(::mkfifo(drive.host("pipe.png").constData(), 0644), 0);

    struct Row {
        const char* name;
        int width, height;
        QSize expected; // empty: no thumbnail
        QColor colour;
    };
    const Row rows[] = {
        {"wide.jpg", 96, 96, QSize(96, 72), Qt::red},
        {"tall.png", 96, 96, QSize(24, 96), Qt::blue},
        {"small.png", 96, 96, QSize(20, 10), Qt::red}, // never scaled up
        {"named.txt", 16, 16, QSize(16, 16), Qt::red},
        {"wide.jpg", 0, 50, QSize(200, 150), Qt::red}, // no size asked: 200 x 200
        {"text.jpg", 96, 96, QSize(), {}},
        {"huge.bmp", 96, 96, QSize(), {}}, // more than 64 megapixels
        {"folder", 96, 96, QSize(), {}},
        {"pipe.png", 96, 96, QSize(), {}}, // never opened for reading
    };
    TShellBrowser browser;
    browser.setShowErrorMessages(false);
    browser.setFolder(drive.root());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        browser.setObjectName(QString::fromUtf8(row.name));
        const QImage thumbnail = browser.ExtractThumbnail(row.width, row.height);
        // A null thumbnail is compared as an empty QSize, which is how the rows mark "no
        // thumbnail".
        EXPECT_EQ(thumbnail.isNull() ? QSize() : thumbnail.size(), row.expected);
        if (!thumbnail.isNull()) {
            const QColor centre =
                thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
            // The tolerance of 8 covers JPEG's lossy encoding of the red picture.
            EXPECT_NEAR(centre.red(), row.colour.red(), 8);
            EXPECT_NEAR(centre.blue(), row.colour.blue(), 8);
        }
    }
}

} // namespace
