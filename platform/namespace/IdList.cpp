/*
 * Parses, copies and frees the id lists declared in IdList.h. validIdListSize walks the count
 * fields from the start to the zero terminator, and idListItems, copyOf and sameIdListBytes all
 * refuse a list it rejects or ignore the bytes past its terminator. Owned blocks come from
 * CoTaskMemAlloc and go back through CoTaskMemFree in reset, which both the destructor and move
 * assignment call.
 */
#include "platform/namespace/IdList.h"

#include "platform/com/Com.h"

#include <utility>

namespace shellns {

std::optional<std::size_t> validIdListSize(IdListSpan list) {
    if (!list.data())
        return std::nullopt;
    std::size_t pos = 0;
    while (true) {
        // Two bytes must remain for the next count field; e.g. a 10-byte span holding one 8-byte
        // item reaches pos 8 and needs bytes 8 and 9 for the terminator, returning 10.
        if (list.size() < pos + 2)
            return std::nullopt;
        const std::uint16_t count = readU16(list.data() + pos);
        if (count == 0)
            return pos + 2;
        // The check above guarantees pos + 2 <= size, so this subtraction cannot wrap; a count of
        // 1 or 2 would leave the item no data.
        if (count <= 2 || count > list.size() - pos)
            return std::nullopt;
        pos += count;
    }
}

std::optional<std::vector<IdListSpan>> idListItems(IdListSpan list) {
    if (!validIdListSize(list))
        return std::nullopt;
    std::vector<IdListSpan> items;
    std::size_t pos = 0;
    // The list was just validated up to its terminator, so these reads need no bounds checks.
    while (const std::uint16_t count = readU16(list.data() + pos)) {
        items.push_back(list.subspan(pos, count));
        pos += count;
    }
    return items;
}

IdList::IdList(IdList&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

IdList& IdList::operator=(IdList&& other) noexcept {
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

IdList::~IdList() {
    reset();
}

void IdList::reset() {
    com::CoTaskMemFree(std::exchange(m_data, nullptr));
    m_size = 0;
}

std::uint8_t* IdList::release() {
    m_size = 0;
    return std::exchange(m_data, nullptr);
}

IdList IdList::adopt(std::uint8_t* block, std::size_t size) {
    IdList list;
    list.m_data = block;
    // A null block always gets size 0, so isNull and an empty view agree.
    list.m_size = block ? size : 0;
    return list;
}

IdList IdList::empty() {
    auto* block = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(2));
    if (block)
        block[0] = block[1] = 0;
    return adopt(block, 2);
}

IdList IdList::copyOf(IdListSpan list) {
    const std::optional<std::size_t> size = validIdListSize(list);
    if (!size)
        return {};
    auto* block = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(*size));
    if (!block)
        return {};
    std::memcpy(block, list.data(), *size);
    return adopt(block, *size);
}

IdList IdList::fromItems(const std::vector<IdListSpan>& items) {
    std::size_t size = 2;
    for (const IdListSpan& item : items)
        size += item.size();
    auto* block = static_cast<std::uint8_t*>(com::CoTaskMemAlloc(size));
    if (!block)
        return {};
    std::size_t pos = 0;
    for (const IdListSpan& item : items) {
        std::memcpy(block + pos, item.data(), item.size());
        pos += item.size();
    }
    // size reserved two bytes beyond the items, so pos + 1 is the block's last byte.
    block[pos] = block[pos + 1] = 0;
    return adopt(block, size);
}

bool sameIdListBytes(IdListSpan a, IdListSpan b) {
    const auto sa = validIdListSize(a), sb = validIdListSize(b);
    return sa && sb && *sa == *sb && std::memcmp(a.data(), b.data(), *sa) == 0;
}

} // namespace shellns
