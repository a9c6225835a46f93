// Small diaries for tests: records written straight into a diary file, and
// read back in file order.
#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/date_time.h"
#include "store/diary_table.h"

namespace dovrel::testing {

struct Record {
    Record() = default;
    Record(qint32 key, qint32 entry, RecordKind kind, double date, std::string title, std::string description = {},
           std::string data = {})
        : key(key),
          entry(entry),
          kind(kind),
          date(date),
          title(std::move(title)),
          description(std::move(description)),
          data(std::move(data)) {}

    qint32 key = 0;
    qint32 entry = 0;  // 0: no entry number (fixed records)
    RecordKind kind = rkEntry;
    double date = 0.0;
    std::string title;
    std::string description;
    std::string data;
};

// The three records a new diary starts with.
inline std::vector<Record> NewDiary(const std::string& passwordDigest = {}, const std::string& title = "My Diary",
                                    double created = DateTimeOf(2024, 5, 1, 10, 0)) {
    return {{1, 0, rkDiary, created, title, "Notes"},
            {2, 0, rkPassword, created, passwordDigest},
            {3, 0, rkSettings, created, "100"}};
}

// A new diary with entries 1 to `entries` (keys 4, 8, 12, ...), each holding a
// text and an image attachment and, for the second entry, one more text.
inline std::vector<Record> DiaryWithEntries(int entries) {
    std::vector<Record> records = NewDiary();
    qint32 key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
        const double date = DateTimeOf(2024, 6, entry, 9, 30);
        const std::string name = "Entry " + std::to_string(entry);
        records.push_back({key++, entry, rkEntry, date, name});
        records.push_back({key++, entry, rkText, date, name + " text", {}, "Type here"});
        records.push_back({key++, entry, rkImage, date, name + " image", "About it"});
        if (entry == 2) {
            records.push_back({key++, entry, rkText, date, name + " more"});
        } else {
            ++key;
        }
    }
    return records;
}

// Puts the records into the table as plain rows, in the order given.
inline void FillTable(DiaryTable& table, const std::vector<Record>& records) {
    table.OpenEmpty();
    table.SetChangeLogging(false);
    for (const Record& record : records) {
        table.StartInsert();
        table.StoreInt("Key", record.key);
        if (record.entry != 0) {
            table.StoreInt("eKey", record.entry);
        }
        table.StoreInt("Type", record.kind);
        table.StoreDateTime("Date", record.date);
        table.StoreText("Title", record.title);
        if (!record.description.empty()) {
            table.StoreText("Description", record.description);
        }
        if (!record.data.empty()) {
            table.StoreBytes("Data", record.data);
        }
        table.PostRecord();
    }
}

inline void WriteDiaryFile(const QString& path, const std::vector<Record>& records) {
    DiaryTable table;
    FillTable(table, records);
    table.WriteToFile(PathBytes(path));
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every record of a diary file, in file order.
inline std::vector<Record> ReadRecords(const QString& path) {
    DiaryTable table;
    table.ReadFromFile(PathBytes(path));
    std::vector<Record> records;
    for (int position = 1; position <= table.CountSelected(); ++position) {
        table.GoToRecord(position);
        Record record;
        record.key = static_cast<qint32>(table.ReadInt("Key"));
        record.entry = static_cast<qint32>(table.ReadInt("eKey"));
        record.kind = static_cast<RecordKind>(table.ReadInt("Type"));
        record.date = table.ReadDateTime("Date");
        record.title = table.ReadText("Title");
        record.description = table.ReadText("Description");
        record.data = table.ReadBytes("Data");
        records.push_back(record);
    }
    return records;
}

inline const Record* FindRecord(const std::vector<Record>& records, qint32 key) {
    for (const Record& record : records) {
        if (record.key == key) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace dovrel::testing
