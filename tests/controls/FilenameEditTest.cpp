/*
 * Checks how TFilenameEdit gets a file name out of command text, when setFileName quotes or
 * refuses a value, and that a name survives setFileName and FileName unchanged. It also checks how
 * pipe-separated filter strings become Qt name filters, and how the browse button behaves against
 * a real QFileDialog. A global environment sends QSettings user paths to a fresh temporary folder
 * for the whole run, so the dialog's history stays out of the user's configuration. The
 * FileNameRules fixture builds a TempDrive whose folders the tests name as "C:\..." paths. Browse
 * puts the edit in a shown window and answers the modal dialog through a callback registered
 * before the button is triggered.
 */
#include "controls/FilenameEdit.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/OpenDialog.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFileDialog>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Qt's file dialog keeps its history in the user's configuration; here it
// goes to a private folder for the run instead.
class PrivateQtSettings : public ::testing::Environment {
public:
    // Runs once before any test. mkdtemp replaces the XXXXXX in the buffer itself, so afterwards
    // the buffer names the created folder. Both the native and the INI format get the same
    // user-scope path, so whichever format Qt uses ends up there.
    void SetUp() override {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-settings-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_folder = pattern;
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QFile::decodeName(m_folder));
    }
    // Runs once after every test has finished, removing the folder and all the settings written
    // into it.
    void TearDown() override { removeHostTree(m_folder); }

private:
    QByteArray m_folder;
};
// AddGlobalTestEnvironment takes ownership of the new object. Keeping the returned pointer in a
// namespace-scope constant makes the registration happen during static initialisation, before the
// tests run.
[[maybe_unused]] ::testing::Environment* const privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateQtSettings);

class FileNameRules : public ::testing::Test {
protected:
    // Each test gets a fresh drive with a folder whose name has a blank and a file whose name
    // holds brackets. These back the "existing file" rows below.
    void SetUp() override {
        drive.makeDir("Mein Editor");
        drive.makeFile("Mein Editor/ed.exe");
        drive.makeDir("data");
        drive.makeFile("data/x[1].txt");
    }
    TempDrive drive;
};

// Each row pairs a text with the file name expected from it. A blank ends the name unless the text
// up to the next blank names an existing file. For example, "C:\Kein Editor\ed.exe" has no file
// behind it, so the name stops at "C:\Kein". Quotes group blanks into the word and are dropped,
// and an unclosed quote runs to the end.
TEST_F(FileNameRules, FileNameOfText) {
    const struct {
        const char* text;
        const char* fileName;
    } cases[] = {
        {"", ""},
        {"notepad.exe", "notepad.exe"},
        {"C:\\Mein Editor\\ed.exe", "C:\\Mein Editor\\ed.exe"}, // an existing file: all of it
        {"c:\\mein editor\\ED.EXE", "c:\\mein editor\\ED.EXE"}, // found ignoring case
        {"C:\\Kein Editor\\ed.exe", "C:\\Kein"},                // no file: the first word
        {"C:\\Mein Editor", "C:\\Mein"},                        // a folder is no file
        {"\"C:\\Mein Editor\\ed.exe\" /n datei.txt", "C:\\Mein Editor\\ed.exe"},
        {"\"C:\\Kein Editor\\ed.exe\"", "C:\\Kein Editor\\ed.exe"},
        {"   vim   -n  ", "vim"},
        {"\"C:\\offen bis zum Ende", "C:\\offen bis zum Ende"},
        {"\"C:\\a b\"c d", "C:\\a bc"},  // the word goes on after the group
        {"ed\"it.exe -x", "ed\"it.exe"}, // a quote inside a word stays
    };
    for (const auto& c : cases) {
        // Labels any failure in this round with the input text, because one test covers every row.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TFilenameEdit::fileNameOfText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.fileName));
    }
}

// A value with a blank that does not already start with a quote is shown wrapped in quotes. Any of
// < > " [ ] | anywhere in the value refuses it, even when the file exists. A refusal throws
// rtl::Exception naming the value and leaves the text as it was.
TEST_F(FileNameRules, SetFileName) {
    const struct {
        const char* value;
        const char* text; // what the edit then shows
        bool rejected;
    } cases[] = {
        {"notepad.exe", "notepad.exe", false},
        {"C:\\Mein Editor\\ed.exe", "\"C:\\Mein Editor\\ed.exe\"", false},
        {"C:\\Kein Editor\\ed.exe", "\"C:\\Kein Editor\\ed.exe\"", false},
        {"\"C:\\Kein Editor\\ed.exe\" -n", "\"C:\\Kein Editor\\ed.exe\" -n", false},
        {"", "", false},
        {"ed<it.exe", nullptr, true},
        {"ed>it.exe", nullptr, true},
        {"ed\"it.exe", nullptr, true},
        {"ed[it.exe", nullptr, true},
        {"ed]it.exe", nullptr, true},
        {"ed|it.exe", nullptr, true},
        {"<ed.exe> -n", nullptr, true},
        {"C:\\data\\x[1].txt", nullptr, true}, // existing, but the name holds a bracket
        {"vim -c x|y", nullptr, true},         // quoted, all of it would become the file name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TFilenameEdit edit;
        // Gives the edit a known earlier text, so a refusal can be shown to leave the edit
        // untouched.
        edit.setText(QStringLiteral("vorher"));
        const QString value = QString::fromUtf8(c.value);
        if (c.rejected) {
            try {
                edit.setFileName(value);
                // Reached only when setFileName returned instead of throwing.
                ADD_FAILURE() << "accepted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Ungültiger Dateiname - ") + value);
            }
            // Checked whether or not the exception was caught, so the edit has to keep its earlier
            // text either way.
            EXPECT_EQ(edit.text(), QStringLiteral("vorher"));
        } else {
            edit.setFileName(value);
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.text));
        }
    }
}

// The editor's name goes from the edit's file name into the options file and
// back through setFileName at the next start: it must come back the same,
// start after start, and no name the write rule refuses may get stored.
TEST_F(FileNameRules, ANameSurvivesEveryStart) {
    // Adds an existing file whose name holds a tab, so the name has to be kept whole rather than
    // split at the tab.
    drive.makeFile("Mein Editor/ed\tit.exe");
    const struct {
        const char* name;
        const char* value;
    } kept[] = {
        {"a program on the search path", "vim"},
        {"an existing path with a space", "C:\\Mein Editor\\ed.exe"},
        {"a missing path with a space", "C:\\Kein Editor\\ed.exe"},
        {"an existing path with a tab", "C:\\Mein Editor\\ed\tit.exe"},
        {"a missing path with a tab", "C:\\Kein\tEditor\\ed.exe"},
        {"a leading space", " vim"},
        {"a trailing tab", "vim\t"},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.value);
        QString stored = name;
        // Three rounds stand for three program starts, each feeding the previous FileName back in.
        // A name altered even once would differ from `name` in every later round.
        for (int start = 0; start < 3; ++start) {
            TFilenameEdit edit;
            edit.setFileName(stored);
            stored = edit.FileName();
            EXPECT_EQ(stored, name) << "start " << start;
        }
    }
    // Each of these values must throw, and FileName has to stay at the notepad.exe set just
    // before.
    const struct {
        const char* name;
        const char* value;
    } refused[] = {
        {"a bar after the first word", "vim -c x|y"},
        {"a quote after the first word", "C:\\Kein Editor\\ed\"it.exe"},
        {"a less-than sign after a tab", "vim\t<x"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TFilenameEdit edit;
        edit.setFileName(QStringLiteral("notepad.exe"));
        EXPECT_THROW(edit.setFileName(QString::fromUtf8(c.value)), rtl::Exception);
        EXPECT_EQ(edit.FileName(), QStringLiteral("notepad.exe"));
    }
}

TEST_F(FileNameRules, AQuotedPathReadsBackWithoutQuotes) {
    // One edit is reused, so the second setFileName replaces the first. A quoted path reads back
    // without its quotes whether or not the file exists.
    TFilenameEdit edit;
    for (const char* path : {"C:\\Mein Editor\\ed.exe", "C:\\Kein Editor\\ed.exe"}) {
        edit.setFileName(QString::fromUtf8(path));
        EXPECT_EQ(edit.FileName(), QString::fromUtf8(path));
    }
}

TEST(OpenDialogFilters, WindowsFiltersBecomeHostNameFilters) {
    // A pattern of "*.*" becomes "*", and each description|pattern pair gives one filter.
    EXPECT_EQ(ui::openDialogNameFilters(QStringLiteral("All files (*.*)|*.*")),
              QStringList{"All files (*)"});
    EXPECT_EQ(ui::openDialogNameFilters(
                  QStringLiteral("Anwendungen (*.exe)|*.exe|Alle Dateien (*.*)|*.*")),
              (QStringList{"Anwendungen (*.exe)", "Alle Dateien (*)"}));
    // A description without parentheses gets its patterns appended in parentheses. The
    // ';'-separated patterns are trimmed and joined by single blanks, and the unpaired "halb" at
    // the end is dropped.
    EXPECT_EQ(ui::openDialogNameFilters(QStringLiteral("Bilder|*.png;*.JPG ; *.gif|halb")),
              QStringList{"Bilder (*.png *.JPG *.gif)"});
    EXPECT_TRUE(ui::openDialogNameFilters(QString()).isEmpty());
}

// The browse button against Qt's file dialog, answered by a script.
class Browse : public ::testing::Test {
protected:
    // The edit gets a default extension and a filter. The second line edit holds the focus, so the
    // tests can see that a browse hands it to the edit. The window has to be active before that
    // focus means anything, so the test stops if it never becomes active.
    void SetUp() override {
        drive.makeDir("Mein Editor");
        drive.makeFile("Mein Editor/ed.exe");
        drive.makeDir("bin");
        drive.makeFile("bin/tool");
        window.resize(300, 40);
        edit = new TFilenameEdit(&window);
        edit->setGeometry(5, 5, 290, 21);
        edit->setDefaultExt(QStringLiteral("exe"));
        edit->setFilter(QStringLiteral("Anwendungen (*.exe)|*.exe|Alle Dateien (*.*)|*.*"));
        other = new QLineEdit(&window);
        other->setGeometry(5, 30, 100, 21);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // What the file dialog showed when it opened, captured before it is answered.
    struct Seen {
        QString title;
        QString folder;
        QString proposal;
        QStringList filters;
    };
    // Clicks the browse button; the dialog is answered by typing `pick` (a
    // host path) into its name field and accepting, or cancelled when `pick`
    // is empty.
    Seen browse(const QByteArray& pick) {
        Seen seen;
        // The callback runs while the file dialog is the open modal. A failed ASSERT inside it
        // only leaves the lambda, so the dialog may stay unanswered.
        answerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen.title = dialog->windowTitle();
            seen.folder = dialog->directory().absolutePath();
            seen.filters = dialog->nameFilters();
            // The dialog's name field is found by object name. Its text at this moment is the name
            // the edit proposed.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            seen.proposal = name->text();
            if (pick.isEmpty()) {
                dialog->reject();
            } else {
                name->setText(QFile::decodeName(pick)); // typed into the name field
                // The cast reaches QDialog's public accept. Because accept is virtual,
                // QFileDialog's own accept still runs and handles the typed name.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        // trigger returns only after the modal dialog has closed, so `seen` is filled by then.
        edit->BrowseButton()->trigger();
        return seen;
    }
    // Turns a drive-relative path into the host path as text, for comparison with the folder the
    // dialog reports.
    QString host(const QByteArray& relative) { return QFile::decodeName(drive.host(relative)); }

    TempDrive drive;
    QWidget window;
    TFilenameEdit* edit = nullptr;
    QLineEdit* other = nullptr; // holds the focus before a browse
};

// The dialog opens in the folder of the current file name and proposes its last part. Picking an
// existing file with no extension keeps it without adding "exe", and the result reads as a "C:\"
// path.
TEST_F(Browse, StartsInTheFileNamesFolderAndProposesIt) {
    edit->setFileName(QStringLiteral("C:\\Mein Editor\\ed.exe"));
    const Seen seen = browse(drive.host("bin/tool"));
    EXPECT_EQ(seen.title, QStringLiteral("Browse"));
    EXPECT_EQ(seen.folder, host("Mein Editor"));
    EXPECT_EQ(seen.proposal, QStringLiteral("ed.exe"));
    EXPECT_EQ(seen.filters, (QStringList{"Anwendungen (*.exe)", "Alle Dateien (*)"}));
    // An existing file without extension stays as it is.
    EXPECT_EQ(edit->text(), QStringLiteral("C:\\bin\\tool"));
    EXPECT_EQ(window.focusWidget(), edit);
}

// A bare name has no folder, so the first browse starts at the drive's root. The picked path with
// a blank is shown quoted. The second browse starts in the last pick's folder even though the text
// was reset to "vim".
TEST_F(Browse, APickWithABlankIsQuotedAndTheNextBrowseStartsInItsFolder) {
    edit->setText(QStringLiteral("notepad.exe"));
    const Seen first = browse(drive.host("Mein Editor/ed.exe"));
    EXPECT_EQ(first.folder, drive.hostRoot()); // no folder of its own: the drive's root
    EXPECT_EQ(first.proposal, QStringLiteral("notepad.exe"));
    EXPECT_EQ(edit->text(), QStringLiteral("\"C:\\Mein Editor\\ed.exe\""));
    EXPECT_EQ(edit->FileName(), QStringLiteral("C:\\Mein Editor\\ed.exe"));

    edit->setText(QStringLiteral("vim"));
    const Seen second = browse({});
    EXPECT_EQ(second.folder, host("Mein Editor"));
    EXPECT_EQ(edit->text(), QStringLiteral("vim")); // cancelled: nothing changes
}

// The picked name does not exist and has no extension, so the default "exe" is appended.
TEST_F(Browse, ANewNameWithoutExtensionGetsTheDefaultExtension) {
    edit->setFileName(QStringLiteral("C:\\bin\\tool"));
    browse(drive.host("bin/neu"));
    EXPECT_EQ(edit->text(), QStringLiteral("C:\\bin\\neu.exe"));
}

// Text that setFileName would refuse is not offered in the dialog's name field.
TEST_F(Browse, AnInvalidFileNameIsNotProposed) {
    edit->setText(QStringLiteral("ed|it.exe"));
    const Seen seen = browse({});
    EXPECT_EQ(seen.proposal, QString());
}

} // namespace
