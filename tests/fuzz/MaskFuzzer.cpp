// libFuzzer harness for the wildcard masks: the input is a mask and a name
// (split at the first byte 0x01, or in the middle). Compiling must either
// succeed or raise the mask error naming a position inside the mask or just
// after it; matching must answer as the backtracking search does, checked
// where that search stays small.

#include "platform/rtl/Exceptions.h"
#include "shelllist/BacktrackingMatch.h"
#include "shelllist/Masks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* split = std::memchr(bytes, 1, size);
    const std::size_t maskSize =
        split ? static_cast<std::size_t>(static_cast<const char*>(split) - bytes) : size / 2;
    const QByteArray mask(bytes, static_cast<qsizetype>(maskSize));
    const std::size_t nameStart = split ? maskSize + 1 : maskSize;
    const QByteArray name(bytes + nameStart, static_cast<qsizetype>(size - nameStart));

    std::optional<TMask> compiled;
    try {
        compiled.emplace(mask);
    } catch (const rtl::EGeneralError& error) {
        const QString& text = error.message();
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        bool number = false;
        const int position = text.mid(open + 1).chopped(1).toInt(&number);
        if (!text.contains(QStringLiteral("' ist eine ungültige Maske für (")) || !number ||
            position < 1 || position > mask.size() + 1)
            std::abort();
        return 0;
    }
    int skips = 0;
    for (const TMask::TMaskState& state : compiled->States())
        skips += state.skip;
    if (skips > TMask::kMaxWildcardStates)
        std::abort();
    const bool matches = compiled->Matches(name);
    if (matches != MatchesMask(name, mask))
        std::abort();
    // The backtracking search grows with the name's length to the power of
    // the number of stars: kept to sizes it finishes quickly.
    if (skips <= 4 || name.size() <= 12) {
        if (matches != testing_masks::backtrackingMatches(*compiled, name))
            std::abort();
    }
    return 0;
}
