// Reading the fields of a table's records by slot, without moving the table's
// current record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/table_data.h"

namespace dovrel {

// Column indices of the seven diary fields in a table's data.
struct DiaryFields {
    std::size_t key = 0, eKey = 0, date = 0, type = 0, title = 0, description = 0, data = 0;

    // Finds the fields by name without regard to case; throws
    // std::runtime_error when one is missing.
    static DiaryFields Of(const TableData& data);

    // The fields when all seven are there with the kinds of column a diary
    // of our own has (Key, eKey and Type integers, Date a date-time, Title,
    // Description and Data text or bytes): then a RecordView reads every one
    // of them exactly as the table's cursor does. Nothing otherwise.
    static std::optional<DiaryFields> OfDiaryTypes(const TableData& data);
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
    // Valid while the table keeps the value.
    std::string_view Bytes(std::size_t column) const;
    // The stored millisecond timestamp of Date.
    std::int64_t DateStamp() const;
    // Date as a day count, 0 when null or when the calendar cannot hold it.
    double DateTimeOrZero() const;

    std::int64_t Key() const { return Int(fields_->key); }
    std::int64_t EntryNumber() const { return Int(fields_->eKey); }
    std::int64_t Type() const { return Int(fields_->type); }
    std::string_view Title() const { return Bytes(fields_->title); }
    std::string_view Description() const { return Bytes(fields_->description); }
    std::string_view Data() const { return Bytes(fields_->data); }

private:
    const TableData* data_;
    const DiaryFields* fields_;
    std::optional<std::uint32_t> slot_;
};

}  // namespace dovrel
