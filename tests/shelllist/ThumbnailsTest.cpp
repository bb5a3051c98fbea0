/*
 * Checks that a shell-list pane with thumbnails switched on first shows framed placeholder images,
 * then swaps in framed pictures made on a worker pool. The fixture builds a temporary drive
 * holding one JPEG and one text file. It creates the thread pools before pointing the pane at that
 * folder and switching thumbnails on. TearDown destroys the pools and clears any pool-system
 * override. Helpers find items by caption, read each item's slot in the thumbnail image list, and
 * run the event loop until a condition holds.
 */
#include "shelllist/ShellList.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"
#include "work/ThreadPool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Encodes a single-colour picture as JPEG in memory, so the test files are real pictures. JPEG is
// lossy, which is why checks of picture colours allow a tolerance.
QByteArray jpeg(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Each of red, green and blue may differ by at most tolerance: (250,3,0) matches Qt::red at 8 but
// not at 0.
bool sameColour(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Frame colour on the thumbnail edges, always checked with tolerance 0.
const QColor kSilver(192, 192, 192);

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("pics");
        drive.makeFile("pics/red.jpg", jpeg(300, 200, Qt::red));
        drive.makeFile("pics/notes.txt", "no picture");
        // Pools exist before the pane lists the folder and turns thumbnails on, and are destroyed
        // again in TearDown.
        work::CreateThreadPools();
        pane.setPath(drive.root() + QStringLiteral("pics"));
        pane.setThumbnails(true);
    }
    void TearDown() override {
        work::DestroyThreadPools();
        // Clears the override that AFullRefreshDropsThePanesQueuedItems installs.
        work::setThreadPoolSystemForTesting({});
    }
    // Linear search by caption, returning nullptr when nothing matches; callers dereference the
    // result, so they must pass captions that exist.
    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i)
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        return nullptr;
    }
    QImage imageOf(const QString& caption) {
        return pane.ThumbnailImages().image(itemNamed(caption)->ImageIndex()).toImage();
    }
    // Gives up after 20 seconds, returning false. Events are processed between checks so that
    // pictures delivered to the GUI thread can arrive.
    bool waitUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Makes the protected CompleteItem callable from the tests.
    struct TestPane : TDadShellList {
        using TDadShellList::CompleteItem;
    };
    TempDrive drive;
    TestPane pane;
};

TEST_F(Thumbnails, PlaceholdersFirstThenFramedPictures) {
    EXPECT_EQ(pane.ViewStyle(), ui::TViewStyle::vsIcon);
    for (const char* name : {"red.jpg", "notes.txt"})
        pane.CompleteItem(itemNamed(QString::fromLatin1(name)));
    ASSERT_EQ(pane.ThumbnailImages().Count(), 2);
    // At once: the type icon, framed, on white.
    const QImage placeholder = imageOf(QStringLiteral("notes.txt"));
    EXPECT_EQ(placeholder.size(), QSize(100, 100));
    EXPECT_TRUE(sameColour(placeholder.pixelColor(0, 0), kSilver, 0));
    EXPECT_TRUE(sameColour(placeholder.pixelColor(3, 3), Qt::white, 0));

    ASSERT_TRUE(waitUntil([&] {
        return sameColour(imageOf(QStringLiteral("red.jpg")).pixelColor(50, 50), Qt::red);
    }));
    const QImage picture = imageOf(QStringLiteral("red.jpg"));
    EXPECT_EQ(picture.size(), QSize(100, 100));
    EXPECT_TRUE(sameColour(picture.pixelColor(0, 50), kSilver, 0));
    // 300 x 200 scaled to width 100 gives height 67, leaving a white band of about 16 rows above
    // and below the picture.
    EXPECT_TRUE(sameColour(picture.pixelColor(50, 5), Qt::white, 0)); // 100 x 67, centred
    // A file that is no picture keeps its placeholder.
    EXPECT_EQ(imageOf(QStringLiteral("notes.txt")), placeholder);
}

TEST_F(Thumbnails, ADeliveryIsFramedAndAVanishedIndexIgnored) {
    pane.CompleteItem(itemNamed(QStringLiteral("notes.txt")));
    const int index = itemNamed(QStringLiteral("notes.txt"))->ImageIndex();
    const QImage before = imageOf(QStringLiteral("notes.txt"));
    // Neither an empty image nor an index one past the last changes anything: the image and the
    // count of 1 stay.
    pane.SetThumbnail(QImage(), index);
    pane.SetThumbnail(QImage(10, 10, QImage::Format_RGB32), index + 1);
    EXPECT_EQ(imageOf(QStringLiteral("notes.txt")), before);
    EXPECT_EQ(pane.ThumbnailImages().Count(), 1);

    QImage blue(40, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The 40 x 20 picture is not enlarged. Centred in 100 x 100 it covers about rows 40 to 59, so
    // (50,50) is blue, (50,30) is background and (99,99) is frame.
    pane.SetThumbnail(blue, index);
    const QImage framed = imageOf(QStringLiteral("notes.txt"));
    EXPECT_TRUE(sameColour(framed.pixelColor(99, 99), kSilver, 0));
    EXPECT_TRUE(sameColour(framed.pixelColor(50, 50), Qt::blue, 0));
    EXPECT_TRUE(sameColour(framed.pixelColor(50, 30), Qt::white, 0));
}

TEST_F(Thumbnails, AFullRefreshDropsThePanesQueuedItems) {
    // A busy machine: one worker, the rest of the items queue.
    work::setThreadPoolSystemForTesting({[] { return 100.0; }, nullptr});
    // Twenty large JPEGs on one worker take long enough that most are still queued when the second
    // refresh comes.
    const QByteArray large = jpeg(1600, 1200, Qt::red);
    for (int i = 0; i < 20; ++i)
        drive.makeFile(QByteArray("pics/copy") + QByteArray::number(i) + ".jpg", large);
    pane.FullRefresh();
    for (int i = 0; i < pane.Items().Count(); ++i)
        pane.CompleteItem(pane.Items()[i]);
    EXPECT_GT(work::ThumbnailPool()->QueueCount(), 0);
    // The second refresh empties both the pane's queue in the pool and its image list.
    pane.FullRefresh();
    EXPECT_EQ(work::ThumbnailPool()->QueueCount(), 0);
    EXPECT_EQ(pane.ThumbnailImages().Count(), 0);
}

} // namespace
