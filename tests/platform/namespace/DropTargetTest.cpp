// The drop targets of the namespace's folders: which folders have one, the
// effect a drag gets from its buttons and modifiers on one file system and
// across two, the right button's menu, and what a drop does to the files.

#include "platform/fileops/FileOperation.h"
#include "platform/namespace/DataObject.h"
#include "platform/namespace/FolderDropTarget.h"
#include "platform/namespace/ShellApi.h"
#include "support/AsUnprivilegedUser.h"

#include "shell/VerbsSupport.h"

#include <sys/stat.h>

using namespace shellns;
using namespace verbs_test;

namespace {

// Every effect a drag source can allow, used when a row sets no narrower limit.
constexpr DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// Drive C: is the private tree; D: a folder on another file system (a
// tmpfs under /dev/shm) when the machine has one.
class DropTargets : public VerbsTest {
protected:
    void SetUp() override {
        VerbsTest::SetUp();
        drive.makeDir("src");
        drive.makeDir("src/inner");
        drive.makeDir("dst");
        drive.makeFile("src/a.txt", "a");
        // mkdtemp rewrites the X's in place, hence a writable buffer.
        QByteArray pattern = "/dev/shm/velmora-test-XXXXXX";
        struct stat shm, tree;
        // The new folder is kept as the second file system only if both stats succeed and its
        // device differs from the tree's. On the same device it is removed and m_other is emptied,
        // so rows needing two file systems are skipped.
        if (::mkdtemp(pattern.data()) && ::stat(pattern.constData(), &shm) == 0 &&
            ::stat(drive.hostRoot().constData(), &tree) == 0) {
            m_other = pattern;
            if (shm.st_dev == tree.st_dev)
                removeHostTree(std::exchange(m_other, QByteArray()));
        }
        // The current drive table is saved so TearDown can reinstall it.
        m_before = kernel::DriveTable::current();
        if (!m_other.isEmpty()) {
            // A copy of the table with D: mapped to the other tree is installed as a new shared
            // table; the saved one is left unchanged.
            kernel::DriveTable table = *m_before;
            table.setDrive('D' - 'A', m_other);
            kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
        }
    }
    void TearDown() override {
        kernel::DriveTable::install(m_before);
        // Runs even when m_other is empty.
        removeHostTree(m_other);
        VerbsTest::TearDown();
    }

    // The drop target the desktop gives for a Windows path.
    com::ComPtr<IDropTarget> targetOf(const QString& path) {
        com::ComPtr<IShellFolder> desktop;
        EXPECT_EQ(SHGetDesktopFolder(&desktop), com::S_OK);
        // A null id list means the path does not resolve, and no target is returned.
        const IdList folder = idListOfWindowsPath(path);
        if (!folder)
            return nullptr;
        // GetUIObjectOf takes an array of items; here it holds the single absolute id list, asked
        // of the desktop.
        const IdListSpan items[] = {folder.view()};
        com::ComPtr<com::IUnknown> object;
        if (com::FAILED(desktop->GetUIObjectOf({}, items, REFIID::IID_IDropTarget, &object)))
            return nullptr;
        return object.query<IDropTarget>();
    }
    com::ComPtr<IDataObject> filesOf(const QList<QByteArray>& relative) {
        QList<QByteArray> hosts;
        for (const QByteArray& name : relative)
            hosts.append(drive.host(name));
        // Host paths of names relative to the drive, offered as a copy (not cut).
        return com::makeCom<FileListDataObject>(hosts, false);
    }
    // The effect a drag gets on entering and moving over the target.
    static DWORD effectOver(IDropTarget& target, IDataObject* data, DWORD keyState,
                            DWORD allowed = kAll) {
        // DragEnter and DragOver both start from the allowed effects and must agree; DragLeave
        // ends the drag so the next call starts fresh.
        DWORD entered = allowed;
        EXPECT_EQ(target.DragEnter(data, keyState, {}, &entered), com::S_OK);
        DWORD over = allowed;
        EXPECT_EQ(target.DragOver(keyState, {}, &over), com::S_OK);
        EXPECT_EQ(entered, over);
        target.DragLeave();
        return over;
    }

    QByteArray m_other;
    std::shared_ptr<const kernel::DriveTable> m_before;
};

TEST_F(DropTargets, OnlyFoldersOfTheFileSystemTakeDrops) {
    EXPECT_TRUE(targetOf(QStringLiteral("C:\\dst")));
    EXPECT_TRUE(targetOf(QStringLiteral("C:\\")));
    // A file, not a folder, gets no drop target.
    EXPECT_FALSE(targetOf(QStringLiteral("C:\\src\\a.txt")));

    com::ComPtr<IShellFolder> desktop;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), com::S_OK);
    // The Computer and trash folders refuse a drop target with E_NOINTERFACE.
    for (int csidl : {CSIDL_DRIVES, CSIDL_BITBUCKET}) {
        SCOPED_TRACE(csidl);
        IdList special;
        ASSERT_EQ(SHGetSpecialFolderLocation({}, csidl, &special), com::S_OK);
        const IdListSpan items[] = {special.view()};
        com::ComPtr<com::IUnknown> object;
        EXPECT_EQ(desktop->GetUIObjectOf({}, items, REFIID::IID_IDropTarget, &object),
                  com::E_NOINTERFACE);
    }
}

TEST_F(DropTargets, TheEffectFollowsButtonsModifiersAndFileSystems) {
    struct Row {
        const char* name;
        DWORD keyState;
        bool otherFileSystem;
        DWORD allowed;
        DWORD expected;
    };
    // On one file system the left button moves; across file systems it copies. Ctrl forces copy,
    // Shift forces move, and Ctrl with Shift makes a link. The right button reports what the left
    // would do. When the wanted effect is not allowed, a plain drag falls back to copy or to the
    // only allowed effect, but a forced move the source refuses gives none.
    const Row rows[] = {
        {"left, one file system: move", MK_LBUTTON, false, kAll, DROPEFFECT_MOVE},
        {"left, across: copy", MK_LBUTTON, true, kAll, DROPEFFECT_COPY},
        {"Ctrl: copy", MK_LBUTTON | MK_CONTROL, false, kAll, DROPEFFECT_COPY},
        {"Ctrl across: copy", MK_LBUTTON | MK_CONTROL, true, kAll, DROPEFFECT_COPY},
        {"Shift: move", MK_LBUTTON | MK_SHIFT, false, kAll, DROPEFFECT_MOVE},
        {"Shift across: move", MK_LBUTTON | MK_SHIFT, true, kAll, DROPEFFECT_MOVE},
        {"Ctrl+Shift: link", MK_LBUTTON | MK_CONTROL | MK_SHIFT, false, kAll, DROPEFFECT_LINK},
        {"right shows the left button's effect", MK_RBUTTON, true, kAll, DROPEFFECT_COPY},
        {"move not allowed: copy", MK_LBUTTON, false, DROPEFFECT_COPY | DROPEFFECT_LINK,
         DROPEFFECT_COPY},
        {"link alone allowed", MK_LBUTTON, false, DROPEFFECT_LINK, DROPEFFECT_LINK},
        {"Shift asks for a move the source refuses", MK_LBUTTON | MK_SHIFT, false, DROPEFFECT_COPY,
         DROPEFFECT_NONE},
    };
    const auto data = filesOf({"src/a.txt"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that need a second file system are reported and skipped when there is none.
        if (row.otherFileSystem && m_other.isEmpty()) {
            std::cout << "no second file system under /dev/shm: row \"" << row.name
                      << "\" skipped\n";
            continue;
        }
        const auto target =
            targetOf(row.otherFileSystem ? QStringLiteral("D:\\") : QStringLiteral("C:\\dst"));
        ASSERT_TRUE(target);
        EXPECT_EQ(effectOver(*target, data.get(), row.keyState, row.allowed), row.expected);
    }
}

TEST_F(DropTargets, DropsThatWouldDoNothingAreRefused) {
    struct Row {
        const char* name;
        const char16_t* folder;
        QList<QByteArray> files;
        DWORD keyState;
        DWORD expected;
    };
    // A drop that would leave everything in place, or put a folder inside itself, is refused. The
    // right button in the same folder still reports copy.
    const Row rows[] = {
        {"into the folder the file is in", u"C:\\src", {"src/a.txt"}, MK_LBUTTON, DROPEFFECT_NONE},
        {"Ctrl into the folder the file is in",
         u"C:\\src",
         {"src/a.txt"},
         MK_LBUTTON | MK_CONTROL,
         DROPEFFECT_NONE},
        {"a folder onto itself", u"C:\\src", {"src"}, MK_LBUTTON, DROPEFFECT_NONE},
        {"a folder into its own sub-folder",
         u"C:\\src\\inner",
         {"src"},
         MK_LBUTTON | MK_CONTROL,
         DROPEFFECT_NONE},
        {"no files at all", u"C:\\dst", {}, MK_LBUTTON, DROPEFFECT_NONE},
        {"the right button in the same folder may still copy",
         u"C:\\src",
         {"src/a.txt"},
         MK_RBUTTON,
         DROPEFFECT_COPY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto target = targetOf(QString::fromUtf16(row.folder));
        ASSERT_TRUE(target);
        // An empty name list gives a data object with no files.
        EXPECT_EQ(effectOver(*target, filesOf(row.files).get(), row.keyState), row.expected);
    }
}

TEST_F(DropTargets, AFolderNobodyMayWriteTakesNothing) {
    drive.makeDir("locked");
    // Root and src stay reachable for anyone, while locked may be read and entered but not
    // written.
    ASSERT_EQ(::chmod(drive.hostRoot().constData(), 0755), 0);
    ASSERT_EQ(::chmod(drive.host("src").constData(), 0755), 0);
    ASSERT_EQ(::chmod(drive.host("locked").constData(), 0555), 0);
    FolderDropTarget target(drive.host("locked"), {});
    const auto data = filesOf({"src/a.txt"});
    // The check runs as an unprivileged user, since a privileged one may write regardless of mode
    // bits; the lambda returns 0 only when the effect is none.
    EXPECT_EQ(runAsUnprivilegedUser([&] {
                  DWORD effect = kAll;
                  target.DragEnter(data.get(), MK_LBUTTON, {}, &effect);
                  return effect == DROPEFFECT_NONE ? 0 : 1;
              }),
              0);
}

TEST_F(DropTargets, TheLeftButtonMovesOnOneFileSystemAndCopiesAcross) {
    const auto data = filesOf({"src/a.txt"});
    const auto same = targetOf(QStringLiteral("C:\\dst"));
    // DragEnter overwrites effect, so it is set to kAll again before Drop.
    DWORD effect = kAll;
    same->DragEnter(data.get(), MK_LBUTTON, {}, &effect);
    effect = kAll;
    // Drop gets no keys, as the button is already released; the effect decided on entering is
    // used.
    ASSERT_EQ(same->Drop(data.get(), 0, {}, &effect), com::S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_MOVE});
    // The move removed the source.
    EXPECT_FALSE(drive.exists("src/a.txt"));
    EXPECT_TRUE(drive.exists("dst/a.txt"));

    // The second half needs a second file system.
    if (m_other.isEmpty())
        GTEST_SKIP() << "no second file system under /dev/shm";
    // The file is taken from dst, where the first half moved it.
    const auto moved = filesOf({"dst/a.txt"});
    const auto across = targetOf(QStringLiteral("D:\\"));
    effect = kAll;
    across->DragEnter(moved.get(), MK_LBUTTON, {}, &effect);
    effect = kAll;
    ASSERT_EQ(across->Drop(moved.get(), 0, {}, &effect), com::S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    // The copy across leaves the source in place.
    EXPECT_TRUE(drive.exists("dst/a.txt"));
    struct stat st;
    EXPECT_EQ(::stat((m_other + "/a.txt").constData(), &st), 0);
}

TEST_F(DropTargets, TheRightButtonAsksWhatToDo) {
    struct Row {
        const char* name;
        const char* choose; // caption, empty: the menu is dismissed
        DWORD effect;
        QList<QByteArray> present;
        QList<QByteArray> absent;
    };
    const Row rows[] = {
        {"copy", "Hierher kopieren", DROPEFFECT_COPY, {"src/a.txt", "dst/a.txt"}, {}},
        {"move", "Hierher verschieben", DROPEFFECT_MOVE, {"dst/a.txt"}, {"src/a.txt"}},
        {"link",
         "Verknüpfungen hier erstellen",
         DROPEFFECT_LINK,
         {"src/a.txt", "dst/Verknüpfung mit a.txt"},
         {"dst/a.txt"}},
        {"cancel", "Abbrechen", DROPEFFECT_NONE, {"src/a.txt"}, {"dst/a.txt"}},
        {"dismissed", "", DROPEFFECT_NONE, {"src/a.txt"}, {"dst/a.txt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // dst is recreated and src/a.txt put back before each row, since moving and linking rows
        // change them.
        removeHostTree(drive.host("dst"));
        drive.makeDir("dst");
        if (!drive.exists("src/a.txt"))
            drive.makeFile("src/a.txt", "a");
        // The caption the stubbed menu picks; an empty one dismisses it.
        menu.choose = QString::fromUtf8(row.choose);
        const auto data = filesOf({"src/a.txt"});
        const auto target = targetOf(QStringLiteral("C:\\dst"));
        DWORD effect = kAll;
        // Ctrl is held with the right button, so the menu's default is the left button's Ctrl
        // effect, copy.
        target->DragEnter(data.get(), MK_RBUTTON | MK_CONTROL, {}, &effect);
        effect = kAll;
        ASSERT_EQ(target->Drop(data.get(), MK_CONTROL, {}, &effect), com::S_OK);
        EXPECT_EQ(effect, row.effect);
        // The menu shows the same five entries whichever one is chosen.
        EXPECT_EQ(menu.shown, (QStringList{"Hierher kopieren", "Hierher verschieben",
                                           "Verknüpfungen hier erstellen", "-", "Abbrechen"}));
        // The default is what the left button would do with the keys held.
        EXPECT_EQ(menu.defaults, QStringList{"Hierher kopieren"});
        // Each row's files must exist or be gone after its choice.
        for (const QByteArray& name : row.present)
            EXPECT_TRUE(drive.exists(name)) << name.constData();
        for (const QByteArray& name : row.absent)
            EXPECT_FALSE(drive.exists(name)) << name.constData();
    }
    // The shortcut points to the dragged file itself.
    char target[256] = {};
    removeHostTree(drive.host("dst"));
    drive.makeDir("dst");
    menu.choose = QStringLiteral("Verknüpfungen hier erstellen");
    const auto data = filesOf({"src/a.txt"});
    const auto dropTarget = targetOf(QStringLiteral("C:\\dst"));
    DWORD effect = kAll;
    dropTarget->DragEnter(data.get(), MK_RBUTTON, {}, &effect);
    effect = kAll;
    // No keys this time; only the chosen caption decides the effect.
    dropTarget->Drop(data.get(), 0, {}, &effect);
    // The shortcut is a symbolic link whose target is the source's host path.
    ASSERT_GT(
        ::readlink(drive.host("dst/Verknüpfung mit a.txt").constData(), target, sizeof target - 1),
        0);
    EXPECT_EQ(QByteArray(target), drive.host("src/a.txt"));
}

TEST_F(DropTargets, ACancelledCopyReportsNoEffect) {
    // The hook marks the operation aborted while returning 0 as its result.
    fileops::setFileOperationHookForTesting([](const fileops::FileOperationCall&, bool& aborted) {
        aborted = true;
        return 0;
    });
    const auto data = filesOf({"src/a.txt"});
    const auto target = targetOf(QStringLiteral("C:\\dst"));
    DWORD effect = kAll;
    target->DragEnter(data.get(), MK_LBUTTON | MK_CONTROL, {}, &effect);
    effect = kAll;
    // Drop itself succeeds; only the reported effect shows the abort.
    EXPECT_EQ(target->Drop(data.get(), MK_CONTROL, {}, &effect), com::S_OK);
    // The hook is cleared before the check so a failure cannot leave it set for later tests.
    fileops::setFileOperationHookForTesting({});
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
}

} // namespace
