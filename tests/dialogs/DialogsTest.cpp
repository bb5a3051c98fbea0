/*
 * Checks the program's six dialogs: captions, fixed sizes, control places and texts, and tab
 * order, all from a layout table. It then checks how Enter, Escape and the title bar close each
 * one. Further tests cover the rename dialog's OK button, the texts the filter, marking and
 * command dialogs keep, and how the options dialog shows and checks the editor name. The fixture
 * collects message texts and records program starts instead of running them. XDG_CONFIG_HOME
 * points into a temporary drive, so the command dialog's stored settings stay there.
 */
#include "dialogs/AboutBoxUnit.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/FilterFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "dialogs/SelectFUnit.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/ui/Application.h"
#include "support/EnvironmentOverride.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Control {
    const char* name;
    // A width of -1 skips the size check, and the height is then ignored too.
    int left, top, width, height; // -1: the control's own size
    const char* text;             // nullptr: not checked
};

struct DialogLayout {
    const char* what;
    // Returns a new form that the caller owns; the test puts it in a unique_ptr.
    std::function<ui::TForm*()> make;
    const char* caption;
    int width, height;
    std::vector<Control> controls;
    std::vector<const char*> focusOrder;
};

// Reads the text of a label, line edit or button, whatever its class. Any other widget gives an
// empty string, which is why panels and pictures check no text.
QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    return {};
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        application.setTitle(QStringLiteral("Datei-Manager"));
        application.setMessagePresenter(
            [this](const QString&, const QString& text) { boxes.append(text); });
        // Records the program and its arguments in one flat list and reports success, so no
        // program is ever started.
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray&) {
            started.append(program);
            started.append(arguments);
            return 0;
        });
    }
    void TearDown() override { fileops::setProgramStarterForTesting({}); }
    TempDrive drive;
    // Members are built in declaration order, so `drive` already exists when its config path is
    // taken.
    EnvironmentOverride config{"XDG_CONFIG_HOME",
                               drive.host("config")}; // the command dialog's storage
    QList<QByteArray> started;
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(Dialogs, CaptionsSizesControlsAndFocusOrder) {
    const std::vector<DialogLayout> layouts = {
        {"folder name",
         [] { return new TRenameForm; },
         "Umbenennen",
         328,
         116,
         {{"Label1", 24, 8, -1, -1, "Umbenennen nach:"},
          {"RenameEdit", 24, 32, 281, 21, ""},
          {"Okbtn", 71, 80, 91, 25, "OK"},
          {"Cancelbtn", 167, 80, 89, 25, "&Abbrechen"}},
         {"RenameEdit", "Okbtn", "Cancelbtn"}},
        {"filter",
         [] { return new TFilterForm; },
         "Filter",
         292,
         103,
         {{"Label1", 8, 8, -1, -1, "Filter:"},
          {"BitBtn1", 38, 71, 107, 25, "OK"},
          {"BitBtn2", 150, 71, 105, 25, "A&bbrechen"},
          {"Edit1", 48, 8, 233, 21, ""}},
         {"Edit1", "BitBtn1", "BitBtn2"}},
        {"marking",
         [] { return new TSelectForm; },
         "Dateien markieren",
         323,
         113,
         {{"Label1", 16, 8, -1, -1, "Dateimaske:"},
          {"Edit1", 88, 8, 121, 21, "*.*"},
          {"BitBtn1", 53, 80, 107, 25, "OK"},
          {"BitBtn2", 165, 80, 105, 25, "A&bbrechen"}},
         {"Edit1", "BitBtn1", "BitBtn2"}},
        {"command",
         [] { return new TCommandForm; },
         "Kommandozeile",
         485,
         101,
         {{"Label1", 8, 8, -1, -1, "Kommando:"},
          {"FilenameEdit1", 88, 8, 377, 21, ""},
          {"BitBtn1", 134, 71, 107, 25, "OK"},
          {"BitBtn2", 246, 71, 105, 25, "A&bbrechen"}},
         {"FilenameEdit1", "BitBtn1", "BitBtn2"}},
        {"options",
         [] { return new TOptionsForm("notepad.exe"); },
         "Optionen",
         441,
         136,
         {{"Label3", 8, 8, -1, -1, "Editor Anwendung:"},
          {"ViewerED", 208, 8, 217, 21, "notepad.exe"},
          {"BitBtn1", 164, 96, 113, 25, "OK"}},
         {"ViewerED", "BitBtn1"}},
        {"about",
         [] { return new TAboutBox; },
         "Info",
         664,
         453,
         {{"Panel1", 8, 8, 649, 385, nullptr},
          {"ProgramIcon", 16, 40, 306, 322, nullptr},
          {"ProductName", 8, 8, -1, -1, nullptr},
          {"Copyright", 336, 40, -1, -1, nullptr},
          {"Comments", 336, 56, 257, 33, nullptr},
          {"Label1", 336, 96, -1, -1, nullptr},
          {"Label2", 336, 112, -1, -1, nullptr},
          {"Label3", 336, 128, 238, 121, nullptr},
          {"BitBtnXP1", 336, 240, 169, 25, "www.velmora.example"},
          {"BitBtn1", 241, 404, 181, 37, "OK"}},
         {"BitBtn1", "BitBtnXP1"}},
    };
    for (const DialogLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Each dialog is built fresh and destroyed at the end of its round.
        std::unique_ptr<ui::TForm> form(layout.make());
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(layout.caption));
        EXPECT_EQ(form->size(), QSize(layout.width, layout.height));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        EXPECT_EQ(form->minimumSize(), form->maximumSize()); // fixed size
        EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
        EXPECT_EQ(form->font().pointSize(), 8);
        EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        for (const Control& c : layout.controls) {
            SCOPED_TRACE(c.name);
            auto* widget = form->findChild<QWidget*>(QLatin1String(c.name));
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->pos(), QPoint(c.left, c.top));
            if (c.width >= 0) {
                EXPECT_EQ(widget->size(), QSize(c.width, c.height));
            }
            if (c.text) {
                EXPECT_EQ(textOf(widget), QString::fromUtf8(c.text));
            }
        }
        // Tab walks the focusable controls in their order, and round again.
        form->show();
        // Keyboard focus and Tab only work once the window is active, so the test stops if it
        // never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto* first = form->findChild<QWidget*>(QLatin1String(layout.focusOrder.front()));
        first->setFocus();
        QStringList order;
        // The loop runs one more time than there are focus entries, so the wrap back to the start
        // is recorded. Three controls give four names, and the fourth must equal the first.
        for (std::size_t i = 0; i <= layout.focusOrder.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            order.append(focus->objectName());
            // Tab is sent to whichever widget has the focus now, as a user's key press would be.
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QStringList expected;
        for (const char* name : layout.focusOrder)
            expected.append(QLatin1String(name));
        expected.append(expected.front());
        EXPECT_EQ(order, expected);
        form->hide();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

// How each dialog closes: Enter gives OK, Escape and the title bar's close
// button Cancel; without a cancel button Escape leaves the dialog open.
TEST_F(Dialogs, EnterEscapeAndTheTitleBar) {
    const struct {
        const char* what;
        std::function<ui::TForm*()> make;
        bool hasCancel;
    } dialogs[] = {
        {"folder name", [] { return new TRenameForm; }, true},
        {"filter", [] { return new TFilterForm; }, true},
        {"marking", [] { return new TSelectForm; }, true},
        {"command", [] { return new TCommandForm; }, true},
        {"options", [] { return new TOptionsForm("notepad.exe"); }, false},
        {"about", [] { return new TAboutBox; }, false},
    };
    // Sends the key to the focused control, or to the dialog itself when nothing inside has focus.
    const auto keyToFocus = [](QWidget* modal, Qt::Key key) {
        QWidget* focus = modal->focusWidget();
        QTest::keyClick(focus ? focus : modal, key);
    };
    // Each dialog is shown three times. Return must give mrOk. Escape must give mrCancel, and
    // where there is no cancel button Escape leaves the dialog open, so it is closed by hand and
    // still gives mrCancel. Closing like the title bar does also gives mrCancel.
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        std::unique_ptr<ui::TForm> form(d.make());
        answerNextModal([&](QWidget* modal) { keyToFocus(modal, Qt::Key_Return); });
        EXPECT_EQ(form->ShowModal(), ui::mrOk);

        bool openAfterEscape = false;
        answerNextModal([&](QWidget* modal) {
            keyToFocus(modal, Qt::Key_Escape);
            openAfterEscape = modal->isVisible();
            if (openAfterEscape)
                modal->close();
        });
        EXPECT_EQ(form->ShowModal(), ui::mrCancel);
        EXPECT_EQ(openAfterEscape, !d.hasCancel);

        answerNextModal([](QWidget* modal) { modal->close(); });
        EXPECT_EQ(form->ShowModal(), ui::mrCancel);
        EXPECT_FALSE(form->isVisible());
    }
    // None of the key presses started a program, e.g. through the about box's web button.
    EXPECT_TRUE(started.isEmpty()); // nothing was opened on the way
}

// OK is turned on or off only when the edit's text changes. A freshly built dialog therefore has
// OK enabled even though its edit is empty.
TEST_F(Dialogs, FolderNameOkFollowsOnlyChangesOfTheText) {
    TRenameForm form;
    bool okEnabled = false;
    QWidget* focus = nullptr;
    // First showing: the edit is empty, yet OK is enabled since nothing changed.
    answerNextModal([&](QWidget* modal) {
        okEnabled = form.Okbtn->isEnabled();
        focus = modal->focusWidget();
        QTest::keyClick(form.RenameEdit, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(focus, form.RenameEdit);
    EXPECT_EQ(form.RenameEdit->text(), QString());

    // The make-folder command relabels the dialog and empties an edit that held text.
    form.RenameEdit->setText(QStringLiteral("Neu"));
    // Setting text is a change, so OK stays enabled while the edit holds "Neu".
    EXPECT_TRUE(form.Okbtn->isEnabled());
    form.Label1->setText(QStringLiteral("Name des Verzeichnisses:"));
    form.setWindowTitle(QStringLiteral("Verzeichnis erstellen"));
    form.RenameEdit->setText(QString());
    // Emptying the edit is a change to an empty text, so OK is now disabled.
    EXPECT_FALSE(form.Okbtn->isEnabled());
    bool enabledAfterTyping = false;
    QString caption;
    answerNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        okEnabled = form.Okbtn->isEnabled();
        QTest::keyClick(form.RenameEdit, Qt::Key_Return); // a disabled OK does nothing
        QTest::keyClicks(form.RenameEdit, QStringLiteral("Briefe"));
        // Typing into the empty edit turns OK back on before the second Return.
        enabledAfterTyping = form.Okbtn->isEnabled();
        QTest::keyClick(form.RenameEdit, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(enabledAfterTyping);
    EXPECT_EQ(caption, QStringLiteral("Verzeichnis erstellen"));
    EXPECT_EQ(form.RenameEdit->text(), QStringLiteral("Briefe"));
    // The relabelled texts stay for the next showing.
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Name des Verzeichnisses:"));
}

// Both dialogs keep the text typed before Escape. The next showing, closed by the title bar, still
// shows "*.txt".
TEST_F(Dialogs, CancellingFilterOrMarkingKeepsTheTypedText) {
    TFilterForm filter;
    TSelectForm select;
    const struct {
        const char* what;
        ui::TForm* form;
        QLineEdit* edit;
        const char* before;
    } cases[] = {
        {"filter", &filter, filter.Edit1, ""},
        {"marking", &select, select.Edit1, "*.*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.before));
        QWidget* focus = nullptr;
        answerNextModal([&](QWidget* modal) {
            focus = modal->focusWidget();
            c.edit->selectAll();
            QTest::keyClicks(c.edit, QStringLiteral("*.txt"));
            QTest::keyClick(c.edit, Qt::Key_Escape);
        });
        // The focus has to be on the edit when the dialog opens.
        EXPECT_EQ(c.form->ShowModal(), ui::mrCancel);
        EXPECT_EQ(focus, c.edit);
        QString shown;
        answerNextModal([&](QWidget* modal) {
            shown = c.edit->text();
            modal->close();
        });
        EXPECT_EQ(c.form->ShowModal(), ui::mrCancel);
        EXPECT_EQ(shown, QStringLiteral("*.txt"));
    }
}

// The edit keeps the whole command, while FileName is only its first word. The edit has the "All
// files" filter and no default extension.
TEST_F(Dialogs, CommandDialogKeepsItsTextAndFocusesTheEdit) {
    TCommandForm form;
    QWidget* focus = nullptr;
    answerNextModal([&](QWidget* modal) {
        focus = modal->focusWidget();
        QTest::keyClicks(form.FilenameEdit1, QStringLiteral("ls -l"));
        QTest::keyClick(form.FilenameEdit1, Qt::Key_Return);
    });
    EXPECT_EQ(form.ShowModal(), ui::mrOk);
    EXPECT_EQ(focus, form.FilenameEdit1);
    EXPECT_EQ(form.FilenameEdit1->text(), QStringLiteral("ls -l"));
    EXPECT_EQ(form.FilenameEdit1->FileName(), QStringLiteral("ls"));
    EXPECT_EQ(form.FilenameEdit1->Filter(), QStringLiteral("All files (*.*)|*.*"));
    EXPECT_EQ(form.FilenameEdit1->DefaultExt(), QString());
}

// Typed text stays exactly as typed, with no quotes added. FileName follows the word rules: the
// missing path ends at its first blank, and the existing one is taken whole.
TEST_F(Dialogs, AnEditorPathTypedWithBlanksStaysUnquoted) {
    drive.makeDir("Mein Editor");
    drive.makeFile("Mein Editor/ed.exe");
    TOptionsForm form("notepad.exe");
    EXPECT_EQ(form.ViewerED->DefaultExt(), QStringLiteral("exe"));
    EXPECT_EQ(form.ViewerED->Filter(),
              QStringLiteral("Anwendungen (*.exe)|*.exe|Alle Dateien (*.*)|*.*"));
    const struct {
        const char* typed;
        const char* fileName;
    } cases[] = {
        {"C:\\Kein Editor\\ed.exe", "C:\\Kein"},
        {"C:\\Mein Editor\\ed.exe", "C:\\Mein Editor\\ed.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        answerNextModal([&](QWidget* modal) {
            form.ViewerED->selectAll();
            QTest::keyClicks(form.ViewerED, QString::fromUtf8(c.typed));
            modal->close(); // however it is closed, the edit is in force
        });
        form.ShowModal();
        EXPECT_EQ(form.ViewerED->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(form.ViewerED->FileName(), QString::fromUtf8(c.fileName));
    }
}

// The constructor's name passes through setFileName, so a path with a blank is shown quoted and
// reads back without the quotes.
TEST_F(Dialogs, AnEditorPathWithABlankFromTheOptionsFileStandsInQuotes) {
    TOptionsForm form("C:\\Programme\\Mein Editor\\ed.exe");
    EXPECT_EQ(form.ViewerED->text(), QStringLiteral("\"C:\\Programme\\Mein Editor\\ed.exe\""));
    EXPECT_EQ(form.ViewerED->FileName(), QStringLiteral("C:\\Programme\\Mein Editor\\ed.exe"));
    EXPECT_TRUE(boxes.isEmpty());
}

// A refused name from the constructor is reported once, with a closing period, and the edit keeps
// notepad.exe.
TEST_F(Dialogs, ARejectedEditorNameIsShownAndNotepadStays) {
    TOptionsForm form("ed|it.exe");
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ungültiger Dateiname - ed|it.exe.")});
    EXPECT_EQ(form.ViewerED->text(), QStringLiteral("notepad.exe"));
}

} // namespace
