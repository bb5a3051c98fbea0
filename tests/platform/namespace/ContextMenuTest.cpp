// The namespace's context-menu handlers on their own: the items of each kind
// of object, identifiers, the default-only flag, command strings, and the
// verbs of trash items and drives.

#include "platform/fileops/FileOperation.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/Clipboard.h"
#include "platform/namespace/ShellApi.h"
#include "platform/namespace/UiObjects.h"
#include "shell/ShellBrowser.h"

#include "shell/VerbsSupport.h"

using namespace shellns;
using namespace verbs_test;

namespace {

// The fixture adds C:\docs\a.txt to the drive prepared by VerbsTest.
class ContextMenus : public VerbsTest {
protected:
    void SetUp() override {
        VerbsTest::SetUp();
        drive.makeDir("docs");
        drive.makeFile("docs/a.txt", "a");
    }
    // The captions a handler puts into an empty menu ("-" for separators).
    static QStringList captions(IContextMenu& handler, UINT flags, UINT first = 1, UINT last = 255,
                                QList<UINT>* ids = nullptr) {
        // The menu is filled by the handler and then read back item by item. Separators show as
        // "-" and take no id. Captions lose their mnemonic "&" so they compare as plain text.
        const ui::HMENU menu = ui::CreatePopupMenu();
        const HRESULT hr = handler.QueryContextMenu(menu, 0, first, last, flags);
        EXPECT_TRUE(com::SUCCEEDED(hr));
        QStringList shown;
        for (int i = 0; i < ui::GetMenuItemCount(menu); ++i) {
            const ui::MenuItemData* item = ui::menuItemAt(menu, i);
            const bool separator = item->flags & ui::MF_SEPARATOR;
            shown.append(separator ? QStringLiteral("-") : ui::stripMnemonic(item->text));
            if (ids && !separator)
                ids->append(item->id);
        }
        // The menu is destroyed before returning; only the copied captions and ids outlive it.
        ui::DestroyMenu(menu);
        return shown;
    }
    com::ComPtr<IContextMenu> handlerOf(TShellBrowser& browser) {
        // query gives a null pointer when the object has no IContextMenu, which the callers check.
        return browser.GetUIObject(REFIID::IID_IContextMenu).query<IContextMenu>();
    }
};

TEST_F(ContextMenus, ItemsOfEachKind) {
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\docs\\a.txt"));
    auto file = handlerOf(browser);
    ASSERT_TRUE(file);
    // With CMF_CANRENAME a file's menu includes rename.
    EXPECT_EQ(captions(*file, CMF_EXPLORE | CMF_CANRENAME),
              (QStringList{"Öffnen", "-", "Ausschneiden", "Kopieren", "-", "Verknüpfung erstellen",
                           "Löschen", "Umbenennen", "-", "Eigenschaften"}));
    // CMF_DEFAULTONLY leaves only the default item.
    EXPECT_EQ(captions(*file, CMF_DEFAULTONLY), QStringList{"Öffnen"});

    // A folder offers paste once the clipboard holds files.
    OleSetClipboard(
        com::makeCom<FileListDataObject>(QList<QByteArray>{drive.host("docs/a.txt")}, false).get());
    browser.setObjectName(QStringLiteral("C:\\docs"));
    auto folder = handlerOf(browser);
    EXPECT_TRUE(captions(*folder, CMF_EXPLORE).contains(QStringLiteral("Einfügen")));
    // Each item's letter chooses it alone: a letter two items share only
    // moves between them.
    {
        // This menu is built by hand because captions strips the "&" whose letter is checked here.
        const ui::HMENU menu = ui::CreatePopupMenu();
        folder->QueryContextMenu(menu, 0, 1, 255, CMF_EXPLORE | CMF_CANRENAME);
        QMap<QChar, QString> owners;
        for (int i = 0; i < ui::GetMenuItemCount(menu); ++i) {
            const QString text = ui::menuItemAt(menu, i)->text;
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            // Only the first "&" counts. Items without one, or with "&" as the last character,
            // have no letter and are skipped.
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            // Letters are lowercased so "O" and "o" count as one letter.
            const QChar letter = text[amp + 1].toLower();
            EXPECT_FALSE(owners.contains(letter))
                << qPrintable(text) << " and " << qPrintable(owners.value(letter));
            owners.insert(letter, text);
        }
        ui::DestroyMenu(menu);
        // At least eight distinct letters are needed, one for each command named in the message.
        EXPECT_GE(owners.size(), 8) << "open, cut, copy, paste, link, delete, rename, properties";
    }

    browser.setObjectName(QStringLiteral("C:\\"));
    auto driveMenu = handlerOf(browser);
    // The drive root offers only open and properties.
    EXPECT_EQ(captions(*driveMenu, CMF_EXPLORE), (QStringList{"Öffnen", "-", "Eigenschaften"}));
}

TEST_F(ContextMenus, IdentifiersStayInTheirRangeAndNameTheirVerbs) {
    TShellBrowser browser;
    browser.setObjectName(QStringLiteral("C:\\docs\\a.txt"));
    auto handler = handlerOf(browser);
    QList<UINT> ids;
    // Items that do not fit the range 100 to 103 are left out, so only open, cut and copy get ids,
    // 100 to 102.
    captions(*handler, CMF_EXPLORE, 100, 103, &ids); // room for four offsets only
    EXPECT_EQ(ids, (QList<UINT>{100, 101, 102}));
    const QStringList expectedVerbs = {"open", "cut", "copy"};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QString verb;
        // GetCommandString takes the offset from the first id, not the menu id, hence ids[i] -
        // 100.
        ASSERT_EQ(handler->GetCommandString(ids[i] - 100, GCS_VERBA, &verb, 260), com::S_OK);
        EXPECT_EQ(verb, expectedVerbs[i]);
        QString help;
        ASSERT_EQ(handler->GetCommandString(ids[i] - 100, GCS_HELPTEXTW, &help, 261), com::S_OK);
        EXPECT_FALSE(help.isEmpty());
    }
    QString tooSmall;
    // A buffer of 4 leaves no room for "open" and its terminator, so the call must fail.
    EXPECT_TRUE(com::FAILED(handler->GetCommandString(0, GCS_VERBA, &tooSmall, 4)));
    // Offset 99 names no item.
    EXPECT_TRUE(com::FAILED(handler->GetCommandString(99, GCS_VERBA, &tooSmall, 260)));
    CMINVOKECOMMANDINFO unknown;
    // A file's handler offers no "explore", so invoking that verb fails.
    unknown.lpVerb = "explore";
    EXPECT_TRUE(com::FAILED(handler->InvokeCommand(unknown)));
}

TEST_F(ContextMenus, TrashItemsAreRestoredOrDeletedForGood) {
    fileops::SHFILEOPSTRUCTA op;
    op.wFunc = fileops::FO_DELETE;
    // pFrom is a list ended by two null bytes; FOF_ALLOWUNDO sends the file to the trash instead
    // of deleting it.
    op.pFrom = QByteArray("C:\\docs\\a.txt") + '\0' + '\0';
    op.fFlags = fileops::FOF_ALLOWUNDO;
    ASSERT_EQ(fileops::SHFileOperationA(&op), 0);
    ASSERT_FALSE(drive.exists("docs/a.txt"));

    TShellBrowser browser;
    browser.setSpecialFolder(SF_BITBUCKET);
    // The trash's only item becomes the current object.
    ASSERT_TRUE(browser.NextObject());
    auto handler = handlerOf(browser);
    ASSERT_TRUE(handler);
    // A trash item offers restoring and final deletion instead of the usual file commands.
    EXPECT_EQ(captions(*handler, CMF_EXPLORE), (QStringList{"Wiederherstellen", "-", "Löschen"}));
    QString help;
    handler->GetCommandString(5, GCS_HELPTEXTW, &help, 261);
    EXPECT_EQ(help, QStringLiteral("Löscht die ausgewählten Elemente endgültig."));

    // Restoring puts the file back at its old path.
    ASSERT_TRUE(browser.ExecuteVerb("undelete"));
    EXPECT_TRUE(drive.exists("docs/a.txt"));
}

TEST_F(ContextMenus, ATrashItemDeletedForGoodIsASuccessWhateverTheCurrentFolderHolds) {
    // A file with the trashed item's name sits in C:\, which becomes the current folder, so a name
    // taken relative to the current folder would hit this file.
    drive.makeFile("a.txt", "a file of the same name in the current folder");
    const QString previous = kernel::GetCurrentDirectoryW();
    ASSERT_TRUE(kernel::SetCurrentDirectoryW(QStringLiteral("C:\\")));
    fileops::SHFILEOPSTRUCTA op;
    op.wFunc = fileops::FO_DELETE;
    op.pFrom = QByteArray("C:\\docs\\a.txt") + '\0' + '\0';
    op.fFlags = fileops::FOF_ALLOWUNDO;
    ASSERT_EQ(fileops::SHFileOperationA(&op), 0);

    TShellBrowser browser;
    browser.setSpecialFolder(SF_BITBUCKET);
    ASSERT_TRUE(browser.NextObject());
    EXPECT_TRUE(browser.ExecuteVerb("delete"));
    EXPECT_EQ(windows->asked.size(), 2); // the trash, then for good
    EXPECT_FALSE(browser.NextObject()) << "the trash is empty";
    // The unrelated file of the same name survives the final deletion.
    EXPECT_TRUE(drive.exists("a.txt"));
    // The previous current folder is put back for later tests.
    kernel::SetCurrentDirectoryW(previous);
}

TEST_F(ContextMenus, PropertiesOfSeveralItemsGoToOneWindow) {
    drive.makeFile("docs/b.txt");
    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\docs"));
    // Both files are selected, so the verb acts on two items at once.
    browser.MultiObjects() << QStringLiteral("a.txt") << QStringLiteral("b.txt");
    EXPECT_TRUE(browser.ExecuteVerb("properties"));
    // propertiesShown gets one entry per window with its item count: one window for both files.
    EXPECT_EQ(propertiesShown, QList<int>{2});
}

} // namespace
