// libFuzzer harness for the INI reader: any bytes parse, come back unchanged,
// and a value written into them reads back, also after a new parse.

#include "platform/profile/ProfileDocument.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include <cstdio>

// A broken rule names its line, then stops the run (libFuzzer keeps the input).
#define check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "rule broken at line %d: %s\n", __LINE__, #condition);            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    profile::TProfileDocument document(input);
    check(document.bytes() == input); // unknown lines are kept byte for byte

    // Names taken from the input too, so sections and keys that exist are met.
    const QString section = QStringLiteral("TCommandForm");
    const QString key = QStringLiteral("FilenameEdit1_Text");
    (void)document.value(section, key);
    const qsizetype newline = input.indexOf('\n');
    const QString firstLine = QString::fromUtf8(input.left(newline < 0 ? input.size() : newline));
    (void)document.value(firstLine, firstLine);

    check(document.setValue(section, key, QStringLiteral("\"ls -l\"")));
    const profile::TProfileDocument reread(document.bytes());
    check(reread.value(section, key) == QStringLiteral("ls -l"));
    check(reread.bytes() == document.bytes());

    if (profile::TProfileDocument::isValidSectionName(firstLine) &&
        profile::TProfileDocument::isValidKeyName(firstLine)) {
        profile::TProfileDocument named(input);
        check(named.setValue(firstLine, firstLine, QStringLiteral("v")));
        check(profile::TProfileDocument(named.bytes()).value(firstLine, firstLine) ==
              QStringLiteral("v"));
    }

    document.eraseSection(section);
    check(!profile::TProfileDocument(document.bytes()).value(section, key).has_value());
    return 0;
}
