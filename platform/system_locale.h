// The user's locale as the program uses it: date and time forms, day and
// month names.
#pragma once

#include <QLocale>
#include <QString>

#include "store/locale.h"

namespace dovrel {

// The locale's short date pattern in the d/dd/M/MM/yyyy form the store reads,
// always with a four-digit year, so a date written and read again is the
// same day.
QString ShortDatePattern(const QLocale& locale);
// The locale's long time pattern without the time zone.
QString LongTimePattern(const QLocale& locale);
// The locale's short time form with hours and minutes only: no seconds and
// no time zone ("HH:mm", "h:mm AP").
QString ShortTimePattern(const QLocale& locale);

// Short date, names and am/pm texts of `locale` for the store.
DiaryLocale MakeDiaryLocale(const QLocale& locale);

// "<short date> at <long time>" of a diary date-time, as the diary details
// show when a diary was created: the locale's own short date, as it writes
// it.
QString FormatCreatedOn(double dateTime, const QLocale& locale);

}  // namespace dovrel
