// Marking a pane's items by masks and inverting the marking, through the main
// window's commands, keys and menu items.

#include "MainWindowFixture.h"
#include "dialogs/SelectFUnit.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Marking : public MainWindowFixture {
protected:
    void makeTree() override {
        drive.makeDir("dir");
        drive.makeDir("dir/sub");
        drive.makeDir("dir/x.d"); // a folder whose name has a dot
        drive.makeFile("dir/a.txt");
        drive.makeFile("dir/b.txt");
        drive.makeFile("dir/ c.txt"); // a name that begins with a blank
        drive.makeFile("dir/readme");
        drive.makeDir("empty");
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        left()->setPath(QStringLiteral("C:\\dir"));
        right()->setPath(QStringLiteral("C:\\dir"));
        ASSERT_EQ(left()->Items().Count(), 6);
    }
    // The captions of the marked items, sorted.
    QStringList marked(TDadShellList* pane) {
        QStringList result;
        for (int i = 0; i < pane->Items().Count(); ++i) {
            if (pane->Items()[i]->Selected())
                result.append(pane->Items()[i]->Caption());
        }
        result.sort();
        return result;
    }
    QAction* menuItem(const char* name) { return form->findChild<QAction*>(QLatin1String(name)); }
    // Answers the marking dialog: types the text and presses Enter.
    void answerMarkingDialog(const QString& text) {
        answerNextModal([text](QWidget* dialog) {
            auto* select = static_cast<TSelectForm*>(dialog);
            select->Edit1->setText(text);
            QTest::keyClick(select->Edit1, Qt::Key_Return);
        });
    }
};

TEST_F(Marking, MaskTexts) {
    const struct {
        const char* row;
        QByteArray masks;
        QStringList marked;
    } cases[] = {
        {"the default takes folders with a dot too", "*.*", {" c.txt", "a.txt", "b.txt", "x.d"}},
        {"a comma alone joins two masks", "*.txt,readme", {" c.txt", "a.txt", "b.txt", "readme"}},
        {"a blank after the comma belongs to the next mask",
         "*.txt, readme",
         {" c.txt", "a.txt", "b.txt"}},
        {"a mask that begins with a blank", "a.txt, c.txt", {" c.txt", "a.txt"}},
        {"later masks only add", "a*,b*,a*", {"a.txt", "b.txt"}},
        {"empty masks are skipped", ",,a.txt,,b.txt,", {"a.txt", "b.txt"}},
        {"folders match like files", "s*", {"sub"}},
        {"commas only mark nothing", ",,", {}},
        {"an empty text marks nothing", "", {}},
        {"a mask nothing matches", "*.doc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        left()->SelectAll(); // nothing marked before stays
        form->SelectFiles1(c.masks);
        EXPECT_EQ(marked(left()), c.marked);
        EXPECT_EQ(left()->SelCount(), c.marked.size());
    }
    EXPECT_EQ(marked(right()), QStringList{});
    EXPECT_TRUE(boxes.isEmpty());
}

// Captions go to the masks as 8-bit text: a name's bytes that are not UTF-8
// come back as they were, each one character.
TEST_F(Marking, NamesThatAreNotUtf8) {
    drive.makeFile(QByteArray("dir/\xFF.txt"));
    drive.makeFile(QByteArray("dir/\xC3\xA4.txt"));
    left()->FullRefresh();
    ASSERT_EQ(left()->Items().Count(), 8);
    form->SelectFiles1("?.txt");
    EXPECT_EQ(marked(left()),
              (QStringList{"a.txt", "b.txt", "\u00E4.txt", kernel::ansiToWide("\xFF.txt")}));
    form->SelectFiles1("\xFF*");
    ASSERT_EQ(left()->SelCount(), 1);
    EXPECT_EQ(kernel::wideToAnsi(left()->Selected()->Caption()), QByteArray("\xFF.txt"));
}

TEST_F(Marking, InvertingFlipsFilesAndKeepsFolders) {
    selectOnly(left(), {"a.txt", "sub"});
    form->Markierungumkehren(left());
    EXPECT_EQ(marked(left()), (QStringList{" c.txt", "b.txt", "readme", "sub"}));
    form->Markierungumkehren(left());
    EXPECT_EQ(marked(left()), (QStringList{"a.txt", "sub"}));
    EXPECT_EQ(marked(right()), QStringList{});
}

TEST_F(Marking, InvertingKeepsTheParentEntry) {
    left()->setShowParentFolder(true);
    left()->FullRefresh();
    ASSERT_NE(item(left(), QStringLiteral(" .. ")), nullptr);
    left()->ClearSelection();
    form->Markierungumkehren(left());
    EXPECT_EQ(marked(left()), (QStringList{" c.txt", "a.txt", "b.txt", "readme"}));
}

TEST_F(Marking, AnEmptyPane) {
    left()->setPath(QStringLiteral("C:\\empty"));
    ASSERT_EQ(left()->Items().Count(), 0);
    form->Markierungumkehren(left());
    form->SelectFiles1("*.*,[]");
    EXPECT_EQ(left()->SelCount(), 0);
    EXPECT_TRUE(boxes.isEmpty()); // no item, so no mask was matched
}

TEST_F(Marking, TheKeysAndTheMenuItemsActInTheActivePane) {
    // The right pane is active; the mouse was last over the left one.
    right()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->ActivePane, 1);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(left(), &enter);

    answerMarkingDialog(QStringLiteral("a*"));
    menuItem("Markieren1")->trigger();
    EXPECT_EQ(marked(right()), QStringList{"a.txt"});
    EXPECT_EQ(marked(left()), QStringList{});

    menuItem("Markierungumkehren1")->trigger();
    EXPECT_EQ(marked(right()), (QStringList{" c.txt", "b.txt", "readme"}));

    // The numeric-pad keys of the key table, in the pane that has them.
    right()->setFocus();
    QCoreApplication::processEvents();
    QWidget* view = right()->focusWidget();
    ASSERT_TRUE(view);
    answerMarkingDialog(QStringLiteral("b*"));
    QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(marked(right()), QStringList{"b.txt"});
    QTest::keyClick(view, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(marked(right()), (QStringList{" c.txt", "a.txt", "readme"}));
    EXPECT_EQ(marked(left()), QStringList{});
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Marking, CancellingKeepsTheMarkingAndTheTypedText) {
    selectOnly(left(), {"a.txt"});
    answerNextModal([](QWidget* dialog) {
        auto* select = static_cast<TSelectForm*>(dialog);
        EXPECT_EQ(select->Edit1->text(), QStringLiteral("*.*"));
        select->Edit1->setText(QStringLiteral("b*"));
        QTest::keyClick(select, Qt::Key_Escape);
    });
    form->Markieren(left());
    EXPECT_EQ(marked(left()), QStringList{"a.txt"});
    EXPECT_EQ(form->SelectForm->Edit1->text(), QStringLiteral("b*"));
}

TEST_F(Marking, ABadMaskKeepsTheMarksOfTheMasksBeforeIt) {
    left()->setFocus();
    QCoreApplication::processEvents();
    answerMarkingDialog(QStringLiteral("a*,[]x,b*"));
    menuItem("Markieren1")->trigger();
    EXPECT_EQ(marked(left()), QStringList{"a.txt"});
    EXPECT_EQ(boxes, QStringList{"Datei-Manager: '[]x' ist eine ungültige Maske für (2)."});
    // The status line was worked out after the error, for what stays marked.
    EXPECT_TRUE(form->StatusBar2->currentMessage().startsWith(QStringLiteral("a.txt; ")));
    // The list is out of its update bracket: the marks show.
    QAbstractItemView* view = left()->findChild<QAbstractItemView*>();
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
}

// Marking many items is one batch: the view's selection changes once, and
// the status line goes straight to its final text.
TEST_F(Marking, OneBatchForTheWholeMarking) {
    selectOnly(left(), {"sub"});
    ASSERT_TRUE(form->StatusBar2->currentMessage().startsWith(QStringLiteral("sub; ")));
    QAbstractItemView* view = left()->findChild<QAbstractItemView*>();
    int selectionChanges = 0;
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged,
                     [&] { ++selectionChanges; });
    QStringList messages;
    QObject::connect(form->StatusBar2, &QStatusBar::messageChanged,
                     [&](const QString& message) { messages.append(message); });

    form->SelectFiles1("*.txt,readme");
    EXPECT_EQ(marked(left()), (QStringList{" c.txt", "a.txt", "b.txt", "readme"}));
    EXPECT_EQ(selectionChanges, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], form->StatusBar2->currentMessage());
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 4);

    selectionChanges = 0;
    form->Markierungumkehren(left());
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 0);
}

} // namespace
