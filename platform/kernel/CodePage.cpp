/*
 * Converts between the 8-bit code page, taken as UTF-8, and wide text without losing bytes.
 * decodeUtf8 checks one sequence strictly. ansiToWide turns each valid sequence into UTF-16
 * through appendCodePoint and each byte that starts no valid sequence into U+DC00 + byte.
 * wideToAnsi reverses this: it writes UTF-8 through appendUtf8 and turns U+DC80..U+DCFF back into
 * the bytes. ansiCharacterStarts walks the bytes with the same decoding, so its character
 * boundaries agree with ansiToWide.
 */
#include "platform/kernel/CodePage.h"

namespace kernel {

namespace detail {

// pos must be below text.size(): the lead byte is read unchecked, and only the trailing bytes are
// checked against the length that is left.
int decodeUtf8(QByteArrayView text, qsizetype pos, char32_t& codePoint) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(text[i]); };
    const qsizetype left = text.size() - pos;
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    int length;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // Lead bytes C0 and C1 would only give overlong forms of code points below 0x80, and F5 and
    // above would give code points past U+10FFFF, so they fall to the reject branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    const unsigned char b1 = byte(pos + 1);
    if (b1 < lo || b1 > hi)
        return 0;
    // 0x7F >> length keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
    // bytes. Example: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x7F >> length);
    cp = (cp << 6) | (b1 & 0x3F);
    for (int i = 2; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    codePoint = cp;
    return length;
}

void appendCodePoint(QString& out, char32_t cp) {
    if (cp >= 0x10000) {
        // Example: U+1F600 gives v = 0xF600, a high half of 0xD800 + 0x3D = 0xD83D and a low half
        // of 0xDC00 + 0x200 = 0xDE00.
        const char32_t v = cp - 0x10000;
        out.append(QChar(static_cast<char16_t>(0xD800 + (v >> 10))));
        out.append(QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace detail

QString ansiToWide(QByteArrayView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype pos = 0; pos < text.size();) {
        char32_t cp;
        const int length = detail::decodeUtf8(text, pos, cp);
        // Only bytes of 0x80 and above can fail to decode, so the lone surrogates made here lie in
        // U+DC80..U+DCFF, the range wideToAnsi maps back to bytes. Example: 0xFF becomes U+DCFF.
        if (length == 0) {
            out.append(
                QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[pos]))));
            ++pos;
        } else {
            detail::appendCodePoint(out, cp);
            pos += length;
        }
    }
    return out;
}

QByteArray wideToAnsi(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            detail::appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out.append(static_cast<char>(c - 0xDC00)); // a byte that was not UTF-8
        } else if (QChar::isSurrogate(c)) {
            out.append('?'); // a lone surrogate the code page cannot hold
        } else {
            detail::appendUtf8(out, c);
        }
    }
    return out;
}

QList<qsizetype> ansiCharacterStarts(QByteArrayView text) {
    QList<qsizetype> starts;
    for (qsizetype pos = 0; pos < text.size();) {
        starts.append(pos);
        char32_t cp;
        const int length = detail::decodeUtf8(text, pos, cp);
        // A byte that starts no valid sequence counts as one character of its own. Example: "a",
        // then C3 A9, then FF gives starts 0, 1 and 3.
        pos += length == 0 ? 1 : length;
    }
    return starts;
}

} // namespace kernel
