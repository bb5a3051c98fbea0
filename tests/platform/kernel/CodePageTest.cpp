/*
 * Tests the conversion between 8-bit strings and wide strings. Any byte string must come back
 * unchanged after a round trip. Bytes that are not valid UTF-8 are kept as surrogates, and a
 * surrogate that stands for no byte is written as '?'. The start of each character is counted
 * once, so a multi-byte sequence counts as one character.
 */
#include "platform/kernel/CodePage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

using namespace kernel;

TEST(CodePage, AnyBytesSurviveEightBitToWideAndBack) {
    // The samples include empty input, truncated sequences, overlong forms and an embedded NUL.
    // Each one must survive the round trip byte for byte.
    const QList<QByteArray> samples = {
        "",
        "plain",
        "\xff",
        "\x80\x80",
        "\xc3",
        "\xc3\xa4",
        "\xe2\x82",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "a\x00"
        "b",
        "\xef\x80\xbc",
    };
    for (const QByteArray& s : samples)
        EXPECT_EQ(wideToAnsi(ansiToWide(s)), s) << s.toHex().constData();

    // The seed is fixed, so a failing random string is the same on every run. Its hex is printed
    // to help reproduce it.
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        // The length is 1 to 12 bytes, because random() % 12 gives 0..11 and one is added.
        QByteArray s(1 + random() % 12, '\0');
        for (char& c : s)
            c = static_cast<char>(random());
        // ASSERT stops at the first failure, so one broken mapping does not flood the output with
        // 2000 messages.
        ASSERT_EQ(wideToAnsi(ansiToWide(s)), s) << s.toHex().constData();
    }
}

TEST(CodePage, ValidUtf8DecodesAndBrokenBytesBecomeSurrogates) {
    EXPECT_EQ(ansiToWide("Gr\xc3\xb6\xc3\x9f"
                         "e"),
              QString::fromUtf8("Größe"));
    EXPECT_EQ(ansiToWide("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80"));
    const QString broken = ansiToWide("a\xff"
                                      "b");
    ASSERT_EQ(broken.size(), 3);
    // The lone 0xFF byte becomes 0xDCFF, which is 0xDC00 plus the byte value. The 'a' and 'b'
    // around it stay single characters.
    EXPECT_EQ(broken[1].unicode(), 0xDCFF);
    // An overlong form is not UTF-8: each byte is kept on its own.
    EXPECT_EQ(ansiToWide("\xc0\xaf").size(), 2);
}

TEST(CodePage, LoneSurrogatesThatStandForNoByteBecomeQuestionMarks) {
    // A high surrogate with no partner cannot be turned back into a byte, so it becomes '?'.
    EXPECT_EQ(wideToAnsi(u"a\xd800"
                         u"b"),
              QByteArray("a?b"));
    // 0xDC41 would stand for the byte 0x41, but 0x41 is plain ASCII and is never escaped. So this
    // surrogate stands for no byte and becomes '?'.
    EXPECT_EQ(wideToAnsi(u"\xdc41"), QByteArray("?"));
}

TEST(CodePage, CharacterStartsCountSequencesOnce) {
    const QList<qsizetype> starts = ansiCharacterStarts("a\xc3\xa4\xff\xe2\x82\xac");
    // The starts are: 'a' at 0, the two-byte sequence at 1, the lone 0xFF at 3, and the three-byte
    // sequence at 4. Offsets 2, 5 and 6 are not starts.
    EXPECT_EQ(starts, (QList<qsizetype>{0, 1, 3, 4}));
}
