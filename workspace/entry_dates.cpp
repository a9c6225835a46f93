/*
 * Turns a diary date-time into the two texts the Entry page shows. Both formatters go through
 * Civil, which yields nothing when the value has no timestamp or no civil date; each formatter
 * then returns an empty string.
 */
#include "workspace/entry_dates.h"

#include <QTime>
#include <optional>

#include "platform/system_locale.h"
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
    // The year is padded with zeros to four digits, so year 987 shows as "0987".
    return locale.dayName(weekday, QLocale::LongFormat) + u' ' + QString::number(civil->day) + u' ' +
           locale.monthName(civil->month, QLocale::LongFormat) + u' ' +
           QStringLiteral("%1").arg(civil->year, 4, 10, QLatin1Char('0'));
}

QString FormatEntryTime(double dateTime, const QLocale& locale) {
    const auto civil = Civil(dateTime);
    if (!civil) {
        return {};
    }
    // The QTime is built from the hour and the minute alone, so no seconds reach the pattern.
    return locale.toString(QTime(civil->hour, civil->minute), ShortTimePattern(locale));
}

}  // namespace dovrel
