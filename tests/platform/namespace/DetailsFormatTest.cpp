#include "platform/namespace/DetailsFormat.h"
#include "support/EnvironmentOverride.h"
#include "support/QtPrinters.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

std::uint64_t fileTimeOf(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds + 11644473600) * 10000000;
}

// The local time of each minute is kept for the next file of that minute:
// the rows run in this order on purpose, neighbours in one minute and across
// the change to summer time.
TEST(DetailsFormat, FileTimesInLocalTimeAcrossMinutesAndTheClockChange) {
    EnvironmentOverride zone("TZ", "Europe/Berlin");
    ::tzset();
    const struct {
        const char* name;
        std::int64_t unixSeconds;
        const char* text;
    } rows[] = {
        {"winter time", 1767225600, "01.01.2026 01:00"},
        {"a later second of the same minute", 1767225659, "01.01.2026 01:00"},
        {"the next minute", 1767225660, "01.01.2026 01:01"},
        {"the last minute before summer time", 1774745999, "29.03.2026 01:59"},
        {"the first minute of summer time", 1774746000, "29.03.2026 03:00"},
        {"the same second again", 1774746000, "29.03.2026 03:00"},
        {"before 1980", 86400 * 365, "01.01.1971 01:00"},
        {"the first minute the file times know (local mean time)", -11644473600 + 60,
         "01.01.1601 00:54"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shellns::formatFileTime(fileTimeOf(row.unixSeconds)),
                  QString::fromLatin1(row.text));
    }
    EXPECT_EQ(shellns::formatFileTime(0), QString()) << "no time";
}

} // namespace
