/*
 * Tests the conversions between day-count date-times (whole days plus a fraction of a day) and
 * millisecond timestamps, between timestamps and calendar fields, and the locale's reading and
 * writing of its short date form. Each conversion that can fail returns an optional, and the tests
 * check both the values and the refusals.
 */
#include <gtest/gtest.h>

#include "store/date_time.h"
#include "store/locale.h"

namespace dovrel {
namespace {

TEST(DateTime, TimestampConversionRoundsToTheNearestMillisecond) {
    struct Case {
        double dateTime;
        Timestamp stamp;
    };
    // Half a millisecond as a fraction of a day (86,400,000 ms), so 3 * halfMs is 1.5 ms; the last
    // two cases show ties rounding to the even millisecond.
    const double halfMs = 0.5 / 86400000.0;
    const Case cases[] = {
        {0.0, 59926521600000},
        {37787.5, 63191361600000},
        {1.0, 59926521600000 + kMsPerDay},
        // Before 30 December 1899 the fraction still counts forward from
        // midnight: -1.25 is 29 December 1899 06:00.
        {-1.25, (kDateDelta - 1) * kMsPerDay + 6 * 3600000},
        {37787.5 + 0.4 / 86400000.0, 63191361600000},
        {37787.5 + 0.6 / 86400000.0, 63191361600001},
        {halfMs, 59926521600000},      // 0.5 ms rounds to the even 0
        {3 * halfMs, 59926521600002},  // 1.5 ms rounds to the even 2
    };
    for (const Case& c : cases) {
        // Streaming the date-time names the failing case.
        EXPECT_EQ(DateTimeToTimestamp(c.dateTime), c.stamp) << c.dateTime;
    }
    EXPECT_DOUBLE_EQ(*TimestampToDateTime(63191361600000), 37787.5);
    EXPECT_DOUBLE_EQ(*TimestampToDateTime((kDateDelta - 1) * kMsPerDay + 6 * 3600000), -1.25);
    // A timestamp inside day 0 gives no date-time.
    EXPECT_FALSE(TimestampToDateTime(kMsPerDay - 1));  // day 0 is not a date
    EXPECT_FALSE(DateTimeToTimestamp(std::numeric_limits<double>::quiet_NaN()));
}

TEST(DateTime, CivilFieldsMatchTheCalendar) {
    const auto civil = TimestampToCivil(63191361600000);
    ASSERT_TRUE(civil);
    EXPECT_EQ(civil->year, 2003);
    EXPECT_EQ(civil->month, 6);
    EXPECT_EQ(civil->day, 15);
    EXPECT_EQ(civil->hour, 12);
    // DayOfWeek counts Sunday as 0.
    EXPECT_EQ(DayOfWeek(*civil), 0);  // a Sunday
    EXPECT_EQ(CivilToTimestamp(*civil), 63191361600000);
    // 2003 is no leap year, so 29 February is refused; 2004 accepts it.
    EXPECT_FALSE(CivilToTimestamp({2003, 2, 29, 0, 0, 0, 0}));
    EXPECT_TRUE(CivilToTimestamp({2004, 2, 29, 0, 0, 0, 0}));
}

TEST(Locale, ParsesAndWritesTheShortDateForm) {
    DiaryLocale us = DiaryLocale::English();
    DiaryLocale de = us;
    de.shortDate = "dd.MM.yyyy";
    const CivilDateTime june{2003, 6, 5, 23, 59, 59, 0};
    // The default form writes month and day unpadded, while "dd.MM.yyyy" pads them to two digits.
    EXPECT_EQ(us.FormatDateTimeLiteral(june), "6/5/2003 23:59:59");
    EXPECT_EQ(de.FormatDateTimeLiteral(june), "05.06.2003 23:59:59");
    for (const DiaryLocale& locale : {us, de}) {
        const auto back = locale.ParseDateTime(locale.FormatDateTimeLiteral(june));
        ASSERT_TRUE(back);
        EXPECT_EQ(CivilToTimestamp(*back), CivilToTimestamp(june));
    }
    EXPECT_EQ(us.ParseDateTime("6/5/2003 11:59:59 pm")->hour, 23);
    // A two-digit year is read as 2003.
    EXPECT_EQ(us.ParseDateTime("6/5/03")->year, 2003);
    EXPECT_FALSE(us.ParseDateTime("13/5/2003"));
    EXPECT_FALSE(us.ParseDateTime("6/5"));
    EXPECT_FALSE(us.ParseDateTime("6/5/2003 25:00:00"));
    EXPECT_FALSE(us.ParseDateTime("yesterday"));
}

}  // namespace
}  // namespace dovrel
