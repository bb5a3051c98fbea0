// The pane at work under the user's keys: the key table, the verbs on the
// selection and their reports, pasting, cutting, renaming in place and the
// shell context menu, over a private tree with its own trash and clipboard.

#include "shelllist/ShellList.h"

#include "../shell/VerbsSupport.h"
#include "platform/namespace/Clipboard.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <unistd.h>

using namespace verbs_test;

namespace {

// Asks the shell clipboard whether it holds files.
bool clipboardHasFiles() {
    return shellns::clipboardHoldsFiles();
}

// One OnOperation report. Without a comparison operator, the tests check the fields one by one.
struct Operation {
    TDadShellOperations code;
    QStringList files;
    QString destination;
};

// The tree holds docs with a subfolder, two files and a link tosub to sub, and other with a folder
// and a file. The fixture counts how often the list is filled and records reports.
class Interaction : public VerbsTest {
protected:
    void SetUp() override {
        VerbsTest::SetUp();
        drive.makeDir("docs");
        drive.makeDir("docs/sub");
        drive.makeDir("other");
        drive.makeDir("other/folder");
        drive.makeFile("docs/a.txt", "a");
        drive.makeFile("docs/b.txt", "b");
        drive.makeFile("other/c.txt", "c");
        // The link's target is relative, so it resolves to docs/sub. The Enter test expects it to
        // open in the pane like a folder.
        ASSERT_EQ(::symlink("sub", drive.host("docs/tosub").constData()), 0);
        // Counts every time the pane fills its list.
        pane.OnPopulated = [this](TDadShellList*) { ++fills; };
        pane.OnOperation = [this](TDadShellList*, TDadShellOperations code,
                                  const QStringList& files, const QString& destination) {
            operations.push_back({code, files, destination});
        };
        pane.setPath(QStringLiteral("C:\\docs"));
        pane.resize(400, 300);
        pane.show();
        // Reset after setPath and show, so that each test counts only its own fills.
        fills = 0;
    }
    void TearDown() override {
        pane.hide();
        VerbsTest::TearDown();
    }

    ui::TListItem* itemNamed(const QString& caption) {
        for (int i = 0; i < pane.Items().Count(); ++i) {
            if (pane.Items()[i]->Caption() == caption)
                return pane.Items()[i];
        }
        return nullptr;
    }
    // Clears the selection, then selects each named item and gives it the focus, so the last name
    // ends up focused. A failed ASSERT returns only from this helper, not from the test.
    void select(const QStringList& captions) {
        pane.ClearSelection();
        for (const QString& caption : captions) {
            ui::TListItem* item = itemNamed(caption);
            ASSERT_NE(item, nullptr) << caption.toStdString();
            item->setSelected(true);
            item->setFocused(true);
        }
    }
    // Sends a key press and release to the pane's focus widget.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(pane.focusWidget(), key, modifiers);
    }
    // Puts files of another folder on the clipboard, copied or cut.
    void putOnClipboard(const QStringList& names, const char* verb) {
        TShellBrowser other;
        other.setFolder(QStringLiteral("C:\\other"));
        other.MultiObjects() = names;
        ASSERT_TRUE(other.ExecuteVerb(verb));
    }

    // Returns the file's contents, or a marker when the file cannot be opened, so a failed
    // comparison shows plainly.
    QByteArray read(const char* relative) const {
        QFile file(QString::fromUtf8(drive.host(relative)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    TDadShellList pane;
    int fills = 0;
    std::vector<Operation> operations;
};

// The parent entry's caption has spaces around the two dots. Alt+Enter shows no properties, and
// InvokeVerb answers true for Properties and delete but touches nothing; only plain Enter goes up.
TEST_F(Interaction, TheParentEntryGoesUpOnEnterAndTakesEveryOtherVerbAsDone) {
    pane.setShowParentFolder(true);
    select({QStringLiteral(" .. ")});
    press(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(propertiesShown.isEmpty());
    // Path keeps its trailing separator; the folder is still docs after the ignored verbs.
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\docs\\"));
    EXPECT_TRUE(pane.InvokeVerb("Properties"));
    EXPECT_TRUE(pane.InvokeVerb("delete"));
    EXPECT_TRUE(drive.exists("docs"));
    EXPECT_TRUE(operations.empty());

    press(Qt::Key_Return);
    // Plain Enter on the parent entry goes from docs up to the root.
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\"));
}

TEST_F(Interaction, EnterShowsAFolderOrAShortcutsFolderHereAndOpensAFile) {
    struct Row {
        const char* name;
        QString shownAfter;
        bool started;
    };
    for (const Row& row : {Row{"sub", QStringLiteral("C:\\docs\\sub\\"), false},
                           Row{"tosub", QStringLiteral("C:\\docs\\tosub\\"), false},
                           Row{"a.txt", QStringLiteral("C:\\docs\\"), true}}) {
        SCOPED_TRACE(row.name);
        // Each row starts again in docs, because the folder rows navigate away.
        pane.setPath(QStringLiteral("C:\\docs"));
        started.clear();
        select({QString::fromLatin1(row.name)});
        press(Qt::Key_Return);
        EXPECT_EQ(pane.Path(), row.shownAfter);
        // started is filled by the fixture for each program launched; for the file, the command
        // line contains the file's host path.
        ASSERT_EQ(started.size(), row.started ? 1 : 0);
        if (row.started) {
            EXPECT_TRUE(started.first().contains(QString::fromUtf8(drive.host("docs/a.txt"))));
        }
    }
}

TEST_F(Interaction, AReadOnlyPaneCopiesButNeitherDeletesNorCutsNorPastes) {
    pane.setReadOnly(true);
    select({QStringLiteral("a.txt")});
    press(Qt::Key_Delete);
    // Neither Delete nor Ctrl+X acts: no confirmation is asked, the file stays, it gets no cut
    // mark and the clipboard stays empty.
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(windows->asked.isEmpty());
    EXPECT_TRUE(drive.exists("docs/a.txt"));
    EXPECT_FALSE(itemNamed(QStringLiteral("a.txt"))->Cut());
    EXPECT_FALSE(clipboardHasFiles());

    // Copying is still allowed in a read-only pane.
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clipboardHasFiles());
    pane.setPath(QStringLiteral("C:\\docs\\sub"));
    // Pasting into sub is refused, even with files on the clipboard.
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(drive.exists("docs/sub/a.txt"));
    EXPECT_TRUE(operations.empty());
}

TEST_F(Interaction, CutItemsAreFadedUntilTheListIsReadAgain) {
    select({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(itemNamed(QStringLiteral("a.txt"))->Cut());
    EXPECT_TRUE(itemNamed(QStringLiteral("b.txt"))->Cut());
    EXPECT_FALSE(itemNamed(QStringLiteral("sub"))->Cut());
    EXPECT_TRUE(clipboardHasFiles());
    // F5 rereads the list exactly once, and the reread items lose their cut marks.
    press(Qt::Key_F5);
    EXPECT_EQ(fills, 1);
    EXPECT_FALSE(itemNamed(QStringLiteral("a.txt"))->Cut());
}

TEST_F(Interaction, PastingReportsACopyOnlyWhenTheFirstNameIsAFileThatStillExists) {
    struct Row {
        const char* label;
        QStringList names;
        const char* verb;
        TDadShellOperations code;
    };
    // The expected report codes are plain numbers: the copied file has one code, while the copied
    // folder and the cut file share another.
    const Row rows[] = {
        {"copied files", {QStringLiteral("c.txt")}, "copy", 289},
        {"a copied folder", {QStringLiteral("folder")}, "copy", 290},
        {"cut files", {QStringLiteral("c.txt")}, "cut", 290},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        operations.clear();
        putOnClipboard(row.names, row.verb);
        // With nothing selected, the paste goes into the shown folder.
        pane.ClearSelection();
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(drive.exists("docs/" + row.names.first().toUtf8()));
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].code, row.code);
        EXPECT_EQ(operations[0].files, QStringList{"C:\\other\\" + row.names.first()});
        EXPECT_EQ(operations[0].destination, QStringLiteral("C:\\docs\\"));
        // Removes the pasted file so that the next row can paste c.txt again.
        QFile::remove(QString::fromUtf8(drive.host("docs/c.txt")));
    }
}

TEST_F(Interaction, TheDeleteKeyAsksOnceAndReportsTheFullPaths) {
    select({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // The fake confirmation answers no, so nothing is deleted or reported.
    windows->deleteAnswer = false;
    press(Qt::Key_Delete);
    EXPECT_EQ(windows->asked.size(), 1);
    EXPECT_TRUE(operations.empty());
    // All four entries remain: sub, tosub, a.txt and b.txt.
    EXPECT_EQ(pane.Items().Count(), 4);

    windows->deleteAnswer = true;
    press(Qt::Key_Delete);
    EXPECT_FALSE(drive.exists("docs/a.txt"));
    ASSERT_EQ(operations.size(), 1u);
    // Both files are deleted after one question and reported together, with their full paths.
    EXPECT_EQ(operations[0].code, 192);
    EXPECT_EQ(operations[0].files,
              (QStringList{QStringLiteral("C:\\docs\\a.txt"), QStringLiteral("C:\\docs\\b.txt")}));
    // The deleted item leaves the list at once, without a reread.
    EXPECT_EQ(itemNamed(QStringLiteral("a.txt")), nullptr); // gone at once
}

TEST_F(Interaction, F5ReadsAgainAndBackspaceGoesUpUnlessTheLinkForbidsIt) {
    // F5 rereads once whether it is pressed alone, with Control or with Alt.
    for (const auto modifiers : {Qt::NoModifier, Qt::ControlModifier, Qt::AltModifier}) {
        fills = 0;
        press(Qt::Key_F5, modifiers);
        EXPECT_EQ(fills, 1);
    }
    TDadShellLink link;
    // While the link forbids going up, Backspace stays in docs; once the link is removed, it goes
    // up to the root.
    link.setAllowGoingUp(false);
    pane.setShellLink(&link);
    press(Qt::Key_Backspace);
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\docs\\"));
    pane.setShellLink(nullptr);
    press(Qt::Key_Backspace);
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\"));
}

// F2, a new name typed into the editor and Enter.
class Rename : public Interaction {
protected:
    // F2 opens an editor inside the focus widget. Returns false when no editor appears, so callers
    // can check that a rename was refused.
    bool renameTo(const QString& caption, const QString& name) {
        select({caption});
        press(Qt::Key_F2);
        auto* editor = pane.focusWidget()->findChild<QLineEdit*>();
        if (!editor)
            return false;
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit and the reread that follows it are each queued, so two passes are needed.
        QCoreApplication::processEvents(); // the commit and the re-read come queued
        QCoreApplication::processEvents();
        return true;
    }
};

TEST_F(Rename, TheFileIsRenamedOnDiskAndReported) {
    struct Row {
        const char* label;
        ui::TViewStyle style;
        int fills;
    };
    // In report view only the item is updated, with no fill; icon view rereads the list once.
    for (const Row& row : {Row{"report view: the item alone", ui::TViewStyle::vsReport, 0},
                           Row{"icon view: read again", ui::TViewStyle::vsIcon, 1}}) {
        SCOPED_TRACE(row.label);
        pane.setViewStyle(row.style);
        // Each row creates old.txt anew and rereads, so that the item exists in the new view
        // style.
        drive.makeFile("docs/old.txt", "old");
        pane.FullRefresh();
        fills = 0;
        operations.clear();
        ASSERT_TRUE(renameTo(QStringLiteral("old.txt"), QStringLiteral("neu.txt")));
        EXPECT_FALSE(drive.exists("docs/old.txt"));
        EXPECT_EQ(read("docs/neu.txt"), QByteArray("old"));
        ASSERT_NE(itemNamed(QStringLiteral("neu.txt")), nullptr);
        EXPECT_EQ(pane.ItemPath(itemNamed(QStringLiteral("neu.txt"))),
                  QStringLiteral("C:\\docs\\neu.txt"));
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].code, 512);
        EXPECT_EQ(operations[0].files, QStringList{QStringLiteral("C:\\docs\\old.txt")});
        EXPECT_EQ(operations[0].destination, QStringLiteral("C:\\docs\\neu.txt"));
        EXPECT_EQ(fills, row.fills);
        // Removes the renamed file so that the next row starts from the same tree.
        QFile::remove(QString::fromUtf8(drive.host("docs/neu.txt")));
    }
}

TEST_F(Rename, ARefusedRenameLeavesTheItemAndTheFiles) {
    // b.txt already exists, so the rename is refused: both files keep their contents and nothing
    // is reported.
    ASSERT_TRUE(renameTo(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
    EXPECT_EQ(read("docs/a.txt"), QByteArray("a"));
    EXPECT_EQ(read("docs/b.txt"), QByteArray("b"));
    EXPECT_NE(itemNamed(QStringLiteral("a.txt")), nullptr);
    EXPECT_TRUE(operations.empty());
}

TEST_F(Rename, NoEditorInAReadOnlyPaneNorOnTheParentEntry) {
    pane.setShowParentFolder(true);
    select({QStringLiteral(" .. ")});
    // The parent entry cannot be edited, and a read-only pane opens no editor and is not left
    // editing.
    EXPECT_FALSE(itemNamed(QStringLiteral(" .. "))->EditCaption());
    pane.setReadOnly(true);
    EXPECT_FALSE(renameTo(QStringLiteral("a.txt"), QStringLiteral("x.txt")));
    EXPECT_FALSE(pane.IsEditing());
}

TEST_F(Interaction, ShiftF10ShowsTheShellMenuOfTheSelection) {
    select({QStringLiteral("a.txt")});
    // The fake menu picks the properties entry, and the properties call is recorded.
    menu.choose = QStringLiteral("Eigenschaften");
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu.shownCount, 1);
    EXPECT_EQ(propertiesShown, QList<int>{1});

    // With the shell menu off, Shift+F10 shows nothing, so the count stays at 1.
    pane.setShellContextMenu(false);
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu.shownCount, 1);
}

TEST_F(Interaction, ADeleteChosenFromTheMenuIsReported) {
    select({QStringLiteral("b.txt")});
    menu.choose = QStringLiteral("Löschen");
    // ShowShellContextMenu returns the verb that was chosen, and the delete runs and is reported
    // like one from the key.
    EXPECT_EQ(pane.ShowShellContextMenu(QPoint(5, 5)), QStringLiteral("delete"));
    EXPECT_FALSE(drive.exists("docs/b.txt"));
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].code, 192);
    EXPECT_EQ(operations[0].files, QStringList{QStringLiteral("C:\\docs\\b.txt")});
}

// The context menu of the window: by the keyboard for the selection, by the
// mouse for the item under it, the background menu on empty space.
TEST_F(Interaction, TheContextMenuFromKeyboardAndMouse) {
    // Icon view leaves room in the bottom-right corner for a point with no item on it.
    pane.setViewStyle(ui::TViewStyle::vsIcon);
    QWidget* view = pane.focusWidget();
    // Mouse context-menu events are sent to the scroll area's viewport, the widget that receives
    // the view's mouse events.
    QWidget* viewport = view->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    const auto rightClick = [&](QPoint inPane) {
        const QPoint inViewport = viewport->mapFrom(&pane, inPane);
        QContextMenuEvent event(QContextMenuEvent::Mouse, inViewport,
                                viewport->mapToGlobal(inViewport));
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Twenty pixels in from the bottom-right corner, checked to have no item under it.
    const QPoint empty(pane.width() - 20, pane.height() - 20);
    ASSERT_EQ(pane.GetItemAt(empty.x(), empty.y()), nullptr);

    // With no background menu set, a right click on empty space shows nothing.
    rightClick(empty); // no background menu: nothing
    EXPECT_EQ(menu.shownCount, 0);

    ui::TPopupMenu background;
    int backgroundShown = 0;
    background.OnPopup = [&](ui::TPopupMenu*) { ++backgroundShown; };
    background.Items().Add(QStringLiteral("Neu"));
    pane.setBackgroundPopupMenu(&background);
    rightClick(empty);
    EXPECT_EQ(backgroundShown, 1);
    // The fake menu records the captions of the background menu it showed.
    EXPECT_EQ(menu.shown, QStringList{QStringLiteral("Neu")});

    select({QStringLiteral("a.txt")});
    // Reset so the following counts start at zero.
    menu.shownCount = 0;
    rightClick(itemNamed(QStringLiteral("a.txt"))->DisplayRect(ui::TDisplayCode::drIcon).center());
    EXPECT_EQ(menu.shownCount, 1);
    EXPECT_TRUE(menu.shown.contains(QStringLiteral("Eigenschaften")));

    // A keyboard context event goes to the view itself and shows the shell menu of the selection,
    // not the background menu.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QCoreApplication::sendEvent(view, &key);
    EXPECT_EQ(menu.shownCount, 2);
    EXPECT_EQ(backgroundShown, 1);

    // With the shell's menu off, the application's own menu of the item.
    ui::TPopupMenu own;
    own.Items().Add(QStringLiteral("Eigenes"));
    // With the shell menu off, the keyboard event shows the pane's own item menu instead.
    pane.setPopupMenu(&own);
    pane.setShellContextMenu(false);
    QCoreApplication::sendEvent(view, &key);
    EXPECT_EQ(menu.shown, QStringList{QStringLiteral("Eigenes")});
    // Both menus are locals, so they are unset before they go out of scope.
    pane.setBackgroundPopupMenu(nullptr);
    pane.setPopupMenu(nullptr);
}

TEST_F(Interaction, ADoubleClickOnTheSelectedItemOpensItUnlessTheOwnerTakesDoubleClicks) {
    select({QStringLiteral("sub")});
    QWidget* viewport =
        pane.focusWidget()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    const auto doubleClick = [&](const QString& caption) {
        QTest::mouseDClick(
            viewport, Qt::LeftButton, Qt::NoModifier,
            viewport->mapFrom(&pane,
                              itemNamed(caption)->DisplayRect(ui::TDisplayCode::drLabel).center()));
    };
    int ownerDoubleClicks = 0;
    // While the owner handles double clicks, the pane does not open the folder.
    pane.OnDblClick = [&](ui::TListView*) { ++ownerDoubleClicks; };
    doubleClick(QStringLiteral("sub"));
    EXPECT_EQ(ownerDoubleClicks, 1);
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\docs\\"));

    pane.OnDblClick = nullptr;
    // Without a handler, double-clicking the selected folder opens it in the pane.
    doubleClick(QStringLiteral("sub"));
    EXPECT_EQ(pane.Path(), QStringLiteral("C:\\docs\\sub\\"));
}

TEST_F(Interaction, TheInfoTipOfTheItemUnderTheMouse) {
    pane.setShowParentFolder(true);
    QWidget* viewport =
        pane.focusWidget()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(viewport, nullptr);
    QString handed;
    // The handler gets the pane's tip text and may change it. The appended suffix has to show up
    // in the visible tooltip.
    pane.OnInfoTip = [&](ui::TListView*, ui::TListItem*, QString& tip) {
        handed = tip;
        tip += QStringLiteral(" (geprüft)");
    };
    const auto hover = [&](const QString& caption) {
        const QPoint at = viewport->mapFrom(
            &pane, itemNamed(caption)->DisplayRect(ui::TDisplayCode::drLabel).center());
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
    };
    hover(QStringLiteral("a.txt"));
    // With ShowHint off, the handler is never called.
    EXPECT_TRUE(handed.isEmpty()); // ShowHint off

    pane.setShowHint(true);
    hover(QStringLiteral("a.txt"));
    EXPECT_FALSE(handed.isEmpty());
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral(" (geprüft)")));

    handed.clear();
    // The parent entry has no tip: the handler is not called, and the tooltip already shown hides
    // within two seconds.
    hover(QStringLiteral(" .. "));
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

} // namespace
