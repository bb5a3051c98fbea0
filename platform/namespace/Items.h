#pragma once
// The item payloads of this namespace. Each item is position-independent
// bytes: the 16-bit count, a kind byte, then per kind what is needed to answer
// questions about the item without touching the disk again.
//
//   Computer, Documents, Network, Trash: the kind byte only
//   Drive:      kind, drive index (0 = A:)
//   File:       kind, attributes u32, size u64, last write u64 (FILETIME),
//               flags u8, host name bytes (the rest of the item)
//   TrashEntry: the File fields, deletion time u64 (FILETIME), length u16 and
//               bytes of the original host path, then the host path of the
//               item inside the trash

#include "platform/kernel/WinTypes.h"
#include "platform/namespace/IdList.h"

#include <QByteArray>
#include <optional>
#include <sys/stat.h>

namespace shellns {

enum class ItemKind : std::uint8_t {
    Computer = 0x01,
    Documents = 0x02,
    Network = 0x03,
    Trash = 0x04,
    Drive = 0x10,
    File = 0x20,
    TrashEntry = 0x30,
};

enum FileItemFlags : std::uint8_t {
    FileItemFolder = 0x01,     // a folder, or a link to one
    FileItemLink = 0x02,       // a symbolic link
    FileItemExecutable = 0x04, // a file someone may run
    // Built from a name alone (a change report of an item that is gone): its
    // kind may be unknown (a link to a folder is deleted as a plain name), so
    // it matches a listed item of the same name whatever that item's kind.
    FileItemGone = 0x08,
};

struct FileItemData {
    kernel::DWORD attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
    std::uint8_t flags = 0;
    QByteArrayView hostName; // borrowed from the item

    bool isFolder() const { return flags & FileItemFolder; }
    bool isLink() const { return flags & FileItemLink; }
    bool isExecutable() const { return flags & FileItemExecutable; }
    bool isGone() const { return flags & FileItemGone; }
    bool isHidden() const { return hostName.startsWith('.'); }
};

struct TrashEntryData {
    FileItemData file; // hostName: the last component of trashedPath
    std::uint64_t deletionTime = 0;
    QByteArrayView originalPath; // host path the item was deleted from
    QByteArrayView trashedPath;  // host path of the item inside the trash
};

// The kind of a single item (with its count field); none when malformed.
std::optional<ItemKind> itemKind(IdListSpan item);
std::optional<int> decodeDriveItem(IdListSpan item);
std::optional<FileItemData> decodeFileItem(IdListSpan item);
std::optional<TrashEntryData> decodeTrashEntry(IdListSpan item);
// The file part of a File or TrashEntry item.
std::optional<FileItemData> decodeFileLike(IdListSpan item);

// New single-item relative id lists.
IdList makeVirtualItem(ItemKind kind);
IdList makeDriveItem(int drive);
IdList makeFileItem(const FileItemData& data);
IdList makeTrashEntry(const TrashEntryData& data);

// The File item of entry `name` of the folder open as dirFd: one statx, and a
// second only to follow a link. None when the entry is gone.
IdList fileItemFromDisk(int dirFd, QByteArrayView name);
// The same for a NUL-terminated entry name, as readdir gives it.
IdList fileItemFromDirEntry(int dirFd, const char* name);
// The same for an absolute host path.
IdList fileItemFromPath(const QByteArray& hostPath);
// The File item of a host name that is gone: only the name, its folder flag and
// the gone mark (FileItemGone).
IdList goneFileItem(QByteArrayView hostName, bool isFolder);

// Whether the list holds exactly one item, sound in structure and payload.
// Allocates nothing: the common question of every per-item call.
bool isSingleSoundItem(IdListSpan list);

// The items of a list whose structure and payloads are all sound; none otherwise.
std::optional<std::vector<IdListSpan>> soundItems(IdListSpan list);

// The position of the last occurrence of c in text, or -1.
inline qsizetype lastIndexIn(QByteArrayView text, char c) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// The first item of a list (or the item itself), for readers of single items.
IdListSpan firstItem(IdListSpan list);

} // namespace shellns
