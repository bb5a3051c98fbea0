#include "dialogs/AboutBoxUnit.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/ui/Application.h"
#include "support/QtPrinters.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        application.setMessagePresenter(
            [this](const QString&, const QString& text) { boxes.append(text); });
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray&) {
            // Program and arguments go into one flat list, so a start with one argument leaves two
            // entries.
            started.append(program);
            started.append(arguments);
            return startResult;
        });
    }
    void TearDown() override { fileops::setProgramStarterForTesting({}); }

    // Reads the resource's raw bytes, or gives an empty array when it cannot be opened.
    static QByteArray picture() {
        QFile file(QStringLiteral(":/about.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ui::TApplication application;
    QStringList boxes;
    QList<QByteArray> started;
    int startResult = 0;
};

TEST_F(AboutBox, ShowsTheCurrentYear) {
    TAboutBox box;
    const QString text = box.Copyright->text();
    EXPECT_TRUE(text.contains(QString::number(QDate::currentDate().year()))) << text.toStdString();
    // The year has to be filled in, not left as the placeholder.
    EXPECT_FALSE(text.contains(QLatin1String("XXXX")));
}

TEST_F(AboutBox, ShowsItsPictureDecodedFromTheResources) {
    TAboutBox box;
    ASSERT_FALSE(picture().isEmpty());
    const QPixmap shown = box.ProgramIcon->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(306, 322));
    EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
}

TEST_F(AboutBox, ADamagedPictureShowsWhatDecoded) {
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QByteArray whole = picture();

    // With half the bytes, the top rows decode as opaque and the bottom row stays transparent.
    // This shows a partly decoded picture is still used.
    box.setPicture(whole.left(whole.size() / 2));
    const QImage half = box.ProgramIcon->pixmap().toImage();
    ASSERT_FALSE(half.isNull());
    EXPECT_EQ(qAlpha(half.pixel(5, 5)), 255);
    EXPECT_EQ(qAlpha(half.pixel(5, half.height() - 1)), 0);
    box.grab(); // and it paints

    // Eleven bytes that do not decode leave a null pixmap. Painting still works, and no message
    // box appears.
    box.setPicture(QByteArray("\xFF\xD8\xFF\xE0 kaputt", 11));
    EXPECT_TRUE(box.ProgramIcon->pixmap().isNull());
    box.grab();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AboutBox, TheWebButtonOpensTheAddressWithoutMessages) {
    TAboutBox box;
    EXPECT_EQ(box.BitBtnXP1->text(), QStringLiteral("www.velmora.example"));
    EXPECT_FALSE(box.BitBtnXP1->icon().isNull());
    box.BitBtnXP1->click();
    ASSERT_EQ(started.size(), 2);
    EXPECT_TRUE(started[0].endsWith("/xdg-open"));
    EXPECT_EQ(started[1], TAboutBox::WebAddress.toUtf8());
    EXPECT_TRUE(TAboutBox::WebAddress.contains(QLatin1String("www.velmora.example")));
    EXPECT_TRUE(box.Label3->text().contains(QLatin1String("www.velmora.example")));

    // A non-zero result from the starter is still not reported to the user.
    startResult = ENOENT; // the browser cannot be started: still no message
    box.BitBtnXP1->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(box.isVisible());
}

} // namespace
