#pragma once
// Qt's strings as GoogleTest prints them in a failure: as text in quotes, not
// as a row of two-byte objects. Characters that do not print are escaped.

#include <QByteArray>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || c.isSurrogate() || (u >= 0xF000 && u < 0xF100)) {
            static const char digits[] = "0123456789ABCDEF";
            *out << "\\u" << digits[(u >> 12) & 0xF] << digits[(u >> 8) & 0xF]
                 << digits[(u >> 4) & 0xF] << digits[u & 0xF];
        } else if (u == '"' || u == '\\') {
            *out << '\\' << static_cast<char>(u);
        } else {
            *out << QString(c).toStdString();
        }
    }
    *out << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"';
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') {
            static const char digits[] = "0123456789ABCDEF";
            *out << "\\x" << digits[b >> 4] << digits[b & 0xF];
        } else {
            *out << ch;
        }
    }
    *out << '"';
}
