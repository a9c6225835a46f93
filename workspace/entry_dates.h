// The date and time forms of the Entry page.
#pragma once

#include <QLocale>
#include <QString>
#include <string>

namespace dovrel {

// "DDDD d MMMM YYYY": the weekday's and the month's full names as the locale
// writes them (any script), the day without a leading zero and the four-digit
// year, as in "Tuesday 8 December 2026". Empty for a date-time that is not a
// valid date.
QString FormatEntryDate(double dateTime, const QLocale& locale);

// "h:mm am/pm": the hour on the 12-hour clock without a leading zero, two-digit
// minutes and "am" or "pm", as in "9:05 pm". Empty for an invalid date-time.
std::string FormatEntryTime(double dateTime);

}  // namespace dovrel
