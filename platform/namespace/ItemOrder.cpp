/*
 * Orders namespace items by a details column in two ways that must agree. compareItems and
 * compareIdLists compare pairs directly, while appendItemSortKeys turns a whole set into byte keys
 * whose plain byte order gives the same result. The itemParts templates mirror compareFiles,
 * compareTrashEntries and compareDrives part for part, writing each part through WriteParts. Texts
 * and non-final names cannot be compared bytewise, so they get four placeholder bytes, filled with
 * dense ranks from two Ranking tables once every item has been seen. Drive figures are read under
 * one DriveFiguresScope, so every key of a set sees the same values.
 */
#include "platform/namespace/ItemOrder.h"

#include "platform/namespace/DetailsColumns.h"
#include "platform/namespace/DetailsFormat.h"
#include "platform/namespace/ItemDetails.h"
#include "platform/namespace/ItemFacts.h"
#include "platform/namespace/NameCompare.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace shellns {

namespace {
int compareFiles(const FileItemData& a, const FileItemData& b, int column) {
    // A gone item knows only its name: it equals the listed item of that name.
    if (a.isGone() || b.isGone())
        return compareNames(a.hostName, b.hostName);
    // Folders precede files for every column, matching the folder byte that fileColumnParts writes
    // first.
    if (a.isFolder() != b.isFolder())
        return a.isFolder() ? -1 : 1;
    int r = 0;
    switch (column) {
    case kColumnSize:
        r = order(a.size, b.size);
        break;
    case kColumnType:
        r = compareTexts(fileDetail(a, kColumnType), fileDetail(b, kColumnType));
        break;
    case kColumnModified:
        r = order(a.writeTime, b.writeTime);
        break;
    case kColumnAttributes:
        r = compareTexts(attributesText(a.attributes), attributesText(b.attributes));
        break;
    default:
        break;
    }
    // A column with no value of its own (the name column or an unknown number) falls through to
    // the host name alone, so two listed files compare 0 only when their names are equal.
    return r != 0 ? r : compareNames(a.hostName, b.hostName);
}

int compareTrashEntries(const TrashEntryData& a, const TrashEntryData& b, int column) {
    int r = 0;
    // The name column, and any column number below 0 or past the deletion date, sorts folders
    // first and then by the base name of the original path. The other file columns reuse
    // compareFiles.
    if (column == kColumnName || column > kColumnDeletedOn || column < 0) {
        if (a.file.isFolder() != b.file.isFolder())
            return a.file.isFolder() ? -1 : 1;
        r = compareNames(baseName(a.originalPath), baseName(b.originalPath));
    } else if (column == kColumnOriginalPlace) {
        r = compareNames(a.originalPath, b.originalPath);
    } else if (column == kColumnDeletedOn) {
        r = order(a.deletionTime, b.deletionTime);
    } else {
        r = compareFiles(a.file, b.file, column);
    }
    // Two entries with equal values still differ in their trashed path, which makes this tie-break
    // final.
    return r != 0 ? r : compareNames(a.trashedPath, b.trashedPath);
}

int compareDrives(int a, int b, int column) {
    int r = 0;
    if (column == kDriveColumnType) {
        r = compareTexts(driveTypeText(a), driveTypeText(b));
    } else if (column == kDriveColumnTotal || column == kDriveColumnFree) {
        const DriveFigures fa = driveFigures(a), fb = driveFigures(b);
        r = column == kDriveColumnTotal ? order(fa.total, fb.total) : order(fa.free, fb.free);
    }
    // Other columns leave r at 0, so the drive number decides: drive 2 before drive 3.
    return r != 0 ? r : order(a, b);
}
// The parts an item's place in the order is made of, most significant first,
// exactly as the comparisons above weigh them. Numbers and the last name have
// bytes of their own; a text (and a name that is not the last part) has its
// rank among the set's texts instead.
template <class Parts> void fileColumnParts(const FileItemData& f, int column, Parts& parts) {
    // Byte 0 for folders and 1 for files puts every folder key below every file key, as
    // compareFiles orders them.
    parts.byte(f.isFolder() ? 0 : 1);
    switch (column) {
    case kColumnSize:
        parts.number(f.size);
        break;
    case kColumnType:
        parts.text([&] { return fileDetail(f, kColumnType); });
        break;
    case kColumnModified:
        parts.number(f.writeTime);
        break;
    case kColumnAttributes:
        parts.text([&] { return attributesText(f.attributes); });
        break;
    default:
        break;
    }
}

template <class Parts> void fileParts(const FileItemData& file, int column, Parts& parts) {
    // The kind rank byte comes first, so items of different kinds order by kindRank alone, as in
    // compareItems.
    parts.byte(static_cast<std::uint8_t>(kindRank(ItemKind::File)));
    fileColumnParts(file, column, parts);
    parts.lastName(file.hostName);
}

// The kind comes from itemKind, which has already validated the item, so the decodes below are
// dereferenced without a check.
template <class Parts> void itemParts(IdListSpan item, ItemKind kind, int column, Parts& parts) {
    if (kind == ItemKind::File)
        return fileParts(*decodeFileItem(item), column, parts);
    parts.byte(static_cast<std::uint8_t>(kindRank(kind)));
    switch (kind) {
    case ItemKind::Drive: {
        const int drive = *decodeDriveItem(item);
        if (column == kDriveColumnType) {
            parts.text([&] { return driveTypeText(drive); });
        } else if (column == kDriveColumnTotal || column == kDriveColumnFree) {
            const DriveFigures figures = driveFigures(drive);
            parts.number(column == kDriveColumnTotal ? figures.total : figures.free);
        }
        // The drive number follows the column value, as the final tie-break of compareDrives.
        parts.byte(static_cast<std::uint8_t>(drive));
        break;
    }
    case ItemKind::TrashEntry: {
        const TrashEntryData entry = *decodeTrashEntry(item);
        if (column == kColumnName || column > kColumnDeletedOn || column < 0) {
            parts.byte(entry.file.isFolder() ? 0 : 1);
            parts.name(baseName(entry.originalPath));
        } else if (column == kColumnOriginalPlace) {
            parts.name(entry.originalPath);
        } else if (column == kColumnDeletedOn) {
            parts.number(entry.deletionTime);
        } else {
            fileColumnParts(entry.file, column, parts);
            // For file columns the trashed file's own name is a middle part, as compareFiles ends
            // with it, so it is written as a ranked name.
            parts.name(entry.file.hostName);
        }
        // The trashed path ends every trash key, mirroring the last tie-break of
        // compareTrashEntries.
        parts.lastName(entry.trashedPath);
        break;
    }
    default:
        break; // one item of each virtual kind
    }
}

// Ranks of values under an order: equal values share a rank.
template <class Value> class Ranking {
public:
    // Returns the value's insertion index. A repeated value gets its first index, so each distinct
    // value is stored and later sorted once.
    std::uint32_t add(const Value& value) {
        const auto known = m_index.constFind(value);
        if (known != m_index.cend())
            return *known;
        const auto index = static_cast<std::uint32_t>(m_values.size());
        m_index.insert(value, index);
        m_values.push_back(value);
        return index;
    }
    // Sorts the indices by compare, then walks them in order. Equal neighbours share a rank, and
    // the rank rises by one at each change. With a case-blind compare, "b", "A", "a" sorts to A,
    // a, b, giving ranks 1, 0, 0.
    template <class Compare> void rank(Compare compare) {
        std::vector<std::uint32_t> sorted(m_values.size());
        std::iota(sorted.begin(), sorted.end(), 0u);
        std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compare(m_values[a], m_values[b]) < 0;
        });
        m_ranks.assign(m_values.size(), 0);
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0 && compare(m_values[sorted[i - 1]], m_values[sorted[i]]) != 0)
                ++rank;
            m_ranks[sorted[i]] = rank;
        }
    }
    std::uint32_t rankOf(std::uint32_t index) const { return m_ranks[index]; }

private:
    QHash<Value, std::uint32_t> m_index;
    std::vector<Value> m_values;
    std::vector<std::uint32_t> m_ranks;
};

// Writes an item's parts as bytes. A text or a name that is not the last part
// gets four bytes that are filled with its rank once the whole set has been
// seen, so the items are read in one pass.
struct WriteParts {
    // Offsets, not pointers, are recorded because out keeps growing and may move its bytes. isText
    // says which Ranking the index belongs to.
    struct Pending {
        qsizetype offset;
        std::uint32_t index;
        bool isText;
    };
    QByteArray& out;
    Ranking<QString>& texts;
    Ranking<QByteArray>& names;
    std::vector<Pending>& pending;
    const std::uint32_t* nameRank; // the file's place in the name order, if known

    void byte(std::uint8_t value) { out.append(static_cast<char>(value)); }
    // The bytes are big-endian, so comparing them left to right matches comparing the unsigned
    // numbers: 256 ends in 01 00 and sorts above 255, which ends in 00 FF.
    void number(std::uint64_t value) {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>((value >> (56 - 8 * i)) & 0xFF);
        out.append(bytes, 8);
    }
    // make is called only here, so a text is built only when the column sorts by it.
    template <class MakeText> void text(MakeText make) {
        pending.push_back({out.size(), texts.add(make()), true});
        out.append(4, '\0');
    }
    void name(QByteArrayView value) {
        // The name is copied because the Ranking keeps its values after the item views are gone.
        pending.push_back({out.size(), names.add(value.toByteArray()), false});
        out.append(4, '\0');
    }
    void rank(std::uint32_t value) {
        const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        out.append(bytes, 4);
    }
    // With a known name rank, four rank bytes stand for the name. Otherwise appendNameSortKey
    // writes a full key, which needs no fixed width because nothing follows it.
    void lastName(QByteArrayView value) {
        if (nameRank)
            rank(*nameRank);
        else
            appendNameSortKey(out, value);
    }
};
} // namespace

std::optional<int> compareItems(IdListSpan a, IdListSpan b, int column) {
    const std::optional<ItemKind> ka = itemKind(a), kb = itemKind(b);
    if (!ka || !kb)
        return std::nullopt;
    if (*ka != *kb)
        return order(kindRank(*ka), kindRank(*kb)); // the virtual folders come first
    switch (*ka) {
    case ItemKind::Drive:
        return compareDrives(*decodeDriveItem(a), *decodeDriveItem(b), column);
    case ItemKind::File:
        return compareFiles(*decodeFileItem(a), *decodeFileItem(b), column);
    case ItemKind::TrashEntry:
        return compareTrashEntries(*decodeTrashEntry(a), *decodeTrashEntry(b), column);
    default:
        return 0; // one item of each virtual kind
    }
}

// Compares the lists level by level and stops at the first nonzero result. When one list is a
// prefix of the other, the shorter comes first: [C:] before [C:, file]. A malformed item at any
// level gives none.
std::optional<int> compareIdLists(IdListSpan a, IdListSpan b, int column) {
    const auto itemsA = idListItems(a), itemsB = idListItems(b);
    if (!itemsA || !itemsB)
        return std::nullopt;
    const std::size_t common = std::min(itemsA->size(), itemsB->size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::optional<int> r = compareItems((*itemsA)[i], (*itemsB)[i], column);
        if (!r)
            return std::nullopt;
        if (*r != 0)
            return r;
    }
    return order(itemsA->size(), itemsB->size());
}

bool appendItemSortKeys(QByteArray& keys, std::vector<std::uint32_t>& ends,
                        std::span<const IdListSpan> items, int column,
                        std::span<const std::uint32_t> nameRanks) {
    // Name ranks are used only when there is exactly one per item. A span of any other length is
    // ignored, and names get full keys.
    const bool ranked = !nameRanks.empty() && nameRanks.size() == items.size();
    const DriveFiguresScope figures; // each drive read once for the whole set
    Ranking<QString> texts;
    Ranking<QByteArray> names;
    std::vector<WriteParts::Pending> pending;
    const qsizetype start = keys.size();
    const std::size_t endsBefore = ends.size();
    // fail rolls keys and ends back to their sizes on entry, so a failed call leaves the caller's
    // earlier keys untouched.
    const auto fail = [&] {
        keys.truncate(start);
        ends.resize(endsBefore);
        return false;
    };
    ends.reserve(endsBefore + items.size());
    constexpr std::size_t kAhead = 32; // id lists lie scattered: fetch ahead of use
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i + kAhead < items.size())
            __builtin_prefetch(items[i + kAhead].data());
        // Most items are files: decoding one checks it whole, once.
        if (const std::optional<FileItemData> file = decodeFileItem(items[i])) {
            // The name order ranks a file among the files of its folder flag,
            // which comes first in every file's key.
            WriteParts write{keys, texts, names, pending, ranked ? &nameRanks[i] : nullptr};
            fileParts(*file, column, write);
        } else {
            // A non-file item is classified by itemKind, which also validates it. One malformed
            // item aborts the whole set.
            const std::optional<ItemKind> kind = itemKind(items[i]);
            if (!kind)
                return fail();
            WriteParts write{keys, texts, names, pending, nullptr};
            itemParts(items[i], *kind, column, write);
        }
        // ends holds 32-bit offsets, so the buffer may not grow past what a uint32 can address.
        if (keys.size() > std::numeric_limits<std::uint32_t>::max())
            return fail();
        ends.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    // When no text or non-final name was written, there are no placeholders to fill.
    if (pending.empty())
        return true;
    // Ranks can only be assigned now, when every distinct text and name of the set is known.
    texts.rank(compareTexts);
    names.rank([](const QByteArray& a, const QByteArray& b) { return compareNames(a, b); });
    // The pointer is taken after the last append, so the recorded offsets index the final buffer.
    char* bytes = keys.data();
    for (const WriteParts::Pending& p : pending) {
        const std::uint32_t rank = p.isText ? texts.rankOf(p.index) : names.rankOf(p.index);
        for (int i = 0; i < 4; ++i)
            bytes[p.offset + i] = static_cast<char>((rank >> (24 - 8 * i)) & 0xFF);
    }
    return true;
}

} // namespace shellns
