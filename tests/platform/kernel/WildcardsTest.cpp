/*
 * Checks wildcardMatch against a table of name and mask pairs: "*" spans any run of characters
 * including none, "?" takes exactly one character even when it is four UTF-8 bytes long, case is
 * ignored, and trailing blanks must match exactly.
 */
#include "platform/kernel/Wildcards.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kernel;

TEST(Wildcards, StarQuestionMarkAndCase) {
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt", true},
        {"A.TXT", "*.txt", true},
        {"a.txt", "*.doc", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"x", "", false},
        {"aaa", "*a*a*a*", true},
        {"aa", "*a*a*a*", false},
        {"\xc3\x84rger", "\xc3\xa4*", true},
        {"a b ", "a b ", true},
        {"a b", "a b ", false},
        {"\xf0\x9f\x98\x80", "?", true},
    };
    // A failing row prints its name and mask so the case can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}
