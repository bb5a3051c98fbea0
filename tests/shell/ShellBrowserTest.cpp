/*
 * Tests TShellBrowser, a folder navigator over an emulated shell namespace: the desktop, the
 * drives folder, a C: drive on a temporary host directory, the documents folder and the trash. It
 * covers selecting folders and objects, enumeration, filter masks, moving into and out of folders,
 * error texts, detail columns, renaming and links. Enumeration uses NextObject and GetObjectName,
 * and setObjectName selects an entry of the current folder. Tests that need the documents, desktop
 * or trash folders redirect HOME, XDG_CONFIG_HOME or XDG_DATA_HOME into the drive. Expected names
 * and messages are the German texts that the runtime produces.
 */
#include "shell/ShellBrowser.h"
#include "platform/com/Com.h"
#include "platform/kernel/CodePage.h"
#include "platform/namespace/ShellApi.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Enumerates until NextObject returns false and then sorts, so comparisons do not depend on the
// listing order.
QStringList objectNames(TShellBrowser& browser) {
    QStringList names;
    while (browser.NextObject())
        names.append(browser.GetObjectName());
    names.sort();
    return names;
}

class BrowserTree : public ::testing::Test {
protected:
    // Two folders and four files, including one without an extension and one starting with a dot,
    // for the filter tests.
    void SetUp() override {
        drive.makeDir("docs");
        drive.makeDir("docs/sub");
        drive.makeFile("docs/a.txt", "hello");
        drive.makeFile("docs/b.doc", QByteArray(2048, 'x'));
        drive.makeFile("docs/README");
        drive.makeFile("docs/.hidden");
    }
    TempDrive drive;
};

// A new browser starts in the drives folder with no path and the filter "*", and it lists only
// C:\.
TEST_F(BrowserTree, ANewBrowserShowsTheDrivesFolder) {
    TShellBrowser browser;
    EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);
    EXPECT_EQ(browser.Folder(), QString());
    EXPECT_EQ(browser.Filter(), QStringLiteral("*"));
    EXPECT_EQ(browser.GetObjectName(), QString());
    ASSERT_TRUE(browser.NextObject());
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("C:\\"));
    EXPECT_EQ(browser.DisplayName(), QStringLiteral("Lokaler Datenträger (C:)"));
    EXPECT_TRUE(browser.IsFolder());
    EXPECT_FALSE(browser.NextObject());

    browser.setFolder(QStringLiteral("C:\\docs"));
    EXPECT_EQ(browser.SpecialFolder(), SF_FILESYSTEMFOLDER);
    EXPECT_TRUE(browser.IsFileFolder());
}

// Folder always ends in a backslash and takes the host's spelling; an empty path returns to the
// drives folder, including when it is already there.
TEST_F(BrowserTree, SettingFolder) {
    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\"));
    const IdList before = browser.GetFolderIDList();
    browser.setFolder(QStringLiteral("c:\\"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\")); // same path in other case: nothing happens

    browser.setFolder(QStringLiteral("C:\\DOCS\\"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\")); // the host's spelling
    browser.setFolder(QString());
    EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);
    browser.setFolder(QString());
    EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);
}

TEST_F(BrowserTree, AFolderThatDoesNotExistRaisesAndKeepsThePreviousOne) {
    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\docs"));
    try {
        browser.setFolder(QStringLiteral("C:\\nowhere"));
        FAIL() << "no error";
    } catch (const EShellBrowserError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Das System kann den angegebenen Pfad nicht finden.\r\nC:\\nowhere"));
    }
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
    // The previous folder is still bound and lists its five entries.
    EXPECT_EQ(objectNames(browser).size(), 5);

    // A file is no folder: binding it fails with the framework's text.
    try {
        browser.setFolder(QStringLiteral("C:\\docs\\a.txt"));
        FAIL() << "no error";
    } catch (const EShellBrowserError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "ShellBrowser.SetFolderIDList: Desktop.BindToObject: Could not get IShellFolder "
            "interface. (")));
        EXPECT_TRUE(e.message().endsWith(QLatin1Char(')')));
    }
}

// What a failed bind must leave alone: the folder, its path and its id list.
struct BrowserState {
    QString folder;
    QByteArray folderIdList;
    QStringList objects;
};

// Copies the raw id-list bytes, so that any change to the folder's id list shows up in a byte
// comparison.
BrowserState stateOf(TShellBrowser& browser) {
    const IdList list = browser.GetFolderIDList();
    return {browser.Folder(),
            QByteArray(reinterpret_cast<const char*>(list.data()), qsizetype(list.size())),
            objectNames(browser)};
}

void expectSameState(TShellBrowser& browser, const BrowserState& before) {
    const BrowserState after = stateOf(browser);
    EXPECT_EQ(after.folder, before.folder);
    EXPECT_EQ(after.folderIdList, before.folderIdList);
    EXPECT_EQ(after.objects, before.objects);
}

// A bind that fails (a sub-folder removed from outside, a path naming a file)
// raises and leaves the browser whole in the folder it was in, so that the
// next step from there works.
TEST_F(BrowserTree, AFailedBindKeepsTheFolderAndNavigationGoesOn) {
    drive.makeDir("docs/gone");
    const struct {
        const char* name;
        std::function<void(TShellBrowser&)> fail;
    } cases[] = {
        {"entering a vanished folder",
         [this](TShellBrowser& browser) {
             // The entry is selected while it still exists and is then removed on the host, so
             // EnterFolder binds a folder that is gone.
             browser.setObjectName(QStringLiteral("gone"));
             ASSERT_EQ(::rmdir(drive.host("docs/gone").constData()), 0);
             browser.EnterFolder();
         }},
        {"a folder path naming a file",
         [](TShellBrowser& browser) { browser.setFolder(QStringLiteral("C:\\docs\\a.txt")); }},
        {"a folder id list naming a file",
         [](TShellBrowser& browser) {
             browser.SetFolderIDList(
                 shellns::idListOfWindowsPath(QStringLiteral("C:\\docs\\README")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case deletes gone, so it is made again before each case.
        if (!drive.exists("docs/gone"))
            drive.makeDir("docs/gone");
        TShellBrowser browser;
        browser.setFolder(QStringLiteral("C:\\docs"));
        BrowserState before = stateOf(browser);
        EXPECT_THROW(c.fail(browser), EShellBrowserError);
        // After the vanished-folder case the folder lists one entry fewer, so the expected state
        // drops it.
        if (!drive.exists("docs/gone"))
            before.objects.removeAll(QStringLiteral("gone"));
        expectSameState(browser, before);
        EXPECT_EQ(browser.SpecialFolder(), SF_FILESYSTEMFOLDER);

        // An object of the folder is still addressed from the folder, never
        // from the desktop.
        browser.setObjectName(QStringLiteral("a.txt"));
        // The object's id list joined to the folder's gives the full path.
        EXPECT_EQ(IDListToPath(browser.AbsoluteObjectIDList()), QStringLiteral("C:\\docs\\a.txt"));

        // Entering an existing sub-folder works at once, as does going up.
        browser.setObjectName(QStringLiteral("sub"));
        ASSERT_TRUE(browser.EnterFolder());
        EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\sub\\"));
        EXPECT_EQ(objectNames(browser), QStringList());
        ASSERT_TRUE(browser.GoToParent());
        EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
        // GoToParent selects the folder that was just left.
        EXPECT_EQ(browser.GetObjectName(), QStringLiteral("sub"));
        ASSERT_TRUE(browser.GoToParent());
        EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\"));
        EXPECT_EQ(browser.GetObjectName(), QStringLiteral("docs"));
    }
}

TEST_F(BrowserTree, FilterMasks) {
    TShellBrowser browser;
    // An empty filter reads back as "*".
    for (const char* value : {"", "*"}) {
        browser.setFilter(QString::fromLatin1(value));
        EXPECT_EQ(browser.Filter(), QStringLiteral("*"));
    }
    browser.setFolder(QStringLiteral("C:\\docs"));
    // Without a filter the dot file is listed like any other entry.
    EXPECT_EQ(objectNames(browser), (QStringList{".hidden", "README", "a.txt", "b.doc", "sub"}));

    const struct {
        const char* filter;
        const char* readBack;
        QStringList names;
    } cases[] = {
        {"*.*", "*.*", {".hidden", "a.txt", "b.doc", "sub"}}, // folders always pass
        {"*.TXT", "*.TXT", {"a.txt", "sub"}},
        {"*.txt;*.doc", "*.txt;*.doc", {"a.txt", "b.doc", "sub"}},
        {"*.txt;", "*.txt", {"a.txt", "sub"}},
        {"x;;README", "x;;README", {"README", "sub"}}, // an empty mask between two ";"
        {";;", ";", {"sub"}},
        {" a.txt", " a.txt", {"a.txt", "sub"}}, // leading blanks of a mask are skipped
        {"a.txt ", "a.txt ", {"sub"}},          // a trailing blank counts
    };
    // Folders pass every mask. Matching ignores case and "*.*" needs a dot. A trailing ";" is
    // dropped from the read-back text, and ";;" reads back as ";" and matches no file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        browser.setFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(browser.Filter(), QString::fromLatin1(c.readBack)) << c.filter;
        EXPECT_EQ(objectNames(browser), c.names) << c.filter;
    }
    EXPECT_TRUE(MatchesFileMask(QStringLiteral("a.txt"), QStringLiteral("*.*")));
    EXPECT_FALSE(MatchesFileMask(QStringLiteral("README"), QStringLiteral("*.*")));
}

// An absolute path switches the folder to the item's parent and selects the item in host spelling.
// "C:\" selects the drive in the drives folder.
TEST_F(BrowserTree, ObjectNames) {
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\"));
    EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("C:\\"));
    EXPECT_EQ(browser.ObjectSpecialFolder(), SF_FILESYSTEMFOLDER);

    browser.setObjectName(QStringLiteral("C:\\DOCS\\A.TXT"));
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("a.txt"));
    EXPECT_FALSE(browser.IsFolder());
    EXPECT_EQ(IDListToPath(browser.AbsoluteObjectIDList()), QStringLiteral("C:\\docs\\a.txt"));

    browser.setObjectName(QStringLiteral("sub"));
    EXPECT_TRUE(browser.IsFolder());
    // Entering a folder clears the object name, and going up selects the folder that was left.
    ASSERT_TRUE(browser.EnterFolder());
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\sub\\"));
    EXPECT_EQ(browser.GetObjectName(), QString());
    ASSERT_TRUE(browser.GoToParent());
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
    EXPECT_EQ(browser.GetObjectName(), QStringLiteral("sub"));

    try {
        browser.setObjectName(QStringLiteral("missing.txt"));
        FAIL() << "no error";
    } catch (const EShellBrowserError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Error! Cannot find Object \"missing.txt\" in Folder \"C:\\docs\\\""));
    }
    // An empty name clears the selection without raising.
    browser.setObjectName(QString());
    EXPECT_EQ(browser.GetObjectName(), QString());
}

TEST_F(BrowserTree, SelectIDListAndTheDesktop) {
    // HOME points at a folder on the drive, so the documents entry of the desktop has a folder to
    // resolve to.
    drive.makeDir("home"); // the user's documents fall back to the home folder
    const EnvironmentOverride home("HOME", drive.host("home"));
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\docs\\a.txt"));
    // The empty id list is the desktop itself, and no object stays selected.
    browser.SelectIDList(ShellRuntime::emptyIdList());
    EXPECT_EQ(browser.SpecialFolder(), SF_DESKTOP);
    EXPECT_EQ(IDListItemCount(browser.AbsoluteObjectIDList()), 0);
    EXPECT_EQ(browser.GetObjectName(), QString());
    EXPECT_FALSE(browser.IsFileFolder());

    // The desktop lists the computer, the documents, the network and the trash.
    QStringList names;
    while (browser.NextObject())
        names.append(browser.DisplayName());
    EXPECT_EQ(names,
              (QStringList{"Arbeitsplatz", "Eigene Dateien", "Netzwerkumgebung", "Papierkorb"}));
    browser.setObjectName(QStringLiteral("Arbeitsplatz"));
    EXPECT_EQ(browser.ObjectSpecialFolder(), SF_DRIVES);
    ASSERT_TRUE(browser.EnterFolder());
    EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);

    for (TDadShellFolder special : {SF_BITBUCKET, SF_NETWORK, SF_PERSONAL, SF_DESKTOP, SF_DRIVES}) {
        browser.setSpecialFolder(special);
        EXPECT_EQ(browser.SpecialFolder(), special);
    }
    browser.setFolder(QStringLiteral("C:\\docs"));
    // With no printers folder present, the browser stays in C:\docs.
    browser.setSpecialFolder(SF_PRINTERS); // none here: nothing changes
    EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\docs\\"));
}

TEST_F(BrowserTree, AttributesAndDetails) {
    // Mode 0444 removes write permission, which shows as the R in "RA" below.
    ASSERT_EQ(::chmod(drive.host("docs/README").constData(), 0444), 0);
    struct utimbuf times = {0, 1700000000}; // 14.11.2023 22:13:20 UTC
    ASSERT_EQ(::utime(drive.host("docs/b.doc").constData(), &times), 0);

    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\docs"));
    EXPECT_TRUE(browser.HasDetails());
    QStringList captions;
    // Caption requests return an empty string past the last column, which ends the loop.
    for (int column = 0;; ++column) {
        const QString caption = browser.GetDetailsText(column, true);
        if (caption.isEmpty())
            break;
        captions.append(caption);
    }
    EXPECT_EQ(captions, (QStringList{"Name", "Größe", "Typ", "Geändert am", "Attribute"}));
    const int widths[] = {210, 70, 140, 112, 70};
    for (int column = 0; column < 5; ++column) {
        rtl::TAlignment alignment;
        int width;
        browser.GetColumnInfo(column, alignment, width);
        // Only the size column, column 1, is right-aligned.
        EXPECT_EQ(width, widths[column]);
        EXPECT_EQ(alignment,
                  column == 1 ? rtl::TAlignment::taRightJustify : rtl::TAlignment::taLeftJustify);
    }

    browser.setObjectName(QStringLiteral("b.doc"));
    EXPECT_EQ(browser.GetDetailsText(0, false), QStringLiteral("b.doc"));
    // 2048 bytes show as "2 KB", and folders show no size.
    EXPECT_EQ(browser.GetDetailsText(1, false), QStringLiteral("2 KB"));
    EXPECT_EQ(browser.GetDetailsText(2, false), QStringLiteral("DOC-Datei"));
    // The column shows the time in the local zone, so the expected text is built from the same
    // instant in local time.
    QDateTime local = QDateTime::fromSecsSinceEpoch(1700000000);
    EXPECT_EQ(browser.GetDetailsText(3, false), local.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    EXPECT_EQ(browser.GetDetailsText(4, false), QStringLiteral("A"));
    EXPECT_NEAR(browser.ObjectLastWriteTime(), 45244.92593, 0.0001); // no local time

    browser.setObjectName(QStringLiteral("sub"));
    EXPECT_EQ(browser.GetDetailsText(1, false), QString()); // folders have no size
    EXPECT_EQ(browser.GetDetailsText(2, false), QStringLiteral("Dateiordner"));

    browser.setObjectName(QStringLiteral("README"));
    EXPECT_EQ(browser.GetDetailsText(4, false), QStringLiteral("RA"));
    browser.setObjectName(QStringLiteral(".hidden"));
    EXPECT_TRUE(browser.IsHidden());
    // HasAttributes returns the requested bits that the object has: here file system, but not
    // folder.
    EXPECT_EQ(browser.HasAttributes(shellns::SFGAO_FILESYSTEM | shellns::SFGAO_FOLDER),
              shellns::SFGAO_FILESYSTEM);
    EXPECT_TRUE(browser.CanRename());
    EXPECT_EQ(browser.Version(), QStringLiteral("TShellBrowser V5.4"));
    // The version cannot be set; the text stays fixed.
    browser.setVersion(QStringLiteral("anything"));
    EXPECT_EQ(browser.Version(), QStringLiteral("TShellBrowser V5.4"));
}

// RenameObject takes the name by reference and, when it refuses, writes the current name back.
TEST_F(BrowserTree, RenameNeverReplacesAFile) {
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\docs\\a.txt"));
    QString name = QStringLiteral("renamed.txt");
    browser.RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("renamed.txt"));
    EXPECT_TRUE(drive.exists("docs/renamed.txt"));
    EXPECT_FALSE(drive.exists("docs/a.txt"));

    name = QStringLiteral("b.doc"); // exists: refused, both files stay
    browser.RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("renamed.txt"));
    EXPECT_TRUE(drive.exists("docs/renamed.txt"));
    EXPECT_EQ(FileSizeOf(QStringLiteral("C:\\docs\\b.doc")), 2048);

    // A name that differs from another file only in case is taken too; the file's
    // own name in other case is not.
    name = QStringLiteral("B.DOC");
    browser.RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("renamed.txt"));
    name = QStringLiteral("Renamed.TXT");
    browser.RenameObject(name);
    EXPECT_EQ(name, QStringLiteral("Renamed.TXT"));
    name = QStringLiteral("renamed.txt");
    // Restores the lowercase name for the checks that follow.
    browser.RenameObject(name);

    // Empty, ".", "..", a path separator and a wildcard are all refused, and the file is
    // untouched.
    for (const char* bad : {"", ".", "..", "a/b", "a*b"}) {
        name = QString::fromLatin1(bad);
        browser.RenameObject(name);
        EXPECT_EQ(name, QStringLiteral("renamed.txt")) << bad;
    }
    EXPECT_TRUE(drive.exists("docs/renamed.txt"));
}

TEST_F(BrowserTree, FileSystemOnlyKeepsRecycleNamesInTheTrash) {
    // A trash holding "RECYCLER" and "other.txt": trash entries are no
    // file-system items, so only the name rule keeps one of them.
    const QByteArray trash = drive.hostRoot() + "/share/Trash";
    drive.makeDir("share");
    drive.makeDir("share/Trash");
    drive.makeDir("share/Trash/files");
    drive.makeDir("share/Trash/info");
    for (const char* name : {"RECYCLER", "other.txt"}) {
        drive.makeFile(QByteArray("share/Trash/files/") + name, "x");
        drive.makeFile(QByteArray("share/Trash/info/") + name + ".trashinfo",
                       QByteArray("[Trash Info]\nPath=") + drive.hostRoot() + "/docs/" + name +
                           "\nDeletionDate=2024-01-02T03:04:05\n");
    }
    const EnvironmentOverride data("XDG_DATA_HOME", drive.hostRoot() + "/share");

    TShellBrowser browser;
    browser.setSpecialFolder(SF_BITBUCKET);
    ASSERT_EQ(browser.SpecialFolder(), SF_BITBUCKET);
    EXPECT_EQ(objectNames(browser), (QStringList{"RECYCLER", "other.txt"}));
    // In the trash, columns 5 and 6 hold the original location, mapped back onto C:, and the
    // deletion date.
    EXPECT_EQ(browser.GetDetailsText(5, true), QStringLiteral("Ursprünglicher Ort"));
    browser.setObjectName(QStringLiteral("other.txt"));
    EXPECT_EQ(browser.DisplayName(), QStringLiteral("other.txt"));
    EXPECT_EQ(browser.GetDetailsText(5, false), QStringLiteral("C:\\docs"));
    EXPECT_EQ(browser.GetDetailsText(6, false), QStringLiteral("02.01.2024 03:04"));

    browser.setFileSystemOnly(true);
    EXPECT_EQ(objectNames(browser), QStringList{"RECYCLER"});
}

// The desktop has the user's desktop folder as its path; without one it is a
// virtual folder with no path, so going up never shows or stores a made-up one.
TEST_F(BrowserTree, TheDesktopHasAPathOnlyWhenTheUserHasADesktopFolder) {
    drive.makeDir("home");
    const EnvironmentOverride home("HOME", drive.host("home"));
    const EnvironmentOverride config("XDG_CONFIG_HOME", drive.host("home/.config"));
    const struct {
        const char* name;
        // The steps run in order and build on each other: the second creates a file named Desktop,
        // and the third removes it and makes a folder.
        std::function<void()> prepare;
        const char* path;
    } cases[] = {
        {"no desktop folder", [] {}, ""},
        {"a file named like it", [this] { drive.makeFile("home/Desktop"); }, ""},
        {"a desktop folder",
         [this] {
             ::unlink(drive.host("home/Desktop").constData());
             drive.makeDir("home/Desktop");
         },
         "C:\\home\\Desktop\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        TShellBrowser browser;
        browser.setFolder(QStringLiteral("C:\\"));
        ASSERT_TRUE(browser.GoToParent());
        EXPECT_EQ(browser.SpecialFolder(), SF_DRIVES);
        ASSERT_TRUE(browser.GoToParent());
        EXPECT_EQ(browser.SpecialFolder(), SF_DESKTOP);
        EXPECT_EQ(browser.Folder(), QString::fromUtf8(c.path));
        // The empty id list gives the same path without its trailing backslash, or an empty string
        // when there is no desktop folder.
        EXPECT_EQ(IDListToPath(ShellRuntime::emptyIdList()),
                  QString::fromUtf8(c.path).chopped(c.path[0] ? 1 : 0));
    }
}

TEST_F(BrowserTree, FileSystemOnlyInTheDesktop) {
    TShellBrowser browser;
    browser.setFileSystemOnly(true);
    browser.setSpecialFolder(SF_DESKTOP);
    QStringList names;
    while (browser.NextObject())
        names.append(browser.DisplayName());
    // The computer and the documents are file-system ancestors; the network
    // stays as the network folder; the trash reports no file-system bits.
    EXPECT_EQ(names, (QStringList{"Arbeitsplatz", "Eigene Dateien", "Netzwerkumgebung"}));
}

// Host symlinks appear as shortcuts. Relative targets are resolved from the link's folder, so
// "docs/sub" from the drive root names C:\docs\sub.
TEST_F(BrowserTree, LinksAreShortcuts) {
    ASSERT_EQ(::symlink("docs/sub", drive.host("tosub").constData()), 0);
    ASSERT_EQ(::symlink("docs/a.txt", drive.host("tofile").constData()), 0);
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\tosub"));
    EXPECT_TRUE(browser.IsLink());
    EXPECT_TRUE(browser.IsFolder());
    EXPECT_EQ(browser.LinkTarget(), QStringLiteral("C:\\docs\\sub"));
    EXPECT_EQ(ResolveShortcut(QStringLiteral("C:\\tofile")), QStringLiteral("C:\\docs\\a.txt"));
    browser.setObjectName(QStringLiteral("tofile"));
    EXPECT_TRUE(browser.IsLink());
    EXPECT_EQ(browser.LinkTarget(), QString());                        // kept only for folders
    // A plain folder is no link, so it resolves to an empty string.
    EXPECT_EQ(ResolveShortcut(QStringLiteral("C:\\docs")), QString()); // no link
}

} // namespace
