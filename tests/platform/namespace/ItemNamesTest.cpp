#include "platform/namespace/Items.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A file item's name is checked at every decode, eight bytes at a time: a '/'
// or NUL is found wherever it stands, also in the bytes after the last full
// group of eight, and nothing else is refused.
TEST(ItemNames, SlashOrNulAnywhereMakesTheItemInvalid) {
    const QByteArray name = "abcdefghijklmnopq"; // 17 bytes: two groups and one left over
    shellns::FileItemData data;
    data.hostName = name;
    const shellns::IdList valid = shellns::makeFileItem(data);
    ASSERT_TRUE(valid);
    ASSERT_TRUE(shellns::decodeFileItem(valid));
    // The name is the last bytes of the item, before the two-byte terminator.
    const std::size_t nameStart = valid.size() - 2 - static_cast<std::size_t>(name.size());

    for (const char bad : {'/', '\0'}) {
        for (qsizetype at = 0; at < name.size(); ++at) {
            SCOPED_TRACE(QStringLiteral("byte %1 at %2").arg(int(bad)).arg(at).toStdString());
            shellns::IdList copy = shellns::IdList::copyOf(valid);
            ASSERT_TRUE(copy);
            const_cast<std::uint8_t*>(copy.data())[nameStart + static_cast<std::size_t>(at)] =
                static_cast<std::uint8_t>(bad);
            EXPECT_FALSE(shellns::decodeFileItem(copy));
            EXPECT_FALSE(shellns::itemKind(copy));
        }
    }

    // Bytes that merely resemble the two, and the names "." and "..".
    const struct {
        const char* label;
        QByteArray name;
        bool valid;
    } rows[] = {
        {"'/' plus one", "0123456789", true},
        {"'/' minus one, high bytes", "...\x2e\xaf\x80\xff.x", true},
        {"one dot", ".", false},
        {"two dots", "..", false},
        {"three dots", "...", true},
        {"a hidden name", ".profile", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        shellns::FileItemData other;
        other.hostName = row.name;
        const shellns::IdList item = shellns::makeFileItem(other);
        EXPECT_EQ(static_cast<bool>(item), row.valid);
        if (item) {
            EXPECT_EQ(shellns::decodeFileItem(item)->hostName, row.name);
        }
    }
}

} // namespace
