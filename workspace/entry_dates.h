// The date and time forms of the Entry page.
#pragma once

#include <QLocale>
#include <QString>

namespace dovrel {

// "DDDD d MMMM YYYY": the weekday's and the month's full names as the locale
// writes them (any script), the day without a leading zero and the four-digit
// year, as in "Tuesday 8 December 2026". Empty for a date-time that is not a
// valid date.
QString FormatEntryDate(double dateTime, const QLocale& locale);

// The hour and the minutes in the locale's short time form (seconds left
// out where it has them), with its own
// am/pm texts where it has a 12-hour clock: "9:05 PM" in the United States,
// "21:05" in Poland. Empty for an invalid date-time.
QString FormatEntryTime(double dateTime, const QLocale& locale);

}  // namespace dovrel
