// The diary's own rules over its record table: the fixed records of a new
// diary, new entries and attachments with their defaults, deleting, and the
// diary, password and settings records. Windows, tools and tests use these
// instead of writing selection expressions for them. Records are found by
// their values and read or written by slot; every function here but
// ReadRecord leaves the table unfiltered when it ends, as a selection of the
// record used to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/diary_table.h"

namespace dovrel {

// What a new text attachment holds until its first save.
inline constexpr char kNewTextBody[] = "Type here";
inline constexpr char kNewAttachmentTitle[] = "Enter Title";
inline constexpr char kNewImageDescription[] =
    "Description.\r\n\r\nWhen and where was the picture taken?\r\n\r\nWhat is the picture of?\r\n\r\nWho took it?";
inline constexpr int kDefaultJpegQuality = 100;

// "Type = <kind>": the fixed records are found by their kind.
std::string KindExpression(RecordKind kind);

// Replaces the table's content with a new diary: the diary record (title,
// notes), an empty password record and the settings record with the default
// quality, keys 1 to 3, all dated `now`. The table is opened with the
// program's own seven fields whatever it held before.
void CreateDiaryRecords(DiaryTable& table, std::string_view title, std::string_view notes, double now);

struct NewEntry {
    std::int64_t key = 0;
    std::int64_t entryNumber = 0;
};
// Adds an entry with the next key and entry number, dated `now`. Change
// logging is switched off for it, as for every new entry.
NewEntry AddEntryRecord(DiaryTable& table, std::string_view title, double now);

struct NewAttachment {
    std::int64_t key = 0;
    std::int64_t entryKey = 0;  // the Key of the entry it belongs to
};
// Adds a text (body "Type here") or image (the description questions)
// attachment titled "Enter Title" to the entry with this entry number,
// carrying the entry's date. Empty when the table holds no such entry.
std::optional<NewAttachment> AddAttachmentRecord(DiaryTable& table, std::int64_t entryNumber, RecordKind kind);

// Deletes an entry and every record with its entry number.
void DeleteEntryRecords(DiaryTable& table, std::int64_t entryNumber);
// Deletes the record with this key; false when there is none.
bool DeleteRecord(DiaryTable& table, std::int64_t key);

struct RecordFields {
    std::int64_t key = 0;
    std::int64_t entryNumber = 0;
    RecordKind kind = rkEntry;
    double date = 0.0;  // 0 for a date the calendar cannot hold
    std::string title;
    std::string description;
    std::string data;
};
// The record with this key, or empty.
std::optional<RecordFields> ReadRecord(DiaryTable& table, std::int64_t key);
// The first record of a fixed kind (diary, password, settings), or empty.
std::optional<RecordFields> ReadFixedRecord(DiaryTable& table, RecordKind kind);

// Where a fixed record is, by the rule ReadFixedRecord follows: the first
// record in table order whose Type equals the kind. A record whose Type is
// null is never it (a comparison with a null field is false), so a damaged
// record before the diary record cannot stand in for it. Reads the data
// alone, so the table's selection stays as it is. Empty when no record
// matches or the table has no Type field.
std::optional<std::uint32_t> FindFixedRecord(const TableData& data, RecordKind kind);

// Stores these fields of an existing record; false when the key is gone (a
// record is never made up here).
bool StoreRecordTitle(DiaryTable& table, std::int64_t key, std::string_view title);
bool StoreTextAttachment(DiaryTable& table, std::int64_t key, std::string_view title, std::string_view rtf);
bool StoreImageAttachment(DiaryTable& table, std::int64_t key, std::string_view title, std::string_view description,
                          std::string_view jpeg);

// The diary record's title and notes. A diary without one gets it made whole.
void StoreDiaryDetails(DiaryTable& table, std::string_view title, std::string_view notes);

// The diary's picture quality, 1 to 100: a stored value outside takes the
// nearest end, a missing or unreadable one the default.
int ReadJpegQuality(DiaryTable& table);
void StoreJpegQuality(DiaryTable& table, int quality);

// The stored password digest; empty when the diary has no password.
std::string ReadPasswordDigest(DiaryTable& table);
void StorePasswordDigest(DiaryTable& table, std::string_view digest, double now);
// Empties the password record; false when the diary has none.
bool ClearPassword(DiaryTable& table);

}  // namespace dovrel
