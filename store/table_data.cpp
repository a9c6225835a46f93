#include "store/table_data.h"

namespace dovrel {
namespace {

std::string U16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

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
