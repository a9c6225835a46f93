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

QString FormatEntryDate(double dateTime, const QLocale& locale) {
    const auto civil = Civil(dateTime);
    if (!civil) {
        return {};
    }
    // Qt counts the weekdays from Monday as 1.
    const int weekday = DayOfWeek(*civil) == 0 ? 7 : DayOfWeek(*civil);
    return locale.dayName(weekday, QLocale::LongFormat) + u' ' + QString::number(civil->day) + u' ' +
           locale.monthName(civil->month, QLocale::LongFormat) + u' ' +
           QStringLiteral("%1").arg(civil->year, 4, 10, QLatin1Char('0'));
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
