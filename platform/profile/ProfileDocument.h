#pragma once
// The contents of one INI file, held as its lines of bytes. Only section
// headers ("[name]") and key lines ("name=value") are understood; every other
// line (comments, blank lines, odd text, bytes that are no text at all) is kept
// exactly as it was, and so is every line the program does not change.
//
// Section and key names are matched ignoring letter case, after trimming the
// blanks around them. Keys before the first section belong to no section and
// are never found. A section name may appear more than once: reading sees the
// first of its keys, writing changes that one or adds to the first section,
// erasing removes them all.
//
// Texts are wide; the file holds them in the 8-bit code page, so a value whose
// bytes are not UTF-8 reads as lone surrogates and is written back byte for byte.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace profile {

class TProfileDocument {
public:
    TProfileDocument() = default;
    explicit TProfileDocument(const QByteArray& bytes);

    // The file's bytes: the lines read, with the changes made since.
    QByteArray bytes() const;

    // The value of a key, trimmed, with one pair of enclosing double or single
    // quotes removed; none when the section or the key is missing.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Sets a key, adding it (and its section) when missing. False, and nothing
    // changed, for names or values a line cannot hold (a line break or NUL, a
    // "]" in a section name, a "=" in a key name, an empty key name).
    bool setValue(QStringView section, QStringView key, QStringView value);
    void eraseKey(QStringView section, QStringView key);
    void eraseSection(QStringView section);

    // Whether text can stand in a line as a section name, key name or value.
    static bool isValidSectionName(QStringView name);
    static bool isValidKeyName(QStringView name);
    static bool isValidValue(QStringView value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray text;   // without the line ending
        QByteArray ending; // "\n", "\r\n" or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;             // trimmed section or key name
        qsizetype valueStart = 0; // key lines: the byte after "="
    };
    static Line classify(QByteArray text, QByteArray ending, bool firstLine = false);
    QByteArray newLineEnding() const;

    QList<Line> m_lines;
};

} // namespace profile
