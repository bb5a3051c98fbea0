// The command dialog's form storage: the last command and the dialog's place
// come back at the next showing and in the next run (a new dialog over the
// same configuration folder).

#include "dialogs/CommandFUnit.h"

#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SaveFile.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "support/EnvironmentOverride.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CommandFormStorage : public ::testing::Test {
protected:
    // The module path decides the INI file's name, and the configuration folder is under the drive
    // (see `config`). The screen is fixed at 1024x768 and 96 pixels per inch, so position keys
    // carry "(1024x768)".
    void SetUp() override {
        drive.makeDir("prog");
        kernel::setModuleHostPathForTesting(drive.host("prog/dateimanager"));
        application.setTitle(QStringLiteral("Datei-Manager"));
        application.setMessagePresenter(
            [this](const QString&, const QString& text) { boxes.append(text); });
        setScreen({1024, 768}, 96);
    }
    // Clears the three test hooks so later tests use the real module path, screen metrics and
    // write function.
    void TearDown() override {
        kernel::setModuleHostPathForTesting({});
        settings::TFormPlacement::setScreenMetricsForTesting({});
        kernel::TSaveFile::setWriteFunctionForTesting({});
    }

    // Replaces the screen metrics the placement code reads. The size goes into the names of the
    // position keys, and pixels per inch is stored and compared at the next load.
    void setScreen(QSize size, int pixelsPerInch) {
        settings::TFormPlacement::setScreenMetricsForTesting([size, pixelsPerInch] {
            return settings::TScreenMetrics{size, pixelsPerInch};
        });
    }
    QByteArray iniPath() const { return drive.host("config/velmora/dateimanager.INI"); }
    // "<missing>" tells an absent file apart from an empty one.
    QByteArray iniBytes() const {
        QFile file(QFile::decodeName(iniPath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString stored(const QString& key) const {
        return profile::GetPrivateProfileStringW(QStringLiteral("TCommandForm"), key,
                                                 QStringLiteral("<none>"),
                                                 QStringLiteral("dateimanager.INI"));
    }
    // Shows the dialog, types the text into the edit (replacing what it
    // holds) and closes it with the key; returns the text the dialog showed.
    QString showTypeAndClose(TCommandForm& form, const QString& typed, Qt::Key key,
                             QPoint moveTo = QPoint(-1, -1)) {
        QString shown;
        // Runs while the dialog is modal. selectAll makes typing replace the old text, Delete
        // empties it when nothing is to be typed, and `key` then closes the dialog.
        answerNextModal([&](QWidget*) {
            shown = form.FilenameEdit1->text();
            if (moveTo != QPoint(-1, -1))
                form.move(moveTo);
            form.FilenameEdit1->selectAll();
            if (typed.isEmpty())
                QTest::keyClick(form.FilenameEdit1, Qt::Key_Delete);
            else
                QTest::keyClicks(form.FilenameEdit1, typed);
            QTest::keyClick(form.FilenameEdit1, key);
        });
        form.ShowModal();
        return shown;
    }

    TempDrive drive;
    // Members are built in declaration order, so `drive` exists before its host path goes into
    // XDG_CONFIG_HOME, and both come before the application.
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(CommandFormStorage, FirstRunOpensCentredAndWritesTheSectionInTheKeysOrder) {
    TCommandForm form;
    EXPECT_EQ(form.FormStorage1->IniFileName(), QStringLiteral("dateimanager.INI"));
    EXPECT_EQ(form.FormStorage1->IniSection(), QStringLiteral("TCommandForm"));
    const QPoint centred = form.pos();
    QPoint shownAt;
    // The callback records where the dialog actually showed, to compare with the position it had
    // before ShowModal.
    answerNextModal([&](QWidget*) {
        shownAt = form.pos();
        QTest::keyClicks(form.FilenameEdit1, QStringLiteral("ls -l"));
        QTest::keyClick(form.FilenameEdit1, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_EQ(shownAt, centred) << "nothing stored: the dialog stays centred";

    // Cutting each line at '=' leaves only the key names. The final newline gives the empty last
    // entry.
    const QList<QByteArray> lines = iniBytes().split('\n');
    QList<QByteArray> keys;
    for (const QByteArray& line : lines)
        keys.append(line.contains('=') ? line.left(line.indexOf('=')) : line);
    EXPECT_EQ(keys, QList<QByteArray>({"[TCommandForm]", "FormVersion", "Flags", "ShowCmd",
                                       "PixelsPerInch", "MinMaxPos(1024x768)", "MinMaxPos",
                                       "NormPos(1024x768)", "NormPos", "Visible",
                                       "FilenameEdit1_Text", ""}));
    // Stored positions are left,top,right,bottom, with right = left + width. For example, a frame
    // at 40,50 sized 485x101 is stored as 40,50,525,151.
    const QRect r = form.frameGeometry();
    const QString norm = QStringLiteral("%1,%2,%3,%4")
                             .arg(r.left())
                             .arg(r.top())
                             .arg(r.left() + r.width())
                             .arg(r.top() + r.height());
    const struct {
        const char* key;
        QString value;
    } values[] = {
        {"FormVersion", "0"},
        {"Flags", "0"},
        {"ShowCmd", "1"},
        {"PixelsPerInch", "96"},
        {"NormPos(1024x768)", norm},
        {"NormPos", norm},
        {"Visible", "0"},
        {"FilenameEdit1_Text", "ls -l"},
    };
    for (const auto& row : values) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(stored(row.key), row.value);
    }
    // No minimised position yet; the maximised one puts the dialog frame off the screen.
    EXPECT_EQ(stored("MinMaxPos"), "-1,-1,-3,-3");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

// A first run types and closes, and its form is destroyed. A fresh form then shows whatever was
// stored. Its text was set to something else beforehand, so a match proves the text came from the
// file.
TEST_F(CommandFormStorage, TheCommandComesBackAsTheRulesSay) {
    const struct {
        const char* name;
        QString typed;
        Qt::Key closedBy;
        QString comesBack;
    } rows[] = {
        {"blanks around the command are trimmed", QStringLiteral("  make all  "), Qt::Key_Return,
         QStringLiteral("make all")},
        {"a cancelled command is still remembered", QStringLiteral("rm -r alt"), Qt::Key_Escape,
         QStringLiteral("rm -r alt")},
        {"a command in double quotes keeps them", QStringLiteral("\"mein prog\""), Qt::Key_Return,
         QStringLiteral("\"mein prog\"")},
        {"a command in single quotes keeps them", QStringLiteral("'x'"), Qt::Key_Return,
         QStringLiteral("'x'")},
        {"an emptied edit stays empty", QString(), Qt::Key_Return, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            TCommandForm firstRun;
            showTypeAndClose(firstRun, row.typed, row.closedBy);
        }
        TCommandForm nextRun;
        nextRun.FilenameEdit1->setText(
            QStringLiteral("C:\\set by the command")); // replaced by the stored text
        EXPECT_EQ(showTypeAndClose(nextRun, QStringLiteral("x"), Qt::Key_Escape), row.comesBack);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(CommandFormStorage, WithNothingStoredTheCurrentTextStays) {
    // No INI file exists yet, so the text set before showing is not replaced.
    TCommandForm form;
    form.FilenameEdit1->setText(QStringLiteral("C:\\Daten"));
    EXPECT_EQ(showTypeAndClose(form, QStringLiteral("x"), Qt::Key_Escape),
              QStringLiteral("C:\\Daten"));
}

TEST_F(CommandFormStorage, ThePositionFollowsScreenAndPixelsPerInch) {
    const QPoint saved(40, 50);
    {
        // The first run moves the dialog to 40,50 before closing, so the screen's own key records
        // that place.
        TCommandForm firstRun;
        showTypeAndClose(firstRun, QStringLiteral("a"), Qt::Key_Return, saved);
    }
    // section(',', 0, 1) keeps the first two fields, e.g. "40,50,525,151" gives "40,50".
    ASSERT_EQ(stored("NormPos(1024x768)").section(u',', 0, 1), QStringLiteral("40,50"));
    // The plain key is told apart from the screen's own.
    ASSERT_TRUE(profile::WritePrivateProfileStringW("TCommandForm", QStringLiteral("NormPos"),
                                                    QStringLiteral("60,70,545,171"),
                                                    "dateimanager.INI"));
    const struct {
        const char* name;
        QSize screen;
        int pixelsPerInch;
        bool restored;
        QPoint expected;
    } rows[] = {
        {"same screen: its own key", {1024, 768}, 96, true, saved},
        {"other screen size: the plain key", {1280, 1024}, 96, true, QPoint(60, 70)},
        {"other pixels per inch: not restored", {1024, 768}, 120, false, QPoint()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The metrics are set before the form is built, so this form loads with them.
        setScreen(row.screen, row.pixelsPerInch);
        TCommandForm nextRun;
        const QPoint centred = nextRun.pos();
        QPoint shownAt;
        answerNextModal([&](QWidget*) {
            shownAt = nextRun.pos();
            nextRun.setModalResult(ui::mrCancel);
        });
        nextRun.ShowModal();
        EXPECT_EQ(shownAt, row.restored ? row.expected : centred);
        // Closing rewrites the keys; put the plain one back for the next row.
        ASSERT_TRUE(profile::WritePrivateProfileStringW("TCommandForm", QStringLiteral("NormPos"),
                                                        QStringLiteral("60,70,545,171"),
                                                        "dateimanager.INI"));
        ASSERT_TRUE(profile::WritePrivateProfileStringW(
            "TCommandForm", QStringLiteral("NormPos(1024x768)"), QStringLiteral("40,50,525,151"),
            "dateimanager.INI"));
        ASSERT_TRUE(profile::WritePrivateProfileStringW("TCommandForm",
                                                        QStringLiteral("PixelsPerInch"),
                                                        QStringLiteral("96"), "dateimanager.INI"));
    }
}

// A stored place far off every screen is pulled onto the primary screen's available area. It is
// moved just far enough that its right and top edges meet the screen's.
TEST_F(CommandFormStorage, APositionOffEveryScreenComesBackOntoTheNearestScreen) {
    ASSERT_TRUE(profile::WritePrivateProfileStringW("TCommandForm", QStringLiteral("NormPos"),
                                                    QStringLiteral("9000,-5000,9485,-4899"),
                                                    "dateimanager.INI"));
    TCommandForm form;
    QRect shown;
    answerNextModal([&](QWidget*) {
        shown = form.frameGeometry();
        form.setModalResult(ui::mrCancel);
    });
    form.ShowModal();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
    EXPECT_EQ(shown.right(), screen.right()) << "moved just far enough";
    EXPECT_EQ(shown.top(), screen.top());
}

TEST_F(CommandFormStorage, EachCloseWritesOnceAndTheEndOfTheProgramWritesNothingMore) {
    int fileWrites = 0;
    // Every write call made through TSaveFile is counted.
    kernel::TSaveFile::setWriteFunctionForTesting([&](int fd, const void* data, std::size_t size) {
        ++fileWrites;
        // The call passes through to the real write, so the file still gets written.
        return ::write(fd, data, size);
    });
    auto form = std::make_unique<TCommandForm>();
    int saves = 0;
    // OnSavePlacement counts placement saves, one per close.
    form->FormStorage1->OnSavePlacement = [&](QObject*) { ++saves; };
    showTypeAndClose(*form, QStringLiteral("eins"), Qt::Key_Return);
    showTypeAndClose(*form, QStringLiteral("zwei"), Qt::Key_Escape);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(fileWrites, 2);
    // Destroying the form after two closes adds neither a save nor a write.
    form.reset();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(fileWrites, 2);
    // The Escape close came last, so its text is the one stored.
    EXPECT_EQ(stored("FilenameEdit1_Text"), QStringLiteral("zwei"));
}

TEST_F(CommandFormStorage, AFormNeverShownWritesNothing) {
    { TCommandForm form; }
    EXPECT_EQ(iniBytes(), "<missing>");
    EXPECT_FALSE(drive.exists("config"));
}

TEST_F(CommandFormStorage, AFailedSaveIsShownAndTheDialogStillCloses) {
    // Every write fails with ENOSPC.
    kernel::TSaveFile::setWriteFunctionForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    TCommandForm form;
    // The failed save is reported as "Disk full." while the dialog still closes with OK, and no
    // file is left behind.
    showTypeAndClose(form, QStringLiteral("ls"), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), ui::mrOk);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Disk full.")});
    EXPECT_EQ(iniBytes(), "<missing>");
}

// Unreadable INI content gives the defaults: the dialog stays centred, the text set beforehand
// stays, and no message appears.
TEST_F(CommandFormStorage, ADamagedFileGivesTheDefaults) {
    drive.makeDir("config");
    drive.makeDir("config/velmora");
    drive.makeFile("config/velmora/dateimanager.INI",
                   QByteArray("\x00\xFF\xFE[TCommandForm\n\x01=\x02", 17));
    TCommandForm form;
    const QPoint centred = form.pos();
    form.FilenameEdit1->setText(QStringLiteral("C:\\"));
    QPoint shownAt;
    answerNextModal([&](QWidget*) {
        shownAt = form.pos();
        form.setModalResult(ui::mrCancel);
    });
    form.ShowModal();
    EXPECT_EQ(shownAt, centred);
    EXPECT_EQ(form.FilenameEdit1->text(), QStringLiteral("C:\\"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

} // namespace
