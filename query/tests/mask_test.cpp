#include <gtest/gtest.h>

#include "query/mask.h"
#include "query/text_points.h"

namespace dovrel::query {
namespace {

bool Match(std::string_view pattern, std::string_view text) { return Mask(FromUtf8(pattern)).Matches(FromUtf8(text)); }

TEST(Mask, MatchesAsFileNameMasksDo) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        // Stars and question marks.
        {"*holiday*", "Summer Holiday", true},
        {"*holiday*", "HOLIDAY PICS", true},
        {"*h?liday*", "Summer Holiday", true},
        {"*h?liday*", "Summer Hliday", false},
        {"**", "", true},
        {"**", "anything\r\nat all", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"abc", "ab", false},
        {"a*c", "ac", true},
        {"a*c", "abbbc", true},
        {"a*c", "abcb", false},
        {"*a*a*", "a", false},
        {"*a*a*", "aa", true},
        {"*ab*ab*", "abab", true},
        {"*ab*ab*", "aba", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "acb", false},
        {"*x", "xax", true},
        {"x*", "axa", false},
        {"???", "abc", true},
        {"???", "ab", false},
        {"*line*next*", "line\r\nnext", true},
        {"*?\r?*", "a\rb", true},
        // Case: only a to z fold.
        {"*AbC*", "xaBcx", true},
        {"*\xc3\xa9t\xc3\xa9*", "\xc3\x89T\xc3\x89", false},  // é does not match É
        {"*\xc3\xa9t\xc3\xa9*", "\xc3\xa9T\xc3\xa9", true},
        // Sets.
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[a-c]x", "Bx", true},
        {"[A-C]", "b", true},
        {"[!a-c]", "b", false},
        {"[!a-c]", "B", false},
        {"[!a-c]", "d", true},
        {"[0-9][0-9]", "42", true},
        {"[0-9]", "x", false},
        {"[]", "a", false},
        {"[]*", "", false},
        {"[!]", "a", true},
        {"[!]", "", false},
        {"[!]", "ab", false},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"[a-]", "b", false},
        {"[z-a]", "m", false},  // a reversed range matches nothing
        {"[z-ab]", "b", true},
        {"[a-b-d]", "-", true},
        {"[a-b-d]", "c", false},
        {"[*?]", "*", true},
        {"[*?]", "x", false},
        {"[[]", "[", true},
        {"*]*", "a]b", true},
        {"[!!]", "!", false},
        {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Match(c.pattern, c.text), c.matches) << "'" << c.pattern << "' on '" << c.text << "'";
    }
}

TEST(Mask, RefusesMalformedPatternsWithTheirPosition) {
    struct Case {
        std::string pattern;
        std::size_t position;
    };
    const std::string thirtyOne(31, '*');
    const Case cases[] = {
        {"*[*", 4},  // a set never closed: the length plus one
        {"[", 2},
        {"[!", 3},
        {"[a-", 4},
        {"ab[cd*e", 8},
        {thirtyOne, 31},  // the 31st star
        {"*" + std::string(29, 'x') + "*" + std::string(29, '*'), 60},
        {"a*b*" + std::string(29, '*') + "[", 33},  // the stars are found first
    };
    for (const Case& c : cases) {
        try {
            Mask mask(FromUtf8(c.pattern));
            ADD_FAILURE() << "accepted '" << c.pattern << "'";
        } catch (const InvalidMaskError& e) {
            EXPECT_EQ(e.Position(), c.position) << c.pattern;
            EXPECT_EQ(std::string(e.what()),
                      "'" + c.pattern + "' is an invalid mask at (" + std::to_string(c.position) + ")");
        }
    }
    // Thirty stars are allowed; stars inside a set are members, not stars.
    EXPECT_NO_THROW(Mask(FromUtf8(std::string(30, '*'))));
    EXPECT_NO_THROW(Mask(FromUtf8(std::string(30, '*') + "[*]")));
}

TEST(Mask, ErrorTextCarriesThePatternInUtf8) {
    try {
        Mask mask(U"*caf\u00e9[*");
        FAIL();
    } catch (const InvalidMaskError& e) {
        EXPECT_STREQ(e.what(), "'*caf\xc3\xa9[*' is an invalid mask at (8)");
        EXPECT_EQ(e.Pattern(), U"*caf\u00e9[*");
    }
}

TEST(Mask, ManyStarsOverALongTextFinish) {
    // A backtracking matcher needs exponential time here and never ends
    // within the test's time-out; the matcher's speed is measured by the
    // search benchmark, not by a clock in this test.
    std::u32string pattern;
    for (int i = 0; i < 14; ++i) pattern += U"*a";
    pattern += U"*b";
    const std::u32string text(20000, U'a');
    const Mask mask(pattern);
    EXPECT_FALSE(mask.Matches(text));
    EXPECT_TRUE(mask.Matches(text + U"b"));
}

TEST(TextPoints, ConvertsCodePageAndUtf8) {
    EXPECT_EQ(FromWindows1252("caf\xe9 \x80\x81\x9f"), U"caf\u00e9 \u20ac\u0081\u0178");
    EXPECT_EQ(FromUtf8("caf\xc3\xa9 \xe2\x82\xac"), U"caf\u00e9 \u20ac");
    // Bytes that are not UTF-8 are read as the code page.
    EXPECT_EQ(FromUtf8("caf\xe9"), U"caf\u00e9");
    EXPECT_EQ(FromUtf8("\xc0\x80"), U"\u00c0\u20ac");  // overlong form refused
    EXPECT_EQ(ToUtf8(U"caf\u00e9 \u20ac \U0001F600"), "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace dovrel::query
