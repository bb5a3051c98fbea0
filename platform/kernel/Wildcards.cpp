/*
 * Matches names against masks case-insensitively and counts a surrogate pair as one character. It
 * scans greedily and keeps one backtrack point, at the last "*".
 */
#include "platform/kernel/Wildcards.h"

namespace kernel {

namespace {
// One user-visible character: a surrogate pair counts once.
qsizetype charLength(QStringView s, qsizetype i) {
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
}

// Characters of different lengths never match. Surrogate pairs must match exactly, while single
// units also match after case folding.
bool sameChar(QStringView a, qsizetype i, qsizetype la, QStringView b, qsizetype j, qsizetype lb) {
    if (la != lb)
        return false;
    if (la == 2)
        return a[i] == b[j] && a[i + 1] == b[j + 1];
    return a[i] == b[j] || a[i].toCaseFolded() == b[j].toCaseFolded();
}
} // namespace

bool hasWildcards(QStringView text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

bool wildcardMatch(QStringView name, QStringView mask) {
    qsizetype n = 0, m = 0;
    // starMask is the mask position just after the last "*" (-1 for none). starName is how far
    // that star has swallowed the name.
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starMask = ++m;
            starName = n;
            continue;
        }
        if (m < mask.size()) {
            const qsizetype ln = charLength(name, n);
            const qsizetype lm = charLength(mask, m);
            if (mask[m] == QLatin1Char('?') || sameChar(name, n, ln, mask, m, lm)) {
                n += ln;
                m += mask[m] == QLatin1Char('?') ? 1 : lm;
                continue;
            }
        }
        if (starMask < 0)
            return false;
        // Let the last "*" swallow one more character and try again.
        starName += charLength(name, starName);
        n = starName;
        m = starMask;
    }
    // Trailing stars match an empty rest. For "abc" against "a*c": b fails against c, so the star
    // takes b, then c matches and m ends at 3.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

} // namespace kernel
