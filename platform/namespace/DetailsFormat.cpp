/*
 * Formats the details-column texts in German conventions. Sizes are whole KB with "." between
 * thousands, and capacities use "," as the decimal mark. File times appear as local "dd.mm.yyyy
 * hh:mm", alongside attribute letters and type names. formatFileTime keeps a per-thread cache of
 * the last minute it converted.
 */
#include "platform/namespace/DetailsFormat.h"

#include "platform/kernel/HostNames.h"
#include "platform/namespace/Items.h"

#include <charconv>
#include <ctime>
#include <string_view>

namespace shellns {

namespace {
// The number with "." between groups of three digits, then `suffix`.
QString groupThousands(std::uint64_t value, std::u16string_view suffix) {
    // 24 chars hold the 20 digits of any uint64. The 48-unit buffer holds those digits, 6 dots and
    // a suffix capped at 8.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const int length = static_cast<int>(end - digits);
    char16_t grouped[48];
    int out = 0;
    for (int i = 0; i < length; ++i) {
        // A dot goes before each digit that has a multiple of three digits after it, so 1234567
        // gives "1.234.567".
        if (i > 0 && (length - i) % 3 == 0)
            grouped[out++] = u'.';
        grouped[out++] = static_cast<char16_t>(digits[i]);
    }
    for (const char16_t c : suffix.substr(0, 8))
        grouped[out++] = c;
    return QString(reinterpret_cast<const QChar*>(grouped), out);
}
} // namespace

QString formatSizeKB(std::uint64_t bytes) {
    // Rounds up to whole KB: 0 gives "0 KB", 1 gives "1 KB" and 1025 gives "2 KB".
    return groupThousands(bytes / 1024 + (bytes % 1024 ? 1 : 0), u" KB");
}

QString formatFileTime(std::uint64_t fileTime) {
    if (fileTime == 0)
        return {};
    // Seconds from 1601 to 1970; a file time of 116444736000000000 becomes 0 Unix seconds.
    constexpr std::int64_t kEpochDifference = 11644473600;
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / 10000000) - kEpochDifference;
    // The text shows minutes, and a folder's files mostly share a few: the
    // local time of a minute is kept for the next file of the same minute.
    // (Offsets are whole minutes since 1980; older times are converted each.)
    constexpr std::int64_t k1980 = 315532800;
    struct Minute {
        std::int64_t key = -1;
        std::tm local{};
    };
    // thread_local, so threads never share or race on the cached minute.
    thread_local Minute last;
    std::tm local;
    // Times before 1980 get key -1, which never matches and is never stored.
    const std::int64_t minute = seconds >= k1980 ? seconds / 60 : -1;
    if (minute >= 0 && minute == last.key) {
        local = last.local;
    } else {
        const std::time_t time = static_cast<std::time_t>(seconds);
        if (!::localtime_r(&time, &local))
            return {};
        if (minute >= 0)
            last = {minute, local};
    }
    // "dd.mm.yyyy hh:mm"; a year past 9999 takes the digits it needs.
    const int year = local.tm_year + 1900;
    const int yearDigits = year > 9999 ? 5 : 4;
    // Years outside 0..99999 give an empty text, which keeps the longest text, "dd.mm.yyyyy
    // hh:mm", within text[17].
    if (year < 0 || year > 99999)
        return {};
    char text[17];
    // Writes digits from the right, padding with zeros: put(0, 5, 2) writes "05".
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, local.tm_mday, 2);
    text[2] = '.';
    put(3, local.tm_mon + 1, 2);
    text[5] = '.';
    put(6, year, yearDigits);
    const int at = 6 + yearDigits;
    text[at] = ' ';
    put(at + 1, local.tm_hour, 2);
    text[at + 3] = ':';
    put(at + 4, local.tm_min, 2);
    // The length is at + 6, which is 16 characters with a four-digit year.
    return QString::fromLatin1(text, at + 6);
}

QString formatCapacity(std::uint64_t bytes) {
    static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Divides by 1024 until the value is below 1024 or the unit is PB: 1536 becomes 1.5 KB.
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    // Bytes, and values of 100 or more, are shown whole; the rest keep one decimal with a comma,
    // as in "500 Bytes", "150 MB" and "1,5 KB".
    QString number = unit == 0 || value >= 100.0 ? QString::number(qRound64(value))
                                                 : QString::number(value, 'f', 1);
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

// Letters come in the fixed order R H S A C E, and other bits add nothing: read-only plus archive
// gives "RA".
QString attributesText(kernel::DWORD attributes) {
    QString text;
    if (attributes & kernel::FILE_ATTRIBUTE_READONLY)
        text += QLatin1Char('R');
    if (attributes & kernel::FILE_ATTRIBUTE_HIDDEN)
        text += QLatin1Char('H');
    if (attributes & kernel::FILE_ATTRIBUTE_SYSTEM)
        text += QLatin1Char('S');
    if (attributes & kernel::FILE_ATTRIBUTE_ARCHIVE)
        text += QLatin1Char('A');
    if (attributes & kernel::FILE_ATTRIBUTE_COMPRESSED)
        text += QLatin1Char('C');
    if (attributes & kernel::FILE_ATTRIBUTE_ENCRYPTED)
        text += QLatin1Char('E');
    return text;
}

QString fileTypeText(QByteArrayView hostName, bool folder, bool link) {
    if (folder)
        return link ? QStringLiteral("Verknüpfung mit Dateiordner") : QStringLiteral("Dateiordner");
    if (link)
        return QStringLiteral("Verknüpfung");
    const qsizetype dot = lastIndexIn(hostName, '.');
    // A leading dot (".bashrc") or a trailing dot ("a.") counts as no extension.
    if (dot <= 0 || dot + 1 == hostName.size())
        return QStringLiteral("Datei");
    const QString extension = kernel::hostNameToWide(hostName.sliced(dot + 1)).toLower();
    struct Known {
        const char* extension;
        const char* text;
    };
    static const Known kKnown[] = {
        {"txt", "Textdokument"},
        {"pdf", "PDF-Dokument"},
        {"jpg", "JPEG-Bild"},
        {"jpeg", "JPEG-Bild"},
        {"png", "PNG-Bild"},
        {"gif", "GIF-Bild"},
        {"bmp", "Bitmap"},
        {"zip", "ZIP-komprimierter Ordner"},
        {"html", "HTML-Dokument"},
        {"htm", "HTML-Dokument"},
        {"exe", "Anwendung"},
        {"sh", "Shell-Skript"},
        {"ini", "Konfigurationseinstellungen"},
        {"mp3", "MP3-Audiodatei"},
    };
    for (const Known& k : kKnown) {
        if (extension == QLatin1String(k.extension))
            return QString::fromUtf8(k.text);
    }
    // Unknown extensions give the extension in upper case plus "-Datei", so "a.tar.gz" gives
    // "GZ-Datei". The lookup ignores case, so "notes.TXT" is "Textdokument".
    return extension.toUpper() + QStringLiteral("-Datei");
}

} // namespace shellns
