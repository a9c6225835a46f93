// The parts of the user's locale the domain code needs: the short date form
// (read and written in selection expressions) and day and month names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/date_time.h"

namespace dovrel {

struct DiaryLocale {
    // Short date pattern with d, dd, M, MM, yy, yyyy and literal separators,
    // e.g. "dd/MM/yyyy". Expressions the program writes use a four-digit year.
    std::string shortDate = "M/d/yyyy";
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string amText = "am";
    std::string pmText = "pm";
    // The short time form: h or hh for the hour on a 12-hour clock, H or HH
    // on a 24-hour clock, mm for the minutes, "ap" for amText or pmText,
    // text in single quotes ('' for a quote) and other characters as they are.
    std::string shortTime = "h:mm ap";

    // A fixed English locale (US short date), used by tests and the CLI.
    static DiaryLocale English() { return {}; }

    // Writes the date part of a date-time in the short date form.
    std::string FormatShortDate(const CivilDateTime& civil) const;
    // Writes "<short date> hh:mm:ss", the form selection expressions read.
    std::string FormatDateTimeLiteral(const CivilDateTime& civil) const;
    // Reads "<short date>[ h:m[:s[.zzz]][ am|pm]]". Empty when the text is
    // not a valid date and time in this locale's form.
    std::optional<CivilDateTime> ParseDateTime(std::string_view text) const;
};

}  // namespace dovrel
