/*
 * Checks the wildcard mask compiler and matcher against fixed tables, a slower backtracking search
 * from BacktrackingMatch.h, and random inputs. errorPosition turns a compile failure into the byte
 * position its message names, and repeated builds long masks for the limit on wildcard states.
 * Each table row runs through both MatchesMask and a compiled TMask, so the fast matcher and the
 * reference search must give the same answer. Separate tests pin the exact error text, the
 * compiled state layout, the reuse of the last mask by MatchesMask, and a case that would blow up
 * a naive backtracking search.
 */
#include "shelllist/Masks.h"
#include "BacktrackingMatch.h"
#include "platform/rtl/Exceptions.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

// The 1-based position a mask error names, or nothing when the mask compiles.
std::optional<int> errorPosition(const QByteArray& mask) {
    // Compiling is the whole check: a mask that compiles returns nothing, and only EGeneralError
    // is caught, so any other exception ends the test.
    try {
        TMask compiled(mask);
        return std::nullopt;
    } catch (const rtl::EGeneralError& error) {
        // The message must be the quoted mask, a fixed German phrase, then the position in
        // parentheses; the prefix is rebuilt from the mask so a wrong mask in the text fails the
        // first check.
        const QString prefix = QStringLiteral("'") + QString::fromUtf8(mask) +
                               QStringLiteral("' ist eine ungültige Maske für (");
        EXPECT_TRUE(error.message().startsWith(prefix)) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QLatin1Char(')')));
        // The text between the prefix and the closing parenthesis is the number. For "[]x" the
        // tail is "2)", chopped(1) leaves "2", and the result is 2. If the tail is not a number,
        // toInt gives 0, which no row expects.
        return error.message().mid(prefix.size()).chopped(1).toInt();
    }
}

// Concatenates group the given number of times, so repeated("*a", 3) is "*a*a*a". Zero or a
// negative count gives an empty array.
QByteArray repeated(const QByteArray& group, int times) {
    QByteArray result;
    for (int i = 0; i < times; ++i)
        result += group;
    return result;
}

// Each row gives a mask, a name and the answer both matchers must give. The rows cover several
// rules: ASCII case folding that leaves multi-byte letters alone, sets whose range ends compare
// upper-cased, one character per UTF-8 sequence, one character per invalid byte, and texts that
// end at the first zero byte.
TEST(Masks, MatchingCases) {
    const struct {
        const char* row;
        QByteArray mask;
        QByteArray name;
        bool matches;
    } cases[] = {
        {"star matches the empty name", "*", "", true},
        {"star matches any name", "*", "Datei.txt", true},
        {"empty mask matches the empty name", "", "", true},
        {"empty mask matches nothing else", "", "a", false},
        {"star-dot-star needs a dot", "*.*", "Makefile", false},
        {"star-dot-star with a dot", "*.*", "a.b", true},
        {"star-dot-star, dot at the start", "*.*", ".profile", true},
        {"star-dot-star, dot at the end", "*.*", "name.", true},
        {"star-dot-star, the dot alone", "*.*", ".", true},
        {"ASCII case is ignored", "a*", "ABC", true},
        {"ASCII case is ignored in the name too", "A*", "abc", true},
        {"umlaut case is not ignored", "\xC3\xA4*", "\xC3\x84pfel", false},
        {"umlaut matches itself", "\xC3\xA4*", "\xC3\xA4pfel", true},
        {"question mark never matches the empty name", "?", "", false},
        {"question mark takes one character", "?", "a", true},
        {"question mark takes exactly one", "?", "ab", false},
        {"star-question matches the empty name", "*?", "", true},
        {"question after star is dropped", "*?a", "a", true},
        {"question before star counts", "?*", "", false},
        {"set with a range", "[a-c]*", "Baum", true},
        {"negated set with a range", "[!a-c]*", "Baum", false},
        {"negated set, other letter", "[!a-c]*", "Zaun", true},
        {"negated set never takes the end", "[!a]", "", false},
        {"range ends compare upper-cased", "[A-z]", "q", true},
        {"range ends compare upper-cased, outside", "[A-z]", "_", false},
        {"range that ends before it starts adds nothing", "[c-a]", "b", false},
        {"range that ends before it starts, its start stays", "[c-a]", "C", true},
        {"dash before the closing bracket is a member", "[a-]", "-", true},
        {"dash before the closing bracket, letter", "[a-]", "b", false},
        {"bracket inside a set is a member", "[[]", "[", true},
        {"star inside a set is a member", "[*]", "x", false},
        {"literal after a star, last occurrence wins", "*.txt", "a.txt.txt", true},
        {"literal after a star, not at the end", "*.txt", "a.txt.bak", false},
        {"resume past a partial match", "*ab", "aab", true},
        {"several stars", "*a*b*c*", "xaybzc", true},
        {"several stars, wrong order", "*a*b*c*", "cba", false},
        {"literal mask", "Datei?.t*", "datei1.TXT", true},
        {"literal mask, missing character", "Datei?.t*", "Datei.txt", false},
        // UTF-8 names: one character per sequence.
        {"question takes a two-byte character", "?.txt", "\xC3\xA4.txt", true},
        {"question takes a four-byte character", "?", "\xF0\x9F\x98\x80", true},
        {"question takes one character, not two", "?.txt", "\xC3\xA4\xC3\xB6.txt", false},
        {"set leaves the multi-byte member out",
         "[\xC3\xA4"
         "a]*",
         "\xC3\xA4rger", false},
        {"set keeps the single-byte member",
         "[\xC3\xA4"
         "a]*",
         "Apfel", true},
        {"negated set takes a multi-byte character", "[!a]*", "\xC3\xA4rger", true},
        {"multi-byte literal after a star", "*\xC3\xA4", "B\xC3\xA4r\xC3\xA4", true},
        // Bytes that are not UTF-8 are one character each.
        {"question takes an invalid byte", "?.txt", "\xFF.txt", true},
        {"star passes an invalid byte", "*.txt", "a\xFF\xFE.txt", true},
        {"lone lead byte is one character", "??",
         "\xC3"
         "a",
         true},
        {"invalid byte as a literal", "\xFF*",
         "\xFF"
         "abc",
         true},
        {"invalid byte does not match a sequence", "\xC3*", "\xC3\xA4", false},
        {"invalid byte in a set", "[\xFF]*", "\xFFx", true},
        {"encoded surrogate is three bytes", "???", "\xED\xB2\x80", true},
        // The texts end at their first zero byte.
        {"name ends at a zero byte", "a", QByteArray("a\0b", 3), true},
        {"mask ends at a zero byte", QByteArray("a\0b", 3), "a", true},
    };
    // SCOPED_TRACE puts the row's description on any failure inside the loop, so a failing row
    // names itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // MatchesMask compiles the mask itself, and the second check compiles it with TMask, so
        // both the cached path and a fresh compile are covered.
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches);
        EXPECT_EQ(testing_masks::backtrackingMatches(TMask(c.mask), c.name), c.matches);
    }
}

// Positions are 1-based byte offsets into the mask, not character counts, as the multi-byte rows
// show. The star-group rows fix the limit at 30 wildcard states. Thirty "*a" groups compile, while
// a 31st fails at byte 62, the last byte of the mask. Thirty groups followed by a bare star (61
// bytes) fail at 62, one past the end, so a trailing star counts as a state of its own. Runs of
// stars count once, and question marks do not count.
TEST(Masks, MalformedMasksNameTheBytePosition) {
    const struct {
        const char* row;
        QByteArray mask;
        std::optional<int> position; // 1-based; none when the mask compiles
    } cases[] = {
        {"empty set followed by x", "[]x", 2},
        {"empty negated set", "[!]", 3},
        {"set never closed", "[abc", 5},
        {"set never closed after a star", "a*[b", 5},
        {"opening bracket at the end", "a[", 3},
        {"dash at the start of a set", "[-a]", 2},
        {"dash after the negation", "[!-a]", 3},
        {"set of a multi-byte character only", "[\xC3\xA4]*", 4},
        {"dash after a multi-byte character", "[\xC3\xA4-z]", 4},
        {"position counts bytes", "\xC3\xA4\xC3\xB6[", 6},
        {"30 star groups", repeated("*a", 30), std::nullopt},
        {"31 star groups", repeated("*a", 31), 62},
        {"30 star groups and a star at the end", repeated("*a", 30) + "*", 62},
        {"29 star groups and a star at the end", repeated("*a", 29) + "*", std::nullopt},
        {"stars in a row count once", repeated("**a", 30), std::nullopt},
        {"question marks are not wildcard states", repeated("?", 40), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(errorPosition(c.mask), c.position);
    }
}

// Pins the full message text, and shows that MatchesMask raises the compile error rather than
// answering false.
TEST(Masks, TheErrorTextNamesTheMask) {
    try {
        MatchesMask("x", "[]x");
        FAIL() << "no error";
    } catch (const rtl::EGeneralError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("'[]x' ist eine ungültige Maske für (2)"));
    }
}

// MatchesMask keeps the last mask it compiled: every call must still answer
// for the mask it is given.
TEST(Masks, MatchesMaskFollowsEachMask) {
    // Every row runs against the same name, in order, so a row only passes if the previous mask is
    // not reused. The rows test a shorter mask sharing a prefix, a longer one, and a mask that
    // equals an earlier one only up to a zero byte.
    const struct {
        const char* row;
        QByteArray mask;
        bool matches; // against "a.txt"
    } calls[] = {
        {"first mask", "*.txt", true},
        {"another mask", "*.doc", false},
        {"the first again", "*.txt", true},
        {"a shorter mask with the same start", "*.t", false},
        {"a longer one", "*.txt*", true},
        {"the same text after a zero byte", QByteArray("*.doc\0*", 7), false},
        {"the text before the zero byte", "*.doc", false},
        {"the first again", "*.txt", true},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(MatchesMask("a.txt", c.mask), c.matches);
    }
    // A mask that fails to compile must throw every time; a failed compile must not leave a state
    // behind that a repeat call would reuse.
    EXPECT_THROW(MatchesMask("a.txt", "*.txt["), rtl::EGeneralError);
    EXPECT_THROW(MatchesMask("a.txt", "*.txt["), rtl::EGeneralError); // not kept as compiled
    EXPECT_TRUE(MatchesMask("a.txt", "*.txt"));
    // The empty mask matches only the empty name, even right after a valid mask has been compiled.
    EXPECT_FALSE(MatchesMask("a.txt", ""));
    EXPECT_TRUE(MatchesMask("", ""));
}

// The leading star is not a state of its own: it sets skip on the next state. The literal a is
// stored upper-cased as 'A', and the set [!b-c] holds 'B' and 'C', negated. The two-byte sequence
// becomes one MultiByteLiteral of length 2. A closing Literal 0 without skip ends the list, so the
// five states are four for the mask plus one terminator.
TEST(Masks, CompiledStates) {
    const TMask mask("*a?[!b-c]\xC3\xA4");
    const auto& states = mask.States();
    ASSERT_EQ(states.size(), 5u);
    EXPECT_TRUE(states[0].skip);
    EXPECT_EQ(states[0].kind, TMask::TMaskStateKind::Literal);
    EXPECT_EQ(states[0].literal, 'A');
    EXPECT_EQ(states[1].kind, TMask::TMaskStateKind::AnyChar);
    EXPECT_EQ(states[2].kind, TMask::TMaskStateKind::Set);
    EXPECT_TRUE(states[2].negate);
    EXPECT_EQ(states[2].set.count(), 2u);
    EXPECT_TRUE(states[2].set.test('B') && states[2].set.test('C'));
    EXPECT_EQ(states[3].kind, TMask::TMaskStateKind::MultiByteLiteral);
    EXPECT_EQ(states[3].multiByteLength, 2);
    EXPECT_EQ(states[4].kind, TMask::TMaskStateKind::Literal);
    EXPECT_EQ(states[4].literal, 0);
    EXPECT_FALSE(states[4].skip);
}

// A mask that makes the backtracking search try every combination of its
// stars: answered by walking the name a few times over, so this finishes.
TEST(Masks, ManyStarsAgainstALongName) {
    // Twenty-nine "*a" groups plus "*b" make 30 states, the most a mask may have. Against 10000
    // 'a' bytes with no b, a search that tries every split of the stars would never finish.
    const QByteArray mask = repeated("*a", 29) + "*b";
    const QByteArray name(10000, 'a');
    EXPECT_FALSE(MatchesMask(name, mask));
    EXPECT_TRUE(MatchesMask(name + "b", mask));
}

// Random masks and names over a small alphabet, so that they meet often: the
// matcher answers as the backtracking search does.
TEST(Masks, AgreesWithTheBacktrackingSearch) {
    // The star appears twice so random masks hold stars more often. Lone brackets, "!" and "-"
    // produce malformed sets that exercise the compile errors.
    const std::vector<QByteArray> maskPieces = {"a",
                                                "b",
                                                "A",
                                                "*",
                                                "*",
                                                "?",
                                                "[",
                                                "]",
                                                "!",
                                                "-",
                                                ".",
                                                "\xC3\xA4",
                                                "\xFF",
                                                "[a-b]",
                                                "[!a]",
                                                "[\xC3\xA4"
                                                "b]"};
    // Name pieces include an upper-case multi-byte letter, a lone lead byte and a three-byte
    // sequence, so case folding and character boundaries are tested against the mask pieces.
    const std::vector<QByteArray> namePieces = {
        "a", "b", "B", ".", "-", "!", "\xC3\xA4", "\xC3\x84", "\xFF", "\xC3", "\xE2\x82\xAC"};
    // A fixed seed makes every run produce the same masks and names, so a failure can be
    // reproduced.
    std::mt19937 random(13);
    const auto pick = [&](const std::vector<QByteArray>& pieces, int most) {
        QByteArray text;
        // The count is drawn from 0 to most inclusive, so empty masks and names occur too.
        const int count = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < count; ++i)
            text +=
                pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        return text;
    };
    int compiled = 0, matched = 0;
    for (int round = 0; round < 40000; ++round) {
        const QByteArray maskText = pick(maskPieces, 7);
        std::optional<TMask> mask;
        try {
            // Masks that fail to compile are skipped; only compiled masks count toward the totals
            // below.
            mask.emplace(maskText);
        } catch (const rtl::EGeneralError&) {
            continue;
        }
        ++compiled;
        for (int n = 0; n < 5; ++n) {
            const QByteArray name = pick(namePieces, 9);
            const bool expected = testing_masks::backtrackingMatches(*mask, name);
            matched += expected;
            // ASSERT stops at the first disagreement, and printing both texts with PrintToString
            // shows the raw bytes of the failing pair.
            ASSERT_EQ(mask->Matches(name), expected)
                << "mask " << ::testing::PrintToString(maskText) << " name "
                << ::testing::PrintToString(name);
        }
    }
    // The generator must reach both answers often enough to mean something.
    EXPECT_GT(compiled, 10000);
    // Counts matching names, so a generator that almost never matched could not pass by trivially
    // agreeing on false.
    EXPECT_GT(matched, 5000);
}

} // namespace
