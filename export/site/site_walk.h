// The walk over a diary's entries and attachments: which records get a page,
// in which order, and so the order of the lines in the start page's list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/table_data.h"

namespace dovrel::site {

// Column indices of the seven diary fields in a table's data.
struct DiaryFields {
    std::size_t key = 0, eKey = 0, date = 0, type = 0, title = 0, description = 0, data = 0;

    // Finds the fields by name without regard to case; throws
    // std::runtime_error when one is missing.
    static DiaryFields Of(const TableData& data);
};

// A field of one record read as the table reads it: null gives 0, the empty
// text, no bytes or the zero date-time. An absent slot reads every field as
// null, as an empty selection does.
class RecordView {
public:
    RecordView(const TableData& data, const DiaryFields& fields, std::optional<std::uint32_t> slot)
        : data_(&data),
          fields_(&fields),
          slot_(slot) {}

    std::int64_t Int(std::size_t column) const;
    const std::string& Bytes(std::size_t column) const;
    // The stored millisecond timestamp of Date.
    std::int64_t DateStamp() const;

    std::int64_t Key() const { return Int(fields_->key); }
    std::int64_t EntryNumber() const { return Int(fields_->eKey); }
    std::int64_t Type() const { return Int(fields_->type); }
    const std::string& Title() const { return Bytes(fields_->title); }
    const std::string& Description() const { return Bytes(fields_->description); }
    const std::string& Data() const { return Bytes(fields_->data); }

private:
    const TableData* data_;
    const DiaryFields* fields_;
    std::optional<std::uint32_t> slot_;
};

struct WalkStep {
    std::uint32_t slot = 0;
    std::int64_t type = 0;  // rkEntry, rkText or rkImage
};

// The records that get a page, in the order pages and list lines are
// made: for each entry among `records` (taken in their order), every entry,
// text or image record among `records` with that entry's entry number, in
// their order. Records are grouped by entry number in one pass, so the walk
// takes time in proportion to the records plus the steps it yields.
std::vector<WalkStep> WalkEntries(const TableData& data, const DiaryFields& fields,
                                  const std::vector<std::uint32_t>& records);

}  // namespace dovrel::site
