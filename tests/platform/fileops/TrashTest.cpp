// The trash in a private tree: a private XDG_DATA_HOME for the home trash and
// a declared top directory for a volume's trash.

#include "platform/fileops/Trash.h"
#include "platform/fileops/FileOperation.h"
#include "platform/kernel/PathMapping.h"
#include "platform/namespace/Folders.h"
#include "platform/namespace/Items.h"

#include "FileOpsSupport.h"

#include <QRegularExpression>

using namespace fileops_test;
using kernel::UINT;

namespace {

// Fixture over a fresh tree: home files go to the home trash, and the vol folder is declared a top
// directory, so its files go to a trash on that volume.
class Trash : public TempTreeTest {
protected:
    // XDG_DATA_HOME points into the tree, so the home trash lands under data/Trash there.
    void buildTree() override {
        drive->makeDir("home");
        drive->makeDir("vol");
        drive->makeDir("vol/sub");
        drive->makeFile("home/a.txt", "home a");
        drive->makeFile("vol/sub/a b%.txt", "volume a");
        qputenv("XDG_DATA_HOME", drive->host("data"));
        setTopDirectoriesForTesting({drive->host("vol")});
    }
    // The outside value of XDG_DATA_HOME is saved before the base SetUp runs, so TearDown can put
    // that value back.
    void SetUp() override {
        m_previousData = qgetenv("XDG_DATA_HOME");
        TempTreeTest::SetUp();
        // Dialogs are answered by a scripted object that records each question in asked.
        windows = std::make_shared<ScriptedWindows>();
        setOperationWindows(windows);
    }
    void TearDown() override {
        setOperationWindows(nullptr);
        setTopDirectoriesForTesting({});
        qputenv("XDG_DATA_HOME", m_previousData);
    }
    // Builds the list SHFileOperation expects: each path ends with a NUL and one more NUL ends the
    // list. With FOF_ALLOWUNDO the delete goes to the trash, and FOF_NOCONFIRMATION skips the
    // ordinary confirmation. 0 means success.
    int trash(std::initializer_list<QByteArray> windowsPaths) {
        SHFILEOPSTRUCTA op;
        op.wFunc = FO_DELETE;
        for (const QByteArray& p : windowsPaths)
            op.pFrom += p + '\0';
        op.pFrom += '\0';
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION;
        return SHFileOperationA(&op);
    }
    // A file's entry in the tree picture is "file:" followed by its content, as the checks below
    // compare.
    QByteArray read(const QByteArray& relative) const {
        return picture(drive->hostRoot()).value(relative);
    }
    // Trash folders on a volume are named after the numeric user id.
    static QByteArray uid() { return QByteArray::number(::getuid()); }

    std::shared_ptr<ScriptedWindows> windows;

private:
    QByteArray m_previousData;
};

TEST_F(Trash, ItemsGoToTheTrashOfTheirFileSystemWithTheirInformation) {
    // .Trash without the sticky bit is passed over for .Trash-uid. Recorded paths on the volume
    // are relative to the top directory and percent-encoded: blank as %20, % as %25.
    struct Row {
        const char* name;
        std::function<void(TempDrive&)> prepare;
        QByteArray item;     // Windows path
        QByteArray trashDir; // relative to the tree
        QByteArray trashedName;
        QByteArray recordedPath; // as written, empty: the absolute host path
    } rows[] = {
        {"home trash", [](TempDrive&) {}, "C:\\home\\a.txt", "data/Trash", "a.txt", {}},
        {"top directory's own trash", [](TempDrive&) {}, "C:\\vol\\sub\\a b%.txt",
         "vol/.Trash-" + uid(), "a b%.txt", "sub/a%20b%25.txt"},
        {"shared sticky .Trash",
         [](TempDrive& d) {
             // Mode 01777 makes it sticky and writable by all, so the item goes into a per-user
             // folder inside it.
             d.makeDir("vol/.Trash");
             ::chmod(d.host("vol/.Trash").constData(), 01777);
         },
         "C:\\vol\\sub\\a b%.txt", "vol/.Trash/" + uid(), "a b%.txt", "sub/a%20b%25.txt"},
        {".Trash not sticky", [](TempDrive& d) { d.makeDir("vol/.Trash"); },
         "C:\\vol\\sub\\a b%.txt", "vol/.Trash-" + uid(), "a b%.txt", "sub/a%20b%25.txt"},
        {".Trash a link",
         [](TempDrive& d) {
             // A sticky folder reached through a link named .Trash is refused, and .Trash-uid is
             // used instead.
             d.makeDir("vol/elsewhere");
             ::chmod(d.host("vol/elsewhere").constData(), 01777);
             ::symlink("elsewhere", d.host("vol/.Trash").constData());
         },
         "C:\\vol\\sub\\a b%.txt", "vol/.Trash-" + uid(), "a b%.txt", "sub/a%20b%25.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh tree, so trash folders made by an earlier row can't sway
        // the choice.
        resetTree();
        row.prepare(*drive);
        // The picture before trashing gives the content the trashed copy must have.
        const TreePicture before = picture(drive->hostRoot());
        const QByteArray original = kernel::windowsToHost(QString::fromUtf8(row.item)).hostPath;
        ASSERT_EQ(trash({row.item}), 0) << windows->asked.join('\n').toStdString();
        const QByteArray files = row.trashDir + "/files/" + row.trashedName;
        EXPECT_FALSE(::access(original.constData(), F_OK) == 0);
        EXPECT_TRUE(read(files).startsWith("file:"))
            << describe(picture(drive->hostRoot())).constData();
        // The key is the item's path relative to the drive root, after dropping the root and its
        // slash.
        EXPECT_EQ(read(files), before.value(original.mid(drive->hostRoot().size() + 1)));
        const QByteArray info = read(row.trashDir + "/info/" + row.trashedName + ".trashinfo");
        // For the home trash, Path is the absolute host path percent-encoded with slashes kept;
        // for the volume rows it is the value given in the row.
        const QByteArray recorded =
            row.recordedPath.isEmpty() ? original.toPercentEncoding("/") : row.recordedPath;
        EXPECT_TRUE(info.startsWith("file:[Trash Info]\nPath=" + recorded + "\nDeletionDate="))
            << info.constData();
        // The date must be a four-digit year, month and day, a T, then hours, minutes and seconds,
        // and it must end the file.
        EXPECT_TRUE(QString::fromLatin1(info).contains(
            QRegularExpression("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")))
            << info.constData();
        struct stat st;
        // The trash folder must be private to the user: mode 0700.
        ASSERT_EQ(::stat(drive->host(row.trashDir).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// The entries "Papierkorb" lists, as (name inside the trash, original host path).
std::vector<std::pair<QByteArray, QByteArray>> listed() {
    // Entries that fail to decode are skipped, and a failed enumeration gives an empty list.
    shellns::TrashFolder folder;
    com::ComPtr<shellns::IEnumIDList> items;
    std::vector<std::pair<QByteArray, QByteArray>> result;
    if (folder.EnumObjects({}, 0xE0, &items) != com::S_OK)
        return result;
    shellns::IdList item;
    unsigned long fetched = 0;
    // Stops at the first call that does not return S_OK with one item.
    while (items->Next(1, &item, &fetched) == com::S_OK && fetched == 1) {
        const auto entry = shellns::decodeTrashEntry(item.view());
        if (entry)
            result.push_back({QByteArray(entry->file.hostName.data(), entry->file.hostName.size()),
                              QByteArray(entry->originalPath.data(), entry->originalPath.size())});
    }
    return result;
}

TEST_F(Trash, TwoItemsOfOneNameAreListedRestoredAndDeleted) {
    ASSERT_EQ(trash({"C:\\home\\a.txt"}), 0);
    drive->makeFile("home/a.txt", "second a");
    // The first a.txt already holds its name in the home trash, so the second one is stored as
    // a.2.txt.
    ASSERT_EQ(trash({"C:\\home\\a.txt", "C:\\vol\\sub\\a b%.txt"}), 0);
    const QByteArray home = drive->host("home/a.txt");
    const QByteArray volume = drive->host("vol/sub/a b%.txt");
    // The listing puts a.2.txt before a.txt, then the volume item.
    EXPECT_EQ(listed(), (std::vector<std::pair<QByteArray, QByteArray>>{
                            {"a.2.txt", home}, {"a.txt", home}, {"a b%.txt", volume}}));
    EXPECT_EQ(read("data/Trash/files/a.2.txt"), "file:second a");

    // Addressed by name (ignoring case), as the verbs do.
    shellns::TrashFolder folder;
    shellns::IdList found;
    // A.2.TXT finds a.2.txt.
    ASSERT_EQ(folder.ParseDisplayName({}, QStringLiteral("A.2.TXT"), nullptr, &found, nullptr),
              com::S_OK);
    const QByteArray trashed(shellns::decodeTrashEntry(found.view())->trashedPath.data(),
                             shellns::decodeTrashEntry(found.view())->trashedPath.size());
    EXPECT_EQ(trashed, drive->host("data/Trash/files/a.2.txt"));

    // Restored to where it came from; its information goes with it.
    EXPECT_EQ(RestoreFromTrash({trashed}), 0u);
    EXPECT_EQ(read("home/a.txt"), "file:second a");
    EXPECT_FALSE(drive->exists("data/Trash/info/a.2.txt.trashinfo"));

    // The original name is taken now: the other one stays in the trash.
    EXPECT_EQ(RestoreFromTrash({drive->host("data/Trash/files/a.txt")}),
              kernel::ERROR_ALREADY_EXISTS);
    // The failure is also shown to the user as a message naming the Windows path.
    EXPECT_TRUE(
        windows->askedAny("message:\"C:\\home\\a.txt\" kann nicht wiederhergestellt werden"));
    EXPECT_EQ(read("home/a.txt"), "file:second a");
    EXPECT_EQ(read("data/Trash/files/a.txt"), "file:home a");

    // Deleted from the trash: the item and its information, after the question.
    windows->asked.clear();
    EXPECT_EQ(DeleteFromTrash({drive->host("data/Trash/files/a.txt")}), 0u);
    EXPECT_EQ(windows->asked, QStringList{"delete:1:1"});
    EXPECT_FALSE(drive->exists("data/Trash/files/a.txt"));
    EXPECT_FALSE(drive->exists("data/Trash/info/a.txt.trashinfo"));
    // Only the volume item is still listed.
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(Trash, ARestoreWhoseFolderIsGoneAsksForANewPlace) {
    ASSERT_EQ(trash({"C:\\home\\a.txt"}), 0);
    // With home removed, the restore has no folder to return to and must ask for one.
    removeHostTree(drive->host("home"));
    drive->makeDir("woanders");

    // An empty folder answer cancels: ERROR_CANCELLED is returned and the item stays in the trash.
    windows->restoreFolder.clear(); // "Abbrechen"
    EXPECT_EQ(RestoreFromTrash({drive->host("data/Trash/files/a.txt")}), kernel::ERROR_CANCELLED);
    EXPECT_EQ(windows->asked, QStringList{"restore:a.txt"});
    EXPECT_TRUE(drive->exists("data/Trash/files/a.txt"));

    // The chosen folder is a Windows path that finds woanders despite its case.
    windows->restoreFolder = QStringLiteral("C:\\WOANDERS");
    EXPECT_EQ(RestoreFromTrash({drive->host("data/Trash/files/a.txt")}), 0u);
    EXPECT_EQ(read("woanders/a.txt"), "file:home a");
    EXPECT_FALSE(drive->exists("data/Trash/info/a.txt.trashinfo"));
}

TEST_F(Trash, WhereNoTrashIsPossibleItAsksToDeleteForGood) {
    // The volume's trash folder cannot be made: a file has its name.
    drive->makeFile("vol/.Trash-" + uid(), "in the way");
    // The delete-for-good question, recorded as delete:2:1, is asked for both answers; no keeps
    // the file and yes removes it.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Ja" : "Nein");
        windows->asked.clear();
        windows->deleteAnswer = answer;
        // The return value is not checked, only the question and what happened to the file.
        trash({"C:\\vol\\sub\\a b%.txt"});
        EXPECT_EQ(windows->asked, QStringList{"delete:2:1"});
        EXPECT_EQ(drive->exists("vol/sub/a b%.txt"), !answer);
    }
}

} // namespace
