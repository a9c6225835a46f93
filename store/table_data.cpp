#include "store/table_data.h"

namespace dovrel {
namespace {

std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

Column MakeColumn(std::string name, std::uint32_t typeCode) {
    Column column;
    column.name = std::move(name);
    column.typeCode = typeCode;
    return column;
}

Column TextColumn(std::string name, std::uint32_t typeCode, std::uint16_t width) {
    Column column = MakeColumn(std::move(name), typeCode);
    column.width = width;
    column.attributes.push_back({"WIDTH", 0x00020002, U16(width)});
    return column;
}

}  // namespace

TableData::TableData(std::vector<Column> cols) : columns(std::move(cols)), values(columns.size()) {}

Value TableData::Get(std::uint32_t slot, std::size_t column) const {
    if (IsNull(slot, column)) return {};
    if (columns[column].IsText() || columns[column].IsBytes()) return Bytes(slot, column);
    return Int(slot, column);
}

Row TableData::GetRow(std::uint32_t slot) const {
    Row row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) row[c] = Get(slot, c);
    return row;
}

void TableData::Set(std::uint32_t slot, std::size_t column, Value value) {
    ColumnValues& target = values[column];
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        target.ints[slot] = *i;
        target.present[slot] = 1;
    } else if (auto* s = std::get_if<std::string>(&value)) {
        target.bytes[slot] = std::move(*s);
        target.present[slot] = 1;
    } else {
        target.present[slot] = 0;
        if (!target.bytes.empty()) std::string().swap(target.bytes[slot]);
    }
}

void TableData::SetRow(std::uint32_t slot, Row row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        Set(slot, c, c < row.size() ? std::move(row[c]) : Value{});
    }
}

std::uint32_t TableData::AddSlot(std::uint8_t state) {
    const auto slot = static_cast<std::uint32_t>(versions.size());
    versions.push_back({state, false});
    for (std::size_t c = 0; c < columns.size(); ++c) {
        ColumnValues& v = values[c];
        if (columns[c].IsText() || columns[c].IsBytes()) v.bytes.emplace_back();
        else v.ints.push_back(0);
        v.present.push_back(0);
    }
    return slot;
}

void TableData::ClearSlot(std::uint32_t slot) {
    for (std::size_t c = 0; c < columns.size(); ++c) Set(slot, c, Value{});
}

void TableData::Reserve(std::size_t slotCount) {
    versions.reserve(slotCount);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        ColumnValues& v = values[c];
        if (columns[c].IsText() || columns[c].IsBytes()) v.bytes.reserve(slotCount);
        else v.ints.reserve(slotCount);
        v.present.reserve(slotCount);
    }
}

std::vector<Column> DiaryColumns() {
    std::vector<Column> columns;
    columns.push_back(MakeColumn("Key", 0x00010004));
    columns.push_back(MakeColumn("eKey", 0x00010004));
    columns.push_back(MakeColumn("Date", 0x00080008));
    columns.push_back(MakeColumn("Type", 0x00010002));
    columns.push_back(TextColumn("Title", 0x00490001, 100));
    columns.push_back(TextColumn("Description", 0x00490002, 1024));
    Column data = MakeColumn("Data", 0x004B0004);
    data.attributes.push_back({"SUBTYPE", 0x00490002, U16(7) + std::string("Binary", 6) + '\0'});
    columns.push_back(std::move(data));
    return columns;
}

}  // namespace dovrel
