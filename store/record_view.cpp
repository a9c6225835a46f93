/*
 * Resolves the seven diary fields to column indices and reads one record's values by slot straight
 * from the table data, so a null value or an absent slot gives the same defaults the table's
 * cursor gives.
 */
#include "store/record_view.h"

#include <stdexcept>
#include <string_view>

#include "store/date_time.h"

namespace dovrel {
DiaryFields DiaryFields::Of(const TableData& data) {
    // Stops at the first missing field, so the message names only that one.
    const auto find = [&](std::string_view name) {
        if (const auto column = data.FindColumn(name)) return *column;
        throw std::runtime_error("The diary table has no field " + std::string(name));
    };
    DiaryFields fields;
    fields.key = find("Key");
    fields.eKey = find("eKey");
    fields.date = find("Date");
    fields.type = find("Type");
    fields.title = find("Title");
    fields.description = find("Description");
    fields.data = find("Data");
    return fields;
}

std::optional<DiaryFields> DiaryFields::OfDiaryTypes(const TableData& data) {
    DiaryFields fields;
    bool fits = true;
    // A missing or mistyped field returns 0 as a placeholder and clears `fits`; every field is
    // still looked at, and the placeholders never reach a caller because the result is then
    // nullopt.
    const auto find = [&](std::string_view name, auto kind) {
        const auto column = data.FindColumn(name);
        if (!column || !kind(data.columns[*column])) {
            fits = false;
            return std::size_t{0};
        }
        return *column;
    };
    const auto integer = [](const Column& c) { return c.IsInteger(); };
    const auto dateTime = [](const Column& c) { return c.IsDateTime(); };
    // Byte columns are accepted beside text ones, since RecordView reads both through Bytes.
    const auto text = [](const Column& c) { return c.IsText() || c.IsBytes(); };
    fields.key = find("Key", integer);
    fields.eKey = find("eKey", integer);
    fields.date = find("Date", dateTime);
    fields.type = find("Type", integer);
    fields.title = find("Title", text);
    fields.description = find("Description", text);
    fields.data = find("Data", text);
    if (!fits) return std::nullopt;
    return fields;
}

std::int64_t RecordView::Int(std::size_t column) const {
    if (!slot_ || data_->IsNull(*slot_, column)) return 0;
    return data_->Int(*slot_, column);
}

std::string_view RecordView::Bytes(std::size_t column) const {
    if (!slot_ || data_->IsNull(*slot_, column)) return {};
    return data_->Bytes(*slot_, column);
}

std::int64_t RecordView::DateStamp() const {
    // A null Date reads as the stored stamp of day 0, so null and the zero date-time give the same
    // stamp.
    if (!slot_ || data_->IsNull(*slot_, fields_->date)) return *DateTimeToTimestamp(0.0);
    return data_->Int(*slot_, fields_->date);
}

double RecordView::DateTimeOrZero() const {
    if (!slot_ || data_->IsNull(*slot_, fields_->date)) return 0.0;
    // A stamp the calendar conversion rejects gives 0.0 rather than an error.
    return TimestampToDateTime(data_->Int(*slot_, fields_->date)).value_or(0.0);
}

}  // namespace dovrel
