/*
 * Encodes and decodes the namespace's item bytes. Each item starts with its 2-byte size and a kind
 * byte, and a list ends with a zero size. Virtual items hold only the kind, and drives add one
 * drive byte. Files add attributes, size, write time, flags and the host name. Trash entries add
 * the deletion time, the original path's length, the original path and the trashed path. The make
 * functions build one-item lists in CoTaskMemAlloc blocks, the decode functions check layout and
 * names before returning views into the bytes, and the fileItemFrom functions fill file data from
 * statx.
 */
#include "platform/namespace/Items.h"

#include "platform/com/Com.h"
#include "platform/kernel/FindFiles.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>

namespace shellns {

namespace {
// Size (2), kind (1), attributes (4), size (8), write time (8) and flags (1), so the host name
// starts at byte 24.
constexpr std::size_t kFileHeader = 2 + 1 + 4 + 8 + 8 + 1;
// The file header plus the deletion time (8) and the original path's length (2), so the original
// path starts at byte 34.
constexpr std::size_t kTrashHeader = kFileHeader + 8 + 2;

// memcpy reads a field at any alignment; item fields sit at offsets such as 3 and 7.
template <class T> T readField(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void writeField(std::uint8_t*& p, T v) {
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

// One entry of a folder: "." and ".." name no entry of their own but the folder
// or its parent, and would lead an id list above its drive's root.
// True when one of the bytes is '/' or NUL. Every decode of an item checks its
// name, so eight bytes are tested at a time.
bool holdsSlashOrNul(const char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    // The expression is nonzero exactly when some byte of v is 0: subtracting 1 borrows into a
    // byte's high bit, and ~v drops bytes whose high bit was already set.
    const auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // XOR with '/' repeated in every byte turns each '/' into 0, so one test finds NULs and
        // the other finds slashes.
        if (hasZeroByte(word) || hasZeroByte(word ^ (kOnes * '/')))
            return true;
    }
    // The last n % 8 bytes, which do not fill a word, are checked one at a time.
    for (; n > 0; ++p, --n) {
        if (*p == '/' || *p == 0)
            return true;
    }
    return false;
}

bool validHostName(QByteArrayView name) {
    const qsizetype size = name.size();
    // Only an empty name, "." and ".." are rejected here; names such as ".a" or "..." pass.
    if (size == 0 || (name[0] == '.' && (size == 1 || (size == 2 && name[1] == '.'))))
        return false;
    return !holdsSlashOrNul(name.data(), static_cast<std::size_t>(size));
}

// An absolute host path whose every component is a valid host name.
bool validHostPath(QByteArrayView path) {
    if (path.size() <= 1 || !path.startsWith('/'))
        return false;
    // Each slash-separated component after the leading slash is checked. A doubled or trailing
    // slash yields an empty component, so "/a//b" and "/a/" are rejected.
    for (qsizetype start = 1; start <= path.size();) {
        qsizetype end = start;
        while (end < path.size() && path[end] != '/')
            ++end;
        if (!validHostName(path.sliced(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// A block for one item of `itemSize` bytes plus the terminator.
std::uint8_t* allocateItem(std::size_t itemSize) {
    // The size field is 16 bits, so larger items cannot be encoded. itemSize includes the size
    // field, and two more bytes hold the zero terminator: a drive item takes 4 + 2 = 6 bytes.
    if (itemSize > 0xFFFF)
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(itemSize + 2));
    if (!block)
        return nullptr;
    const auto count = static_cast<std::uint16_t>(itemSize);
    std::memcpy(block, &count, 2);
    block[itemSize] = block[itemSize + 1] = 0;
    return block;
}

std::uint8_t* writeFileFields(std::uint8_t* p, ItemKind kind, const FileItemData& data) {
    *p++ = static_cast<std::uint8_t>(kind);
    writeField(p, data.attributes);
    writeField(p, data.size);
    writeField(p, data.writeTime);
    *p++ = data.flags;
    return p;
}

FileItemData readFileFields(IdListSpan item) {
    // The offsets follow writeFileFields: attributes at 3, size at 7, write time at 15 and flags
    // at 23. Callers check first that the item is longer than the header.
    const std::uint8_t* p = item.data() + 3;
    FileItemData data;
    data.attributes = readField<kernel::DWORD>(p);
    data.size = readField<std::uint64_t>(p + 4);
    data.writeTime = readField<std::uint64_t>(p + 12);
    data.flags = item[kFileHeader - 1];
    return data;
}

IdList fileItemFromStatx(int dirFd, const char* name, QByteArrayView hostName) {
    struct statx sx;
    constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
    // AT_SYMLINK_NOFOLLOW lets a link be seen as a link, and AT_NO_AUTOMOUNT keeps the call from
    // triggering an automount.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kMask, &sx) != 0)
        return {};
    FileItemData data;
    if (S_ISLNK(sx.stx_mode)) {
        data.flags |= FileItemLink;
        data.attributes |= kernel::FILE_ATTRIBUTE_REPARSE_POINT;
        struct statx target;
        if (::statx(dirFd, name, AT_NO_AUTOMOUNT, kMask, &target) == 0)
            sx = target; // a broken link stays a file
    }
    if (S_ISDIR(sx.stx_mode)) {
        data.flags |= FileItemFolder;
        data.attributes |= kernel::FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data.attributes |= kernel::FILE_ATTRIBUTE_ARCHIVE;
        data.size = sx.stx_size;
        // Only regular files with any execute bit are marked executable.
        if (S_ISREG(sx.stx_mode) && (sx.stx_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
            data.flags |= FileItemExecutable;
    }
    if (hostName.startsWith('.'))
        data.attributes |= kernel::FILE_ATTRIBUTE_HIDDEN;
    // Read-only depends only on the owner's write bit, whatever the group and other bits say.
    if (!(sx.stx_mode & S_IWUSR))
        data.attributes |= kernel::FILE_ATTRIBUTE_READONLY;
    // An attribute counts only where stx_attributes_mask says the file system reports it.
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_COMPRESSED)
        data.attributes |= kernel::FILE_ATTRIBUTE_COMPRESSED;
    if (sx.stx_attributes & sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED)
        data.attributes |= kernel::FILE_ATTRIBUTE_ENCRYPTED;
    data.writeTime = kernel::FILETIME::fromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec).value();
    data.hostName = hostName;
    // makeFileItem rejects an invalid name, so the result is empty for "." or "..".
    return makeFileItem(data);
}
} // namespace

// True when the list holds one item of a known kind followed directly by the zero terminator.
bool isSingleSoundItem(IdListSpan list) {
    const IdListSpan item = firstItem(list);
    return !item.empty() && list.size() >= item.size() + 2 &&
           readU16(list.data() + item.size()) == 0 && itemKind(item).has_value();
}

// Fails when any item is of no known kind; otherwise all item views are returned.
std::optional<std::vector<IdListSpan>> soundItems(IdListSpan list) {
    auto items = idListItems(list);
    if (!items)
        return std::nullopt;
    for (const IdListSpan& item : *items) {
        if (!itemKind(item))
            return std::nullopt;
    }
    return items;
}

IdListSpan firstItem(IdListSpan list) {
    if (list.size() < 2)
        return {};
    const std::uint16_t count = readU16(list.data());
    // A count of 2 or less would leave no kind byte (0 is the terminator), and a count beyond the
    // list's bytes would read past it.
    if (count <= 2 || count > list.size())
        return {};
    return list.first(count);
}

std::optional<ItemKind> itemKind(IdListSpan item) {
    item = firstItem(item);
    if (item.size() < 3)
        return std::nullopt;
    const auto kind = static_cast<ItemKind>(item[2]);
    switch (kind) {
    case ItemKind::Computer:
    case ItemKind::Documents:
    case ItemKind::Network:
    case ItemKind::Trash:
        // Virtual items carry nothing but the kind, so any other length is malformed.
        return item.size() == 3 ? std::optional(kind) : std::nullopt;
    case ItemKind::Drive:
        // Drive numbers must lie below 26, as in decodeDriveItem.
        return item.size() == 4 && item[3] < 26 ? std::optional(kind) : std::nullopt;
    case ItemKind::File:
        return decodeFileItem(item) ? std::optional(kind) : std::nullopt;
    case ItemKind::TrashEntry:
        return decodeTrashEntry(item) ? std::optional(kind) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> decodeDriveItem(IdListSpan item) {
    item = firstItem(item);
    if (item.size() != 4 || item[2] != static_cast<std::uint8_t>(ItemKind::Drive) || item[3] >= 26)
        return std::nullopt;
    return item[3];
}

std::optional<FileItemData> decodeFileItem(IdListSpan item) {
    item = firstItem(item);
    // The item must be longer than the header, so the name has at least one byte.
    if (item.size() <= kFileHeader || item[2] != static_cast<std::uint8_t>(ItemKind::File))
        return std::nullopt;
    FileItemData data = readFileFields(item);
    data.hostName = QByteArrayView(reinterpret_cast<const char*>(item.data()) + kFileHeader,
                                   static_cast<qsizetype>(item.size() - kFileHeader));
    if (!validHostName(data.hostName))
        return std::nullopt;
    return data;
}

std::optional<TrashEntryData> decodeTrashEntry(IdListSpan item) {
    item = firstItem(item);
    if (item.size() <= kTrashHeader || item[2] != static_cast<std::uint8_t>(ItemKind::TrashEntry))
        return std::nullopt;
    TrashEntryData data;
    data.file = readFileFields(item);
    data.deletionTime = readField<std::uint64_t>(item.data() + kFileHeader);
    const std::uint16_t pathLength = readField<std::uint16_t>(item.data() + kFileHeader + 8);
    // The original path needs at least one byte and must leave one for the trashed path. A 40-byte
    // item leaves 6 bytes after the header, which allows lengths 1 to 5.
    if (pathLength == 0 || pathLength >= item.size() - kTrashHeader)
        return std::nullopt;
    const char* base = reinterpret_cast<const char*>(item.data());
    data.originalPath = QByteArrayView(base + kTrashHeader, pathLength);
    data.trashedPath =
        QByteArrayView(base + kTrashHeader + pathLength,
                       static_cast<qsizetype>(item.size() - kTrashHeader - pathLength));
    if (!validHostPath(data.originalPath) || !validHostPath(data.trashedPath))
        return std::nullopt;
    // The file data's name is the last component of the trashed path.
    data.file.hostName = data.trashedPath.sliced(lastIndexIn(data.trashedPath, '/') + 1);
    if (!validHostName(data.file.hostName))
        return std::nullopt;
    return data;
}

std::optional<FileItemData> decodeFileLike(IdListSpan item) {
    if (auto file = decodeFileItem(item))
        return file;
    // A trash entry yields its file fields, named after the trashed file.
    if (auto entry = decodeTrashEntry(item))
        return entry->file;
    return std::nullopt;
}

IdList makeVirtualItem(ItemKind kind) {
    // Size field plus kind makes 3 bytes; with the terminator the list is 5 bytes.
    std::uint8_t* block = allocateItem(3);
    if (!block)
        return {};
    block[2] = static_cast<std::uint8_t>(kind);
    return IdList::adopt(block, 5);
}

IdList makeDriveItem(int drive) {
    std::uint8_t* block = allocateItem(4);
    if (!block)
        return {};
    block[2] = static_cast<std::uint8_t>(ItemKind::Drive);
    block[3] = static_cast<std::uint8_t>(drive);
    return IdList::adopt(block, 6);
}

IdList makeFileItem(const FileItemData& data) {
    if (!validHostName(data.hostName))
        return {};
    const std::size_t size = kFileHeader + data.hostName.size();
    std::uint8_t* block = allocateItem(size);
    if (!block)
        return {};
    std::uint8_t* p = writeFileFields(block + 2, ItemKind::File, data);
    std::memcpy(p, data.hostName.data(), data.hostName.size());
    return IdList::adopt(block, size + 2);
}

IdList makeTrashEntry(const TrashEntryData& data) {
    // The original path's length must fit its 16-bit field; allocateItem separately limits the
    // whole item to 0xFFFF bytes.
    if (!validHostPath(data.trashedPath) || !validHostPath(data.originalPath) ||
        data.originalPath.size() > 0xFFFF)
        return {};
    const std::size_t size = kTrashHeader + data.originalPath.size() + data.trashedPath.size();
    std::uint8_t* block = allocateItem(size);
    if (!block)
        return {};
    std::uint8_t* p = writeFileFields(block + 2, ItemKind::TrashEntry, data.file);
    writeField(p, data.deletionTime);
    writeField(p, static_cast<std::uint16_t>(data.originalPath.size()));
    std::memcpy(p, data.originalPath.data(), data.originalPath.size());
    p += data.originalPath.size();
    std::memcpy(p, data.trashedPath.data(), data.trashedPath.size());
    return IdList::adopt(block, size + 2);
}

IdList fileItemFromDisk(int dirFd, QByteArrayView name) {
    // statx needs a NUL-terminated name, which a view need not have, so the name is copied.
    const QByteArray terminated = name.toByteArray();
    return fileItemFromStatx(dirFd, terminated.constData(), name);
}

IdList fileItemFromDirEntry(int dirFd, const char* name) {
    return fileItemFromStatx(dirFd, name, QByteArrayView(name, qstrlen(name)));
}

IdList fileItemFromPath(const QByteArray& hostPath) {
    const qsizetype slash = hostPath.lastIndexOf('/');
    // A path with no slash, or one that ends in a slash, has no name to record. A relative path
    // resolves against the current directory through AT_FDCWD.
    if (slash < 0 || slash + 1 == hostPath.size())
        return {};
    return fileItemFromStatx(AT_FDCWD, hostPath.constData(),
                             QByteArrayView(hostPath).sliced(slash + 1));
}

IdList goneFileItem(QByteArrayView hostName, bool isFolder) {
    FileItemData data;
    // A gone item records only its name and folder flag. Hidden follows the same dot rule as
    // fileItemFromStatx, and size and write time keep FileItemData's defaults.
    data.flags = FileItemGone | (isFolder ? FileItemFolder : 0);
    data.attributes = isFolder ? kernel::FILE_ATTRIBUTE_DIRECTORY : kernel::FILE_ATTRIBUTE_ARCHIVE;
    if (hostName.startsWith('.'))
        data.attributes |= kernel::FILE_ATTRIBUTE_HIDDEN;
    data.hostName = hostName;
    return makeFileItem(data);
}

} // namespace shellns
