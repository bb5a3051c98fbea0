// The folder browser's verbs and context menus over a private tree: the
// permission rules, rename, the default verb, the delete check by path, and
// MultiObjects emptied after every operation.

#include "shell/ShellBrowser.h"

#include "platform/namespace/Clipboard.h"
#include "shell/ShellUtils.h"

#include "VerbsSupport.h"

#include <QFile>
#include <QMimeData>
#include <sys/stat.h>
#include <unistd.h>

using namespace verbs_test;

namespace {

// Builds docs with two subfolders and two one-byte files, plus an empty target folder, and places
// the browser in docs. The menu script, answering windows, start recorder and properties counter
// come from VerbsTest.
class ShellVerbs : public VerbsTest {
protected:
    void SetUp() override {
        VerbsTest::SetUp();
        drive.makeDir("docs");
        drive.makeDir("docs/sub");
        drive.makeDir("docs/sub2");
        drive.makeDir("target");
        drive.makeFile("docs/a.txt", "a");
        drive.makeFile("docs/b.txt", "b");
        browser.setFolder(QStringLiteral("C:\\docs"));
    }
    // The browser with one object of docs as its target.
    void target(const char* name) { browser.setObjectName(QString::fromLatin1(name)); }
    // A deleted item lands in a trash at the drive root named .Trash- followed by the user id,
    // with its content under files/.
    bool inTrash(const QByteArray& name) const {
        return drive.exists(".Trash-" + QByteArray::number(::getuid()) + "/files/" + name);
    }
    bool clipboardHasFiles() const { return shellns::clipboardHoldsFiles(); }

    TShellBrowser browser;
};

// The application's items and the shell's items are joined by one separator, and
// setShowContextMenuOnTop decides which block comes first. In both orders the shell's open item is
// the only default. Captions are compared without the & marker.
TEST_F(ShellVerbs, ApplicationItemsComeFirstUnlessTheShellsAreOnTop) {
    ui::TPopupMenu application;
    application.Items().Add(QStringLiteral("&Anwendung"));
    application.Items().Add(QStringLiteral("-"));
    application.Items().Add(QStringLiteral("Zweites"));
    const QStringList shellItems = {QStringLiteral("Öffnen"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Ausschneiden"),
                                    QStringLiteral("Kopieren"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Verknüpfung erstellen"),
                                    QStringLiteral("Löschen"),
                                    QStringLiteral("Eigenschaften")};
    const QStringList applicationItems = {QStringLiteral("Anwendung"), QStringLiteral("-"),
                                          QStringLiteral("Zweites")};
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop ? "shell on top" : "application first");
        browser.setShowContextMenuOnTop(onTop);
        target("a.txt");
        // menu.choose is empty, so the menu is dismissed and no verb comes back.
        EXPECT_EQ(browser.ShowContextMenu(QPoint(10, 10), &application), QByteArray());
        const QStringList separator = {QStringLiteral("-")};
        EXPECT_EQ(menu.shown, onTop ? shellItems + separator + applicationItems
                                    : applicationItems + separator + shellItems);
        EXPECT_EQ(menu.defaults, QStringList{QStringLiteral("Öffnen")});
    }
}

// Choosing an application item fires OnPopup once and runs the item's click handler.
// ShowContextMenu still returns an empty verb because no shell command ran.
TEST_F(ShellVerbs, AChosenApplicationItemIsClickedAndNoVerbComesBack) {
    ui::TPopupMenu application;
    int popups = 0;
    application.OnPopup = [&](ui::TPopupMenu*) { ++popups; };
    QString clicked;
    ui::TMenuItem* item = application.Items().Add(
        QStringLiteral("Anwendung"), [&](ui::TMenuItem* sender) { clicked = sender->Name; });
    item->Name = QStringLiteral("Item");
    // The hint holds a short and a long part split by |; while the item is selected, the
    // application's hint shows the long part.
    item->Hint = QStringLiteral("Kurz|Der lange Hinweis");
    menu.choose = QStringLiteral("Anwendung");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), &application), QByteArray());
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(clicked, QStringLiteral("Item2")); // the copy in the shown menu
    EXPECT_EQ(menu.hintOfChosen, QStringLiteral("Der lange Hinweis"));
    // No shell verb ran, so the file stays.
    EXPECT_TRUE(drive.exists("docs/a.txt"));
}

// A selected sub-menu is reported to WM_MENUSELECT by its position instead of an id, yet the long
// part of its hint is still found. Choosing it issues no command.
TEST_F(ShellVerbs, ASubMenuOfTheApplicationGivesItsLongHint) {
    ui::TPopupMenu application;
    ui::TMenuItem* view = application.Items().Add(QStringLiteral("Ansicht"));
    view->Hint = QStringLiteral("Ansicht|Ändert die Ansicht der Liste");
    view->Add(QStringLiteral("Details"));
    menu.choose = QStringLiteral("Ansicht");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), &application), QByteArray()); // no command
    EXPECT_EQ(menu.hintOfChosen, QStringLiteral("Ändert die Ansicht der Liste"));
}

// A dismissed menu returns no verb but still empties MultiObjects, destroys the hidden owner
// window and resets the application hint.
TEST_F(ShellVerbs, ADismissedMenuReturnsAnEmptyVerbAndLeavesNoMenuState) {
    menu.choose.clear();
    browser.MultiObjects() << QStringLiteral("a.txt") << QStringLiteral("b.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray());
    EXPECT_EQ(menu.shownCount, 1);
    EXPECT_TRUE(browser.MultiObjects().isEmpty());
    EXPECT_TRUE(menu.owner.isNull()); // the hidden window is gone
    EXPECT_EQ(rtl::applicationHint(), QString());
}

// For a shell item the hint is the shell's help text for the verb, and the returned verb is the
// canonical name.
TEST_F(ShellVerbs, TheShellsHelpTextBecomesTheHint) {
    menu.choose = QStringLiteral("Kopieren");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray("copy"));
    EXPECT_EQ(menu.hintOfChosen,
              QStringLiteral("Kopiert die ausgewählten Elemente in die Zwischenablage."));
}

// In read-only mode the refused items are still shown, as the contains check in the loop requires,
// but choosing one returns an empty verb and does nothing. Copy and properties still run and
// return their verb.
TEST_F(ShellVerbs, ReadOnlyRefusesDeleteCutAndPasteButNotCopyOrProperties) {
    struct Row {
        const char* name;
        const char* item;
        const char* object;
        QByteArray verb; // what comes back
    };
    const Row rows[] = {
        {"delete", "Löschen", "a.txt", ""},
        {"cut", "Ausschneiden", "a.txt", ""},
        {"paste", "Einfügen", "sub", ""},
        {"copy", "Kopieren", "b.txt", "copy"},
        {"properties", "Eigenschaften", "a.txt", "properties"},
    };
    browser.setReadOnly(true);
    // Something to paste, so that "Einfügen" is offered.
    shellns::OleSetClipboard(com::makeCom<shellns::FileListDataObject>(
                                 QList<QByteArray>{drive.host("docs/b.txt")}, false)
                                 .get());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        menu.choose = QString::fromUtf8(row.item);
        target(row.object);
        const QByteArray verb = browser.ShowContextMenu(QPoint(), nullptr);
        EXPECT_TRUE(menu.shown.contains(menu.choose));
        EXPECT_EQ(verb, row.verb);
    }
    // The delete and the paste into sub did not happen, no confirmation was asked, and properties
    // opened once for one item. The clipboard holds b.txt as a copy, not a cut.
    EXPECT_TRUE(drive.exists("docs/a.txt"));
    EXPECT_FALSE(drive.exists("docs/sub/b.txt"));
    EXPECT_TRUE(windows->asked.isEmpty());
    EXPECT_EQ(propertiesShown, QList<int>{1});
    com::ComPtr<shellns::FileListDataObject> clipboard;
    ASSERT_EQ(shellns::OleGetClipboard(&clipboard), com::S_OK);
    EXPECT_EQ(clipboard->hostPaths(), QList<QByteArray>{drive.host("docs/b.txt")}); // the copy
    EXPECT_FALSE(clipboard->isCut());
}

// An OnContextMenuSelect handler overrides the read-only rule. execute arrives true, and the value
// the handler leaves decides, so delete goes through despite read-only while copy is refused. The
// handler is asked about verbs from both the menu and ExecuteVerb.
TEST_F(ShellVerbs, WithOnContextMenuSelectOnlyTheHandlerDecides) {
    browser.setReadOnly(true);
    QList<QByteArray> asked;
    browser.OnContextMenuSelect = [&](TShellBrowser* sender, const QByteArray& verb,
                                      bool& execute) {
        EXPECT_EQ(sender, &browser);
        EXPECT_TRUE(execute); // True on entry
        asked.append(verb);
        execute = verb != "copy";
    };
    menu.choose = QStringLiteral("Löschen");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray("delete"));
    // The deleted file went to the trash rather than vanishing.
    EXPECT_FALSE(drive.exists("docs/a.txt"));
    EXPECT_TRUE(inTrash("a.txt"));

    menu.choose = QStringLiteral("Kopieren");
    target("b.txt");
    // A refused verb comes back empty from the menu, and ExecuteVerb returns false for it.
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray());
    EXPECT_FALSE(clipboardHasFiles());

    target("b.txt");
    EXPECT_FALSE(browser.ExecuteVerb("copy"));
    EXPECT_FALSE(clipboardHasFiles());
    EXPECT_EQ(asked, (QList<QByteArray>{"delete", "copy", "copy"}));
}

// Rename never reaches the shell. Without OnRename it is not offered; with OnRename set, both the
// menu and ExecuteVerb call it, and the verb matches regardless of case.
TEST_F(ShellVerbs, RenameGoesToOnRenameWithoutTheShell) {
    menu.choose = QStringLiteral("Umbenennen");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray());
    EXPECT_FALSE(menu.shown.contains(QStringLiteral("Umbenennen"))); // no OnRename: not offered

    int renames = 0;
    browser.OnRename = [&](TShellBrowser* sender) {
        EXPECT_EQ(sender, &browser);
        ++renames;
    };
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray("rename"));
    EXPECT_EQ(renames, 1);
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("RENAME"));
    EXPECT_EQ(renames, 2);
    EXPECT_TRUE(drive.exists("docs/a.txt"));

    browser.OnRename = nullptr;
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("rename")); // no shell call, counted as done
}

// An empty verb runs the default action, which starts one program with the file's host path among
// its arguments.
TEST_F(ShellVerbs, AnEmptyVerbIsTheDefaultAction) {
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb(QByteArray()));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started.first().contains(QString::fromUtf8(drive.host("docs/a.txt"))))
        << started.first().toStdString();
}

// Every file is opened but only the first folder among the entries, so sub2 is left out;
// MultiObjects is emptied as well.
TEST_F(ShellVerbs, TheDefaultVerbOnSeveralItemsOpensEveryFileAndTheFirstFolder) {
    browser.MultiObjects() << QStringLiteral("sub") << QStringLiteral("a.txt")
                           << QStringLiteral("sub2") << QStringLiteral("b.txt");
    EXPECT_TRUE(browser.ExecuteVerb("default"));
    QStringList opened;
    for (const QString& line : started)
        opened.append(line.mid(line.lastIndexOf(QLatin1Char('/')) + 1));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("sub"), QStringLiteral("a.txt"),
                                   QStringLiteral("b.txt")}));
    EXPECT_TRUE(browser.MultiObjects().isEmpty());
}

// A drive lacks SFGAO_CANDELETE, so delete fails before any confirmation. Setting the last error
// to 0 first shows that this path sets no error.
TEST_F(ShellVerbs, DeleteWithoutTheCanDeleteAttributeAsksNoShell) {
    browser.setObjectName(QStringLiteral("C:\\")); // a drive: nobody deletes it
    ASSERT_EQ(browser.HasAttributes(shellns::SFGAO_CANDELETE), 0u);
    kernel::SetLastError(0);
    EXPECT_FALSE(browser.ExecuteVerb("delete"));
    EXPECT_TRUE(windows->asked.isEmpty());
    EXPECT_EQ(kernel::GetLastError(), 0u);
}

// The recorded question holds the question kind and the number of names: kind 0 for one name here.
// A refused confirmation leaves the file in place, so delete reports failure both from ExecuteVerb
// and from the menu.
TEST_F(ShellVerbs, ACancelledDeleteIsNoSuccessBecauseThePathStillExists) {
    windows->deleteAnswer = false;
    target("a.txt");
    EXPECT_FALSE(browser.ExecuteVerb("delete"));
    EXPECT_EQ(windows->asked, QStringList{QStringLiteral("delete:0:1")});
    menu.choose = QStringLiteral("Löschen");
    target("a.txt");
    EXPECT_EQ(browser.ShowContextMenu(QPoint(), nullptr), QByteArray());
    EXPECT_TRUE(drive.exists("docs/a.txt"));

    windows->deleteAnswer = true;
    browser.MultiObjects() << QStringLiteral("a.txt") << QStringLiteral("b.txt");
    // Verb names match without regard to case; with two objects, both go to the trash.
    EXPECT_TRUE(browser.ExecuteVerb("Delete"));
    EXPECT_TRUE(inTrash("a.txt"));
    EXPECT_TRUE(inTrash("b.txt"));
}

// With shift held, delete is asked as question kind 1, and the file is gone from both the drive
// and the trash.
TEST_F(ShellVerbs, WithShiftHeldDeleteRemovesForGood) {
    windows->shift = true;
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("delete"));
    EXPECT_EQ(windows->asked, QStringList{QStringLiteral("delete:1:1")}); // "for good"
    EXPECT_FALSE(drive.exists("docs/a.txt"));
    EXPECT_FALSE(inTrash("a.txt"));
}

// Runs each operation twice, once with two existing names and once with one missing name. The
// missing name raises EShellBrowserError. Thrown or not, MultiObjects is empty afterwards.
TEST_F(ShellVerbs, MultiObjectsIsEmptyAfterEveryOperation) {
    struct Row {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"GetUIObject", [&] { browser.GetUIObject(shellns::REFIID::IID_IDataObject); }},
        {"ShowContextMenu", [&] { browser.ShowContextMenu(QPoint(), nullptr); }},
        {"ExecuteVerb", [&] { browser.ExecuteVerb("copy"); }},
        {"ExecuteVerb unknown verb", [&] { browser.ExecuteVerb("no such verb"); }},
    };
    for (const Row& row : rows) {
        for (const bool missingName : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (missingName ? ", a name that is missing" : ""));
            browser.setFolder(QStringLiteral("C:\\docs"));
            // MultiObjects is filled anew for each run because every operation empties it.
            browser.MultiObjects()
                << QStringLiteral("a.txt")
                << (missingName ? QStringLiteral("gone.txt") : QStringLiteral("b.txt"));
            try {
                row.run();
                EXPECT_FALSE(missingName) << "no error for a missing name";
            } catch (const EShellBrowserError&) {
                EXPECT_TRUE(missingName);
            }
            EXPECT_TRUE(browser.MultiObjects().isEmpty());
        }
    }
}

// A single entry with a full path moves the browser to that entry's folder, reported with a
// trailing backslash, before the verb runs on it.
TEST_F(ShellVerbs, OneEntryWithAPathMovesTheBrowserToItsFolder) {
    browser.setFolder(QStringLiteral("C:\\target"));
    browser.MultiObjects() << QStringLiteral("C:\\docs\\a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("copy"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
    com::ComPtr<shellns::FileListDataObject> clipboard;
    ASSERT_EQ(shellns::OleGetClipboard(&clipboard), com::S_OK);
    EXPECT_EQ(clipboard->hostPaths(), QList<QByteArray>{drive.host("docs/a.txt")});
}

TEST_F(ShellVerbs, FullPathsOfSeveralEntriesFollowTheDriveRootRule) {
    drive.makeFile("root.txt", "r");
    // One file sits in the drive root and one in docs; copy still gathers both into the clipboard,
    // with the docs file last.
    browser.MultiObjects() << QStringLiteral("C:\\root.txt") << QStringLiteral("C:\\docs\\a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("copy"));
    com::ComPtr<shellns::FileListDataObject> clipboard;
    ASSERT_EQ(shellns::OleGetClipboard(&clipboard), com::S_OK);
    // Each entry is found; the items are asked of the folder the last one left.
    EXPECT_EQ(clipboard->hostPaths().size(), 2);
    EXPECT_EQ(clipboard->hostPaths().last(), drive.host("docs/a.txt"));
}

// Full-path entries move the browser to target, and the object set aside before the verb is not
// restored there, even though target holds a file of the same name. The object stays the last
// entry. In docs, relative entries keep the folder, and the set-aside a.txt comes back.
TEST_F(ShellVerbs, TheSetAsideObjectNeverBecomesAnObjectOfAnotherFolder) {
    drive.makeFile("target/a.txt", "another file of the same name");
    drive.makeFile("target/t1.txt");
    drive.makeFile("target/t2.txt");
    target("a.txt");
    browser.MultiObjects() << QStringLiteral("C:\\target\\t1.txt")
                           << QStringLiteral("C:\\target\\t2.txt");
    EXPECT_TRUE(browser.ExecuteVerb("copy"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\target\\"));
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("t2.txt"));

    // In its own folder the set-aside object comes back.
    browser.setFolder(QStringLiteral("C:\\docs"));
    target("a.txt");
    browser.MultiObjects() << QStringLiteral("b.txt") << QStringLiteral("sub");
    EXPECT_TRUE(browser.ExecuteVerb("copy"));
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("a.txt"));
}

// A cut pasted onto a folder object moves the file and clears the clipboard. A pasted copy leaves
// the source in place and keeps the clipboard. Paste needs a folder object, so it fails on a file.
TEST_F(ShellVerbs, CutAndPasteMovesThroughTheEngineAndEmptiesTheClipboard) {
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("cut"));
    browser.setObjectName(QStringLiteral("C:\\target"));
    EXPECT_TRUE(browser.ExecuteVerb("paste"));
    EXPECT_FALSE(drive.exists("docs/a.txt"));
    EXPECT_TRUE(drive.exists("target/a.txt"));
    EXPECT_FALSE(clipboardHasFiles());

    browser.setFolder(QStringLiteral("C:\\docs"));
    target("b.txt");
    EXPECT_TRUE(browser.ExecuteVerb("copy"));
    browser.setObjectName(QStringLiteral("C:\\target"));
    EXPECT_TRUE(browser.ExecuteVerb("paste"));
    EXPECT_TRUE(drive.exists("docs/b.txt"));
    EXPECT_TRUE(drive.exists("target/b.txt"));
    EXPECT_TRUE(clipboardHasFiles()); // a copy may be pasted again

    // A paste onto a file is no verb of it.
    browser.setObjectName(QStringLiteral("C:\\docs\\b.txt"));
    EXPECT_FALSE(browser.ExecuteVerb("paste"));
}

// Pasting a cut onto its own folder must keep the file: its content stays the single byte a, and
// the first question asked, if any, is not a delete confirmation.
TEST_F(ShellVerbs, ACutPastedIntoItsOwnFolderKeepsTheFile) {
    target("a.txt");
    EXPECT_TRUE(browser.ExecuteVerb("cut"));
    browser.setObjectName(QStringLiteral("C:\\docs"));
    browser.ExecuteVerb("paste");
    QFile file(QString::fromUtf8(drive.host("docs/a.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a"));
    EXPECT_TRUE(windows->asked.isEmpty() || !windows->asked.first().startsWith("delete"))
        << windows->asked.join(QLatin1Char('|')).toStdString();
}

// Each link verb adds a symbolic link to the item's name beside the item. The second link gets a
// numbered name, so the first is not replaced.
TEST_F(ShellVerbs, LinkMakesAShortcutBesideTheItem) {
    for (const char* expected : {"Verknüpfung mit a.txt", "Verknüpfung (2) mit a.txt"}) {
        SCOPED_TRACE(expected);
        target("a.txt");
        EXPECT_TRUE(browser.ExecuteVerb("link"));
        // The buffer is zero-filled and readlink reads at most one byte fewer than its size, so
        // the result stays terminated for EXPECT_STREQ.
        char buffer[256] = {};
        const QByteArray link = drive.host("docs/" + QByteArray(expected));
        ASSERT_GT(::readlink(link.constData(), buffer, sizeof buffer - 1), 0);
        EXPECT_STREQ(buffer, "a.txt");
    }
}

// A 1229-byte file is shown as 1,2 KB, which is 1229/1024 rounded to one digit with a decimal
// comma. The modification time set below appears as day.month.year followed by hours and minutes.
TEST_F(ShellVerbs, InfoTipOfAFile) {
    drive.makeFile("docs/c.txt", QByteArray(1229, 'x'));
    // UTIME_OMIT leaves the access time unchanged. The modification time becomes the whole minute
    // given, in local time, because the QDateTime is built without a zone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    const QDateTime when(QDate(2026, 12, 12), QTime(19, 13));
    times[1].tv_sec = when.toSecsSinceEpoch();
    ASSERT_EQ(::utimensat(AT_FDCWD, drive.host("docs/c.txt").constData(), times, 0), 0);
    browser.setFolder(QStringLiteral("C:\\docs"));
    target("c.txt");
    EXPECT_EQ(browser.InfoTip(false), QStringLiteral("Typ: Textdokument\nGröße: 1,2 KB\n"
                                                     "Änderungsdatum: 12.12.2026 19:13"));
    target("sub");
    // For a folder only the type line is checked.
    EXPECT_TRUE(browser.InfoTip(true).startsWith(QStringLiteral("Typ: Dateiordner\n")));
}

} // namespace
