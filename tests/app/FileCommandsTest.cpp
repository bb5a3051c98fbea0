// The file commands of the main window, reached by the keys of the panes, the
// toolbar and the menus: what reaches the editor, the file operation and the
// panes, and what ends up on the disk.

#include "MainWindowFixture.h"
#include "dialogs/CommandFUnit.h"
#include "dialogs/OptionsFUnit.h"
#include "dialogs/RenameUnit.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/OperationWindows.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/fileops/Trash.h"
#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "support/EnvironmentOverride.h"
#include "support/ModalResponder.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One program start caught by the lambda that SetUp hands to setProgramStarterForTesting: the
// program as a host path, its arguments, and the folder it was to run in.
struct Started {
    QByteArray program;
    QList<QByteArray> arguments;
    QByteArray folder;
};

// Confirms every delete; nothing else is asked in these tests.
class ConfirmingWindows : public fileops::IOperationWindows {
public:
    // Every question and message, in the order it arrives. A delete confirmation is logged as
    // "delete:<question as int>:<name count>", an error as "error:<path>: <text>", and a message
    // as its bare text. Tests compare the whole list, so an unexpected entry fails them.
    QStringList asked;
    bool confirmDelete(fileops::DeleteQuestion question, const QStringList& names) override {
        asked.append(QStringLiteral("delete:%1:%2").arg(int(question)).arg(names.size()));
        return true;
    }
    // Replace and merge questions are both answered with Cancel. No replace or merge is ever
    // allowed through this object.
    fileops::ReplaceAnswer askReplace(const fileops::FileFacts&,
                                      const fileops::FileFacts&) override {
        return fileops::ReplaceAnswer::Cancel;
    }
    fileops::MergeAnswer askMerge(const fileops::FileFacts&, const fileops::FileFacts&) override {
        return fileops::MergeAnswer::Cancel;
    }
    fileops::ErrorAnswer askError(fileops::OperationKind, const QString& path,
                                  const QString& text) override {
        asked.append(QStringLiteral("error:") + path + QStringLiteral(": ") + text);
        return fileops::ErrorAnswer::Cancel;
    }
    void showMessage(const QString& text) override { asked.append(text); }
    // No restore folder is offered, and Shift reads as never held, whatever the real keyboard
    // state.
    QString askRestoreFolder(const QString&, const QString&) override { return {}; }
    bool shiftHeld() override { return false; }
    // The progress calls are ignored, and the cancel callback passed in is dropped unused.
    void showProgress(const fileops::ProgressSnapshot&, std::function<void()>) override {}
    void updateProgress(const fileops::ProgressSnapshot&) override {}
    void closeProgress() override {}
};

// The fixture builds a small tree on the test drive and maps C: and D: onto it. It records program
// starts, file operation calls (after hookOperations) and full refreshes of either pane. It then
// opens the left pane on C:\a and the right on D:\b.
class FileCommands : public MainWindowFixture {
protected:
    void makeTree() override {
        // C: is the test's tree, D: a folder inside it.
        drive.makeDir("d");
        // Indices count from A: as 0, so 2 is C: and 3 is D:. "d" is made before this line because
        // D: points at it.
        kernel::DriveTable table;
        table.setDrive(2, drive.hostRoot());
        table.setDrive(3, drive.host("d"));
        kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
        drive.makeDir("a");
        // Each file holds its own name as its text, so "a/one.txt" contains "one.txt" and the
        // files can be told apart after a copy or a move.
        for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"})
            drive.makeFile(QByteArray("a/") + name, name);
        drive.makeDir("a/sub");
        drive.makeDir("d/b");
        drive.makeDir("my dir");
        drive.makeFile("my dir/a b.txt", "text");
        drive.makeDir("bin");
        // The second program has a blank in its name. The tests need it to check that a full path
        // with a blank names one program and is not split into words.
        makeProgram("bin/editor");
        makeProgram("bin/other editor");
        drive.makeDir("config");
        drive.makeDir("data");
    }
    // Writes a shell script that exits with 0, then gives it mode 0755 so the host can execute it.
    void makeProgram(const QByteArray& relative) {
        drive.makeFile(relative, "#!/bin/sh\nexit 0\n");
        ::chmod(drive.host(relative).constData(), 0755);
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        // After a fatal failure in the base SetUp the window may be unusable, so no hooks are
        // installed and no pane is touched.
        if (HasFatalFailure())
            return;
        // Every start is recorded in `started` and reported as succeeding with 0. No process is
        // launched by this lambda.
        fileops::setProgramStarterForTesting([this](const QByteArray& program,
                                                    const QList<QByteArray>& arguments,
                                                    const QByteArray& folder) {
            started.push_back({program, arguments, folder});
            return 0;
        });
        fileops::setOperationWindows(windows);
        for (TDadShellList* pane : {left(), right()}) {
            // Each full refresh appends the name of the pane it happens in. Tests clear
            // `refreshed` before the key under test, so only that key's refreshes are compared.
            pane->OnBeforeFullRefresh = [this](TDadShellList* sender) {
                refreshed.append(sender == left() ? QStringLiteral("left")
                                                  : QStringLiteral("right"));
            };
        }
        // The left pane shows the four text files and "sub". The right pane shows the empty folder
        // "b" inside D:, so copies and moves into it meet no existing names.
        left()->setPath(QStringLiteral("C:\\a"));
        right()->setPath(QStringLiteral("D:\\b"));
    }
    // The hooks are undone in reverse order of installation. The operation hook is reset even when
    // no test called hookOperations.
    void TearDown() override {
        fileops::setFileOperationHookForTesting({});
        fileops::setOperationWindows(nullptr);
        fileops::setProgramStarterForTesting({});
        MainWindowFixture::TearDown();
    }
    // Puts the focus into the pane (making it the active one) and presses the key there.
    void press(TDadShellList* pane, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        form->activateWindow(); // a dialog closed before may have left no window active
        pane->setFocus();
        // Lets the focus change arrive before focusWidget is read. Without this, the key could go
        // to the widget that held the focus before.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        // The key goes to whatever child of the pane holds the focus, for example the list's
        // viewport, and not necessarily to the pane widget itself.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // After this call, every file operation is appended to a list shared by the hook and the
    // fixture. The hook returns 0 and leaves its bool argument as it was. Tests that check the
    // disk do not call this.
    void hookOperations() {
        auto calls = std::make_shared<QList<fileops::FileOperationCall>>();
        m_calls = calls;
        fileops::setFileOperationHookForTesting(
            [calls](const fileops::FileOperationCall& call, bool&) {
                calls->append(call);
                return 0;
            });
    }
    // Returns a copy of the record, or an empty list if hookOperations was never called.
    QList<fileops::FileOperationCall> calls() const {
        return m_calls ? *m_calls : QList<fileops::FileOperationCall>();
    }
    // Answers the next modal dialog by typing the text into its focused edit and pressing Enter.
    void typeIntoNextDialog(const QString& text) {
        answerNextModal([text](QWidget* dialog) {
            // The text is typed after whatever the edit already holds; nothing is selected first.
            // The F7 test relies on the dialog's edit starting empty.
            QWidget* edit = dialog->focusWidget();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

    // Configuration and data homes point into the test drive. Options and the trash therefore land
    // under "config" and "data", where the delete test looks for data/Trash.
    EnvironmentOverride config{"XDG_CONFIG_HOME", drive.host("config")};
    EnvironmentOverride dataHome{"XDG_DATA_HOME", drive.host("data")};
    std::vector<Started> started;
    QStringList refreshed;
    // Shared with the file operations through setOperationWindows in SetUp, so `asked` shows what
    // the operations asked.
    std::shared_ptr<ConfirmingWindows> windows = std::make_shared<ConfirmingWindows>();

private:
    std::shared_ptr<QList<fileops::FileOperationCall>> m_calls;
};

TEST_F(FileCommands, F4HandsTheFullPathOfTheFileToTheEditorAndNothingForAFolder) {
    // The editor is given as a drive path. A start is expected with the matching host path,
    // drive.host("bin/editor").
    form->OptionsForm->ViewerED->setFileName(QStringLiteral("C:\\bin\\editor"));
    selectOnly(left(), {"sub"});
    press(left(), Qt::Key_F4);
    EXPECT_TRUE(started.empty()) << "a folder is not edited";

    // Moving the right pane and pressing there makes it the active pane for the rest of the test.
    right()->setPath(QStringLiteral("C:\\my dir"));
    selectOnly(right(), {"a b.txt"});
    press(right(), Qt::Key_F4);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, drive.host("bin/editor"));
    // The path with its blank is one argument, the file in the right pane's folder.
    EXPECT_EQ(started[0].arguments, QList<QByteArray>({drive.host("my dir/a b.txt")}));

    // The toolbar button and the menu item do the same.
    form->EditBtn->click();
    // The menu action is found by its object name. The button and the menu action each add one
    // start with the same file, so the count goes from 1 to 3.
    form->findChild<QAction*>(QStringLiteral("Bearbeiten1"))->trigger();
    EXPECT_EQ(started.size(), 3u);
}

// The options dialog is answered by replacing the editor field and closing the dialog. The next F4
// must start the new editor, with no save or restart in between.
TEST_F(FileCommands, AnEditorChangedInTheOptionsDialogIsUsedAtOnce) {
    answerNextModal([this](QWidget* dialog) {
        EXPECT_EQ(dialog, form->OptionsForm);
        TFilenameEdit* edit = form->OptionsForm->ViewerED;
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("C:\\bin\\other editor"));
        dialog->close(); // there is no cancel: what the edit holds is in force
    });
    form->findChild<QAction*>(QStringLiteral("Einstellungen1"))->trigger();
    selectOnly(left(), {"one.txt"});
    press(left(), Qt::Key_F4);
    ASSERT_EQ(started.size(), 1u);
    // Typed by hand, the path with its blank names the existing program whole.
    EXPECT_EQ(started[0].program, drive.host("bin/other editor"));
    EXPECT_EQ(started[0].arguments, QList<QByteArray>({drive.host("a/one.txt")}));
}

// Each case marks files in the left pane and presses a key. It expects exactly one more engine
// call with the given operation, the sources as C: paths, the other pane's folder with a trailing
// backslash as target, flags 0, and the main window as owner.
TEST_F(FileCommands, CopyAndMoveHandTheMarkedPathsAndTheOtherFolderToTheEngine) {
    hookOperations();
    struct Case {
        const char* name;
        Qt::Key key;
        QStringList marked;
        unsigned operation;
        QList<QByteArray> sources;
    };
    const Case cases[] = {
        {"F5 copies three marked files",
         Qt::Key_F5,
         {"one.txt", "three.txt", "two.txt"},
         fileops::FO_COPY,
         {"C:\\a\\one.txt", "C:\\a\\three.txt", "C:\\a\\two.txt"}},
        {"F6 moves a folder", Qt::Key_F6, {"sub"}, fileops::FO_MOVE, {"C:\\a\\sub"}},
        {"nothing marked still calls the engine", Qt::Key_F5, {}, fileops::FO_COPY, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting from the size before the case lets the cases share one record of calls.
        const qsizetype before = calls().size();
        selectOnly(left(), c.marked);
        refreshed.clear();
        press(left(), c.key);
        ASSERT_EQ(calls().size(), before + 1);
        const fileops::FileOperationCall call = calls().last();
        EXPECT_EQ(call.operation, c.operation);
        EXPECT_EQ(call.sources, c.sources);
        EXPECT_EQ(call.target, QByteArray("D:\\b\\"));
        EXPECT_EQ(call.flags, 0);
        EXPECT_EQ(call.owner, kernel::HWND(form.get()));
        // Only the target pane is re-read: F5 reaches the source pane as a Space.
        EXPECT_EQ(refreshed, QStringList({"right"}));
    }

    // From the right pane the left one is the target; the buttons do the same as the keys.
    selectOnly(right(), {});
    // The focus in the right pane makes it the active one. The button and the menu item then copy
    // and move toward C:\a\. These are calls 3 and 4, after the three cases.
    right()->setFocus();
    QCoreApplication::processEvents();
    form->CopyBtn->click();
    form->findChild<QAction*>(QStringLiteral("Verschieben1"))->trigger();
    ASSERT_EQ(calls().size(), 5);
    EXPECT_EQ(calls()[3].target, QByteArray("C:\\a\\"));
    EXPECT_EQ(calls()[4].operation, fileops::FO_MOVE);
}

// With the right pane on the computer, which has no path, neither F5 nor F6 makes an engine call,
// refreshes a pane, or shows a box.
TEST_F(FileCommands, CopyAndMoveDoNothingWithAPaneOnAVirtualFolder) {
    hookOperations();
    right()->setPath(QStringLiteral("C:\\"));
    right()->GoUp(); // the computer, which has no path
    ASSERT_TRUE(right()->Path().isEmpty());
    selectOnly(left(), {"one.txt"});
    refreshed.clear();
    press(left(), Qt::Key_F5);
    press(left(), Qt::Key_F6);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(refreshed.isEmpty());
    // `boxes` collects the message boxes of the base fixture, so any error box shown to the user
    // would fail here.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// No hook is installed here, so the real operation runs. A copy leaves the originals in a/, a move
// removes them, and the right pane lists the results.
TEST_F(FileCommands, F5AndF6CopyAndMoveOnDisk) {
    selectOnly(left(), {"one.txt", "two.txt"});
    press(left(), Qt::Key_F5);
    EXPECT_TRUE(drive.exists("d/b/one.txt"));
    EXPECT_TRUE(drive.exists("d/b/two.txt"));
    EXPECT_TRUE(drive.exists("a/one.txt"));
    EXPECT_TRUE(item(right(), "one.txt")) << "the target pane lists the copies";

    selectOnly(left(), {"three.txt"});
    press(left(), Qt::Key_F6);
    EXPECT_TRUE(drive.exists("d/b/three.txt"));
    EXPECT_FALSE(drive.exists("a/three.txt"));
    EXPECT_TRUE(item(right(), "three.txt"));
    // Copying and moving into the empty D:\b asks no question and reports no error.
    EXPECT_TRUE(windows->asked.isEmpty()) << windows->asked.join('\n').toStdString();
}

TEST_F(FileCommands, F7MakesTheFoldersOfTheNameInTheActivePane) {
    // The answer is arranged before the key, because F7 opens the dialog modally and the key press
    // does not return until the dialog is closed.
    typeIntoNextDialog(QStringLiteral("x\\y"));
    refreshed.clear();
    press(left(), Qt::Key_F7);
    EXPECT_EQ(form->RenameForm->windowTitle(), QStringLiteral("Verzeichnis erstellen"));
    EXPECT_EQ(form->RenameForm->Label1->text(), QStringLiteral("Name des Verzeichnisses:"));
    // The backslash in "x\y" makes both folders, x and y inside it, in the left pane's folder.
    EXPECT_TRUE(drive.exists("a/x/y"));
    EXPECT_TRUE(item(left(), "x")) << "the pane is re-read";
    EXPECT_EQ(refreshed, QStringList({"left"}));
    EXPECT_FALSE(left()->IsEditing()) << "the new folder is neither selected nor edited";

    // The next showing starts empty, and OK waits for a name.
    answerNextModal([this](QWidget* dialog) {
        EXPECT_TRUE(form->RenameForm->RenameEdit->text().isEmpty());
        EXPECT_FALSE(form->RenameForm->Okbtn->isEnabled());
        dialog->close();
    });
    form->findChild<QAction*>(QStringLiteral("Verzeichniserstellen1"))->trigger();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(FileCommands, F7OnAVirtualFolderMakesNothingInTheCurrentFolder) {
    const QString previous = kernel::GetCurrentDirectoryW();
    // The current directory is C:\a. If the name were made relative to it, "a/made" would appear;
    // the test checks that nothing is made there or at the root.
    ASSERT_TRUE(kernel::SetCurrentDirectoryW(QStringLiteral("C:\\a")));
    left()->setPath(QStringLiteral("C:\\"));
    left()->GoUp();
    ASSERT_TRUE(left()->Path().isEmpty());
    typeIntoNextDialog(QStringLiteral("made"));
    refreshed.clear();
    press(left(), Qt::Key_F7);
    // The name reached the pane, which has no folder to make it in.
    EXPECT_FALSE(drive.exists("a/made"));
    EXPECT_FALSE(drive.exists("made"));
    EXPECT_EQ(refreshed, QStringList({"left"}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    // Puts back the current directory for the tests that follow.
    kernel::SetCurrentDirectoryW(previous);
}

// The XDG data home is "data" on the test drive. A file sent to the trash therefore lands in
// data/Trash/files, with a .trashinfo beside it in data/Trash/info.
TEST_F(FileCommands, F8AndDeleteMoveTheMarkedFilesToTheTrash) {
    struct Case {
        const char* name;
        Qt::Key key;
        QStringList marked;
    };
    const Case cases[] = {
        {"F8, one file", Qt::Key_F8, {"one.txt"}},
        {"Delete, two files", Qt::Key_Delete, {"two.txt", "three.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectOnly(left(), c.marked);
        press(left(), c.key);
        for (const QString& name : c.marked) {
            const QByteArray file = name.toUtf8();
            EXPECT_FALSE(drive.exists("a/" + file));
            EXPECT_TRUE(drive.exists("data/Trash/files/" + file));
            EXPECT_TRUE(drive.exists("data/Trash/info/" + file + ".trashinfo"));
        }
    }
    // One confirmation per key, each with question 0 and the number of marked items: 1 for F8,
    // then 2 for Delete.
    EXPECT_EQ(windows->asked, QStringList({"delete:0:1", "delete:0:2"}));
}

TEST_F(FileCommands, F2StartsEditingTheFirstMarkedItem) {
    press(left(), Qt::Key_F2);
    EXPECT_FALSE(left()->IsEditing()) << "nothing marked, nothing edited";

    // Marked in reverse order on purpose: editing must start on "one.txt", which comes first in
    // the list.
    selectOnly(left(), {"two.txt", "one.txt"});
    // The focus goes to the right pane and back so the left one is active. The rename button takes
    // no focus, so it acts on the active pane.
    right()->setFocus();
    QCoreApplication::processEvents();
    left()->setFocus();
    QCoreApplication::processEvents();
    form->ReNameBtn->click();
    EXPECT_TRUE(left()->IsEditing());
    // The caption editor has the focus, on the first marked item in the list's order.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(left()->isAncestorOf(editor));
    EXPECT_EQ(editor->text(), QStringLiteral("one.txt"));
    // The end of the edit renames the file on disk.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("umbenannt.txt"));
    // Return ends the edit. The edit's end renames the file on disk, and processEvents lets that
    // finish before the checks.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(left()->IsEditing());
    EXPECT_TRUE(drive.exists("a/umbenannt.txt"));
    EXPECT_FALSE(drive.exists("a/one.txt"));

    // The same by the F2 key.
    selectOnly(left(), {"two.txt"});
    press(left(), Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("zweiter.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(drive.exists("a/zweiter.txt"));
    EXPECT_FALSE(drive.exists("a/two.txt"));
}

TEST_F(FileCommands, TheCommandDialogShowsTheActiveFolderUntilACommandIsStored) {
    QStringList shown;
    // `run` focuses the pane and arranges an answer that records what the command dialog shows. If
    // `typed` is not null, it replaces the text with it. It then closes the dialog with the given
    // key and triggers the menu item.
    const auto run = [&](TDadShellList* pane, const QString& typed, Qt::Key close) {
        pane->setFocus();
        QCoreApplication::processEvents();
        answerNextModal([this, &shown, typed, close](QWidget*) {
            TCommandForm* command = form->CommandForm;
            shown.append(command->FilenameEdit1->text());
            if (!typed.isNull()) {
                command->FilenameEdit1->selectAll();
                QTest::keyClicks(command->FilenameEdit1, typed);
            }
            QTest::keyClick(command->FilenameEdit1, close);
        });
        form->Kommandozeile1->trigger();
    };
    // The first showing shows the active pane's folder; every closing stores
    // the text, "Abbrechen" too, and the stored text is shown from then on.
    run(right(), QStringLiteral("editor arg"), Qt::Key_Escape);
    // A null QString means nothing is typed, so the dialog is closed with the text it showed.
    run(left(), QString(), Qt::Key_Escape);
    // Also in the next run: a new dialog over the same configuration.
    delete form->CommandForm;
    form->CommandForm = new TCommandForm(form.get());
    run(right(), QString(), Qt::Key_Escape);
    // First the right pane's folder. After that, "editor arg" both times, stored although each
    // closing was by Escape.
    EXPECT_EQ(shown, QStringList({"D:\\b\\", "editor arg", "editor arg"}));
    EXPECT_TRUE(started.empty()) << "nothing is started on Abbrechen";
}

TEST_F(FileCommands, TheCommandStartsItsProgramWithoutTheOtherWordsInTheCurrentFolder) {
    const QString previous = kernel::GetCurrentDirectoryW();
    // The current directory is C:\bin. A bare "editor" is expected to resolve against it to the
    // program there, which also runs in bin.
    ASSERT_TRUE(kernel::SetCurrentDirectoryW(QStringLiteral("C:\\bin")));
    struct Case {
        const char* name;
        QString command;
        QByteArray program;
    };
    const Case cases[] = {
        {"a program and an argument", QStringLiteral("editor arg"), drive.host("bin/editor")},
        {"the full path of a program with a blank", QStringLiteral("C:\\bin\\other editor"),
         drive.host("bin/other editor")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        answerNextModal([this, &c](QWidget*) {
            TCommandForm* command = form->CommandForm;
            // setText replaces the whole text, so no earlier command is left in front of the typed
            // one.
            command->FilenameEdit1->setText(c.command);
            QTest::keyClick(command->FilenameEdit1, Qt::Key_Return);
        });
        // F10 opens the command dialog. Return runs the command. Words after the program name are
        // not passed as arguments.
        press(left(), Qt::Key_F10);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].program, c.program);
        EXPECT_TRUE(started[0].arguments.isEmpty());
        EXPECT_EQ(started[0].folder, drive.host("bin"));
    }
    kernel::SetCurrentDirectoryW(previous);
}

} // namespace
