/*
 * Checks the start of the main window with its dialog windows over a temporary drive, with
 * messages collected and program starts replaced. Tests that need stored settings write an options
 * file into the program's folder before the main form is built, then read its first field back
 * after the form closes. That file is a row of counted strings (the editor, the two pane paths and
 * two masks) followed by eight style bytes. Dialogs are driven through answerNextModal, whose
 * callback acts while the modal window is up.
 */
#include "app/DialogWindows.h"
#include "app/MainForm.h"
#include "dialogs/AboutBoxUnit.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/FilterFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "dialogs/SelectFUnit.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Prefixes text with its length as a 4-byte little-endian integer; counted("*") gives the bytes 1,
// 0, 0, 0 and then '*', five in all.
QByteArray counted(const QByteArray& text) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<std::int32_t>(static_cast<std::int32_t>(text.size()), bytes.data());
    return bytes + text;
}

// The program's start with its dialog windows, over a private tree.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        drive.makeDir("prog");
        kernel::setModuleHostPathForTesting(drive.host("prog/dateimanager"));
        application.setTitle(QStringLiteral("Datei-Manager"));
        // Every message must carry the application's title; its text is kept for the test to
        // check.
        application.setMessagePresenter([this](const QString& title, const QString& text) {
            EXPECT_EQ(title, QStringLiteral("Datei-Manager"));
            boxes.append(text);
        });
        fileops::setProgramStarterForTesting(
            [](const QByteArray&, const QList<QByteArray>&, const QByteArray&) { return 0; });
    }
    void TearDown() override {
        kernel::setModuleHostPathForTesting({});
        fileops::setProgramStarterForTesting({});
    }

    // A whole options file with the editor given and the panes at the drive's root.
    void writeEditor(const QByteArray& editor) {
        QByteArray styles(8, '\0');
        // The first byte of each four-byte half is 3 and all other bytes stay zero.
        styles[0] = styles[4] = 3;
        drive.makeFile("prog/options.dat", counted(editor) + counted("C:\\") + counted("C:\\") +
                                               counted("*") + counted("*") + styles);
    }
    // The first field of the options file written at close.
    QByteArray savedEditor() {
        QFile file(QFile::decodeName(drive.host("prog/options.dat")));
        // A missing file returns a marker that no expected editor equals, so the check fails with
        // a readable value.
        if (!file.open(QIODevice::ReadOnly))
            return "<none>";
        const QByteArray bytes = file.readAll();
        // The length prefix decides how many bytes after it make up the field.
        const auto size = qFromLittleEndian<std::int32_t>(bytes.constData());
        return bytes.mid(4, size);
    }

    TempDrive drive;
    ui::TApplication application;
    QStringList boxes;
};

TEST_F(StartUp, EveryDialogIsMadeOnceHiddenAndOwnedByTheMainWindow) {
    TMainForm form;
    CreateDialogWindows(form);
    const QList<ui::TForm*> dialogs = {form.RenameForm,  form.OptionsForm, form.SelectForm,
                                       form.CommandForm, form.FilterForm,  form.AboutBox};
    for (ui::TForm* dialog : dialogs) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->parent(), &form);
    }
    // findChildren searches all descendants, so six means no form beyond the six dialogs was made
    // anywhere under the main window.
    EXPECT_EQ(form.findChildren<ui::TForm*>().size(), 6);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(StartUp, AnEditorWithABlankFromTheOptionsFileGoesBackUnquoted) {
    writeEditor("C:\\Programme\\Mein Editor\\ed.exe");
    TMainForm form;
    CreateDialogWindows(form);
    // A path with a blank is shown quoted in the edit, while FileName() and the saved file keep it
    // without quotes.
    EXPECT_EQ(form.OptionsForm->ViewerED->text(),
              QStringLiteral("\"C:\\Programme\\Mein Editor\\ed.exe\""));
    EXPECT_EQ(form.OptionsForm->ViewerED->FileName(),
              QStringLiteral("C:\\Programme\\Mein Editor\\ed.exe"));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(savedEditor(), QByteArray("C:\\Programme\\Mein Editor\\ed.exe"));
}

TEST_F(StartUp, ARejectedEditorNameIsShownAndStartUpGoesOn) {
    writeEditor("C:\\ed<it>.exe");
    TMainForm form;
    CreateDialogWindows(form);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ungültiger Dateiname - C:\\ed<it>.exe.")});
    // The rejected name is replaced by notepad.exe, which is also what is saved at close.
    EXPECT_EQ(form.OptionsForm->ViewerED->text(), QStringLiteral("notepad.exe"));
    // The dialogs made after the options dialog exist all the same.
    EXPECT_NE(form.SelectForm, nullptr);
    EXPECT_NE(form.CommandForm, nullptr);
    EXPECT_NE(form.FilterForm, nullptr);
    EXPECT_NE(form.AboutBox, nullptr);
    ASSERT_TRUE(form.close());
    EXPECT_EQ(savedEditor(), QByteArray("notepad.exe"));
}

TEST_F(StartUp, TheEditorLeftInTheOptionsDialogIsSaved) {
    writeEditor("vim");
    TMainForm form;
    CreateDialogWindows(form);
    EXPECT_EQ(form.OptionsForm->ViewerED->text(), QStringLiteral("vim"));
    // Optionen > Einstellungen...: a new editor, the dialog closed by its title bar.
    QString caption;
    answerNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        form.OptionsForm->ViewerED->selectAll();
        QTest::keyClicks(form.OptionsForm->ViewerED, QStringLiteral("kate --new"));
        modal->close();
    });
    form.Einstellungen1->trigger();
    EXPECT_EQ(caption, QStringLiteral("Optionen"));
    // Closing by the title bar leaves the form's EditorApplication at the old value, yet the value
    // saved at close comes from the edit.
    EXPECT_EQ(form.EditorApplication, QByteArray("vim"));
    ASSERT_TRUE(form.close());
    EXPECT_EQ(savedEditor(), QByteArray("kate"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(StartUp, TheHelpMenuShowsTheAboutBox) {
    TMainForm form;
    CreateDialogWindows(form);
    QString caption;
    answerNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        // Return on the About box's focused control closes it, as the visibility check after the
        // menu action shows.
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    form.berdasProgramm1->trigger();
    EXPECT_EQ(caption, QStringLiteral("Info"));
    EXPECT_FALSE(form.AboutBox->isVisible());
}

} // namespace

TEST_F(StartUp, EachPaneHasItsOwnLinkAndFollowsChangesOnDisk) {
    drive.makeDir("dir");
    QByteArray styles(8, '\0');
    // An empty editor field, the left pane on C:\dir and the right pane on the program folder,
    // which holds only this file.
    drive.makeFile("prog/options.dat", counted("") + counted("C:\\dir") + counted("C:\\prog") +
                                           counted("*") + counted("*") + styles);
    TMainForm form;
    CreateDialogWindows(form);
    ASSERT_NE(form.DadShellLink1, nullptr);
    ASSERT_NE(form.DadShellLink2, nullptr);
    EXPECT_NE(form.DadShellLink1, form.DadShellLink2);
    EXPECT_EQ(form.DadShellList1->ShellLink(), form.DadShellLink1);
    EXPECT_EQ(form.DadShellList2->ShellLink(), form.DadShellLink2);
    EXPECT_EQ(form.DadShellLink1->Controls(), std::vector<IDadShellControl*>{form.DadShellList1});
    EXPECT_EQ(form.DadShellLink2->Controls(), std::vector<IDadShellControl*>{form.DadShellList2});

    ASSERT_EQ(form.DadShellList1->Path(), QStringLiteral("C:\\dir\\"));
    ASSERT_EQ(form.DadShellList1->Items().Count(), 0);
    drive.makeFile("dir/neu.txt");
    // The pane must pick up the new file from disk within five seconds without being told to
    // refresh.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.DadShellList1->Items().Count() == 1; }, 5000));
    EXPECT_EQ(form.DadShellList2->Items().Count(), 1); // options.dat only
}
