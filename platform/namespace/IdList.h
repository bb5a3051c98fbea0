#pragma once
// Item id lists: a sequence of items, each a 16-bit byte count (counting the
// count itself) followed by the item's data, ended by a 16-bit zero. Items may
// start at odd offsets, so every field is read with memcpy.
//
// An owned id list is an `IdList` (move-only; its block comes from the task
// allocator and is freed with CoTaskMemFree). A borrowed one is an
// `IdListSpan`: the bytes and how many of them may be read, so that a reader
// can refuse a malformed list instead of reading past it.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace shellns {

using IdListSpan = std::span<const std::uint8_t>;

// Size in bytes of the well-formed id list at the start of `list`, terminator
// included; none when a count runs past the end, a count is 1 or 2 (an item
// needs data), or the terminator is missing.
std::optional<std::size_t> validIdListSize(IdListSpan list);
// The items of a well-formed list, each with its count field; none when malformed.
std::optional<std::vector<IdListSpan>> idListItems(IdListSpan list);

inline std::uint16_t readU16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

class IdList {
public:
    IdList() = default;
    IdList(const IdList&) = delete;
    IdList& operator=(const IdList&) = delete;
    IdList(IdList&& other) noexcept;
    IdList& operator=(IdList&& other) noexcept;
    ~IdList();

    // The empty list: the desktop.
    static IdList empty();
    // A copy of the well-formed part of `list`; none when malformed or out of memory.
    static IdList copyOf(IdListSpan list);
    // Takes over a task-allocator block of `size` bytes.
    static IdList adopt(std::uint8_t* block, std::size_t size);
    // A list of the given items (each with its count field), in order.
    static IdList fromItems(const std::vector<IdListSpan>& items);

    bool isNull() const { return m_data == nullptr; }
    explicit operator bool() const { return m_data != nullptr; }
    IdListSpan view() const { return {m_data, m_size}; }
    operator IdListSpan() const { return view(); }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    void reset();
    // Hands the block to the caller, who frees it with CoTaskMemFree.
    std::uint8_t* release();

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// Byte-equal lists (both well-formed parts).
bool sameIdListBytes(IdListSpan a, IdListSpan b);

} // namespace shellns
