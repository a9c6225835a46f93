// The records a table's selection shows, read one after the other: by slot
// through the record view where the table's columns allow it, else through
// the table's cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/diary_table.h"
#include "store/record_view.h"

namespace dovrel {

// Reads through the table's cursor, by field name: for a table whose fields
// are not the diary's own kinds, or one being edited (moving the cursor posts
// the edit, as it always did).
class CursorRecords {
public:
    explicit CursorRecords(DiaryTable& table) : table_(table) {}

    int Count() { return table_.CountSelected(); }
    void Go(int index) { table_.GoToRecord(index + 1); }
    std::int64_t Key() { return table_.ReadInt("Key"); }
    std::int64_t EntryNumber() { return table_.ReadInt("eKey"); }
    std::int64_t Type() { return table_.ReadInt("Type"); }
    double Date() { return table_.ReadDateTimeOrZero("Date"); }
    std::string Title() { return table_.ReadText("Title"); }
    std::string Description() { return table_.ReadText("Description"); }
    std::string Data() { return table_.ReadBytes("Data"); }
    // No change stamp: what is read through the cursor is not kept.
    std::uint64_t Stamp() { return 0; }

private:
    DiaryTable& table_;
};

// Reads by slot, leaving the table's current record where it is.
class SlotRecords {
public:
    SlotRecords(DiaryTable& table, const DiaryFields& fields)
        : table_(table),
          data_(table.Data()),
          fields_(fields),
          slots_(table.SelectedSlots()) {}

    int Count() const { return static_cast<int>(slots_.size()); }
    void Go(int index) { slot_ = slots_[static_cast<std::size_t>(index)]; }
    std::int64_t Key() const { return View().Key(); }
    std::int64_t EntryNumber() const { return View().EntryNumber(); }
    std::int64_t Type() const { return View().Type(); }
    double Date() const { return View().DateTimeOrZero(); }
    std::string_view Title() const { return View().Title(); }
    std::string_view Description() const { return View().Description(); }
    std::string_view Data() const { return View().Data(); }
    // The record's change stamp (DiaryTable::ChangeStamp).
    std::uint64_t Stamp() { return table_.ChangeStamp(slot_); }

private:
    RecordView View() const { return RecordView(data_, fields_, slot_); }

    DiaryTable& table_;
    const TableData& data_;
    const DiaryFields& fields_;
    // A copy: a caller's work between records (a search's progress) may
    // reach the table and change its selection.
    const std::vector<std::uint32_t> slots_;
    std::uint32_t slot_ = 0;
};

// Runs `work` with the reader that fits the table: by slot when its columns
// are the diary's own kinds and no record is being edited, else the cursor.
template <typename Work>
auto ReadSelectedRecords(DiaryTable& table, Work&& work) {
    if (const auto fields = DiaryFields::OfDiaryTypes(table.Data()); fields && table.State() == EditState::Browsing) {
        SlotRecords records(table, *fields);
        return work(records);
    }
    CursorRecords records(table);
    return work(records);
}

}  // namespace dovrel
