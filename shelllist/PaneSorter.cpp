#include "shelllist/PaneSorter.h"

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
    // buffer; their first sixteen bytes are kept beside it, which decides most
    // comparisons without reading the buffer.
    struct Entry {
        std::uint64_t head1 = 0;
        std::uint64_t head2 = 0;
        std::uint32_t offset;
        std::uint32_t length;
        TListItem* item;
    };
    const int count = static_cast<int>(items.size());
    constexpr int kAhead = 32; // items whose memory is fetched ahead of use

    // The items, their records and their id lists lie scattered over the heap:
    // one pass per level, each fetching ahead, keeps the memory busy.
    std::vector<const TDadShellListItem*> records(count);
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(items[i + kAhead]);
        records[i] = static_cast<const TDadShellListItem*>(items[i]->Data());
        if (!records[i])
            return std::nullopt;
    }
    std::vector<IdListSpan> ids(count);
    for (int i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(records[i + kAhead]);
        ids[i] = records[i]->parentEntry ? IdListSpan() : records[i]->idList.view();
    }

    std::vector<TListItem*> order; // the parent entry comes first either way
    order.reserve(count);
    std::vector<IdListSpan> keyed;
    std::vector<TListItem*> keyedItems;
    keyed.reserve(count);
    keyedItems.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (!ids[i].data()) {
            order.push_back(items[i]);
            continue;
        }
        keyed.push_back(ids[i]);
        keyedItems.push_back(items[i]);
    }
    QByteArray keys;
    keys.reserve(static_cast<qsizetype>(keyed.size()) * 48);
    std::vector<std::uint32_t> ends;
    if (!shellns::appendItemSortKeys(keys, ends, keyed, shellColumn))
        return std::nullopt;
    std::vector<Entry> entries(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        const std::uint32_t offset = i == 0 ? 0 : ends[i - 1];
        entries[i] = {0, 0, offset, ends[i] - offset, keyedItems[i]};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(keys.constData());
    // Bytes every key shares decide nothing: the heads begin after them.
    std::uint32_t common = entries.empty() ? 0 : entries.front().length;
    for (const Entry& e : entries) {
        const Entry& first = entries.front();
        std::uint32_t same = 0;
        const std::uint32_t limit = std::min({common, e.length, first.length});
        while (same < limit && bytes[e.offset + same] == bytes[first.offset + same])
            ++same;
        common = same;
    }
    for (Entry& e : entries) {
        for (std::uint32_t i = common; i < common + 16; ++i) {
            std::uint64_t& head = i < common + 8 ? e.head1 : e.head2;
            head = (head << 8) | (i < e.length ? bytes[e.offset + i] : 0);
        }
    }
    std::sort(entries.begin(), entries.end(), [bytes, common](const Entry& a, const Entry& b) {
        if (a.head1 != b.head1)
            return a.head1 < b.head1;
        if (a.head2 != b.head2)
            return a.head2 < b.head2;
        const int r = std::memcmp(bytes + a.offset + common, bytes + b.offset + common,
                                  std::min(a.length, b.length) - common);
        return r != 0 ? r < 0 : a.length < b.length;
    });
    if (!m_descending) {
        for (const Entry& e : entries)
            order.push_back(e.item);
    } else {
        for (auto e = entries.rbegin(); e != entries.rend(); ++e)
            order.push_back(e->item);
    }
    return order;
}
