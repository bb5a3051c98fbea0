#include "platform/kernel/HostNames.h"

#include "platform/kernel/CodePage.h"
#include <array>

namespace kernel {

namespace {
constexpr char16_t kPrivateUseBase = 0xF000;
constexpr char16_t kByteEscapeBase = 0xDC00;

bool isMappedReservedChar(char32_t c) {
    return c >= kPrivateUseBase && c < kPrivateUseBase + 0x80 &&
           isReservedNameChar(c - kPrivateUseBase);
}
} // namespace

bool isReservedNameChar(char32_t c) {
    switch (c) {
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

namespace {
// The bytes that need more than a widening to become a wide name's characters.
bool needsMapping(unsigned char c) {
    static const auto kNeedsMapping = [] {
        std::array<bool, 256> table{};
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = byte >= 0x80 || isReservedNameChar(static_cast<char32_t>(byte));
        return table;
    }();
    return kNeedsMapping[c];
}
} // namespace

bool isPlainHostName(QByteArrayView hostName) {
    for (char c : hostName) {
        if (needsMapping(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

QString hostNameToWide(QByteArrayView hostName) {
    // Most names are plain ASCII without reserved characters: one copy does.
    const bool plain = isPlainHostName(hostName);
    if (plain)
        return QString::fromLatin1(hostName.data(), hostName.size());

    QString out;
    out.reserve(hostName.size());
    for (qsizetype pos = 0; pos < hostName.size();) {
        char32_t cp;
        const int length = detail::decodeUtf8(hostName, pos, cp);
        if (length == 0 || isMappedReservedChar(cp)) {
            // Not UTF-8, or a character that would read as a mapped one: keep its bytes.
            const int count = length == 0 ? 1 : length;
            for (int i = 0; i < count; ++i)
                out.append(QChar(static_cast<char16_t>(
                    kByteEscapeBase + static_cast<unsigned char>(hostName[pos + i]))));
            pos += count;
        } else {
            detail::appendCodePoint(out, isReservedNameChar(cp) ? kPrivateUseBase + cp : cp);
            pos += length;
        }
    }
    return out;
}

std::optional<QByteArray> wideNameToHost(QStringView wideName) {
    QByteArray out;
    out.reserve(wideName.size());
    bool escapedBytes = false;
    for (qsizetype i = 0; i < wideName.size(); ++i) {
        const char16_t c = wideName[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < wideName.size() &&
            wideName[i + 1].isLowSurrogate()) {
            detail::appendUtf8(out, QChar::surrogateToUcs4(c, wideName[i + 1].unicode()));
            ++i;
        } else if (c >= kByteEscapeBase + 0x80 && c <= kByteEscapeBase + 0xFF) {
            out.append(static_cast<char>(c - kByteEscapeBase));
            escapedBytes = true;
        } else if (QChar::isSurrogate(c) || c == 0 || c == '/' || isReservedNameChar(c)) {
            return std::nullopt;
        } else if (isMappedReservedChar(c)) {
            out.append(static_cast<char>(c - kPrivateUseBase));
        } else {
            detail::appendUtf8(out, c);
        }
    }
    // Escaped bytes must be the spelling the host name itself gives, or two
    // wide names would reach one file.
    if (escapedBytes && hostNameToWide(out) != wideName)
        return std::nullopt;
    return out;
}

} // namespace kernel
