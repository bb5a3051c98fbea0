#pragma once
// The system's 8-bit code page: UTF-8, where a byte that is not valid UTF-8
// becomes the lone surrogate U+DC00 + byte on the way to wide text and goes
// back to the same byte. So every 8-bit text, even one holding broken UTF-8,
// survives 8-bit -> wide -> 8-bit.

#include <QByteArray>
#include <QList>
#include <QString>

namespace kernel {

QString ansiToWide(QByteArrayView text);
QByteArray wideToAnsi(QStringView text);

// Number of characters of 8-bit text as shown to the user: a UTF-8 sequence
// counts as one character, a byte that is not valid UTF-8 as one.
// Returns the byte offsets at which characters start.
QList<qsizetype> ansiCharacterStarts(QByteArrayView text);

namespace detail {
// Length of the valid UTF-8 sequence starting at text[pos] and its code point,
// or 0 when the byte at pos does not start a valid sequence.
int decodeUtf8(QByteArrayView text, qsizetype pos, char32_t& codePoint);
void appendCodePoint(QString& out, char32_t cp);
void appendUtf8(QByteArray& out, char32_t cp);
} // namespace detail

} // namespace kernel
