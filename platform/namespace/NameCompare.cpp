#include "platform/namespace/NameCompare.h"

#include "platform/kernel/CodePage.h"

#include <QChar>
#include <array>
#include <cstring>

namespace shellns {

namespace {
constexpr char32_t kTableSize = 0x250;          // Latin letters with their accented forms
constexpr char32_t kInvalidByteBase = 0x110000; // broken bytes sort after every character

struct WeightTables {
    std::array<char32_t, kTableSize> primary{};   // base letter, case folded
    std::array<char32_t, kTableSize> secondary{}; // case folded, accents kept
    WeightTables() {
        for (char32_t cp = 0; cp < kTableSize; ++cp) {
            char32_t base = cp;
            QChar c(static_cast<char16_t>(cp));
            while (c.decompositionTag() == QChar::Canonical) {
                base = c.decomposition().at(0).unicode();
                c = QChar(static_cast<char16_t>(base));
            }
            primary[cp] = QChar(static_cast<char16_t>(base)).toCaseFolded().unicode();
            secondary[cp] = QChar(static_cast<char16_t>(cp)).toCaseFolded().unicode();
        }
        primary[0xDF] = 's'; // "ß" sorts with "s"
    }
};

const WeightTables& tables() {
    static const WeightTables t;
    return t;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAscii(QByteArrayView s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char32_t foldedOther(char32_t cp) {
    return cp < 0x10000 ? QChar(static_cast<char16_t>(cp)).toCaseFolded().unicode() : cp;
}

// The weight of the character at pos, advancing pos past it.
template <bool Primary> char32_t nextWeight(QByteArrayView s, qsizetype& pos) {
    const auto byte = static_cast<unsigned char>(s[pos]);
    if (byte < 0x80) {
        ++pos;
        return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
    }
    char32_t cp;
    const int length = kernel::detail::decodeUtf8(s, pos, cp);
    if (length == 0) {
        ++pos;
        return kInvalidByteBase + byte;
    }
    pos += length;
    if (cp < kTableSize)
        return Primary ? tables().primary[cp] : tables().secondary[cp];
    return foldedOther(cp);
}

// One level of the comparison: runs of digits compare by value, other
// characters by their weight; a digit run stands where "0" would.
template <bool Primary> int compareLevel(QByteArrayView a, QByteArrayView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = isDigit(a[i]), digitB = isDigit(b[j]);
        if (digitA && digitB) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            qsizetype endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (const int r = endA > i ? std::memcmp(a.data() + i, b.data() + j, endA - i) : 0)
                return r < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const char32_t wa = digitA ? (++i, U'0') : nextWeight<Primary>(a, i);
        const char32_t wb = digitB ? (++j, U'0') : nextWeight<Primary>(b, j);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    const bool endA = i >= a.size(), endB = j >= b.size();
    return endA == endB ? 0 : (endA ? -1 : 1);
}
// One level of the key. Each character is its weight + 2 in the UTF-8 form
// (its four-byte form holds 21 bits, enough for every weight), which keeps the
// order of the weights under byte comparison and takes one byte for ASCII. A digit run is
// the weight of "0", its significant digits' count (two bytes) and the digits;
// the level ends with 1, before every character.
void appendWeight(QByteArray& key, char32_t w) {
    kernel::detail::appendUtf8(key, w); // the UTF-8 form keeps the order of the values
}

template <bool Primary> void appendLevelKey(QByteArray& key, QByteArrayView s) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (isDigit(s[i])) {
            while (i < s.size() && s[i] == '0')
                ++i;
            qsizetype end = i;
            while (end < s.size() && isDigit(s[end]))
                ++end;
            appendWeight(key, U'0' + 2);
            const auto length = static_cast<std::uint16_t>(end - i);
            key.append(static_cast<char>(length >> 8));
            key.append(static_cast<char>(length & 0xFF));
            key.append(s.data() + i, end - i);
            i = end;
        } else {
            appendWeight(key, nextWeight<Primary>(s, i) + 2);
        }
    }
    appendWeight(key, 1);
}
} // namespace

void appendNameSortKey(QByteArray& key, QByteArrayView name) {
    const qsizetype start = key.size();
    appendLevelKey<true>(key, name);
    if (isAscii(name)) {
        // The second level of plain ASCII equals the first.
        const qsizetype length = key.size() - start;
        key.append(QByteArrayView(key).sliced(start, length).toByteArray());
    } else {
        appendLevelKey<false>(key, name);
    }
    key.append(name.data(), name.size());
}

QByteArray nameSortKey(QByteArrayView name) {
    QByteArray key;
    key.reserve(name.size() * 3 + 8);
    appendNameSortKey(key, name);
    return key;
}

int compareNames(QByteArrayView a, QByteArrayView b) {
    if (const int r = compareLevel<true>(a, b))
        return r;
    if (!(isAscii(a) && isAscii(b))) {
        if (const int r = compareLevel<false>(a, b))
            return r;
    }
    const qsizetype common = std::min(a.size(), b.size());
    if (const int r = common > 0 ? std::memcmp(a.data(), b.data(), common) : 0)
        return r < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace shellns
