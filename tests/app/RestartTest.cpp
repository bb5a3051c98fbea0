// Two runs of the program's windows over one private configuration folder:
// what the command dialog kept in the first run comes back in the second.

#include "app/DialogWindows.h"
#include "app/MainForm.h"
#include "dialogs/CommandFUnit.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "support/EnvironmentOverride.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary drive, its own configuration folder inside it, and an
// application whose messages are collected instead of shown.
class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("prog");
        // The program's own location is mapped into the drive's prog folder, so files kept beside
        // the program stay inside the temporary tree.
        kernel::setModuleHostPathForTesting(drive.host("prog/dateimanager"));
        application.setTitle(QStringLiteral("Datei-Manager"));
        application.setMessagePresenter(
            [this](const QString&, const QString& text) { boxes.append(text); });
        // Any program start is replaced by one that does nothing and reports 0.
        fileops::setProgramStarterForTesting(
            [](const QByteArray&, const QList<QByteArray>&, const QByteArray&) { return 0; });
    }
    void TearDown() override {
        kernel::setModuleHostPathForTesting({});
        fileops::setProgramStarterForTesting({});
    }

    TempDrive drive;
    // Declared after drive because members are built in declaration order, so the drive exists
    // when the configuration variable is pointed into it.
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(Restart, TheCommandTypedInOneRunIsShownInTheNext) {
    QPoint placedAt;
    {
        // The first run lives in its own block, so its main form is gone before the settings file
        // is looked for.
        TMainForm firstRun;
        application.setMainForm(&firstRun);
        CreateDialogWindows(firstRun);
        TCommandForm& dialog = *firstRun.CommandForm;
        answerNextModal([&](QWidget*) {
            // The dialog is moved by (-30, 20) before the command is typed, so the second run can
            // tell a kept position from a default one.
            dialog.move(dialog.pos() + QPoint(-30, 20));
            placedAt = dialog.pos();
            QTest::keyClicks(dialog.FilenameEdit1, QStringLiteral("tar czf sicherung.tgz ."));
            QTest::keyClick(dialog.FilenameEdit1, Qt::Key_Return);
        });
        EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
        ASSERT_TRUE(firstRun.close());
        application.setMainForm(nullptr);
    }
    EXPECT_TRUE(drive.exists("config/velmora/dateimanager.INI"));

    TMainForm nextRun;
    application.setMainForm(&nextRun);
    CreateDialogWindows(nextRun);
    TCommandForm& dialog = *nextRun.CommandForm;
    dialog.FilenameEdit1->setText(
        QStringLiteral("C:\\")); // what the command puts there before showing
    QString shownText;
    QPoint shownAt;
    answerNextModal([&](QWidget*) {
        shownText = dialog.FilenameEdit1->text();
        shownAt = dialog.pos();
        // Cancel ends the second showing without accepting anything, so only what the first run
        // stored can explain the checked text and position.
        dialog.setModalResult(ui::mrCancel);
    });
    dialog.ShowModal();
    EXPECT_EQ(shownText, QStringLiteral("tar czf sicherung.tgz ."));
    EXPECT_EQ(shownAt, placedAt);
    application.setMainForm(nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

} // namespace
