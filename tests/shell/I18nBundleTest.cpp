/*
 * Checks how properties text becomes a key and value bundle, and how Get then fills placeholders
 * and falls back to a parent bundle. The parsing rules sit in one table of small texts that a
 * single parameterised test runs through; the remaining tests build bundles directly and look at
 * Get.
 */
#include "shell/I18nBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq {
namespace {

// A null expected means an absent key, while "" means a key that is present with an empty value.
// The two must stay distinct, as Get returns empty text in both situations.
struct ParseCase {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;  // nullptr: the key must be absent
};

class I18nBundleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(I18nBundleParse, Reads) {
    const ParseCase& c = GetParam();
    auto bundle = I18nBundle::ReadFromProperties(c.text);
    if (c.expected) {
        // Contains is asserted first because Get gives "" for a missing key, so the "empty value"
        // case would otherwise pass even if the line had been dropped.
        ASSERT_TRUE(bundle->Contains(c.key)) << c.name;
        EXPECT_EQ(bundle->Get(c.key), c.expected) << c.name;
    } else {
        EXPECT_FALSE(bundle->Contains(c.key)) << c.name;
    }
}

// Escapes are doubled for C++: "a = b \\\nc" is a line ending in one backslash, then a second
// line. The space before that backslash stays, giving "b c", while the indent of a continued line
// goes, giving "bc".
INSTANTIATE_TEST_SUITE_P(
    Lines, I18nBundleParse,
    ::testing::Values(ParseCase{"trimmed", "  a  =  b c  \n", "a", "b c"},
                      ParseCase{"space before backslash survives", "a = b \\\nc\n", "a", "b c"},
                      ParseCase{"continued lines join without a space", "a = b\\\n   c\n", "a", "bc"},
                      ParseCase{"continuation across three lines", "a = x\\\ny\\\nz", "a", "xyz"},
                      ParseCase{"continuation pending at the end is dropped", "a = b\\", "a", nullptr},
                      ParseCase{"leading equals sign defines nothing", "=x\n", "", nullptr},
                      ParseCase{"line without equals sign defines nothing", "nothing\n", "nothing", nullptr},
                      ParseCase{"later value wins", "k=first\nk=second\n", "k", "second"},
                      ParseCase{"hash is part of the key", "# x = y\n", "# x", "y"},
                      ParseCase{"first equals sign splits", "a = b = c", "a", "b = c"},
                      ParseCase{"escaped equals sign in a value", "a = x\\=y", "a", "x=y"},
                      ParseCase{"control escapes", "a = 1\\n2\\t3", "a", "1\n2\t3"},
                      ParseCase{"doubled backslash", "a = x\\\\y", "a", "x\\y"},
                      ParseCase{"unicode escape", "a = \\u00e9t\\u00E9", "a", "\xC3\xA9t\xC3\xA9"},
                      ParseCase{"surrogate pair", "a = \\uD83D\\uDE00", "a", "\xF0\x9F\x98\x80"},
                      ParseCase{"hex escape", "a = \\x41", "a", "A"},
                      ParseCase{"short unicode escape keeps the letter", "a = \\u12", "a", "u12"},
                      ParseCase{"lone surrogate becomes a replacement", "a = \\uD800x", "a", "\xEF\xBF\xBDx"},
                      ParseCase{"crlf line ends", "a = b\r\nc = d\r\n", "c", "d"},
                      ParseCase{"byte-order mark",
                                "\xEF\xBB\xBF"
                                "a = b",
                                "a", "b"},
                      ParseCase{"empty value", "a =", "a", ""}, ParseCase{"utf-8 kept", "a = Привет", "a", "Привет"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, and must be unique within the
        // suite. Two case names that differ only in punctuation would therefore collide.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(I18nBundle, PlaceholdersInIndexOrderOnTheGrowingText) {
    auto bundle = I18nBundle::ReadFromProperties("p = {1}-{0}-{1}\nq = {0} and {2}\nr = {0}!\n");
    const std::vector<std::string> ab{"A", "B"};
    EXPECT_EQ(bundle->Get("p", ab), "B-A-B");
    // An index without a replacement stays as written.
    EXPECT_EQ(bundle->Get("q", ab), "A and {2}");
    // A replacement carrying a later placeholder is substituted again.
    const std::vector<std::string> nested{"{1}", "x"};
    // Index 0 turns "{0}!" into "{1}!", then index 1 turns that into "x!".
    EXPECT_EQ(bundle->Get("r", nested), "x!");
    // A replacement carrying its own placeholder does not loop.
    const std::vector<std::string> self{"{0}{0}"};
    // Index 0 is handled once, so the new "{0}" texts stay.
    EXPECT_EQ(bundle->Get("r", self), "{0}{0}!");
    EXPECT_EQ(bundle->Get("p"), "{1}-{0}-{1}");
}

TEST(I18nBundle, MissingKeyAsksTheFallbackThenGivesEmptyText) {
    auto en = I18nBundle::ReadFromProperties("a = A\nb = B\n");
    // The second argument is the parent: "a" is found in fr itself, "b" only through en, and "c"
    // in neither.
    auto fr = I18nBundle::ReadFromProperties("a = Á\n", en);
    EXPECT_EQ(fr->Get("a"), "Á");
    EXPECT_EQ(fr->Get("b"), "B");
    EXPECT_EQ(fr->Get("c"), "");
}

}  // namespace
}  // namespace zq
