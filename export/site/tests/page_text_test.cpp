/*
 * Tests the page text helpers: line ends rewritten to CR LF, HTML escaping, Windows-1252 to UTF-8,
 * and the long date and short time forms under a locale.
 */
#include "export/site/page_text.h"

#include <gtest/gtest.h>

#include "store/date_time.h"

namespace dovrel::site {
namespace {

TEST(PageText, WritesEveryLineWithCrLf) {
    // A lone CR, a lone LF and CR LF each end one line, a last line without an end gets CR LF, and
    // an empty page stays empty; "a\r\r\nb" thus holds an empty second line, and embedded NUL
    // bytes are kept.
    struct Case {
        std::string page;
        std::string written;
    } cases[] = {
        {"", ""},
        {"one", "one\r\n"},
        {"one\r\n", "one\r\n"},
        {"one\n", "one\r\n"},
        {"one\r", "one\r\n"},
        {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"a\n\r", "a\r\n\r\n"},
        {"\r\n", "\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {std::string("x\0y", 3), std::string("x\0y\r\n", 5)},
    };
    for (const Case& c : cases) EXPECT_EQ(WithCrLfLines(c.page), c.written) << "page: " << c.page;
}

// Only &, ", < and > are escaped; apostrophes and bytes above 0x7F stay, and the & of an existing
// entity is escaped again.
TEST(PageText, EscapesExactlyFourCharacters) {
    EXPECT_EQ(EscapeHtml("Tom & \"Jerry\" <3 > 'x' &amp; \xE9"),
              "Tom &amp; &quot;Jerry&quot; &lt;3 &gt; 'x' &amp;amp; \xE9");
    EXPECT_EQ(EscapeHtml(""), "");
}

// Bytes 0x80 to 0x9F follow the Windows-1252 table rather than Latin-1, and a byte without a
// character in that table keeps its own code point.
TEST(PageText, MapsWindows1252ToUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80 \x81 \x9F A"), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81 \xC5\xB8 A");
    EXPECT_EQ(Cp1252ToUtf8("\xFF"), "\xC3\xBF");
}

// CivilToTimestamp yields an optional; every date used here is valid, so it is read directly.
std::int64_t Stamp(int year, int month, int day, int hour, int minute) {
    return *CivilToTimestamp({year, month, day, hour, minute, 0, 0});
}

TEST(PageText, DateAndTimeForms) {
    const DiaryLocale english = DiaryLocale::English();
    EXPECT_EQ(LongDate(Stamp(2003, 6, 5, 0, 0), english), "Thursday 5 June 2003");
    EXPECT_EQ(LongDate(ZeroDateStamp(), english), "Saturday 30 December 1899");
    DiaryLocale german;
    german.longDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    german.longMonthNames[5] = "Juni";
    EXPECT_EQ(LongDate(Stamp(2003, 6, 5, 0, 0), german), "Donnerstag 5 Juni 2003");
    // The year is always written with four digits, so 812 shows as 0812.
    EXPECT_EQ(LongDate(Stamp(812, 1, 2, 0, 0), english).substr(LongDate(Stamp(812, 1, 2, 0, 0), english).size() - 4),
              "0812");

    struct Case {
        int hour, minute;
        const char* text;
    } times[] = {{0, 0, "12:00 am"},  {0, 7, "12:07 am"},  {9, 5, "9:05 am"},   {11, 59, "11:59 am"},
                 {12, 0, "12:00 pm"}, {13, 30, "1:30 pm"}, {23, 59, "11:59 pm"}};
    for (const Case& c : times) EXPECT_EQ(ShortTime(Stamp(2020, 2, 29, c.hour, c.minute), english), c.text);
    // A negative stamp gives an empty text, for the date form as well.
    EXPECT_EQ(ShortTime(-5, english), "");
    // The locale's own form and am/pm texts.
    struct Form {
        const char* pattern;
        const char* am;
        const char* pm;
        const char* morning;
        const char* evening;
    } forms[] = {
        {"HH:mm", "AM", "PM", "09:05", "21:05"},       {"H.mm", "ap.", "ip.", "9.05", "21.05"},
        {"h:mm ap", "AM", "PM", "9:05 AM", "9:05 PM"}, {"ap h:mm", "vm", "nm", "vm 9:05", "nm 9:05"},
        {"HH'h'mm", "am", "pm", "09h05", "21h05"},     {"H 'o''clock' mm", "", "", "9 o'clock 05", "21 o'clock 05"}};
    for (const Form& form : forms) {
        DiaryLocale locale;
        locale.shortTime = form.pattern;
        locale.amText = form.am;
        locale.pmText = form.pm;
        EXPECT_EQ(ShortTime(Stamp(2020, 2, 29, 9, 5), locale), form.morning) << form.pattern;
        EXPECT_EQ(ShortTime(Stamp(2020, 2, 29, 21, 5), locale), form.evening) << form.pattern;
    }
    EXPECT_EQ(LongDate(-5, english), "");
}

}  // namespace
}  // namespace dovrel::site
