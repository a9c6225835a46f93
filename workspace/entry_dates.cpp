#include "workspace/entry_dates.h"

#include <cstdio>
#include <optional>

#include "store/date_time.h"

namespace dovrel {
namespace {

std::optional<CivilDateTime> Civil(double dateTime) {
    const auto stamp = DateTimeToTimestamp(dateTime);
    return stamp ? TimestampToCivil(*stamp) : std::nullopt;
}

}  // namespace

std::string FormatEntryDate(double dateTime, const DiaryLocale& locale) {
    const auto civil = Civil(dateTime);
    if (!civil) {
        return {};
    }
    char year[16];
    std::snprintf(year, sizeof year, "%04d", civil->year);
    return locale.longDayNames[static_cast<std::size_t>(DayOfWeek(*civil))] + ' ' + std::to_string(civil->day) + ' ' +
           locale.longMonthNames[static_cast<std::size_t>(civil->month - 1)] + ' ' + year;
}

std::string FormatEntryTime(double dateTime) {
    const auto civil = Civil(dateTime);
    if (!civil) {
        return {};
    }
    const int hour = civil->hour % 12 == 0 ? 12 : civil->hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, civil->minute, civil->hour < 12 ? "am" : "pm");
    return text;
}

}  // namespace dovrel
