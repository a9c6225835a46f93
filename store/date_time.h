// Date-time values of the diary: days since 30 December 1899 with the time of
// day as the fraction, and the whole-millisecond timestamps stored on disk.
#pragma once

#include <cstdint>
#include <optional>

namespace dovrel {

inline constexpr std::int64_t kMsPerDay = 86400000;
// Days from 1 January of the year 1 to 30 December 1899, counting the extra
// day the file format adds.
inline constexpr std::int64_t kDateDelta = 693594;

// Milliseconds since 1 January 0001 plus one day: the form stored in a file.
using Timestamp = std::int64_t;

struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Rounds to the nearest integer, halves to the even neighbour. Empty for NaN,
// infinities and values outside the 64-bit range.
std::optional<std::int64_t> RoundHalfEven(double value);

// date-time -> timestamp (to the nearest millisecond). Empty when the value is
// not finite or too large to represent.
std::optional<Timestamp> DateTimeToTimestamp(double dateTime);
// timestamp -> date-time. Empty when the timestamp gives a day count of zero
// or less, which is not a valid date-time.
std::optional<double> TimestampToDateTime(Timestamp stamp);

// Calendar fields of a timestamp (proleptic Gregorian). Empty for day counts
// of zero or less.
std::optional<CivilDateTime> TimestampToCivil(Timestamp stamp);
// Empty when a field is out of range (month 13, 30 February, hour 24, ...).
std::optional<Timestamp> CivilToTimestamp(const CivilDateTime& civil);

double CivilToDateTime(const CivilDateTime& civil);
// The date-time of a calendar day and time; 0 when a field is out of range.
double DateTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Day of the week, 0 = Sunday.
int DayOfWeek(const CivilDateTime& civil);

// The current local date and time as a date-time.
double NowDateTime();

}  // namespace dovrel
