// Text helpers of the site export: how pages are cut into lines and written,
// how field values are made safe for HTML, how record text names files, and
// the date and time forms of the pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/locale.h"

namespace dovrel::site {

// Splits `page` into lines at CR LF, a lone CR and a lone LF and writes each
// line followed by CR LF. A break at the very end adds no empty line; an
// empty page stays empty.
std::string WithCrLfLines(std::string_view page);

// Replaces "&", "<", ">" and '"' by their character references; every other
// byte stays as it is.
std::string EscapeHtml(std::string_view text);
void AppendEscapedHtml(std::string& out, std::string_view text);

// Record text is Windows-1252; file names here are UTF-8. Every byte maps to
// one character (the five unassigned bytes to the C1 controls of the same
// value), so no two titles give the same name.
std::string Cp1252ToUtf8(std::string_view text);

// "DDDD d MMMM YYYY": full weekday name, day without a leading zero, full
// month name and the four-digit year, in the names of `locale`. The stored
// millisecond timestamp of the Date field; empty for a timestamp that is not
// a valid date.
std::string LongDate(std::int64_t stamp, const DiaryLocale& locale);
// The time in the locale's short form, "h:mm am" in the English one: see
// DiaryLocale::shortTime.
std::string ShortTime(std::int64_t stamp, const DiaryLocale& locale);

// The stored timestamp of the zero date-time, 30 December 1899 00:00: what a
// null Date reads as.
std::int64_t ZeroDateStamp();

}  // namespace dovrel::site
