// Small diary tables for the listing and query tests.
#pragma once

#include <string>

#include "store/date_time.h"
#include "store/diary_table.h"

namespace dovrel::test {

inline double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return DateTimeOf(year, month, day, hour, minute, second) + ms / static_cast<double>(kMsPerDay);
}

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

inline void AddRow(DiaryTable& table, const Row& row) {
    table.StartInsert();
    table.StoreInt("Key", row.key);
    if (row.type >= rkEntry) table.StoreInt("eKey", row.entryNumber);
    table.StoreDateTime("Date", row.date);
    table.StoreInt("Type", row.type);
    table.StoreText("Title", row.title);
    if (!row.description.empty()) table.StoreText("Description", row.description);
    if (!row.data.empty()) table.StoreBytes("Data", row.data);
    table.PostRecord();
}

}  // namespace dovrel::test
