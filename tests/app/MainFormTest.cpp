/*
 * Tests the main window's start and close. They cover reading and writing the options file in the
 * program folder: five length-prefixed texts, then two 32-bit values for the panes' view styles.
 * They also check how short or broken files and failed saves are handled, and the window's size,
 * splitter, focus order and menus. The MainWindow fixture places the program in the test drive's
 * "prog" folder and collects message boxes as text instead of showing them. counted and int32
 * build the bytes the tests write and compare.
 */
#include "app/MainForm.h"
#include "app/OptionsFile.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitterHandle>
#include <QTest>
#include <QtEndian>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A 4-byte little-endian length, then the text. counted("vim") is 7 bytes: the length 3, then the
// three letters.
QByteArray counted(const QByteArray& text) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(text.size()), bytes.data());
    return bytes + text;
}
QByteArray int32(std::int32_t value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<std::int32_t>(value, bytes.data());
    return bytes;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("prog");
        drive.makeDir("a");
        drive.makeDir("b");
        drive.makeFile("a/x.txt");
        kernel::setModuleHostPathForTesting(drive.host("prog/dateimanager"));
        application.setTitle(QStringLiteral("Datei-Manager"));
        application.setMessagePresenter([this](const QString& title, const QString& text) {
            EXPECT_EQ(title, QStringLiteral("Datei-Manager"));
            boxes.append(text);
        });
    }
    void TearDown() override {
        kernel::setModuleHostPathForTesting({});
        OptionsWriter::setWriteFunctionForTesting({});
    }

    void writeOptions(const QByteArray& bytes) { drive.makeFile("prog/options.dat", bytes); }
    // Returns an empty array if the file is missing or cannot be opened.
    QByteArray readOptions() {
        QFile file(QFile::decodeName(drive.host("prog/options.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Closes the window as a user would; true when it closed.
    bool closeWindow(TMainForm& form) { return form.close(); }

    TempDrive drive;
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(MainWindow, FirstStartWithoutOptionsFile) {
    TMainForm form;
    EXPECT_EQ(form.ProgramFolder, QByteArray("C:\\prog\\"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Velmora Dateimanager 1.0"));
    for (TDadShellList* pane : {form.DadShellList1, form.DadShellList2}) {
        EXPECT_EQ(pane->Path(), QStringLiteral("C:\\"));
        EXPECT_EQ(pane->ViewStyle(), ui::TViewStyle::vsReport);
        EXPECT_EQ(pane->SelCount(), 1); // the first item
        EXPECT_TRUE(pane->Items()[0]->Selected());
    }
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(closeWindow(form));
    // The expected file: editor, left path, right path, left filter, right filter, then 3 and 3,
    // the report view of each pane.
    const QByteArray expected = counted("notepad.exe") + counted("C:\\") + counted("C:\\") +
                                counted("*") + counted("*") + int32(3) + int32(3);
    EXPECT_EQ(readOptions(), expected);
    // Seven 4-byte values (five lengths and two view styles) give 28 bytes. The texts add 11 + 3 +
    // 3 + 1 + 1, for 47 bytes in all.
    EXPECT_EQ(expected.size(), 28 + 11 + 3 + 3 + 1 + 1);
}

// The thumbnail view is turned on in the active left pane. The saved styles stay 2 and 1:
// thumbnails are not a stored style, so the one they replaced is written.
TEST_F(MainWindow, AThumbnailViewIsSavedAsTheViewItReplaced) {
    writeOptions(counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") + counted("*") +
                 counted("*") + int32(2) + int32(1));
    TMainForm form;
    ASSERT_EQ(form.ActivePane, 0);
    form.findChild<QAction*>(QStringLiteral("Miniaturansichten1"))->trigger();
    ASSERT_TRUE(form.DadShellList1->Thumbnails());
    ASSERT_TRUE(closeWindow(form));
    EXPECT_TRUE(readOptions().endsWith(int32(2) + int32(1)));
}

TEST_F(MainWindow, AWrittenFileRestoresAllSevenValues) {
    // Bytes after the seventh value are ignored when reading and are not written back on the next
    // save.
    writeOptions(counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") + counted("*.txt") +
                 counted("*.doc") + int32(2) + int32(1) + "ignored trailing bytes");
    TMainForm form;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(form.EditorApplication, QByteArray("vim"));
    EXPECT_EQ(form.DadShellList1->Path(), QStringLiteral("C:\\a\\"));
    EXPECT_EQ(form.DadShellList2->Path(), QStringLiteral("C:\\b\\"));
    EXPECT_EQ(form.DadShellList1->Filter(), QStringLiteral("*.txt"));
    EXPECT_EQ(form.DadShellList2->Filter(), QStringLiteral("*.doc"));
    // From this file, 2 gives the list view and 1 the small icon view.
    EXPECT_EQ(form.DadShellList1->ViewStyle(), ui::TViewStyle::vsList);
    EXPECT_EQ(form.DadShellList2->ViewStyle(), ui::TViewStyle::vsSmallIcon);
    ASSERT_TRUE(closeWindow(form));
    EXPECT_EQ(readOptions(), counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") +
                                 counted("*.txt") + counted("*.doc") + int32(2) + int32(1));
}

// Each case writes its bytes and opens a window. It expects the editor "vim", at most one box with
// exactly the given text, the pane paths, and the left pane's style. Closing must still save
// normally.
TEST_F(MainWindow, ShortAndBrokenFiles) {
    const QByteArray five = counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") +
                            counted("*.txt") + counted("*.doc");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* box;      // the one error box, or none
        const char* leftPath; // where the left pane ends up
        const char* rightPath;
        ui::TViewStyle leftStyle;
    } cases[] = {
        {"ends after field 5", five, nullptr, "C:\\a\\", "C:\\b\\", ui::TViewStyle::vsIcon},
        {"ends inside field 3", counted("vim") + counted("C:\\a\\") + int32(10) + "C:\\",
         "Read beyond end of file.", "C:\\a\\", "C:\\", ui::TViewStyle::vsReport},
        {"ends inside a count", counted("vim") + QByteArray("\x05\x00", 2),
         "Read beyond end of file.", "C:\\", "C:\\", ui::TViewStyle::vsReport},
        {"negative count", counted("vim") + int32(-5) + "C:\\", "Read beyond end of file.", "C:\\",
         "C:\\", ui::TViewStyle::vsReport},
        {"huge count", counted("vim") + int32(0x7FFFFFF0), "Read beyond end of file.", "C:\\",
         "C:\\", ui::TViewStyle::vsReport},
        {"half a view style", five + QByteArray("\x02\x00", 2), nullptr, "C:\\a\\", "C:\\b\\",
         ui::TViewStyle::vsList},
        {"a stored folder that is gone",
         counted("vim") + counted("C:\\gone\\") + counted("C:\\b\\"),
         "Das System kann den angegebenen Pfad nicht finden.\r\nC:\\gone\\.", "C:\\", "C:\\",
         ui::TViewStyle::vsReport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        writeOptions(c.bytes);
        TMainForm form;
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], QString::fromLatin1(c.box));
            EXPECT_EQ(form.DadShellList2->SelCount(), 0); // no first-item selection after an error
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        }
        EXPECT_EQ(form.EditorApplication, QByteArray("vim"));
        EXPECT_EQ(form.DadShellList1->Path(), QString::fromLatin1(c.leftPath));
        EXPECT_EQ(form.DadShellList2->Path(), QString::fromLatin1(c.rightPath));
        EXPECT_EQ(form.DadShellList1->ViewStyle(), c.leftStyle);
        // The next save works normally.
        ASSERT_TRUE(closeWindow(form));
        EXPECT_TRUE(readOptions().startsWith(counted("vim")));
    }
}

// A file set to 0600 still has exactly that mode after the save rewrites it.
TEST_F(MainWindow, TheSavedFileKeepsItsPermissions) {
    writeOptions(counted("vim"));
    ASSERT_EQ(::chmod(drive.host("prog/options.dat").constData(), 0600), 0);
    TMainForm form;
    ASSERT_TRUE(closeWindow(form));
    struct stat st;
    ASSERT_EQ(::stat(drive.host("prog/options.dat").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(MainWindow, AFailedSaveKeepsThePreviousFileAndTheWindow) {
    const QByteArray previous = counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") +
                                counted("*") + counted("*") + int32(3) + int32(3);
    writeOptions(previous);
    TMainForm form;
    form.DadShellList1->setPath(QStringLiteral("C:\\b"));
    // The disk fills up after the first few bytes.
    int budget = 12;
    OptionsWriter::setWriteFunctionForTesting(
        [&](int fd, const void* data, std::size_t size) -> ssize_t {
            if (static_cast<int>(size) > budget) {
                errno = ENOSPC;
                return -1;
            }
            budget -= static_cast<int>(size);
            return ::write(fd, data, size);
        });
    form.show();
    // The failed save refuses the close, and the window stays visible.
    EXPECT_FALSE(closeWindow(form));
    EXPECT_TRUE(form.isVisible());
    // The box comes after the close event has returned, never from inside it.
    EXPECT_TRUE(boxes.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{"Disk full."});
    // The earlier file is intact. The listing with hidden files shows that no temporary file was
    // left next to it.
    EXPECT_EQ(readOptions(), previous);
    // No half-written file is left beside it.
    EXPECT_EQ(QDir(QFile::decodeName(drive.host("prog"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"options.dat"});

    OptionsWriter::setWriteFunctionForTesting({});
    // With writing restored, the close succeeds, and the file now holds the left pane's new path,
    // C:\b\.
    EXPECT_TRUE(closeWindow(form));
    EXPECT_TRUE(readOptions().contains("C:\\b\\"));
}

// A file in place of "options.dat" that cannot be opened, or may not be
// replaced, is left alone: no box at start or at close, and the window closes.
TEST_F(MainWindow, AnOptionsFileThatCannotBeReadOrReplacedIsLeftAloneSilently) {
    const QByteArray path = drive.host("prog/options.dat");
    const QByteArray readOnlyContent = counted("vim") + counted("C:\\a\\") + counted("C:\\b\\") +
                                       counted("*") + counted("*") + int32(3) + int32(3);
    const struct {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    } cases[] = {
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.constData(), 0755), 0); },
         [&] {
             struct stat st;
             return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
         }},
        {"a FIFO, which would block a plain open",
         [&] { ASSERT_EQ(::mkfifo(path.constData(), 0644), 0); },
         [&] {
             struct stat st;
             return ::lstat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"a file made read-only",
         [&] {
             writeOptions(readOnlyContent);
             ASSERT_EQ(::chmod(path.constData(), 0444), 0);
         },
         [&] { return readOptions() == readOnlyContent; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // Removes what the previous case made, so each case starts with only its own kind of file
        // at the path.
        removeHostTree(path);
        c.make();
        {
            TMainForm form;
            form.show();
            EXPECT_TRUE(closeWindow(form));
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(c.unchanged());
        // The listing also takes folders and system entries, so a leftover temporary file of any
        // kind would show up.
        EXPECT_EQ(QDir(QFile::decodeName(drive.host("prog")))
                      .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs |
                                 QDir::NoDotAndDotDot),
                  QStringList{"options.dat"}); // no temporary file left
    }
}

// The error box of a failed save is a real, visible window.
TEST_F(MainWindow, TheErrorBoxOfAFailedSaveIsVisible) {
    // Without a presenter, a real QMessageBox must appear. The arranged answer notes whether it
    // was visible and what text it held before closing it.
    application.setMessagePresenter({});
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    OptionsWriter::setWriteFunctionForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    bool visible = false;
    QString text;
    answerNextModal([&](QWidget* box) {
        visible = box->isVisible();
        if (auto* message = qobject_cast<QMessageBox*>(box))
            text = message->text();
        box->close();
    });
    EXPECT_FALSE(closeWindow(form));
    // Gives the box, which comes after the close event has returned, time to appear and be
    // answered.
    QTest::qWait(50);
    EXPECT_TRUE(visible);
    EXPECT_EQ(text, QStringLiteral("Disk full."));
    EXPECT_TRUE(form.isVisible());
    OptionsWriter::setWriteFunctionForTesting({});
    EXPECT_TRUE(closeWindow(form));
}

TEST_F(MainWindow, AMinimumSizeKeepsThePanesAndTheToolbarUsable) {
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The default outer size, frame included, is 696 by 480.
    EXPECT_EQ(form.frameGeometry().size(), QSize(696, 480)); // the outer size, frame included
    // The resize asks for far less than the minimum sizes allow. The checks show what those
    // minimums keep usable.
    form.resize(150, 120);
    QCoreApplication::processEvents();
    EXPECT_GE(form.width(), form.ToolBar1->minimumSizeHint().width());
    // Every toolbar button shows its whole caption, and both panes have room.
    for (QToolButton* button : form.ToolBar1->findChildren<QToolButton*>()) {
        if (button->minimumWidth() != button->maximumWidth()) { // the last keeps its fixed width
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << button->text().toStdString();
        }
    }
    EXPECT_GE(form.DadShellList1->height(), 60);
    EXPECT_GE(form.DadShellList1->width(), 100);
    EXPECT_GE(form.DadShellList2->width(), 100);
}

TEST_F(MainWindow, APaneViewStyleThatCannotBeWrittenIsNotReported) {
    TMainForm form;
    std::size_t written = 0;
    // The five texts of a first-start file: 4 * 5 = 20 bytes of lengths and 19 bytes of text, 39
    // in all. Once 39 bytes are written, every further write fails, so only the two view styles
    // are lost.
    const std::size_t texts = 4 * 5 + 11 + 3 + 3 + 1 + 1;
    OptionsWriter::setWriteFunctionForTesting(
        [&](int fd, const void* data, std::size_t size) -> ssize_t {
            if (written >= texts) {
                errno = ENOSPC;
                return -1;
            }
            written += size;
            return ::write(fd, data, size);
        });
    // A save that fails only at the view styles still closes the window, with no box, and leaves
    // the 39 bytes.
    EXPECT_TRUE(closeWindow(form));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(readOptions().size(), static_cast<qsizetype>(texts));
}

TEST_F(MainWindow, SplitterLimitsTakeEffectAtTheNextResize) {
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // At first, Panel2 is about half as wide as Panel1, within 3 pixels.
    EXPECT_NEAR(form.Panel2->width(), form.Panel1->width() / 2, 3);

    const struct {
        int percent;
        int limited;
    } drags[] = {{5, 10}, {95, 90}, {30, -1}}; // -1: the dragged width itself
    for (const auto& drag : drags) {
        SCOPED_TRACE(testing::Message() << "dragged to " << drag.percent << " %");
        // Drag the splitter handle with the mouse.
        const int total = form.Panel1->width();
        QSplitterHandle* handle = form.Splitter1->handle(1);
        const QPoint start = handle->rect().center();
        const int target = total * drag.percent / 100;
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The move event is built by hand. It shifts the handle by the gap between the target and
        // Panel2's current width, both relative to the handle and on the screen.
        QMouseEvent move(
            QEvent::MouseMove, QPointF(start.x() + target - form.Panel2->width(), start.y()),
            handle->mapToGlobal(QPointF(start.x() + target - form.Panel2->width(), start.y())),
            Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {},
                            start + QPoint(target - form.Panel2->width(), 0));
        EXPECT_NEAR(form.Panel2->width(), target, 4) << drag.percent;
        // The percent is Panel2's width times 100 over Panel1's width, in integers. A dragged
        // width of 210 in 700 gives 30.
        const int expected = drag.limited >= 0 ? drag.limited : form.Panel2->width() * 100 / total;
        EXPECT_EQ(form.LeftPanePercent, expected) << drag.percent;

        form.resize(form.width() + 40, form.height());
        QCoreApplication::processEvents();
        // The limit applies only at the next resize. If Panel1 is 740 wide and the percent is 10,
        // Panel2 becomes 74.
        EXPECT_EQ(form.Panel2->width(), form.Panel1->width() * expected / 100) << drag.percent;
    }
}

TEST_F(MainWindow, OnlyThePanesTakeTheFocus) {
    TMainForm form;
    for (QToolButton* button : form.findChildren<QToolButton*>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DadShellList1->setFocus();
    QCoreApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(form.DadShellList1->isAncestorOf(first) || first == form.DadShellList1);
    // Tab moves from the left pane to the right one and back. No tool button in between takes the
    // focus.
    QTest::keyClick(first, Qt::Key_Tab);
    QWidget* second = QApplication::focusWidget();
    EXPECT_TRUE(form.DadShellList2->isAncestorOf(second) || second == form.DadShellList2);
    QTest::keyClick(second, Qt::Key_Tab);
    QWidget* third = QApplication::focusWidget();
    EXPECT_TRUE(form.DadShellList1->isAncestorOf(third) || third == form.DadShellList1);
}

TEST_F(MainWindow, MenusToolbarAndLabels) {
    TMainForm form;
    QStringList menus;
    for (QAction* action : form.menuBar()->actions())
        menus.append(action->text());
    EXPECT_EQ(menus, (QStringList{"Links", "Dateien", "Bearbeiten", "Kommandos", "Optionen",
                                  "Rechts", "Hilfe"}));
    EXPECT_EQ(form.Laufwerkwechseln1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F1));
    EXPECT_EQ(form.Laufwerkwechseln2->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F2));
    EXPECT_EQ(form.Kommandozeile1->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(form.ToolButton1->text(), QStringLiteral("F10 Kommandozeile"));
    // 102 is the fixed width that the minimum-size test leaves out of its caption check.
    EXPECT_EQ(form.ToolButton1->width(), 102);
    EXPECT_EQ(form.DriveBtn1->toolTip(), QStringLiteral("Laufwerk wechseln"));
    EXPECT_EQ(form.Parent2Btn->toolTip(), QStringLiteral("Übergeordnetes Verzeichnis"));
    EXPECT_EQ(form.StatusBar2->height(), 19);
    EXPECT_EQ(form.Panel4->height(), 33);
    EXPECT_EQ(form.Panel13->height(), 8);
}

// The program path lies under no mapped drive. The program folder is empty, the pane starts at
// C:\, and closing writes no options.dat at the drive's root.
TEST(MainWindowOutsideDrives, NoOptionsFileWhenTheProgramLiesUnderNoDrive) {
    TempDrive drive;
    ui::TApplication application;
    kernel::setModuleHostPathForTesting("/somewhere/else/dateimanager");
    TMainForm form;
    EXPECT_TRUE(form.ProgramFolder.isEmpty());
    EXPECT_EQ(form.DadShellList1->Path(), QStringLiteral("C:\\"));
    EXPECT_TRUE(form.close());
    kernel::setModuleHostPathForTesting({});
    EXPECT_FALSE(drive.exists("options.dat"));
}

} // namespace
