/*
 * Tests the id-list helpers, the shell folders and TShellBrowser on both well-formed and malformed
 * id lists. An id list is a run of items, each led by a two-byte size, and it ends with a zero
 * size. Well-formed lists come from shellns::idListOfWindowsPath on folders of a temporary drive.
 * Malformed ones are built byte by byte in vectors, or copied from good lists and then altered.
 * Every reader is expected to refuse a malformed list without straying outside it or leaking
 * task-allocator blocks, and the browser keeps its current folder when it refuses one.
 */
#include "shell/IdListUtils.h"
#include "platform/com/Com.h"
#include "platform/namespace/Items.h"
#include "platform/namespace/ShellApi.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellRuntime.h"
#include "shell/ShellUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

namespace {

// Bytes of an id list held in a vector, so that a reader that strays past
// its end is seen by the address sanitizer.
struct RawList {
    // The vector owns the bytes, so a read past size() touches memory the sanitizer watches.
    std::vector<std::uint8_t> bytes;
    // The span only borrows the vector's bytes; it is valid while the RawList lives and is not
    // resized.
    IdListSpan span() const { return {bytes.data(), bytes.size()}; }
};

// Each int is truncated to a byte, so a value such as 200 is meant to be read as an unsigned size
// byte.
RawList raw(std::initializer_list<int> bytes) {
    RawList list;
    for (int b : bytes)
        list.bytes.push_back(static_cast<std::uint8_t>(b));
    return list;
}

// Malformed lists: each would make a trusting reader read past its end.
std::vector<std::pair<const char*, RawList>> malformedLists() {
    // Read as items led by a two-byte little-endian size that counts itself: {10,0,...} claims 10
    // bytes in 4, sizes 1 and 2 cannot cover an item's size field and contents, the second item of
    // "count past the end" claims 200 bytes, and the last two lists stop before a full zero
    // terminator.
    return {
        {"cut short", raw({10, 0, 0x01, 0})},
        {"count 1", raw({1, 0, 0, 0})},
        {"count 2", raw({2, 0, 0, 0})},
        {"count past the end", raw({3, 0, 0x01, 200, 0, 0x10})},
        {"no terminator", raw({3, 0, 0x01})},
        {"half a terminator", raw({3, 0, 0x01, 0})},
    };
}

TEST(IdListUtils, WellFormedLists) {
    TempDrive drive;
    drive.makeDir("a");
    drive.makeDir("a/b");
    const IdList list = shellns::idListOfWindowsPath(QStringLiteral("C:\\a\\b"));
    ASSERT_TRUE(list);
    // A path's list starts at the computer item, so C:\a\b has four items.
    EXPECT_EQ(IDListItemCount(list), 4); // computer, drive, a, b
    EXPECT_EQ(IDListSize(list), list.size());
    // An empty span has no terminator, so its size is 0.
    EXPECT_EQ(IDListSize(IdListSpan()), 0u);
    EXPECT_EQ(IDListItemCount(ShellRuntime::emptyIdList()), 0);

    // Item n, the item count (an empty list) and beyond (none).
    EXPECT_EQ(IDListItemCount(IDListItem(list, 3)), 1);
    // Asking for the item at index == count gives the bare terminator, a 2-byte empty list, rather
    // than nothing.
    const IdList atCount = IDListItem(list, 4);
    ASSERT_TRUE(atCount);
    EXPECT_EQ(IDListSize(atCount), 2u);
    EXPECT_FALSE(IDListItem(list, 5));
    EXPECT_FALSE(IDListItem(list, -1));

    // The first two items, computer and drive, name the drive's root.
    const IdList head = IDListHead(list, 2);
    EXPECT_EQ(IDListToPath(head), QStringLiteral("C:\\"));
    // A head longer than the list is clamped to the whole list.
    EXPECT_EQ(IDListToPath(IDListHead(list, 99)), QStringLiteral("C:\\a\\b"));
    // Three leading items plus the last one rebuild the four-item list byte for byte.
    const IdList joined = ConcatIDLists(IDListHead(list, 3), LastIDListItem(list));
    EXPECT_TRUE(shellns::sameIdListBytes(joined, list));
    EXPECT_TRUE(shellns::sameIdListBytes(ConcatIDLists({}, list), list));
    // Joining two empty spans gives no list at all.
    EXPECT_FALSE(ConcatIDLists({}, {}));
    // The last item of an empty list is the terminator alone.
    EXPECT_EQ(IDListSize(LastIDListItem(ShellRuntime::emptyIdList())), 2u);

    // AllocZeroed takes its block from the task allocator, so it is released with CoTaskMemFree.
    auto* zeroed = static_cast<std::uint8_t*>(AllocZeroed(16));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::count(zeroed, zeroed + 16, 0), 16);
    com::CoTaskMemFree(zeroed);
}

TEST(IdListUtils, MalformedListsAreRefusedEverywhere) {
    TempDrive drive;
    drive.makeDir("a");
    const IdList good = shellns::idListOfWindowsPath(QStringLiteral("C:\\a"));
    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\"));
    const com::ComPtr<shellns::IShellFolder> desktop = ShellRuntime::desktop();
    // The count of task-allocator blocks taken here is compared at the end, once every failing
    // call has run.
    const long blocksBefore = com::taskAllocatorOutstanding();

    for (const auto& [what, list] : malformedLists()) {
        SCOPED_TRACE(what);
        const IdListSpan bad = list.span();
        EXPECT_EQ(IDListSize(bad), 0u);
        EXPECT_EQ(IDListItemCount(bad), 0);
        EXPECT_FALSE(CopyIDList(bad));
        EXPECT_FALSE(ConcatIDLists(bad, good));
        EXPECT_FALSE(ConcatIDLists(good, bad));
        EXPECT_FALSE(IDListItem(bad, 0));
        EXPECT_FALSE(IDListHead(bad, 1));
        EXPECT_FALSE(LastIDListItem(bad));
        EXPECT_EQ(IDListToPath(bad), QString());
        // A list that cannot be read falls back to the plain file-system folder kind.
        EXPECT_EQ(SpecialFolderOf(bad), SF_FILESYSTEMFOLDER);
        EXPECT_TRUE(com::FAILED(desktop->CompareIDs(0, bad, good)));
        com::ComPtr<shellns::IShellFolder> bound;
        EXPECT_TRUE(com::FAILED(desktop->BindToObject(bad, &bound)));
        // Starts with every attribute bit set, so the check rests on the returned failure and not
        // on what is left in the variable.
        unsigned long attributes = ~0ul;
        const IdListSpan items[] = {bad};
        EXPECT_TRUE(com::FAILED(browser.folderInterface()->GetAttributesOf(items, &attributes)));
        shellns::STRRET name;
        EXPECT_TRUE(com::FAILED(browser.folderInterface()->GetDisplayNameOf(bad, 0, &name)));
        kernel::WIN32_FIND_DATAW data;
        EXPECT_TRUE(com::FAILED(shellns::SHGetDataFromIDListW(nullptr, bad, 1, &data)));

        // The browser refuses them too, and keeps a folder it can work with.
        EXPECT_THROW(browser.SetFolderIDList(bad), EShellBrowserError);
        EXPECT_THROW(browser.SelectIDList(bad), EShellBrowserError);
        browser.setFolder(QStringLiteral("C:\\"));
        // SetObjectIDList does not throw; the bad list leaves the browser with no object name and
        // no attributes.
        browser.SetObjectIDList(bad);
        EXPECT_EQ(browser.GetObjectName(), QString());
        EXPECT_EQ(browser.HasAttributes(~0u), 0u);
    }
    EXPECT_LE(com::taskAllocatorOutstanding(), blocksBefore); // nothing leaked
}

TEST(IdListUtils, ItemsWithBrokenPayloadsAreRefused) {
    TempDrive drive;
    drive.makeFile("f.txt", "x");
    const IdList list = shellns::idListOfWindowsPath(QStringLiteral("C:\\f.txt"));
    const IdList item = LastIDListItem(list);
    ASSERT_TRUE(item);
    // A file item whose name holds a "/" or a NUL, and an unknown kind.
    for (char replacement : {'/', '\0'}) {
        std::vector<std::uint8_t> bytes(item.data(), item.data() + item.size());
        // The item ends with its name just before the list's 2-byte terminator, so size - 3 is the
        // name's last byte.
        bytes[bytes.size() - 3] = static_cast<std::uint8_t>(replacement);
        const IdListSpan bad(bytes.data(), bytes.size());
        EXPECT_EQ(shellns::itemKind(bad), std::nullopt);
        shellns::STRRET name;
        EXPECT_TRUE(com::FAILED(ShellRuntime::desktop()->GetDisplayNameOf(bad, 0, &name)));
    }
    std::vector<std::uint8_t> unknown(item.data(), item.data() + item.size());
    // Byte 2 follows the item's size field and holds its kind; 0x7F is no known kind.
    unknown[2] = 0x7F;
    EXPECT_EQ(shellns::itemKind(IdListSpan(unknown.data(), unknown.size())), std::nullopt);
}

// "." and ".." name no entry of their own: an item holding one would lead an
// id list to the folder itself or above the drive's root.
TEST(IdListUtils, DotNamesAreNoItems) {
    TempDrive drive;
    drive.makeDir("a");
    drive.makeDir("ab");
    drive.makeDir("ab/inner");
    const struct {
        const char* name;
        // Each folder's name has as many characters as the dot name that overwrites it, so the
        // item keeps its size.
        const char* sameLengthFolder; // listed, then renamed in its bytes
    } cases[] = {{".", "a"}, {"..", "ab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray name(c.name);
        shellns::FileItemData data;
        data.hostName = name;
        EXPECT_FALSE(shellns::makeFileItem(data));

        const IdList list = shellns::idListOfWindowsPath(QStringLiteral("C:\\") +
                                                         QString::fromLatin1(c.sameLengthFolder));
        ASSERT_TRUE(list);
        std::vector<std::uint8_t> bytes(list.data(), list.data() + list.size());
        // The bytes just before the 2-byte terminator are overwritten with the dot name, turning
        // "a" into "." and "ab" into "..".
        std::memcpy(bytes.data() + bytes.size() - 2 - name.size(), name.constData(), name.size());
        const IdListSpan dotted(bytes.data(), bytes.size());
        EXPECT_EQ(shellns::itemKind(LastIDListItem(dotted)), std::nullopt);
        EXPECT_EQ(shellns::hostPathOfIdList(dotted), std::nullopt);
        com::ComPtr<shellns::IShellFolder> bound;
        EXPECT_TRUE(com::FAILED(ShellRuntime::desktop()->BindToObject(dotted, &bound)));
        EXPECT_FALSE(bound);

        TShellBrowser browser;
        browser.setFolder(QStringLiteral("C:\\ab"));
        EXPECT_THROW(browser.SetFolderIDList(dotted), EShellBrowserError);
        // The refused list leaves the browser on C:\ab, now reported with its trailing backslash.
        EXPECT_EQ(browser.Folder(), QStringLiteral("C:\\ab\\"));
    }

    // Nor may a component of a trash entry's paths be one of them.
    shellns::TrashEntryData entry;
    entry.originalPath = "/home/x/a.txt";
    entry.trashedPath = "/home/x/.local/share/Trash/files/a.txt";
    EXPECT_TRUE(shellns::makeTrashEntry(entry));
    // Paths that climb with "..", that contain ".", or that have an empty component from "//" are
    // refused both as the trashed path and as the original path.
    for (const char* path : {"/home/x/.local/share/Trash/files/../../../../../etc",
                             "/home/x/.local/share/Trash/files/./a.txt", "/home//a.txt"}) {
        SCOPED_TRACE(path);
        shellns::TrashEntryData bad = entry;
        bad.trashedPath = path;
        EXPECT_FALSE(shellns::makeTrashEntry(bad));
        bad = entry;
        bad.originalPath = path;
        EXPECT_FALSE(shellns::makeTrashEntry(bad));
    }
}

} // namespace
