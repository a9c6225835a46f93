// The date and time forms of the Entry page.
#pragma once

#include <string>

#include "store/locale.h"

namespace dovrel {

// "DDDD d MMMM YYYY": the weekday's and the month's full names from the
// locale, the day without a leading zero and the four-digit year, as in
// "Tuesday 8 December 2026". Empty for a date-time that is not a valid date.
std::string FormatEntryDate(double dateTime, const DiaryLocale& locale);

// "h:mm am/pm": the hour on the 12-hour clock without a leading zero, two-digit
// minutes and "am" or "pm", as in "9:05 pm". Empty for an invalid date-time.
std::string FormatEntryTime(double dateTime);

}  // namespace dovrel
