// Helpers shared by the store tests.
#pragma once

#include <string>
#include <string_view>

#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel::test {

// Each byte becomes two uppercase digits, high nibble first, with single spaces between them:
// "\x0A\xFF" gives "0A FF". Empty input gives "".
inline std::string Hex(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (!out.empty()) out += ' ';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// This reverses Hex. Spaces, newlines and '|' are skipped, so grouped dumps parse; everything else
// is read as two-character base-16 pairs, so "0A FF|01" gives three bytes.
inline std::string Bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ' || hex[i] == '\n' || hex[i] == '|') {
            ++i;
            continue;
        }
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

struct RecordSpec {
    int key;
    int eKey;  // 0 stores null
    double date;
    int type;
    std::string title;
};

// An eKey of 0 becomes nullopt, so fixed records store no entry number.
inline void Add(DiaryTable& table, const RecordSpec& r) {
    InsertRecord(table, {.key = r.key,
                         .entry = r.eKey != 0 ? std::optional<std::int64_t>(r.eKey) : std::nullopt,
                         .type = r.type,
                         .date = r.date,
                         .title = r.title});
}

// A new diary's three fixed records, as creating a diary stores them.
inline void AddFixedRecords(DiaryTable& table, double date = 37787.5) {
    // Keys 1 to 3 hold the fixed records, all with the same date.
    Add(table, {1, 0, date, rkDiary, "My Diary"});
    Add(table, {2, 0, date, rkPassword, ""});
    Add(table, {3, 0, date, rkSettings, "100"});
}

// Uses TMPDIR when it is set and non-empty, otherwise /tmp.
inline std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

}  // namespace dovrel::test
