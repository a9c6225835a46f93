/*
 * Converts between three forms of a moment: fractional days since 30 December 1899, stored
 * millisecond timestamps, and calendar fields. DaysFromCivil and CivilFromDays map a calendar date
 * to and from days since 1970. kEpochToStoredDays shifts that count to the stored day count.
 * RoundHalfEven turns fractional milliseconds into integers. Invalid or out-of-range input gives
 * an empty optional, or 0.0 in the double-returning helpers.
 */
#include "store/date_time.h"

#include <cfenv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace dovrel {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Months are shifted so March is 0 and February is 11, which puts the leap day last in the
    // counted year.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 −
    // 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Subtracting 146096 before dividing rounds negative day counts down to the earlier 400-year
    // era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The three corrections remove the leap days of 4-, 100- and 400-year cycles before dividing
    // by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Stored day numbers count from 1 January of the year 1 as day 1.
constexpr std::int64_t kEpochToStoredDays = 719163;
// Keeps timestamps (days times a day's milliseconds) far from overflow.
constexpr double kLargestMilliseconds = 4.0e18;

}  // namespace

std::optional<std::int64_t> RoundHalfEven(double value) {
    // The bound keeps the later cast to int64 within range.
    if (!std::isfinite(value) || std::fabs(value) > kLargestMilliseconds) return std::nullopt;
    const int saved = std::fegetround();
    // nearbyint follows the current rounding mode, so it is set to nearest-even and then restored:
    // 2.5 gives 2 and 3.5 gives 4.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return static_cast<std::int64_t>(rounded);
}

std::optional<Timestamp> DateTimeToTimestamp(double dateTime) {
    const auto m = RoundHalfEven(dateTime * static_cast<double>(kMsPerDay));
    if (!m) return std::nullopt;
    std::int64_t days = 0;
    std::int64_t ms = 0;
    if (*m >= 0) {
        days = *m / kMsPerDay + kDateDelta;
        ms = *m % kMsPerDay;
    } else {
        // A negative date-time counts whole days back, and its fraction's size is still the time
        // of day. For example, −1.25 gives day kDateDelta − 1 at 21600000 ms, 06:00.
        days = kDateDelta - (-*m) / kMsPerDay;
        ms = (-*m) % kMsPerDay;
    }
    return days * kMsPerDay + ms;
}

std::optional<double> TimestampToDateTime(Timestamp stamp) {
    const std::int64_t days = stamp / kMsPerDay;
    const std::int64_t ms = stamp % kMsPerDay;
    if (stamp < 0 || days <= 0) return std::nullopt;
    const std::int64_t relative = days - kDateDelta;
    // This reverses the negative case: relative −1 with 21600000 ms gives −108000000, which is
    // −1.25 days.
    const std::int64_t total = relative >= 0 ? relative * kMsPerDay + ms : relative * kMsPerDay - ms;
    return static_cast<double>(total) / static_cast<double>(kMsPerDay);
}

std::optional<CivilDateTime> TimestampToCivil(Timestamp stamp) {
    if (stamp < 0 || stamp / kMsPerDay <= 0) return std::nullopt;
    const std::int64_t days = stamp / kMsPerDay;
    std::int64_t ms = stamp % kMsPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // Stored day 1 becomes −719162, which is 0001-01-01 counted from 1970.
    CivilFromDays(days - kEpochToStoredDays, year, month, day);
    CivilDateTime civil;
    civil.year = static_cast<int>(year);
    civil.month = static_cast<int>(month);
    civil.day = static_cast<int>(day);
    civil.hour = static_cast<int>(ms / 3600000);
    ms %= 3600000;
    civil.minute = static_cast<int>(ms / 60000);
    ms %= 60000;
    civil.second = static_cast<int>(ms / 1000);
    civil.millisecond = static_cast<int>(ms % 1000);
    return civil;
}

std::optional<Timestamp> CivilToTimestamp(const CivilDateTime& c) {
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1) return std::nullopt;
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 2000 is a leap year and 1900 is not.
    const bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    const int monthDays = kDaysIn[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
    if (c.day > monthDays) return std::nullopt;
    if (c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
        c.millisecond < 0 || c.millisecond > 999) {
        return std::nullopt;
    }
    const std::int64_t days =
        DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) + kEpochToStoredDays;
    return days * kMsPerDay + c.hour * 3600000LL + c.minute * 60000LL + c.second * 1000LL + c.millisecond;
}

double CivilToDateTime(const CivilDateTime& civil) {
    const auto stamp = CivilToTimestamp(civil);
    // An invalid field gives 0.0, the same value as 1899-12-30 at midnight.
    return stamp ? TimestampToDateTime(*stamp).value_or(0.0) : 0.0;
}

double DateTimeOf(int year, int month, int day, int hour, int minute, int second) {
    CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    civil.hour = hour;
    civil.minute = minute;
    civil.second = second;
    return CivilToDateTime(civil);
}

int DayOfWeek(const CivilDateTime& civil) {
    // Adding 7 after % keeps dates before 1970 non-negative: 1969-12-31 gives z = −1 and (−1 + 7 +
    // 4) % 7 = 3, Wednesday.
    const std::int64_t z =
        DaysFromCivil(civil.year, static_cast<unsigned>(civil.month), static_cast<unsigned>(civil.day));
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((z % 7) + 7 + 4) % 7);
}

double NowDateTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the clock itself, since the tm fields stop at whole seconds.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    CivilDateTime civil;
    civil.year = local.tm_year + 1900;
    civil.month = local.tm_mon + 1;
    civil.day = local.tm_mday;
    civil.hour = local.tm_hour;
    civil.minute = local.tm_min;
    // A leap second (tm_sec 60) is clamped to 59, because CivilToTimestamp rejects it and the
    // result would become 0.
    civil.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    civil.millisecond = static_cast<int>(ms);
    return CivilToDateTime(civil);
}

}  // namespace dovrel
