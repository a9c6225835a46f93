/*
 * Writes and reads dates in the locale's short date pattern. FormatShortDate walks the pattern in
 * runs of one letter, copying quoted text as it stands; FormatDateTimeLiteral adds a 24-hour
 * hh:mm:ss to it. ParseDateTime ignores the pattern's separators, collects up to seven numbers and
 * one am/pm word, and gives the first three to day, month and year in the order FieldOrder finds
 * in the same pattern, so text written by FormatDateTimeLiteral reads back through it.
 * CivilToTimestamp has the last word on whether the result is a date.
 */
#include "store/locale.h"
#include "store/text_util.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace dovrel {
namespace {

std::string Padded(int value, int width) {
    char buffer[16];
    // Zero-pads to the width without cutting: Padded(7, 2) gives "07", Padded(2024, 2) gives
    // "2024".
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// The order in which day, month and year stand in a date pattern, as the
// letters 'd', 'M' and 'y'.
std::string FieldOrder(std::string_view pattern) {
    std::string order;
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') {
            quoted = !quoted;
        } else if (!quoted && (c == 'd' || c == 'M' || c == 'y') && order.find(c) == std::string::npos) {
            order += c;
        }
    }
    // Only the first of each letter outside quotes counts: "dd/MM/yyyy" gives "dMy", "yyyy-MM-dd"
    // gives "yMd"; a pattern lacking one of the three falls back to "Mdy".
    return order.size() == 3 ? order : std::string("Mdy");
}

}  // namespace

std::string DiaryLocale::FormatShortDate(const CivilDateTime& civil) const {
    std::string out;
    const std::string_view pattern = shortDate;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const std::size_t end = pattern.find('\'', i + 1);
            // A quote with no closing quote takes the rest of the pattern as literal text.
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'y') {
            // Two or fewer y give the last two digits (2024 gives "24"); three or more give four
            // digits.
            out += run <= 2 ? Padded(civil.year % 100, 2) : Padded(civil.year, 4);
        } else if (c == 'M') {
            // MMMM and MMM write month names; M and MM write the number padded to the run, so
            // month 3 under "MM" gives "03".
            if (run >= 4) out += longMonthNames[civil.month - 1];
            else if (run == 3) out += shortMonthNames[civil.month - 1];
            else out += Padded(civil.month, static_cast<int>(run));
        } else if (c == 'd') {
            // Three or four d letters write the weekday's name from DayOfWeek, not the day of the
            // month.
            const int weekday = DayOfWeek(civil);
            if (run >= 4) out += longDayNames[weekday];
            else if (run == 3) out += shortDayNames[weekday];
            else out += Padded(civil.day, static_cast<int>(run));
        } else {
            // Any other character is copied as many times as it repeats.
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

std::string DiaryLocale::FormatDateTimeLiteral(const CivilDateTime& civil) const {
    return FormatShortDate(civil) + " " + Padded(civil.hour, 2) + ":" + Padded(civil.minute, 2) + ":" +
           Padded(civil.second, 2);
}

std::optional<CivilDateTime> DiaryLocale::ParseDateTime(std::string_view text) const {
    // Numbers in the order they stand; separators between them are not
    // checked beyond being punctuation or blanks. A trailing am/pm word turns
    // the hour into a 12-hour clock reading.
    struct Number {
        long value;
        std::size_t digits;
    };
    std::vector<Number> numbers;
    int meridiem = 0;  // 0 none, 1 am, 2 pm
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            std::size_t j = i;
            long value = 0;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                // A number may have at most six digits, which keeps the value well inside a long.
                if (j - i >= 6) return std::nullopt;
                value = value * 10 + (text[j] - '0');
                ++j;
            }
            numbers.push_back({value, j - i});
            i = j;
        } else if (std::isalpha(c)) {
            std::size_t j = i;
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
            const std::string_view word = text.substr(i, j - i);
            // An am/pm word is taken once, and only after at least four numbers (a date and an
            // hour); a month name or any other word refuses the text.
            if (meridiem != 0 || numbers.size() < 4) return std::nullopt;
            if (EqualsIgnoringCase(word, amText) || EqualsIgnoringCase(word, "am") || EqualsIgnoringCase(word, "a")) {
                meridiem = 1;
            } else if (EqualsIgnoringCase(word, pmText) || EqualsIgnoringCase(word, "pm") ||
                       EqualsIgnoringCase(word, "p")) {
                meridiem = 2;
            } else {
                return std::nullopt;
            }
            i = j;
        } else if (c == ' ' || c == '/' || c == '.' || c == '-' || c == ':' || c == ',' || c == '\t') {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    // Three numbers give the date, then hour, minute, second and a fraction of a second, in that
    // order.
    if (numbers.size() < 3 || numbers.size() > 7) return std::nullopt;

    CivilDateTime civil;
    const std::string order = FieldOrder(shortDate);
    for (std::size_t k = 0; k < 3; ++k) {
        const Number n = numbers[k];
        switch (order[k]) {
        case 'd': civil.day = static_cast<int>(n.value); break;
        case 'M': civil.month = static_cast<int>(n.value); break;
        default:
            civil.year = static_cast<int>(n.value);
            // Two-digit years fall in the century window around 2000.
            if (n.digits <= 2) civil.year += civil.year < 50 ? 2000 : 1900;
            break;
        }
    }
    if (numbers.size() > 3) civil.hour = static_cast<int>(numbers[3].value);
    if (numbers.size() > 4) civil.minute = static_cast<int>(numbers[4].value);
    if (numbers.size() > 5) civil.second = static_cast<int>(numbers[5].value);
    if (numbers.size() > 6) {
        if (numbers[6].digits > 3) return std::nullopt;
        long ms = numbers[6].value;
        // The fraction is scaled to milliseconds: ".5" gives 500, ".05" gives 50.
        for (std::size_t d = numbers[6].digits; d < 3; ++d) ms *= 10;
        civil.millisecond = static_cast<int>(ms);
    }
    if (meridiem != 0) {
        // On a 12-hour clock 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13.
        if (civil.hour < 1 || civil.hour > 12) return std::nullopt;
        civil.hour %= 12;
        if (meridiem == 2) civil.hour += 12;
    }
    if (!CivilToTimestamp(civil)) return std::nullopt;
    return civil;
}

}  // namespace dovrel
