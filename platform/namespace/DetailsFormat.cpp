#include "platform/namespace/DetailsFormat.h"

#include "platform/kernel/HostNames.h"
#include "platform/namespace/Items.h"

#include <cstdio>
#include <ctime>

namespace shellns {

namespace {
QString groupThousands(std::uint64_t value) {
    char digits[32];
    const int length =
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    char grouped[48];
    int out = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0)
            grouped[out++] = '.';
        grouped[out++] = digits[i];
    }
    return QString::fromLatin1(grouped, out);
}
} // namespace

QString formatSizeKB(std::uint64_t bytes) {
    return groupThousands(bytes / 1024 + (bytes % 1024 ? 1 : 0)) + QStringLiteral(" KB");
}

QString formatFileTime(std::uint64_t fileTime) {
    if (fileTime == 0)
        return {};
    constexpr std::int64_t kEpochDifference = 11644473600;
    const std::time_t seconds =
        static_cast<std::time_t>(static_cast<std::int64_t>(fileTime / 10000000) - kEpochDifference);
    std::tm local;
    if (!::localtime_r(&seconds, &local))
        return {};
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
    return QString::fromLatin1(text, length);
}

QString formatCapacity(std::uint64_t bytes) {
    static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    QString number = unit == 0 || value >= 100.0 ? QString::number(qRound64(value))
                                                 : QString::number(value, 'f', 1);
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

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
    return extension.toUpper() + QStringLiteral("-Datei");
}

} // namespace shellns
