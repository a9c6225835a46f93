#include "store/diary_records.h"

#include <algorithm>
#include <charconv>
#include "store/date_time.h"

#include "store/expression.h"
#include "store/record_selection.h"
#include "store/record_view.h"

namespace dovrel {
namespace {

std::string EntryExpression(std::int64_t entryNumber) { return "eKey = " + std::to_string(entryNumber); }

RecordFields ReadCurrent(DiaryTable& table) {
    RecordFields fields;
    fields.key = table.ReadInt("Key");
    fields.entryNumber = table.ReadInt("eKey");
    fields.kind = static_cast<RecordKind>(table.ReadInt("Type"));
    fields.date = table.ReadDateTimeOrZero("Date");
    fields.title = table.ReadText("Title");
    fields.description = table.ReadText("Description");
    fields.data = table.ReadBytes("Data");
    return fields;
}

// Begins editing the first selected record of a fixed kind. A diary made
// elsewhere may lack the record: it is then made whole (key, kind, date), so
// that it is found by its kind next time.
void EditFixedRecord(DiaryTable& table, RecordKind kind, double now) {
    if (table.CountSelected() > 0) {
        table.StartEdit();
        return;
    }
    const auto key = table.GetMaxValue("Key") + 1;
    table.StartInsert();
    table.StoreInt("Key", key);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", now);
}

// Runs `store` on the record with this key in edit mode and posts it.
template <class Store>
bool EditRecord(DiaryTable& table, std::int64_t key, Store store) {
    RecordSelection record(table, KeyExpression(key));
    if (record.Empty()) {
        return false;
    }
    table.StartEdit();
    store();
    table.PostRecord();
    return true;
}

std::optional<int> ParseDecimal(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string KindExpression(RecordKind kind) { return "Type = " + std::to_string(static_cast<int>(kind)); }

void CreateDiaryRecords(DiaryTable& table, std::string_view title, std::string_view notes, double now) {
    // A new diary starts from the program's own fields, never from the
    // columns of whatever file was loaded before.
    table.Close();
    table.OpenEmpty();
    struct Fixed {
        int key;
        RecordKind kind;
    };
    for (const Fixed fixed : {Fixed{1, rkDiary}, Fixed{2, rkPassword}, Fixed{3, rkSettings}}) {
        table.StartInsert();
        table.StoreInt("Key", fixed.key);
        table.StoreDateTime("Date", now);
        table.StoreInt("Type", fixed.kind);
        switch (fixed.kind) {
        case rkDiary:
            table.StoreText("Title", title);
            table.StoreText("Description", notes);
            break;
        case rkPassword: table.StoreText("Title", ""); break;
        default: table.StoreText("Title", std::to_string(kDefaultJpegQuality)); break;
        }
        table.PostRecord();
    }
}

NewEntry AddEntryRecord(DiaryTable& table, std::string_view title, double now) {
    NewEntry entry;
    entry.entryNumber = table.GetMaxValue("eKey") + 1;
    entry.key = table.GetMaxValue("Key") + 1;
    table.SetChangeLogging(false);
    table.StartInsert();
    table.StoreInt("Key", entry.key);
    table.StoreInt("eKey", entry.entryNumber);
    table.StoreInt("Type", rkEntry);
    table.StoreDateTime("Date", now);
    table.StoreText("Title", title);
    table.PostRecord();
    return entry;
}

std::optional<NewAttachment> AddAttachmentRecord(DiaryTable& table, std::int64_t entryNumber, RecordKind kind) {
    NewAttachment added;
    double entryDate = 0.0;
    {
        RecordSelection entry(table, "(" + EntryExpression(entryNumber) + ") AND (" + KindExpression(rkEntry) + ")");
        if (entry.Empty()) {
            return std::nullopt;
        }
        entryDate = table.ReadDateTime("Date");
        added.entryKey = table.ReadInt("Key");
    }
    added.key = table.GetMaxValue("Key") + 1;
    table.StartInsert();
    table.StoreInt("Key", added.key);
    table.StoreInt("eKey", entryNumber);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", entryDate);
    table.StoreText("Title", kNewAttachmentTitle);
    if (kind == rkText) {
        table.StoreBytes("Data", kNewTextBody);
    } else {
        table.StoreText("Description", kNewImageDescription);
    }
    table.PostRecord();
    return added;
}

void DeleteEntryRecords(DiaryTable& table, std::int64_t entryNumber) {
    RecordSelection group(table, EntryExpression(entryNumber));
    while (table.CountSelected() > 0) {
        table.DeleteCurrent();
    }
}

bool DeleteRecord(DiaryTable& table, std::int64_t key) {
    RecordSelection record(table, KeyExpression(key));
    if (record.Empty()) {
        return false;
    }
    table.DeleteCurrent();
    return true;
}

std::optional<std::uint32_t> FindFixedRecord(const TableData& data, RecordKind kind) {
    // The same expression ReadFixedRecord selects with, so both agree on
    // every table, null fields included.
    std::unique_ptr<SelectionExpression> expression;
    try {
        expression = SelectionExpression::Parse(KindExpression(kind), data.columns, DiaryLocale{});
    } catch (const DiaryError&) {
        return std::nullopt;  // no Type field
    }
    for (const std::uint32_t slot : data.order) {
        if (expression->Matches(data, slot)) return slot;
    }
    return std::nullopt;
}

std::optional<RecordFields> ReadRecord(DiaryTable& table, std::int64_t key) {
    if (const auto fields = DiaryFields::OfDiaryTypes(table.Data())) {
        // What selecting "Key = n" finds, without touching the table's own
        // selection: a pending edit is stored first, a filter in force is
        // not applied, and the first record in table order with that key
        // wins (a null key matches none).
        if (table.State() != EditState::Browsing) table.PostRecord();
        const TableData& data = table.Data();
        for (const std::uint32_t slot : data.order) {
            if (data.IsNull(slot, fields->key)) continue;
            const RecordView record(data, *fields, slot);
            if (record.Key() != key) continue;
            RecordFields found;
            found.key = record.Key();
            found.entryNumber = record.EntryNumber();
            found.kind = static_cast<RecordKind>(record.Type());
            found.date = record.DateTimeOrZero();
            found.title = record.Title();
            found.description = record.Description();
            found.data = record.Data();
            return found;
        }
        return std::nullopt;
    }
    RecordSelection record(table, KeyExpression(key));
    if (record.Empty()) {
        return std::nullopt;
    }
    return ReadCurrent(table);
}

std::optional<RecordFields> ReadFixedRecord(DiaryTable& table, RecordKind kind) {
    RecordSelection record(table, KindExpression(kind));
    if (record.Empty()) {
        return std::nullopt;
    }
    return ReadCurrent(table);
}

bool StoreRecordTitle(DiaryTable& table, std::int64_t key, std::string_view title) {
    return EditRecord(table, key, [&] { table.StoreText("Title", title); });
}

bool StoreTextAttachment(DiaryTable& table, std::int64_t key, std::string_view title, std::string_view rtf) {
    return EditRecord(table, key, [&] {
        table.StoreText("Title", title);
        table.StoreBytes("Data", rtf);
    });
}

bool StoreImageAttachment(DiaryTable& table, std::int64_t key, std::string_view title, std::string_view description,
                          std::string_view jpeg) {
    return EditRecord(table, key, [&] {
        table.StoreText("Title", title);
        table.StoreText("Description", description);
        table.StoreBytes("Data", jpeg);
    });
}

void StoreDiaryDetails(DiaryTable& table, std::string_view title, std::string_view notes) {
    RecordSelection record(table, KindExpression(rkDiary));
    EditFixedRecord(table, rkDiary, NowDateTime());
    table.StoreText("Title", title);
    table.StoreText("Description", notes);
    table.PostRecord();
}

int ReadJpegQuality(DiaryTable& table) {
    RecordSelection record(table, KindExpression(rkSettings));
    const auto stored = ParseDecimal(table.ReadText("Title"));
    // The slider holds 1 to 100; a stored value outside takes the nearest
    // end, so the quality in use is always the one the slider shows.
    return stored ? std::clamp(*stored, 1, 100) : kDefaultJpegQuality;
}

void StoreJpegQuality(DiaryTable& table, int quality) {
    RecordSelection record(table, KindExpression(rkSettings));
    EditFixedRecord(table, rkSettings, NowDateTime());
    table.StoreText("Title", std::to_string(quality));
    table.PostRecord();
}

std::string ReadPasswordDigest(DiaryTable& table) {
    RecordSelection record(table, KindExpression(rkPassword));
    return table.ReadText("Title");
}

void StorePasswordDigest(DiaryTable& table, std::string_view digest, double now) {
    RecordSelection record(table, KindExpression(rkPassword));
    EditFixedRecord(table, rkPassword, now);
    table.StoreInt("Type", rkPassword);
    table.StoreDateTime("Date", now);
    table.StoreText("Title", digest);
    table.PostRecord();
}

bool ClearPassword(DiaryTable& table) {
    RecordSelection record(table, KindExpression(rkPassword));
    if (record.Empty()) {
        return false;
    }
    table.StartEdit();
    table.StoreText("Title", "");
    table.PostRecord();
    return true;
}

}  // namespace dovrel
