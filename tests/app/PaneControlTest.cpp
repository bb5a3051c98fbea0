/*
 * Drives the real main window's pane handling through real keys, mouse clicks, menu actions and
 * direct calls to its handlers, over a tree of one folder "dir" holding a subfolder and two files.
 * Each test starts from the fixture's shown window with the left pane on C:\dir. It then checks
 * what can be seen: the pane's path and selection, the label and status line, whether the drive
 * menus are open, the keys that reach the pane's own handling, and the error boxes the fixture
 * records. Dialogs are answered through answerNextModal before the call that opens them, because
 * the modal dialog blocks that call. Some tests change the host tree directly and then refresh the
 * pane to pick up the change.
 */
#include "MainWindowFixture.h"
#include "dialogs/FilterFUnit.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"
#include "work/ThreadPool.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Supplies the tree and puts the left pane on C:\dir. The right pane stays where the window put it
// at start.
class PaneControl : public MainWindowFixture {
protected:
    // C:\dir shows three items, which the filter test counts. a.txt holds "hello", five bytes,
    // which the checked totals report as "5 Bytes" and the status line as "1 KB". inner.txt is
    // empty, so checking "sub" adds a file but no bytes.
    void makeTree() override {
        drive.makeDir("dir");
        drive.makeDir("dir/sub");
        drive.makeFile("dir/sub/inner.txt");
        drive.makeFile("dir/a.txt", "hello");
        drive.makeFile("dir/b.txt");
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        // After a fatal failure in the base SetUp, form may be missing or not shown, and left()
        // would dereference it, so nothing more is done.
        if (HasFatalFailure())
            return;
        left()->setPath(QStringLiteral("C:\\dir"));
    }
    // Processing events lets the focus change reach the window's handlers, for example its
    // tracking of the active pane. The widget returned is the one that really holds focus, the
    // pane's inner view, which is where key events must be sent.
    QWidget* focusIn(TDadShellList* pane) {
        pane->setFocus();
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }
    // The key as the pane's own handling sees it after the main window's handler.
    void watchKeys(TDadShellList* pane, std::vector<ui::TVirtualKey>& seen) {
        // The existing handler is copied into the wrapper and runs first. The recorded key is
        // therefore what remains after the main window's handler has replaced it, zeroed it or
        // left it alone. seen is captured by reference and must outlive the handler's use within
        // the test.
        auto handler = pane->OnKeyDown;
        pane->OnKeyDown = [handler, &seen](ui::TListView* view, ui::TVirtualKey& key,
                                           ui::TShiftState shift) {
            // Whether the key is a modifier is decided before the handler runs, because the
            // handler may change key. Presses of Shift, Ctrl and Alt themselves are not recorded,
            // so one keyClick with modifiers leaves exactly one entry.
            const bool modifier =
                key == ui::VK_SHIFT || key == ui::VK_CONTROL || key == ui::VK_MENU;
            handler(view, key, shift);
            if (!modifier)
                seen.push_back(key);
        };
    }
};

// The three characters of "C:\", the 46 x's and the trailing backslash make 50 characters. The
// label keeps the right 45, so the first five are dropped.
TEST_F(PaneControl, TheLabelShowsTheLast45Characters) {
    // C:\ + 46 characters + \ = a path of 50 characters.
    const QByteArray name = QByteArray(46, 'x');
    drive.makeDir(name);
    // The label follows the pane's change reports, as selecting the first item gives one.
    left()->setPath(QStringLiteral("C:\\") + QString::fromLatin1(name));
    drive.makeFile(name + "/f");
    left()->FullRefresh();
    left()->Items()[0]->setSelected(true);
    const QString path = left()->Path();
    ASSERT_EQ(path.size(), 50);
    EXPECT_EQ(form->Label1->text(), path.right(45));

    // A character of several bytes counts once and is never cut in two.
    const QByteArray umlauts = QByteArray(20, 'y') + QByteArray("\xc3\xa4").repeated(26);
    drive.makeDir(umlauts);
    drive.makeFile(umlauts + "/f");
    left()->setPath(QStringLiteral("C:\\") + QString::fromUtf8(umlauts));
    left()->Items()[0]->setSelected(true);
    // A length of 45 that ends in "ä\" shows that characters were counted, not bytes.
    EXPECT_EQ(form->Label1->text().size(), 45);
    EXPECT_TRUE(form->Label1->text().endsWith(QStringLiteral("ä\\")));
}

TEST_F(PaneControl, DoubleClickOpensFoldersOnly) {
    selectOnly(left(), {"a.txt"});
    form->DadShellList1DblClick();
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_TRUE(item(left(), "a.txt")->Selected());

    selectOnly(left(), {"sub"});
    // A real double-click on the item.
    QWidget* view = focusIn(left());
    ASSERT_NE(view, nullptr);
    // Qt item views take mouse input on their viewport child, and the view itself is the fallback.
    // The label rectangle is in pane coordinates, hence mapFrom(left()).
    QWidget* viewport = view->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    const QPoint at = item(left(), "sub")->DisplayRect(ui::TDisplayCode::drLabel).center();
    QTest::mouseDClick(viewport ? viewport : view, Qt::LeftButton, {},
                       (viewport ? viewport : view)->mapFrom(left(), at));
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\sub\\"));
    ASSERT_EQ(left()->Items().Count(), 1);
    // sub holds only inner.txt, so Items()[0] is that file, selected on entry.
    EXPECT_TRUE(left()->Items()[0]->Selected()); // the first-item rule
}

TEST_F(PaneControl, ASelectionStartingWithAFolderGoesToTheDefaultVerb) {
    QByteArray verb;
    QStringList names;
    // Replacing OnInvokeVerb records what the window hands on instead of running a verb. The names
    // are sorted before comparing because the test does not fix their order.
    left()->OnInvokeVerb = [&](TDadShellList*, const QByteArray& v, const QStringList& selection) {
        verb = v;
        names = selection;
    };
    selectOnly(left(), {"sub", "a.txt", "b.txt"});
    form->DadShellList1DblClick();
    EXPECT_EQ(verb, QByteArray("default"));
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.txt", "sub"}));
}

TEST_F(PaneControl, EnterOpensAFolderThroughTheKeyPress) {
    selectOnly(left(), {"sub"});
    // Enter acts on the focused item, so sub is made focused as well as selected.
    item(left(), "sub")->setFocused(true);
    QTest::keyClick(focusIn(left()), Qt::Key_Return);
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\sub\\"));

    // The pane's own Enter and the window's key press both open: a folder of
    // the same name inside is not entered as well.
    drive.makeDir("dir/sub/sub");
    left()->setPath(QStringLiteral("C:\\dir"));
    selectOnly(left(), {"sub"});
    item(left(), "sub")->setFocused(true);
    QTest::keyClick(focusIn(left()), Qt::Key_Return);
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\sub\\"));
}

// Enter (plain, shifted or with Ctrl: the pane's own Enter) and a left
// double-click open the selected folder; Alt+Enter asks for its properties.
TEST_F(PaneControl, OnlyEnterAndALeftDoubleClickOpen) {
    enum Kind { Key, DoubleClick };
    const struct {
        const char* what;
        Kind kind;
        int keyOrButton;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {"Enter", Key, Qt::Key_Return, Qt::NoModifier, true},
        {"Shift+Enter", Key, Qt::Key_Return, Qt::ShiftModifier, true},
        {"Ctrl+Enter", Key, Qt::Key_Return, Qt::ControlModifier, true},
        {"Alt+Enter", Key, Qt::Key_Return, Qt::AltModifier, false},
        {"left double-click", DoubleClick, Qt::LeftButton, Qt::NoModifier, true},
        {"right double-click", DoubleClick, Qt::RightButton, Qt::NoModifier, false},
        {"middle double-click", DoubleClick, Qt::MiddleButton, Qt::NoModifier, false},
    };
    // Path, selection and focused item are reset in every case, so a case that opened sub does not
    // start the next one inside it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        left()->setPath(QStringLiteral("C:\\dir"));
        selectOnly(left(), {"sub"});
        item(left(), "sub")->setFocused(true);
        QWidget* view = focusIn(left());
        ASSERT_NE(view, nullptr);
        if (c.kind == Key) {
            // keyOrButton holds either a Qt::Key or a Qt::MouseButton, and kind says which cast
            // applies.
            QTest::keyClick(view, static_cast<Qt::Key>(c.keyOrButton), c.modifiers);
        } else {
            QWidget* viewport = view->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
            QWidget* target = viewport ? viewport : view;
            const QPoint at = item(left(), "sub")->DisplayRect(ui::TDisplayCode::drLabel).center();
            QTest::mouseDClick(target, static_cast<Qt::MouseButton>(c.keyOrButton), c.modifiers,
                               target->mapFrom(left(), at));
        }
        QCoreApplication::processEvents();
        // closeAllWindows also closes the main form, so it is shown again before the path is
        // checked and before the next case.
        QApplication::closeAllWindows(); // a context menu a right click may have opened
        form->show();
        EXPECT_EQ(left()->Path(),
                  c.opens ? QStringLiteral("C:\\dir\\sub\\") : QStringLiteral("C:\\dir\\"));
    }
}

// A key the main window replaced by a Space (after opening a drive menu, or
// a copy) must leave the selection as it was: the commands act on it.
TEST_F(PaneControl, AReplacedKeyLeavesTheSelectionAlone) {
    QWidget* view = focusIn(left());
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Alt+F1", Qt::Key_F1, Qt::AltModifier},
        {"Alt+F2", Qt::Key_F2, Qt::AltModifier},
        {"F5", Qt::Key_F5, Qt::NoModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        selectOnly(left(), {"a.txt"});
        // b.txt is focused but not selected. A Space reaching the pane at the focused item would
        // show up as b.txt selected or as a second selected item.
        item(left(), "b.txt")->setFocused(true);
        QTest::keyClick(view, c.key, c.modifiers);
        QCoreApplication::processEvents();
        // Alt+F1 and Alt+F2 open a drive menu. Hiding both menus means the next case starts with
        // none open.
        form->PopupMenu1->hide();
        form->PopupMenu2->hide();
        EXPECT_EQ(left()->SelCount(), 1);
        EXPECT_TRUE(item(left(), "a.txt")->Selected());
        EXPECT_FALSE(item(left(), "b.txt")->Selected());
    }
}

TEST_F(PaneControl, ADriveButtonIsDownOnlyWhileItsMenuIsOpen) {
    for (QToolButton* button : {form->DriveBtn1, form->DriveBtn2}) {
        QMenu* menu = button == form->DriveBtn1 ? form->PopupMenu1 : form->PopupMenu2;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isCheckable());
        // The button is not checkable, so isDown is its only state. Two rounds show it comes up on
        // every close and goes down again on the next click.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_TRUE(menu->isVisible());
            EXPECT_TRUE(button->isDown());
            menu->hide();
            QCoreApplication::processEvents();
            EXPECT_FALSE(button->isDown());
        }
    }
}

// Entering a folder makes its first item selected and current, so the next
// key acts from it: Enter, Down, Enter opens the second folder.
TEST_F(PaneControl, EnteringAFolderMakesItsFirstItemCurrent) {
    drive.makeDir("tree");
    drive.makeDir("tree/eins");
    drive.makeDir("tree/zwei");
    drive.makeDir("tree/drei");
    left()->setPath(QStringLiteral("C:\\"));
    selectOnly(left(), {"tree"});
    item(left(), "tree")->setFocused(true);
    QWidget* view = focusIn(left());
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(left()->Path(), QStringLiteral("C:\\tree\\"));
    EXPECT_EQ(left()->ItemFocused(), left()->Items()[0]);
    QTest::keyClick(view, Qt::Key_Down);
    // The items list as drei, eins, zwei, so Down from the first item moves to eins.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\tree\\eins\\")); // drei, eins, zwei
    form->ParentButton->click();
    EXPECT_EQ(left()->ItemFocused(), left()->Items()[0]);
    QTest::keyClick(focusIn(left()), Qt::Key_End);
    EXPECT_EQ(left()->ItemFocused(), left()->Items()[2]);
}

// The label and the status line follow every fill, also one that sends no
// change report: an empty folder, a re-read whose selected file is gone.
TEST_F(PaneControl, TheLabelAndTheStatusLineFollowEveryFill) {
    drive.makeDir("leer");
    // An empty folder sends no change report. The label still shows the path with its trailing
    // backslash, and the status line is blank.
    left()->setPath(QStringLiteral("C:\\leer"));
    EXPECT_EQ(left()->Items().Count(), 0);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("C:\\leer\\"));
    EXPECT_EQ(form->StatusBar2->currentMessage(), QString());

    left()->setPath(QStringLiteral("C:\\dir"));
    selectOnly(left(), {"a.txt"});
    ASSERT_TRUE(form->StatusBar2->currentMessage().startsWith(QStringLiteral("a.txt;")));
    // The file is removed on the host behind the pane. The Neulesen1 action then re-reads the
    // folder, and the selection that pointed at a.txt is gone.
    ASSERT_EQ(::unlink(drive.host("dir/a.txt").constData()), 0);
    form->findChild<QAction*>(QStringLiteral("Neulesen1"))->trigger();
    EXPECT_EQ(left()->SelCount(), 0);
    EXPECT_EQ(form->StatusBar2->currentMessage(), QString());
}

// Reserved characters are drawn as themselves and control characters as
// visible symbols; the names handed on keep their stand-ins.
TEST_F(PaneControl, OddNamesAreShownReadably) {
    drive.makeDir("odd");
    // A name with ':' and '?', and names with a newline and a tab. The drawn rows are sorted
    // because their order is not part of the check.
    drive.makeFile("odd/a:b?c");
    drive.makeFile("odd/zeile\neu");
    drive.makeFile("odd/tab\tname");
    left()->setPath(QStringLiteral("C:\\odd"));
    QStringList shown;
    for (int i = 0; i < left()->Items().Count(); ++i)
        shown.append(left()->Items()[i]->Caption());
    QAbstractItemView* view = left()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    QStringList drawn;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        drawn.append(view->model()->index(row, 0).data(Qt::DisplayRole).toString());
    drawn.sort();
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("a:b?c"), QStringLiteral("tab\u2409name"),
                                  QStringLiteral("zeile\u240Aeu")}));
    // The captions keep the stand-ins that map back to the host names.
    EXPECT_TRUE(shown.contains(QString(QStringLiteral("a")) + QChar(0xF000 + ':') +
                               QStringLiteral("b") + QChar(0xF000 + '?') + QStringLiteral("c")));
}

// A folder removed from outside fails to open with one box; right after it,
// opening an existing folder and the parent button work as before.
TEST_F(PaneControl, OpeningWorksAgainRightAfterAFailedOpen) {
    // gone is created and listed, then removed on the host, so the pane still shows it but cannot
    // open it.
    drive.makeDir("dir/gone");
    left()->FullRefresh();
    selectOnly(left(), {"gone"});
    ASSERT_EQ(::rmdir(drive.host("dir/gone").constData()), 0);
    // The handler runs inside ui::guarded, the wrapper through which Qt's double-click reaches it.
    // The failure ends as exactly one recorded box, and the path stays at C:\dir\.
    ui::guarded([&] { form->DadShellList1DblClick(); }); // as Qt's double-click reaches it
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\"));

    left()->FullRefresh();
    selectOnly(left(), {"sub"});
    form->DadShellList1DblClick();
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\sub\\"));
    form->ParentButton->click();
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(PaneControl, KeyTable) {
    std::vector<ui::TVirtualKey> seen;
    watchKeys(left(), seen);
    int leftMenu = 0, rightMenu = 0;
    // aboutToShow counts each time a drive menu opens, separately for the left and the right one.
    QObject::connect(form->PopupMenu1, &QMenu::aboutToShow, [&] { ++leftMenu; });
    QObject::connect(form->PopupMenu2, &QMenu::aboutToShow, [&] { ++rightMenu; });
    QWidget* view = focusIn(left());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ui::TVirtualKey after; // what the pane sees afterwards
        // after is VK_SPACE where the window ran a command and replaced the key, 0 where the
        // command consumed it, and the key itself where the window passed it on.
        int leftMenus, rightMenus;
    } cases[] = {
        {Qt::Key_F2, Qt::AltModifier, ui::VK_SPACE, 0,
         1}, // the right pane's menu, from the left pane
        {Qt::Key_F1, Qt::AltModifier, ui::VK_SPACE, 1, 0},
        {Qt::Key_F5, Qt::NoModifier, ui::VK_SPACE, 0, 0}, // copies, then a Space
        {Qt::Key_F5, Qt::ShiftModifier, ui::VK_SPACE, 0, 0},
        {Qt::Key_F5, Qt::ControlModifier, ui::VK_F5, 0, 0}, // no command: the pane re-reads
        {Qt::Key_F5, Qt::AltModifier, ui::VK_F5, 0, 0},
        {Qt::Key_F2, Qt::NoModifier, ui::VK_F2, 0, 0},
        {Qt::Key_F3, Qt::NoModifier, ui::VK_F3, 0, 0},
        // The delete command ran: the pane's own Delete must not ask again.
        {Qt::Key_Delete, Qt::NoModifier, 0, 0, 0},
        {Qt::Key_F8, Qt::ShiftModifier, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        seen.clear();
        leftMenu = rightMenu = 0;
        QTest::keyClick(view, c.key, c.modifiers);
        QCoreApplication::processEvents();
        form->PopupMenu1->hide();
        form->PopupMenu2->hide();
        // Modifiers are filtered out by watchKeys, so every keyClick must leave exactly one
        // recorded key.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.after);
        EXPECT_EQ(leftMenu, c.leftMenus);
        EXPECT_EQ(rightMenu, c.rightMenus);
    }
}

TEST_F(PaneControl, DriveMenus) {
    QStringList captions;
    for (QAction* action : form->PopupMenu1->actions())
        captions.append(action->text());
    // Each drive menu lists the single drive C:\.
    EXPECT_EQ(captions, QStringList{"C:\\"});
    EXPECT_EQ(form->PopupMenu2->actions().size(), 1);

    int fills = 0;
    right()->OnPopulated = [&](TDadShellList*) { ++fills; };
    ASSERT_GT(right()->Items().Count(), 1);
    form->DriveClick2(form->PopupMenu2->actions()[0]); // the drive it already shows
    EXPECT_EQ(fills, 0);
    // Choosing from the left menu moves the left pane to the root and makes it the active pane,
    // index 0.
    form->DriveClick1(form->PopupMenu1->actions()[0]);
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\"));
    EXPECT_EQ(form->ActivePane, 0);
}

TEST_F(PaneControl, FilterDialog) {
    left()->setFilter(QStringLiteral("*.txt"));
    answerNextModal([](QWidget* dialog) {
        auto* filter = static_cast<TFilterForm*>(dialog);
        filter->Edit1->setText(QStringLiteral("b*"));
        // Escape cancels, and the filter stays "*.txt" even though the text was changed.
        QTest::keyClick(filter, Qt::Key_Escape);
    });
    form->Filter1Click();
    EXPECT_EQ(left()->Filter(), QStringLiteral("*.txt"));

    answerNextModal([](QWidget* dialog) {
        auto* filter = static_cast<TFilterForm*>(dialog);
        EXPECT_EQ(filter->Edit1->text(), QStringLiteral("*.txt"));
        filter->Edit1->clear();
        // Return on an empty text sets the filter to "*", so all three items of C:\dir show.
        QTest::keyClick(filter, Qt::Key_Return);
    });
    form->Filter1Click();
    EXPECT_EQ(left()->Filter(), QStringLiteral("*"));
    EXPECT_EQ(left()->Items().Count(), 3);

    QString shown;
    answerNextModal([&](QWidget* dialog) {
        shown = static_cast<TFilterForm*>(dialog)->Edit1->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    form->Filter1Click();
    EXPECT_EQ(shown, QStringLiteral("*"));
}

TEST_F(PaneControl, StatusLine) {
    selectOnly(left(), {"a.txt"});
    const QString status = form->StatusBar2->currentMessage();
    // The status line reads name, size, date and time separated by "; ". The five-byte a.txt shows
    // as 1 KB, and the length matches a date pattern of fixed width.
    EXPECT_TRUE(status.startsWith(QStringLiteral("a.txt; 1 KB; "))) << status.toStdString();
    EXPECT_EQ(status.size(), QStringLiteral("a.txt; 1 KB; dd.MM.yyyy hh:mm").size());
    selectOnly(left(), {"sub"});
    // A folder leaves the size field empty, giving "sub; ; ". Deselecting it clears the line.
    EXPECT_TRUE(form->StatusBar2->currentMessage().startsWith(QStringLiteral("sub; ; ")));
    item(left(), "sub")->setSelected(false);
    EXPECT_EQ(form->StatusBar2->currentMessage(), QString());
}

TEST_F(PaneControl, TabMovesToTheOtherPaneAndTheBarsFollow) {
    const auto barColour = [](QWidget* bar) { return bar->palette().color(QPalette::Window); };
    QWidget* view = focusIn(left());
    EXPECT_EQ(form->ActivePane, 0);
    // The bar of the active pane is blue and the other grey: Panel13 goes with the left pane and
    // Panel6 with the right. Tab swaps both the focus and the colours.
    EXPECT_EQ(barColour(form->Panel13), QColor(0, 0, 255));
    EXPECT_EQ(barColour(form->Panel6), QColor(128, 128, 128));
    QTest::keyClick(view, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(right()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(form->ActivePane, 1);
    EXPECT_EQ(barColour(form->Panel6), QColor(0, 0, 255));
    EXPECT_EQ(barColour(form->Panel13), QColor(128, 128, 128));
}

TEST_F(PaneControl, ParentButtonAndListStyles) {
    left()->setPath(QStringLiteral("C:\\dir\\sub"));
    form->ParentButton->click();
    EXPECT_EQ(left()->Path(), QStringLiteral("C:\\dir\\"));
    EXPECT_EQ(left()->SelCount(), 1);
    EXPECT_TRUE(left()->Items()[0]->Selected());
    // Both list-style actions are checked on the right pane's ViewStyle.
    form->findChild<QAction*>(QStringLiteral("EinfacheListe2"))->trigger();
    EXPECT_EQ(right()->ViewStyle(), ui::TViewStyle::vsList);
    form->findChild<QAction*>(QStringLiteral("DetailierteListe1"))->trigger();
    EXPECT_EQ(right()->ViewStyle(), ui::TViewStyle::vsReport);
}

TEST_F(PaneControl, ThumbnailsSwitchTheActivePaneAndBack) {
    QAction* thumbnails = form->findChild<QAction*>(QStringLiteral("Miniaturansichten1"));
    ASSERT_TRUE(thumbnails);
    EXPECT_EQ(thumbnails->text(), QStringLiteral("Miniaturansichten"));
    EXPECT_FALSE(thumbnails->isChecked());
    QMenu* options = nullptr;
    for (QAction* menu : form->menuBar()->actions())
        if (menu->text() == QStringLiteral("Optionen"))
            options = menu->menu();
    ASSERT_TRUE(options);
    // Thumbnails is the second-to-last entry of the Optionen menu; the checkbox action is the
    // last.
    EXPECT_EQ(options->actions().at(options->actions().size() - 2), thumbnails);

    form->findChild<QAction*>(QStringLiteral("EinfacheListe2"))->trigger();
    focusIn(right());
    // Thumbnails act on the pane with focus. They turn the right pane to icon style, and a second
    // trigger restores the list style it had, while the left pane stays in report style.
    thumbnails->trigger();
    EXPECT_TRUE(right()->Thumbnails());
    EXPECT_EQ(right()->ViewStyle(), ui::TViewStyle::vsIcon);
    EXPECT_TRUE(thumbnails->isChecked());
    EXPECT_FALSE(left()->Thumbnails());
    EXPECT_EQ(left()->ViewStyle(), ui::TViewStyle::vsReport);

    // The check follows the active pane.
    focusIn(left());
    // The menu is never opened here, so aboutToShow is emitted by hand to make the check follow
    // the now active left pane.
    emit options->aboutToShow();
    EXPECT_FALSE(thumbnails->isChecked());
    focusIn(right());
    thumbnails->trigger();
    EXPECT_FALSE(right()->Thumbnails());
    EXPECT_EQ(right()->ViewStyle(), ui::TViewStyle::vsList);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST_F(PaneControl, CheckBoxesOfTheActivePaneShowTheCheckedTotals) {
    // The folder-size pool must exist before a folder is checked. The scope guard destroys the
    // pools even when an ASSERT returns early.
    work::CreateThreadPools();
    const auto pools = qScopeGuard([] { work::DestroyThreadPools(); });
    QAction* checkboxes = form->findChild<QAction*>(QStringLiteral("Kontrollkstchen1"));
    ASSERT_TRUE(checkboxes);
    EXPECT_EQ(checkboxes->text(), QStringLiteral("Kontrollkästchen"));
    EXPECT_FALSE(checkboxes->isChecked());
    EXPECT_FALSE(left()->Checkboxes());
    QMenu* options = nullptr;
    for (QAction* menu : form->menuBar()->actions())
        if (menu->text() == QStringLiteral("Optionen"))
            options = menu->menu();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->actions().back(), checkboxes);

    left()->setPath(QStringLiteral("C:\\dir"));
    focusIn(left());
    checkboxes->trigger();
    ASSERT_TRUE(left()->Checkboxes());
    EXPECT_FALSE(right()->Checkboxes());
    EXPECT_TRUE(checkboxes->isChecked());
    selectOnly(left(), {QStringLiteral("b.txt")});
    // Selecting a file with no item checked shows totals of zero.
    EXPECT_TRUE(form->StatusBar2->currentMessage().endsWith(
        QStringLiteral("; 0 Dateien, 0 Ordner, 0 Bytes")))
        << form->StatusBar2->currentMessage().toStdString();

    // Checking a.txt counts one file of five bytes.
    left()->ToggleCheck(item(left(), QStringLiteral("a.txt")));
    EXPECT_TRUE(form->StatusBar2->currentMessage().endsWith(
        QStringLiteral("; 1 Dateien, 0 Ordner, 5 Bytes")))
        << form->StatusBar2->currentMessage().toStdString();
    // A folder's sum comes from the folder-size pool.
    left()->ToggleCheck(item(left(), QStringLiteral("sub")));
    // A folder's sum arrives from the pool later, so the status line is polled. inner.txt adds a
    // file but no bytes, giving 2 files, 1 folder and 5 bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return form->StatusBar2->currentMessage().endsWith(
            QStringLiteral("; 2 Dateien, 1 Ordner, 5 Bytes"));
    })) << form->StatusBar2->currentMessage().toStdString();

    // Turning the checkboxes off takes the totals out of the status line.
    checkboxes->trigger();
    EXPECT_FALSE(left()->Checkboxes());
    EXPECT_FALSE(form->StatusBar2->currentMessage().contains(QStringLiteral("Dateien")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}
