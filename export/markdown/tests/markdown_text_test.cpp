/*
 * Checks the Markdown text helpers against fixed inputs and outputs, edge cases included: invalid
 * dates, multibyte characters cut at a byte limit and name clashes that differ only in case. Tests
 * that read or write local time run under ZoneTest, which switches TZ to a zone with summer time
 * and restores the previous value afterwards.
 */
#include "export/markdown/markdown_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "store/date_time.h"

namespace dovrel::markdown {
namespace {

// A zone with summer time, so offsets are not all the same.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // Keeps whether TZ was set at all, so TearDown can unset it instead of setting it empty.
        saved_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Europe/Berlin", 1);
        // tzset makes the C library's local-time conversions take up the new TZ; without it they
        // could keep the old zone.
        tzset();
    }
    void TearDown() override {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(EscapeInline, KeepsTextLiteralForCommonMarkReaders) {
    // Each case runs at line start: "#", "-", the "." or ")" after a list number or letter, and
    // "(" are escaped only where they would open a block, so "2. either" stays, and four leading
    // spaces are dropped instead of starting a code block.
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain words, 10 o'clock", "plain words, 10 o'clock"},
        {"*not* _emphasis_ `code`", "\\*not\\* \\_emphasis\\_ \\`code\\`"},
        {"[link](x) <b> &amp; a|b", "\\[link\\](x) \\<b\\> \\&amp; a\\|b"},
        {"~sub~ ^sup^ $x$ {#id}", "\\~sub\\~ \\^sup\\^ \\$x\\$ \\{#id\\}"},
        {"# not a heading", "\\# not a heading"},
        {"- not a list", "\\- not a list"},
        {"1. not a list, 2. either", "1\\. not a list, 2. either"},
        {"a) nor this", "a\\) nor this"},
        {"(i) nor this", "\\(i) nor this"},
        {"    indented", "indented"},
        {"back\\slash", "back\\\\slash"},
        {"ask @someone", "ask \\@someone"},
        {"mail me@example.org", "mail me@example.org"},
        {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
    };
    // A lone "@" at the start of a word is escaped while one inside an address is not; UTF-8
    // passes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(EscapeInline(c.text), c.escaped) << c.text;
    // Inside a line, what only opens a block stays as it is.
    EXPECT_EQ(EscapeInline("# 1. - x", false), "# 1. - x");
    // Leading spaces stay inside a line, where they cannot indent a block.
    EXPECT_EQ(EscapeInline(" spaced", false), " spaced");
}

TEST(YamlQuoted, EscapesWhatYamlCannotHoldPlainly) {
    EXPECT_EQ(YamlQuoted("Tom \"T\" \\ co"), "\"Tom \\\"T\\\" \\\\ co\"");
    // Carriage return, line feed and tab get their short escapes; another control byte gets a \x
    // escape.
    EXPECT_EQ(YamlQuoted("a\r\nb\tc\x01"), "\"a\\r\\nb\\tc\\x01\"");
    EXPECT_EQ(YamlQuoted("\xC2\x81 \xC3\xA9"), "\"\\x81 \xC3\xA9\"");
}

TEST_F(ZoneTest, DatesCarryTheZoneOfTheirDay) {
    // Berlin is at +01:00 in January and +02:00 in July, so each date carries the offset of its
    // own day.
    EXPECT_EQ(IsoDateTime(DateTimeOf(2019, 1, 4, 8, 15)), "2019-01-04T08:15:00+01:00");
    EXPECT_EQ(IsoDateTime(DateTimeOf(2019, 7, 4, 23, 5, 9)), "2019-07-04T23:05:09+02:00");
    for (const double date : {DateTimeOf(2003, 3, 21, 20, 30), DateTimeOf(2019, 7, 4, 0, 0, 1)}) {
        EXPECT_EQ(ParseIsoDateTime(IsoDateTime(date)), date);
    }
    // Another zone's time is moved into this one; no zone is local time.
    EXPECT_EQ(ParseIsoDateTime("2019-01-04T07:15:00Z"), DateTimeOf(2019, 1, 4, 8, 15));
    EXPECT_EQ(ParseIsoDateTime("2019-01-04 10:15-01:00"), DateTimeOf(2019, 1, 4, 12, 15));
    // A date in single quotes, as YAML may hold it, still reads.
    EXPECT_EQ(ParseIsoDateTime("'2019-01-04'"), DateTimeOf(2019, 1, 4));
    // Month 13, 30 February, day-first order, hour 25 and trailing text are all refused.
    for (const char* bad : {"", "2019-13-01", "2019-02-30", "04.01.2019", "2019-01-04T25:00", "2019-01-04 x"}) {
        EXPECT_FALSE(ParseIsoDateTime(bad)) << bad;
    }
}

TEST(DateInFileName, TakesTheFirstValidDate) {
    // A bare "2" after the date is no time, nine digits in a row are no date, and the invalid
    // "99999999" is passed over for the later date.
    const struct {
        const char* name;
        std::optional<double> date;
    } cases[] = {
        {"2019-03-04 Trip.md", DateTimeOf(2019, 3, 4)},
        {"journal 20190304.txt", DateTimeOf(2019, 3, 4)},
        {"2019-03-04 08.15 Morning.md", DateTimeOf(2019, 3, 4, 8, 15)},
        {"2019-03-04T08:15:30.md", DateTimeOf(2019, 3, 4, 8, 15, 30)},
        {"2019_03_04-0815.md", DateTimeOf(2019, 3, 4, 8, 15)},
        {"2019-03-04 2 cups.md", DateTimeOf(2019, 3, 4)},
        {"99999999 then 2020-02-29.md", DateTimeOf(2020, 2, 29)},
        {"2019-02-30 no such day.md", std::nullopt},
        {"201903041 too long.md", std::nullopt},
        {"Notes.md", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DateInFileName(c.name), c.date) << c.name;
}

TEST(FileNames, AreSafeAndUnique) {
    // Each of / : " ? < | > * becomes "_"; spaces stay.
    EXPECT_EQ(SafeFileStem("2019-03-04 A/B: \"why?\" <1|2>*"), "2019-03-04 A_B_ _why__ _1_2__");
    // A leading dot becomes "_", and the trailing dot and space are dropped.
    EXPECT_EQ(SafeFileStem(".hidden. "), "_hidden");
    EXPECT_EQ(SafeFileStem("tab\tand\nline"), "tab and line");
    EXPECT_EQ(SafeFileStem(""), "Untitled");
    // Cut at a character, not inside one.
    EXPECT_EQ(SafeFileStem("ab\xC3\xA9", 3), "ab");
    UniqueNames names;
    EXPECT_EQ(names.Take("Day", ".md"), "Day.md");
    // Names clash without regard to case, yet the new name keeps the stem's own case; the
    // extension counts, so "Day.jpg" is still free.
    EXPECT_EQ(names.Take("day", ".md"), "day (2).md");
    EXPECT_EQ(names.Take("Day", ".md"), "Day (3).md");
    EXPECT_EQ(names.Take("Day", ".jpg"), "Day.jpg");
}

TEST(FrontMatter, ReadsWhatIsWrittenAndCommonForms) {
    FrontMatter written;
    written.title = "Caf\xC3\xA9 \"Zum Ort\": 1";
    written.date = "2019-03-04T08:15:00+01:00";
    written.attachments = {"Morning", "A \\ picture"};
    written.dropped = {"colours"};
    const std::string file = WriteFrontMatter(written) + "\n# Text\n";
    const SplitFile read = ReadFrontMatter(file);
    EXPECT_EQ(read.matter.title, written.title);
    EXPECT_EQ(read.matter.date, written.date);
    EXPECT_EQ(read.matter.attachments, written.attachments);
    EXPECT_EQ(read.body, "\n# Text\n");

    // CRLF lines, a single-quoted title with a doubled quote and a trailing comment, an unknown
    // key, a flow list with a quoted comma and a "..." end.
    const SplitFile other = ReadFrontMatter(
        "---\r\ntitle: 'It''s here' # note\r\ntags: [a, b]\r\nattachments: [one, \"t, wo\"]\r\n"
        "date: 2019-03-04\r\n...\r\nBody");
    EXPECT_EQ(other.matter.title, "It's here");
    EXPECT_EQ(other.matter.date, "2019-03-04");
    EXPECT_EQ(other.matter.attachments, (std::vector<std::string>{"one", "t, wo"}));
    EXPECT_EQ(other.body, "Body");

    // No front matter, or one never closed: the whole file is the text.
    for (const char* text : {"# Title\n---\n", "---\ntitle: x\n"}) {
        const SplitFile none = ReadFrontMatter(text);
        EXPECT_FALSE(none.matter.title);
        EXPECT_EQ(none.body, text);
    }
}

}  // namespace
}  // namespace dovrel::markdown
