/*
 * Builds the text of the search window's selection expressions. The date range is written in the
 * locale's short date form with the year widened to four digits, and the kind filter keeps the
 * entries beside the chosen attachment kind. Combined joins whichever filter slots are on.
 * WithFullYear and DayOf prepare the values that DateFilterExpression formats.
 */
#include "query/filter_expressions.h"

namespace dovrel::query {
namespace {

// The locale's short date pattern with every year field written out in four
// digits: a two-digit year would read back in another century.
DiaryLocale WithFullYear(const DiaryLocale& locale) {
    DiaryLocale full = locale;
    std::string pattern;
    bool quoted = false;
    const std::string& source = locale.shortDate;
    for (std::size_t i = 0; i < source.size();) {
        const char c = source[i];
        // A quote toggles the state before its own check, so both the opening and the closing
        // quote are copied as they are, and y between them stays untouched.
        if (c == '\'') quoted = !quoted;
        if (quoted || c != 'y') {
            pattern += c;
            ++i;
            continue;
        }
        while (i < source.size() && source[i] == 'y') ++i;
        pattern += "yyyy";
    }
    full.shortDate = pattern;
    return full;
}

CivilDateTime DayOf(const CivilDateTime& when) {
    CivilDateTime day;
    day.year = when.year;
    day.month = when.month;
    day.day = when.day;
    return day;
}

}  // namespace

std::string DateFilterExpression(const CivilDateTime& first, const CivilDateTime& last, const DiaryLocale& locale) {
    const DiaryLocale full = WithFullYear(locale);
    return "(Date >= '" + full.FormatShortDate(DayOf(first)) + " 00:00:00') AND (Date <= '" +
           full.FormatShortDate(DayOf(last)) + " 23:59:59')";
}

std::string KindFilterExpression(KindChoice kind) {
    switch (kind) {
    case KindChoice::Entries: return "(Type = 1)";
    case KindChoice::Text: return "((Type = 2) OR (Type = 1))";
    case KindChoice::Images: return "((Type = 3) OR (Type = 1))";
    }
    // Reached only for a value outside the enum, which then reads as Entries.
    return "(Type = 1)";
}

std::string FilterParts::Combined() const {
    std::string combined;
    for (const std::string& part : parts_) {
        if (part != kOff) combined += part + " AND ";
    }
    // Without its last " AND ".
    if (!combined.empty()) combined.resize(combined.size() - 5);
    return combined;
}

}  // namespace dovrel::query
