/*
 * Checks that the shared system image list renders every listed icon key at 16 and 32 pixels both
 * with and without a findable icon theme. It also checks that, when a theme provides a folder
 * icon, that icon is the one the list returns.
 */
#include "platform/namespace/SystemImageList.h"
#include "support/QtPrinters.h"

#include <QIcon>
#include <gtest/gtest.h>

namespace {

using shellns::SystemImageList;

TEST(SystemImageList, EveryIconHasAnImageWithAndWithoutATheme) {
    SystemImageList& list = SystemImageList::instance();
    const QStringList keys = {"folder",
                              "folder-open",
                              "file",
                              "drive",
                              "drive-removable",
                              "computer",
                              "trash",
                              "network",
                              "mime:text/plain",
                              "mime:image/png",
                              "mime:application/zip",
                              "mime:application/x-executable",
                              "overlay-share",
                              "overlay-link"};
    const QStringList themePaths = QIcon::themeSearchPaths();
    for (bool withTheme : {true, false}) {
        SCOPED_TRACE(withTheme ? "theme" : "no theme");
        // An empty search path hides every theme. clearRendered is called so each pass renders its
        // images under its own theme setting.
        QIcon::setThemeSearchPaths(withTheme ? themePaths : QStringList());
        list.clearRendered();
        for (const QString& key : keys) {
            const int index = list.indexOf(key);
            for (int size : {16, 32}) {
                const QPixmap image = list.image(index, size);
                ASSERT_FALSE(image.isNull()) << key.toStdString();
                EXPECT_EQ(image.width(), size) << key.toStdString();
            }
        }
        if (withTheme && QIcon::hasThemeIcon(QStringLiteral("folder"))) {
            // With a theme installed its icons are used.
            EXPECT_EQ(list.image(list.indexOf(QStringLiteral("folder")), 16).toImage(),
                      QIcon::fromTheme(QStringLiteral("folder")).pixmap(16, 16).toImage());
        }
    }
    // The search paths and rendered images are put back so later tests use the shared list under
    // the original theme setting.
    QIcon::setThemeSearchPaths(themePaths);
    list.clearRendered();
}

} // namespace
