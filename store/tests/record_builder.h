// One way for tests to put records into a diary table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/diary_table.h"

namespace dovrel::test {

// The fields of one record; a field left out is stored as null.
struct TestRecord {
    std::optional<std::int64_t> key = std::nullopt;
    std::optional<std::int64_t> entry = std::nullopt;  // eKey
    std::optional<std::int64_t> type = std::nullopt;
    std::optional<double> date = std::nullopt;
    std::optional<std::string> title = std::nullopt;
    std::optional<std::string> description = std::nullopt;
    std::optional<std::string> data = std::nullopt;
};

// Inserts the record at the end of the table and posts it.
inline void InsertRecord(DiaryTable& table, const TestRecord& record) {
    table.StartInsert();
    if (record.key) table.StoreInt("Key", *record.key);
    if (record.entry) table.StoreInt("eKey", *record.entry);
    if (record.date) table.StoreDateTime("Date", *record.date);
    if (record.type) table.StoreInt("Type", *record.type);
    if (record.title) table.StoreText("Title", *record.title);
    if (record.description) table.StoreText("Description", *record.description);
    if (record.data) table.StoreBytes("Data", *record.data);
    table.PostRecord();
}

// Text and bytes left empty by a test's own table of records are not stored.
inline std::optional<std::string> UnlessEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace dovrel::test
