/*
 * Checks that the locale helpers follow Qt's locale data. It covers the short date pattern widened
 * to a four-digit year, the created-on text built from short date and long time, the short time
 * pattern with its am/pm texts, and the day and month names the store receives.
 */
#include <gtest/gtest.h>

#include "platform/system_locale.h"
#include "store/date_time.h"

namespace dovrel {
namespace {

TEST(SystemLocale, ShortDateAlwaysHasAFourDigitYear) {
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* pattern;
    };
    // Each locale keeps its own order and separators and only the year is widened; MakeDiaryLocale
    // hands the store exactly the same pattern.
    for (const Case c : {Case{QLocale::English, QLocale::UnitedStates, "M/d/yyyy"},
                         Case{QLocale::English, QLocale::UnitedKingdom, "dd/MM/yyyy"},
                         Case{QLocale::German, QLocale::Germany, "dd.MM.yyyy"},
                         Case{QLocale::Swedish, QLocale::Sweden, "yyyy-MM-dd"}}) {
        const QLocale locale(c.language, c.territory);
        EXPECT_EQ(ShortDatePattern(locale).toStdString(), c.pattern) << locale.name().toStdString();
        EXPECT_EQ(MakeDiaryLocale(locale).shortDate, c.pattern);
    }
}

TEST(SystemLocale, CreatedOnReadsShortDateAtLongTime) {
    // The fifth of March 2003 at 14:07:09 is used, so day and month can be told apart in each
    // locale's order and the 24-hour and 12-hour forms differ.
    const double when = DateTimeOf(2003, 3, 5, 14, 7, 9);
    EXPECT_EQ(FormatCreatedOn(when, QLocale(QLocale::English, QLocale::UnitedKingdom)).toStdString(),
              "05/03/2003 at 14:07:09");
    // The locale's own short date (a two-digit year here) and its long time,
    // without a time zone.
    const QString us = FormatCreatedOn(when, QLocale(QLocale::English, QLocale::UnitedStates));
    // Only the start and end of the US text are checked, because what lies between the seconds and
    // "PM" is left to Qt's locale data.
    EXPECT_TRUE(us.startsWith(QStringLiteral("3/5/03 at 2:07:09"))) << us.toStdString();
    EXPECT_TRUE(us.endsWith(QStringLiteral("PM"))) << us.toStdString();
    // The null date of a diary without a diary record.
    EXPECT_EQ(FormatCreatedOn(0.0, QLocale(QLocale::English, QLocale::UnitedKingdom)).toStdString(),
              "30/12/1899 at 00:00:00");
}

TEST(SystemLocale, ShortTimeComesFromTheLocale) {
    struct Case {
        QLocale locale;
        const char* pattern;
        const char* am;
        const char* pm;
    } cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "h:mm ap", "AM", "PM"},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), "HH:mm", "am", "pm"},
                 {QLocale(QLocale::Polish, QLocale::Poland), "HH:mm", "AM", "PM"},
                 {QLocale(QLocale::Finnish, QLocale::Finland), "H.mm", "ap.", "ip."}};
    // Hours and minutes, without the seconds the C locale's form has.
    EXPECT_EQ(ShortTimePattern(QLocale::c()).toStdString(), "HH:mm");
    // The C locale's short time loses its seconds both in ShortTimePattern and in the store's
    // shortTime.
    EXPECT_EQ(MakeDiaryLocale(QLocale::c()).shortTime, "HH:mm");
    // ShortTimePattern gives the US form as "h:mm AP", while the store's shortTime for the same
    // locale is "h:mm ap", with the am/pm words carried in amText and pmText.
    EXPECT_EQ(ShortTimePattern(QLocale(QLocale::English, QLocale::UnitedStates)).toStdString(), "h:mm AP");
    for (const Case& c : cases) {
        const DiaryLocale diary = MakeDiaryLocale(c.locale);
        EXPECT_EQ(diary.shortTime, c.pattern) << c.locale.name().toStdString();
        EXPECT_EQ(diary.amText, c.am) << c.locale.name().toStdString();
        EXPECT_EQ(diary.pmText, c.pm) << c.locale.name().toStdString();
    }
}

TEST(SystemLocale, NamesComeFromTheLocale) {
    const DiaryLocale diary = MakeDiaryLocale(QLocale(QLocale::German, QLocale::Germany));
    // Name arrays are indexed from zero, with Sunday as day 0 and March as month 2.
    EXPECT_EQ(diary.longDayNames[0], "Sonntag");
    EXPECT_EQ(diary.longMonthNames[2], "M\xE4rz");  // in the code page
}

}  // namespace
}  // namespace dovrel
