/*
 * Self-contained text helpers for the site pages. WithCrLfLines scans for break runs and rewrites
 * each line with CR LF. The escaping and Windows-1252 conversion work byte by byte. LongDate and
 * ShortTime both turn a stored stamp into civil fields with TimestampToCivil, return empty text
 * when that fails, and then format with the locale's names or pattern.
 */
#include "export/site/page_text.h"

#include <cstdio>

#include "rtf/code_pages.h"
#include "store/date_time.h"

namespace dovrel::site {

std::string WithCrLfLines(std::string_view page) {
    std::string out;
    // The reserve allows about one extra byte per 32 for breaks that grow from LF to CR LF.
    out.reserve(page.size() + page.size() / 32 + 2);
    std::size_t start = 0;
    const std::size_t size = page.size();
    // An empty page never enters the loop and stays empty.
    while (start < size) {
        std::size_t end = start;
        while (end < size && page[end] != '\r' && page[end] != '\n') ++end;
        out.append(page.data() + start, end - start);
        out += "\r\n";
        // CR LF is one break, and a lone CR or LF is one each, so "a\n\nb" keeps its empty middle
        // line.
        if (end < size && page[end] == '\r' && end + 1 < size && page[end + 1] == '\n') {
            start = end + 2;
        } else {
            // When end reached size, start passes size and the loop ends, so a final break adds no
            // empty line.
            start = end + 1;
        }
    }
    return out;
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedHtml(out, text);
    return out;
}

namespace {}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // The cast to unsigned char makes bytes 0x80 to 0xFF arrive as 128 to 255 rather than
        // negative values; each byte is converted on its own.
        rtf::AppendUtf8(out, rtf::Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::int64_t ZeroDateStamp() { return *DateTimeToTimestamp(0.0); }

std::string LongDate(std::int64_t stamp, const DiaryLocale& locale) {
    const auto civil = TimestampToCivil(stamp);
    if (!civil) return {};
    // Day names are indexed by DayOfWeek directly, while months are 1-based and so indexed by
    // month - 1.
    std::string out = locale.longDayNames[DayOfWeek(*civil)];
    out += ' ';
    out += std::to_string(civil->day);
    out += ' ';
    out += locale.longMonthNames[civil->month - 1];
    out += ' ';
    char year[16];
    // %04d pads short years, e.g. 987 becomes "0987".
    std::snprintf(year, sizeof year, "%04d", civil->year);
    out += year;
    return out;
}

std::string ShortTime(std::int64_t stamp, const DiaryLocale& locale) {
    const auto civil = TimestampToCivil(stamp);
    if (!civil) return {};
    // The pattern is walked in runs of equal letters. h and H give the hour, unpadded for one
    // letter and two digits for two or more; m always gives two digits; "ap" gives the am or pm
    // text; quoted text is copied. For example, "h:mm ap" at 13:05 gives "1:05 " followed by
    // pmText.
    const std::string& pattern = locale.shortTime;
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == letter) ++run;
        if (letter == '\'') {
            // Quoted text; two quotes are one.
            std::size_t at = i + 1;
            while (at < pattern.size()) {
                if (pattern[at] != '\'') {
                    out += pattern[at++];
                } else if (at + 1 < pattern.size() && pattern[at + 1] == '\'') {
                    out += '\'';
                    at += 2;
                } else {
                    break;
                }
            }
            // Steps past the closing quote; an unclosed quote copies to the end, and i then passes
            // size, ending the walk.
            i = at + 1;
            continue;
        }
        char field[8];
        if (letter == 'h' || letter == 'H') {
            // On the 12-hour clock 0 and 12 both show as 12, e.g. hour 0 gives 12 and hour 13
            // gives 1.
            const int hour = letter == 'H' ? civil->hour : (civil->hour % 12 == 0 ? 12 : civil->hour % 12);
            std::snprintf(field, sizeof field, run >= 2 ? "%02d" : "%d", hour);
            out += field;
        } else if (letter == 'm') {
            std::snprintf(field, sizeof field, "%02d", civil->minute);
            out += field;
        } else if (letter == 'a' && i + 1 < pattern.size() && pattern[i + 1] == 'p') {
            out += civil->hour < 12 ? locale.amText : locale.pmText;
            // Exactly the two letters "ap" are consumed; an "a" not followed by "p" falls through
            // and is copied.
            run = 2;
        } else {
            // Separators and unknown letters, e.g. ":" or "A", are copied as they stand.
            out.append(pattern, i, run);
        }
        i += run;
    }
    return out;
}

}  // namespace dovrel::site
