/*
 * Adds one pair of double quotes around texts already enclosed in matching quotes.
 */
#include "settings/IniStorage.h"

namespace settings {

QString quotedForIni(const QString& text) {
    const bool quoted = !text.isEmpty() && text.front() == text.back() &&
                        (text.front() == u'"' || text.front() == u'\'');
    return quoted ? u'"' + text + u'"' : text;
}

} // namespace settings
