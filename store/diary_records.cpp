/*
 * Applies the diary's record rules on top of DiaryTable. Functions find a record by its Key, by
 * its Type or by entry number with FindFirst. They then read it by slot, or open it with
 * StartEditAt or StartInsert, store fields and post it. A SingleRecordScope is made after the
 * lookup in most of them, so on each return or throw the table is left browsing with its filter
 * off; ReadRecord and the add functions make none around their own work. New keys and entry
 * numbers are the largest in the table plus one, from GetMaxValue.
 */
#include "store/diary_records.h"

#include <algorithm>
#include <charconv>

#include "store/date_time.h"

namespace dovrel {
namespace {

// Reads the fields by slot, so the table's current record and selection are not moved. A Date the
// calendar cannot hold reads as 0 instead of throwing; the other reads still throw, for example on
// a missing field.
RecordFields ReadFields(DiaryTable& table, std::uint32_t slot) {
    RecordFields fields;
    fields.key = table.ReadInt(slot, "Key");
    fields.entryNumber = table.ReadInt(slot, "eKey");
    fields.kind = static_cast<RecordKind>(table.ReadInt(slot, "Type"));
    fields.date = table.ReadDateTimeOrZero(slot, "Date");
    fields.title = table.ReadText(slot, "Title");
    fields.description = table.ReadText(slot, "Description");
    fields.data = table.ReadBytes(slot, "Data");
    return fields;
}

// Only the first match in table order is used, so a later record with the same Key or Type is
// never reached through these two helpers.
std::optional<std::uint32_t> FindKey(DiaryTable& table, std::int64_t key) { return table.FindFirst({{"Key", key}}); }

std::optional<std::uint32_t> FindKind(DiaryTable& table, RecordKind kind) { return table.FindFirst({{"Type", kind}}); }

// Ends a read or write of single records as it always has: a record left
// mid-edit by an error is dropped, not stored half-changed, and the table is
// left unfiltered, which the listing and the exports rely on.
class SingleRecordScope {
public:
    explicit SingleRecordScope(DiaryTable& table) : table_(table) {}
    ~SingleRecordScope() {
        try {
            // An error thrown between StartEditAt or StartInsert and PostRecord leaves the table
            // editing, and cancelling drops that buffer. SetFiltered(false) also makes the first
            // record current.
            if (table_.State() != EditState::Browsing) table_.Cancel();
            table_.SetFiltered(false);
        } catch (...) {
            // Switching a selection off only fails on a closed table.
        }
    }
    SingleRecordScope(const SingleRecordScope&) = delete;
    SingleRecordScope& operator=(const SingleRecordScope&) = delete;

private:
    DiaryTable& table_;
};

// Runs `store` on the first record of a fixed kind and posts it. A diary made
// elsewhere may lack the record: it is then made whole (key, kind, date), so
// that it is found by its kind next time.
template <class Store>
void EditFixedRecord(DiaryTable& table, RecordKind kind, double now, Store store) {
    // The lookup runs before the scope exists, and FindFirst posts any edit already open, so that
    // edit is stored rather than cancelled by this scope.
    const auto slot = FindKind(table, kind);
    SingleRecordScope scope(table);
    if (slot) {
        table.StartEditAt(*slot);
    } else {
        // Keys 1, 2 and 5 give 6 here; a table with no Key values gives 1.
        const auto key = table.GetMaxValue("Key") + 1;
        table.StartInsert();
        table.StoreInt("Key", key);
        table.StoreInt("Type", kind);
        table.StoreDateTime("Date", now);
    }
    // If store throws, PostRecord is skipped and the scope cancels the insert or edit, so no
    // half-written record is kept.
    store();
    table.PostRecord();
}

// Runs `store` on the record with this key and posts it.
template <class Store>
bool EditRecord(DiaryTable& table, std::int64_t key, Store store) {
    const auto slot = FindKey(table, key);
    SingleRecordScope scope(table);
    if (!slot) {
        return false;
    }
    table.StartEditAt(*slot);
    store();
    table.PostRecord();
    return true;
}

// Accepts blanks around one decimal int with at most one leading plus sign, which from_chars alone
// refuses. For example ' +42\r\n' gives 42, '-5' gives -5, and '', '+', '12a' or a number beyond
// int give nothing.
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

// A kind whose value is 4 gives 'Type = 4', the form a filter expression takes.
std::string KindExpression(RecordKind kind) { return "Type = " + std::to_string(static_cast<int>(kind)); }

void CreateDiaryRecords(DiaryTable& table, std::string_view title, std::string_view notes, double now) {
    // A new diary starts from the program's own fields, never from the
    // columns of whatever file was loaded before.
    table.Close();
    // OpenEmpty switches change logging on, so the three posts below are kept as logged inserts.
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
        // The settings record keeps the picture quality as decimal text in its Title;
        // ReadJpegQuality parses it back.
        default: table.StoreText("Title", std::to_string(kDefaultJpegQuality)); break;
        }
        table.PostRecord();
    }
}

NewEntry AddEntryRecord(DiaryTable& table, std::string_view title, double now) {
    NewEntry entry;
    // Both numbers are the table's largest plus one. After CreateDiaryRecords, whose records have
    // no eKey, the first entry gets entry number 1 and key 4.
    entry.entryNumber = table.GetMaxValue("eKey") + 1;
    entry.key = table.GetMaxValue("Key") + 1;
    // Logging stays off after this call, so later posts and deletes on this table change slots in
    // place with no pending change until SetChangeLogging(true) or a reopen.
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
        // The entry is the record with this entry number whose Type is rkEntry; its attachments
        // share the number but not the kind.
        const auto entry = table.FindFirst({{"eKey", entryNumber}, {"Type", rkEntry}});
        // The scope ends at the closing brace, so the table is browsing and unfiltered before the
        // insert below starts.
        SingleRecordScope scope(table);
        if (!entry) {
            return std::nullopt;
        }
        entryDate = table.ReadDateTime(*entry, "Date");
        added.entryKey = table.ReadInt(*entry, "Key");
    }
    added.key = table.GetMaxValue("Key") + 1;
    table.StartInsert();
    table.StoreInt("Key", added.key);
    table.StoreInt("eKey", entryNumber);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", entryDate);
    table.StoreText("Title", kNewAttachmentTitle);
    // A text attachment gets its placeholder body in Data; any other kind gets the description
    // questions and no Data.
    if (kind == rkText) {
        table.StoreBytes("Data", kNewTextBody);
    } else {
        table.StoreText("Description", kNewImageDescription);
    }
    table.PostRecord();
    return added;
}

void DeleteEntryRecords(DiaryTable& table, std::int64_t entryNumber) {
    // Found afresh each time: a delete may compact the table and move slots.
    auto slot = table.FindFirst({{"eKey", entryNumber}});
    SingleRecordScope scope(table);
    // The loop ends once no record holds this number, the entry itself included; an unknown number
    // deletes nothing.
    for (; slot; slot = table.FindFirst({{"eKey", entryNumber}})) {
        table.DeleteAt(*slot);
    }
}

bool DeleteRecord(DiaryTable& table, std::int64_t key) {
    const auto slot = FindKey(table, key);
    SingleRecordScope scope(table);
    if (!slot) {
        return false;
    }
    table.DeleteAt(*slot);
    return true;
}

// Walks table order over the raw data, not the selection, so an active filter cannot hide the
// record.
std::optional<std::uint32_t> FindFixedRecord(const TableData& data, RecordKind kind) {
    const auto type = data.FindColumn("Type");
    if (!type) return std::nullopt;
    for (const std::uint32_t slot : data.order) {
        if (data.Holds(slot, *type, kind)) return slot;
    }
    return std::nullopt;
}

// No scope here: apart from FindFirst posting an open edit, the table's filter and current record
// stay as they were.
std::optional<RecordFields> ReadRecord(DiaryTable& table, std::int64_t key) {
    const auto slot = FindKey(table, key);
    if (!slot) {
        return std::nullopt;
    }
    return ReadFields(table, *slot);
}

std::optional<RecordFields> ReadFixedRecord(DiaryTable& table, RecordKind kind) {
    const auto slot = FindKind(table, kind);
    SingleRecordScope scope(table);
    if (!slot) {
        return std::nullopt;
    }
    return ReadFields(table, *slot);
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
    EditFixedRecord(table, rkDiary, NowDateTime(), [&] {
        table.StoreText("Title", title);
        table.StoreText("Description", notes);
    });
}

int ReadJpegQuality(DiaryTable& table) {
    const auto slot = FindKind(table, rkSettings);
    SingleRecordScope scope(table);
    // With no settings record the slot is empty and ReadText gives an empty string, which parses
    // to nothing and so to the default. A stored '250' reads as 100, and '0' reads as 1.
    const auto stored = ParseDecimal(table.ReadText(slot, "Title"));
    // The slider holds 1 to 100; a stored value outside takes the nearest
    // end, so the quality in use is always the one the slider shows.
    return stored ? std::clamp(*stored, 1, 100) : kDefaultJpegQuality;
}

void StoreJpegQuality(DiaryTable& table, int quality) {
    EditFixedRecord(table, rkSettings, NowDateTime(), [&] { table.StoreText("Title", std::to_string(quality)); });
}

std::string ReadPasswordDigest(DiaryTable& table) {
    const auto slot = FindKind(table, rkPassword);
    SingleRecordScope scope(table);
    // A missing password record reads as an empty string, the same as a cleared one.
    return table.ReadText(slot, "Title");
}

void StorePasswordDigest(DiaryTable& table, std::string_view digest, double now) {
    EditFixedRecord(table, rkPassword, now, [&] {
        // Type and Date are stored again even on an existing record, so each change of password
        // also redates the record to now.
        table.StoreInt("Type", rkPassword);
        table.StoreDateTime("Date", now);
        table.StoreText("Title", digest);
    });
}

// Unlike StorePasswordDigest, it never creates the record and leaves its Date as it was.
bool ClearPassword(DiaryTable& table) {
    const auto slot = FindKind(table, rkPassword);
    SingleRecordScope scope(table);
    if (!slot) {
        return false;
    }
    table.StartEditAt(*slot);
    table.StoreText("Title", "");
    table.PostRecord();
    return true;
}

}  // namespace dovrel
