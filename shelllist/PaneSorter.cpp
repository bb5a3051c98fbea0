#include "shelllist/PaneSorter.h"

#include "platform/namespace/DetailsColumns.h"
#include "platform/namespace/ItemOrder.h"
#include "shelllist/ShellListItem.h"

#include <algorithm>
#include <cstring>

using shellns::IdListSpan;
using ui::TListItem;

TPaneSorter::TPaneSorter() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int TPaneSorter::compareTexts(const QString& a, const QString& b) const {
    const int order = m_collator.compare(a, b);
    return (order < 0 ? -1 : (order > 0 ? 1 : 0)) * sign();
}

std::optional<std::vector<TListItem*>>
TPaneSorter::orderByKeys(const std::vector<TListItem*>& items, int shellColumn) const {
    // Sorting through keys made once per item gives exactly the folder's order,
    // at a fraction of the cost of a comparison call each. The keys lie in one
    // buffer; their first twelve bytes (after what all keys share) are kept
    // beside it, which decides most comparisons without reading the buffer.
    struct Entry {
        std::uint64_t head1 = 0;
        std::uint32_t head2 = 0;
        std::uint32_t index = 0; // of the key
    };
    static_assert(sizeof(Entry) == 16);
    const int count = static_cast<int>(items.size());
    constexpr int kAhead = 32; // items whose memory is fetched ahead of use

    // The items, their records and their id lists lie scattered over the heap:
    // one pass per level, each fetching ahead, keeps the memory busy.
    const auto recordOf = [&items](std::size_t i) {
        return static_cast<TDadShellListItem*>(items[i]->Data());
    };
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(items[i + kAhead]);
        if (!recordOf(i))
            return std::nullopt;
    }
    // The items with an id list get keys; the parent entry comes first either way.
    // A fill sorts, so what the sort holds meanwhile counts in the pane's peak
    // memory: indices rather than pointers, and the id lists dropped once the
    // keys are made.
    std::vector<IdListSpan> keyed;
    std::vector<std::uint32_t> keyedIndex; // in `items`
    std::vector<TListItem*> parentEntries;
    keyed.reserve(count);
    keyedIndex.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(recordOf(i + kAhead));
        const TDadShellListItem* record = recordOf(i);
        if (record->parentEntry || !record->idList) {
            parentEntries.push_back(items[i]);
            continue;
        }
        keyed.push_back(record->idList.view());
        keyedIndex.push_back(static_cast<std::uint32_t>(i));
    }
    // A sort by name ranks the items; the other columns then end their keys
    // with that rank instead of the whole name, while every item still has one
    // (an item added since has none).
    const bool byName = shellColumn == shellns::kColumnName;
    std::vector<std::uint32_t> nameRanks;
    if (!byName && std::all_of(keyedIndex.begin(), keyedIndex.end(),
                               [&](std::uint32_t i) { return recordOf(i)->nameRanked; })) {
        nameRanks.resize(keyedIndex.size());
        for (std::size_t k = 0; k < keyedIndex.size(); ++k)
            nameRanks[k] = recordOf(keyedIndex[k])->nameRank;
    }
    QByteArray keys;
    keys.reserve(static_cast<qsizetype>(keyed.size()) * (nameRanks.empty() ? 48 : 16));
    std::vector<std::uint32_t> ends;
    if (!shellns::appendItemSortKeys(keys, ends, keyed, shellColumn, nameRanks))
        return std::nullopt;
    std::vector<IdListSpan>().swap(keyed);
    std::vector<std::uint32_t>().swap(nameRanks);
    const auto* bytes = reinterpret_cast<const unsigned char*>(keys.constData());
    const auto offsetOf = [&ends](std::uint32_t i) { return i == 0 ? 0u : ends[i - 1]; };
    const auto lengthOf = [&ends, offsetOf](std::uint32_t i) { return ends[i] - offsetOf(i); };
    // Bytes every key shares decide nothing: the heads begin after them.
    const auto keyCount = static_cast<std::uint32_t>(ends.size());
    std::uint32_t common = keyCount == 0 ? 0 : lengthOf(0);
    for (std::uint32_t k = 0; k < keyCount; ++k) {
        std::uint32_t same = 0;
        const std::uint32_t limit = std::min(common, lengthOf(k));
        while (same < limit && bytes[offsetOf(k) + same] == bytes[same])
            ++same;
        common = same;
    }
    std::vector<Entry> entries(keyCount);
    for (std::uint32_t k = 0; k < keyCount; ++k) {
        Entry& e = entries[k];
        e.index = k;
        const std::uint32_t offset = offsetOf(k), length = lengthOf(k);
        for (std::uint32_t i = common; i < common + 8; ++i)
            e.head1 = (e.head1 << 8) | (i < length ? bytes[offset + i] : 0);
        for (std::uint32_t i = common + 8; i < common + 12; ++i)
            e.head2 = (e.head2 << 8) | (i < length ? bytes[offset + i] : 0u);
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.head1 != b.head1)
            return a.head1 < b.head1;
        if (a.head2 != b.head2)
            return a.head2 < b.head2;
        const std::uint32_t lengthA = lengthOf(a.index), lengthB = lengthOf(b.index);
        const int r =
            std::memcmp(bytes + offsetOf(a.index) + common, bytes + offsetOf(b.index) + common,
                        std::min(lengthA, lengthB) - common);
        return r != 0 ? r < 0 : lengthA < lengthB;
    });
    if (byName) {
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            TDadShellListItem* record = recordOf(keyedIndex[entries[i].index]);
            record->nameRank = i;
            record->nameRanked = true;
        }
    }
    std::vector<TListItem*> order = std::move(parentEntries);
    order.reserve(count);
    if (!m_descending) {
        for (const Entry& e : entries)
            order.push_back(items[keyedIndex[e.index]]);
    } else {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            order.push_back(items[keyedIndex[e->index]]);
    }
    return order;
}
