#include "shelllist/SelectionStateImages.h"
#include "support/QtPrinters.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The images are drawn on a fill colour that is then transparent: white for
// image 0, red for the others. No pixel may keep a tint of the red, and on
// white the box's own white interior goes with the fill.
TEST(SelectionStateImages, TheFillColourLeavesNothingBehind) {
    const TDadSelectionStateImageList images;
    ASSERT_EQ(images.Count(), 5);
    const struct {
        const char* name;
        int index;
        bool interiorShown;
    } rows[] = {
        {"unchecked on white", 0, false}, {"not checkable", 1, true},  {"checked", 2, true},
        {"unchecked", 3, true},           {"partly checked", 4, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image =
            images.image(row.index).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
        EXPECT_EQ(qAlpha(image.pixel(8, 8)) != 0, row.interiorShown);
        int shown = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++shown;
                // Grey, black and white only: a reddish pixel is fill left over.
                EXPECT_LE(qRed(pixel) - std::max(qGreen(pixel), qBlue(pixel)), 24)
                    << "pixel " << x << ", " << y << ": " << std::hex << pixel;
            }
        }
        EXPECT_GT(shown, 40); // the box's frame at least
    }
}

} // namespace
