// Small diary tables for the listing and query tests.
#pragma once

#include <string>

#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel::test {

// The milliseconds are added as a fraction of a day: ms = 500 adds 500 / kMsPerDay.
inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return DateTimeOf(year, month, day, hour, minute, second) + ms / static_cast<double>(kMsPerDay);
}

// Only the date fields are set; the time fields keep CivilDateTime's defaults.
inline CivilDateTime Day(int year, int month, int day) {
    CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    return civil;
}

struct Row {
    int key;
    int entryNumber;
    int type;
    double date;
    std::string title;
    std::string description = {};
    std::string data = {};
};

// An entry number is stored only for types at or above rkEntry, so fixed rows pass nullopt
// whatever entryNumber holds; description and data pass through UnlessEmpty.
inline void AddRow(DiaryTable& table, const Row& row) {
    InsertRecord(table, {.key = row.key,
                         .entry = row.type >= rkEntry ? std::optional<std::int64_t>(row.entryNumber) : std::nullopt,
                         .type = row.type,
                         .date = row.date,
                         .title = row.title,
                         .description = UnlessEmpty(row.description),
                         .data = UnlessEmpty(row.data)});
}

}  // namespace dovrel::test
