/*
 * Parses INI bytes into a list of lines, each keeping its exact text and line ending, plus a
 * trimmed wide name for section headers and key lines. Lookups and edits walk that list in order,
 * tracking whether the current line sits in a section whose name matches. They change only the
 * lines they touch, so bytes() reproduces everything else byte for byte. classify is the only
 * parser here: the constructor runs it on each line read and setValue on each line it adds, so a
 * new line is understood exactly as a later read would understand it.
 */
#include "platform/profile/ProfileDocument.h"

#include "platform/kernel/CodePage.h"

namespace profile {

namespace {
bool isBlank(char c) {
    // '\r' counts as blank, so a stray carriage return at the edge of a line does not stop
    // trimming.
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(const QString& a, QStringView b) {
    // Stored names are already trimmed by classify, so only the name asked for is trimmed here.
    return QStringView(a).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool holdsLineBreakOrNul(QStringView text) {
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\0')
            return true;
    return false;
}
} // namespace

TProfileDocument::TProfileDocument(const QByteArray& bytes) {
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Example: "a\r\nb" gives "a" with ending "\r\n" and "b" with no ending. A file ending in
        // '\n' gives no empty last line, and empty bytes give no lines.
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            m_lines.append(classify(bytes.sliced(start), {}, start == 0));
            break;
        }
        QByteArray text = bytes.sliced(start, newline - start);
        QByteArray ending("\n");
        if (text.endsWith('\r')) {
            text.chop(1);
            ending = "\r\n";
        }
        m_lines.append(classify(std::move(text), std::move(ending), start == 0));
        start = newline + 1;
    }
}

TProfileDocument::Line TProfileDocument::classify(QByteArray text, QByteArray ending,
                                                  bool firstLine) {
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    QByteArrayView content = line.text;
    // The mark is skipped only for classifying; the line keeps it in text, so bytes() writes it
    // back.
    if (firstLine && content.startsWith("\xEF\xBB\xBF")) // a byte-order mark starts the file
        content = content.sliced(3);
    const QByteArrayView body = trimmed(content);
    if (body.isEmpty() || body.startsWith(';'))
        return line;
    if (body.startsWith('[')) {
        // body starts with '[', so close is either -1 or at least 1. "[]" names an empty section,
        // and anything after the first ']' is ignored.
        const qsizetype close = body.indexOf(']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = kernel::ansiToWide(trimmed(body.sliced(1, close - 1)));
        }
        return line;
    }
    // The '=' is searched for in the full text, so valueStart is an offset into text, where
    // setValue splices in the new value.
    const qsizetype equals = line.text.indexOf('=');
    if (equals < 0)
        return line;
    const QByteArrayView name = trimmed(QByteArrayView(line.text).first(equals));
    // A line such as "=x" has no name and stays Other.
    if (name.isEmpty())
        return line;
    line.kind = Kind::Key;
    line.name = kernel::ansiToWide(name);
    line.valueStart = equals + 1;
    return line;
}

QByteArray TProfileDocument::bytes() const {
    QByteArray out;
    for (const Line& line : m_lines)
        out += line.text + line.ending;
    return out;
}

std::optional<QString> TProfileDocument::value(QStringView section, QStringView key) const {
    bool inside = false;
    for (const Line& line : m_lines) {
        if (line.kind == Kind::Section) {
            // Each header turns matching on or off, so keys of a later same-named section are
            // searched too, but the first match in file order wins.
            inside = sameName(line.name, section);
        } else if (inside && line.kind == Kind::Key && sameName(line.name, key)) {
            QByteArrayView text = trimmed(QByteArrayView(line.text).sliced(line.valueStart));
            // Example: '  "a b" ' trims to '"a b"' and gives a b; mismatched quotes, as in "a',
            // are kept.
            if (text.size() >= 2 && text.front() == text.back() &&
                (text.front() == '"' || text.front() == '\''))
                text = text.sliced(1, text.size() - 2);
            return kernel::ansiToWide(text);
        }
    }
    return std::nullopt;
}

bool TProfileDocument::isValidSectionName(QStringView name) {
    // A ']' in the name would end the header early when the file is read again.
    return !holdsLineBreakOrNul(name) && !name.contains(u']');
}

bool TProfileDocument::isValidKeyName(QStringView name) {
    const QStringView t = name.trimmed();
    // After trimming, a key starting with ';' or '[' would read back as a comment or a section
    // header, and an '=' would split the name.
    return !t.isEmpty() && !holdsLineBreakOrNul(name) && !name.contains(u'=') &&
           !t.startsWith(u';') && !t.startsWith(u'[');
}

bool TProfileDocument::isValidValue(QStringView value) {
    return !holdsLineBreakOrNul(value);
}

QByteArray TProfileDocument::newLineEnding() const {
    // The first ending in the file is reused, so a CRLF file gets CRLF lines; an empty document or
    // a single unterminated line gets "\n".
    for (const Line& line : m_lines)
        if (!line.ending.isEmpty())
            return line.ending;
    return "\n";
}

bool TProfileDocument::setValue(QStringView section, QStringView key, QStringView value) {
    if (!isValidSectionName(section) || !isValidKeyName(key) || !isValidValue(value))
        return false;
    const QByteArray keyText = kernel::wideToAnsi(key.trimmed());
    const QByteArray valueText = kernel::wideToAnsi(value);
    qsizetype insertAt = -1; // after the last key or header of the first such section
    bool inside = false;
    bool firstSectionDone = false;
    // After this loop, insertAt is the line after the last key of the first matching section, or
    // after its header when it has no keys. Keys in later same-named sections do not move it.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (line.kind == Kind::Section) {
            if (inside)
                firstSectionDone = true;
            inside = sameName(line.name, section);
            if (inside && insertAt < 0)
                insertAt = i + 1;
        } else if (inside && line.kind == Kind::Key) {
            if (sameName(line.name, key)) {
                // The key keeps its place, its spelling and the line's ending.
                line.text = line.text.first(line.valueStart) + valueText;
                return true;
            }
            if (!firstSectionDone)
                insertAt = i + 1;
        }
    }
    const QByteArray ending = newLineEnding();
    Line keyLine = classify(keyText + '=' + valueText, ending);
    if (insertAt >= 0) {
        if (m_lines[insertAt - 1].ending.isEmpty())
            m_lines[insertAt - 1].ending = ending; // the last line had no line break
        // The new key goes before any comments or blank lines that follow the section's last key;
        // in "[a]\nx=1\n\n[b]\n" it lands between x=1 and the blank line.
        m_lines.insert(insertAt, keyLine);
        return true;
    }
    if (!m_lines.isEmpty() && m_lines.back().ending.isEmpty())
        m_lines.back().ending = ending; // the last line had no line break
    // No matching section exists, so a header with the trimmed name is appended at the end,
    // followed by the key.
    m_lines.append(classify('[' + kernel::wideToAnsi(section.trimmed()) + ']', ending));
    m_lines.append(keyLine);
    return true;
}

void TProfileDocument::eraseKey(QStringView section, QStringView key) {
    bool inside = false;
    for (qsizetype i = 0; i < m_lines.size();) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Section)
            inside = sameName(line.name, section);
        else if (inside && line.kind == Kind::Key && sameName(line.name, key)) {
            // i is not advanced after a removal, since the next line has moved into its place;
            // every matching key in every same-named section is removed.
            m_lines.removeAt(i);
            continue;
        }
        ++i;
    }
}

void TProfileDocument::eraseSection(QStringView section) {
    bool inside = false;
    for (qsizetype i = 0; i < m_lines.size();) {
        // The header line itself sets inside, so a matching header is removed along with every
        // line up to the next header of another name, comments and blank lines included. Lines
        // before the first header are never removed.
        if (m_lines[i].kind == Kind::Section)
            inside = sameName(m_lines[i].name, section);
        if (inside) {
            m_lines.removeAt(i);
            continue;
        }
        ++i;
    }
}

} // namespace profile
