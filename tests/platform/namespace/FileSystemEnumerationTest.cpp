/*
 * Checks that a file-system folder's enumerator returns its entries in readdir's order, with the
 * folder and hidden flags filtering them, and that an enumerator can be dropped after only a few
 * items. readdirOrder lists the host folder directly to give the expected list. enumerated drains
 * an EnumObjects enumerator one item at a time and decodes each item's host name, so the two lists
 * can be compared entry for entry.
 */
#include "platform/namespace/Folders.h"
#include "platform/namespace/ItemDetails.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

namespace {

// The names readdir gives, in its order, without "." and "..".
QList<QByteArray> readdirOrder(const QByteArray& folder, bool hidden) {
    QList<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Hidden here means a name with a leading dot, the same rule the expected lists need for
        // the SHCONTF_INCLUDEHIDDEN row to match.
        if (name != "." && name != ".." && (hidden || !name.startsWith('.')))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

QList<QByteArray> enumerated(shellns::FileSystemFolder& folder, shellns::DWORD flags) {
    com::ComPtr<shellns::IEnumIDList> items;
    EXPECT_EQ(folder.EnumObjects({}, flags, &items), com::S_OK);
    QList<QByteArray> names;
    for (;;) {
        shellns::IdList item;
        unsigned long fetched = 0;
        // Anything other than S_OK with exactly one item fetched ends the loop, so a failed or
        // finished enumeration yields the names read up to that point.
        if (items->Next(1, &item, &fetched) != com::S_OK || fetched != 1)
            break;
        names.append(shellns::decodeFileItem(item)->hostName.toByteArray());
    }
    return names;
}

// The items are examined ahead of the reader by other threads: the result
// must still be readdir's order, entry for entry, over many chunks.
TEST(FileSystemEnumeration, ItemsComeInReaddirOrderWithTheFlagsApplied) {
    TempDrive drive;
    drive.makeDir("big");
    for (int i = 0; i < 1500; ++i)
        drive.makeFile("big/Datei" + QByteArray::number(i) + ".txt", "x");
    drive.makeFile("big/.versteckt", "");
    drive.makeDir("big/Ordner");
    shellns::FileSystemFolder folder(shellns::IdList::empty(), drive.host("big"));

    const struct {
        const char* name;
        shellns::DWORD flags;
        bool hidden;
    } rows[] = {
        {"without hidden entries", shellns::SHCONTF_FOLDERS | shellns::SHCONTF_NONFOLDERS, false},
        {"with hidden entries",
         shellns::SHCONTF_FOLDERS | shellns::SHCONTF_NONFOLDERS | shellns::SHCONTF_INCLUDEHIDDEN,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(enumerated(folder, row.flags), readdirOrder(drive.host("big"), row.hidden));
    }
    // With only SHCONTF_NONFOLDERS, the subfolder must drop out and the hidden file stays
    // excluded. The expected list is therefore the non-hidden readdir order with "Ordner" removed.
    QList<QByteArray> filesOnly = readdirOrder(drive.host("big"), false);
    filesOnly.removeAll("Ordner");
    EXPECT_EQ(enumerated(folder, shellns::SHCONTF_NONFOLDERS), filesOnly);
}

TEST(FileSystemEnumeration, AnEnumerationLeftEarlyEndsItsWork) {
    TempDrive drive;
    drive.makeDir("big");
    for (int i = 0; i < 3000; ++i)
        drive.makeFile("big/f" + QByteArray::number(i));
    shellns::FileSystemFolder folder(shellns::IdList::empty(), drive.host("big"));
    // Each of the twenty rounds starts an enumeration, takes three of the 3000 entries and
    // releases the enumerator at the closing brace while most entries are still unread.
    for (int round = 0; round < 20; ++round) {
        com::ComPtr<shellns::IEnumIDList> items;
        ASSERT_EQ(folder.EnumObjects({}, shellns::SHCONTF_NONFOLDERS, &items), com::S_OK);
        shellns::IdList first[3];
        unsigned long fetched = 0;
        EXPECT_EQ(items->Next(3, first, &fetched), com::S_OK);
        EXPECT_EQ(fetched, 3u);
    } // each enumerator goes with its threads, the folder's entries half read
}

} // namespace
