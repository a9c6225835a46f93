/*
 * Holds a table's values column by column: each column keeps a presence flag per slot beside
 * either 64-bit integers or byte values, and a slot is the same position in every column and in
 * `versions`. AddSlot and Reserve grow all of them together, so Set, Get and CopyValue index a
 * slot directly. ByteBlock supplies raw buffers, taken from malloc when small and mapped and
 * aligned to 2 MiB when large. DiaryColumns builds the seven columns DiaryFields looks up.
 */
#include "store/table_data.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/date_time.h"
#include "store/errors.h"
#include "store/text_util.h"

namespace dovrel {
namespace {

// Blocks of at least this size are mapped and aligned to it; smaller ones come from malloc.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Two bytes, low byte first: 100 gives 0x64 then 0x00.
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
    // The width is kept twice: in the column and as a two-byte WIDTH attribute.
    column.attributes.push_back({"WIDTH", 0x00020002, U16(width)});
    return column;
}

}  // namespace

ByteBlock::ByteBlock(std::size_t size) : size_(size) {
    if (size == 0) return;
    const auto fail = [size] {
        throw DiaryError("There is not enough memory for " + std::to_string(size) + " bytes of diary data");
    };
    if (size < kHugePage) {
        data_ = static_cast<char*>(std::malloc(size));
        if (data_ == nullptr) fail();
        return;
    }
    // Guards the rounding and the extra unit mapped below against overflowing size_t.
    if (size > SIZE_MAX - 2 * kHugePage) fail();
    // Rounded up to whole 2 MiB units, and one unit more is mapped so an aligned start fits
    // inside: 3 MiB becomes 4 MiB used out of 6 MiB mapped.
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) fail();
    // Keep the 2 MiB-aligned part; the ends the alignment leaves over go back.
    const auto first = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    const std::size_t head = start - first;
    if (head > 0) ::munmap(raw, head);
    // The tail past the kept part is always kHugePage - head bytes; with head 0 the whole spare
    // unit at the end goes back.
    if (kHugePage - head > 0) ::munmap(reinterpret_cast<void*>(start + length), kHugePage - head);
    mapping_ = reinterpret_cast<void*>(start);
    mappingSize_ = length;
    // Without huge pages (switched off on this system) the block still works.
    ::madvise(mapping_, mappingSize_, MADV_HUGEPAGE);
    data_ = static_cast<char*>(mapping_);
}

ByteBlock::~ByteBlock() {
    // mapping_ tells which way the block was obtained, and so how it is released.
    if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
    else std::free(data_);
}

ByteValue::ByteValue(std::string_view bytes) : size_(bytes.size()) {
    if (bytes.empty()) return;
    own_ = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(own_.get(), bytes.data(), bytes.size());
    data_ = own_.get();
}

// An owning value gets its own copy of the bytes; one that does not own them shares the same
// pointer.
ByteValue::ByteValue(const ByteValue& other) : data_(other.data_), size_(other.size_) {
    if (other.own_ != nullptr) *this = ByteValue(other.View());
}

ByteValue& ByteValue::operator=(const ByteValue& other) {
    if (this != &other) *this = ByteValue(other);
    return *this;
}

TableData::TableData(std::vector<Column> cols) : columns(std::move(cols)), values(columns.size()) {}

bool TableData::Holds(std::uint32_t slot, std::size_t column, std::int64_t value) const {
    if (IsNull(slot, column)) return false;
    const Column& def = columns[column];
    // A text or byte column holds the number as decimal text, so 42 matches "42" but not "042".
    if (def.IsText() || def.IsBytes()) return Bytes(slot, column) == std::to_string(value);
    if (def.IsDateTime()) {
        // A date-time column compares in its stored stamp form; a day count the conversion rejects
        // matches nothing.
        const auto stamp = DateTimeToTimestamp(static_cast<double>(value));
        return stamp && Int(slot, column) == *stamp;
    }
    return Int(slot, column) == value;
}

std::optional<std::size_t> TableData::FindColumn(std::string_view name) const {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (EqualsIgnoringCase(columns[c].name, name)) return c;
    }
    return std::nullopt;
}

Value TableData::Get(std::uint32_t slot, std::size_t column) const {
    if (IsNull(slot, column)) return {};
    // Text and byte values are copied out as std::string; date-time columns come back as their
    // stored integer.
    if (columns[column].IsText() || columns[column].IsBytes()) return std::string(Bytes(slot, column));
    return Int(slot, column);
}

Row TableData::GetRow(std::uint32_t slot) const {
    Row row(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) row[c] = Get(slot, c);
    return row;
}

void TableData::Set(std::uint32_t slot, std::size_t column, Value value) {
    ColumnValues& target = values[column];
    // Setting a value marks it present; a Value holding neither kind clears the flag and, for a
    // byte column, frees the old bytes.
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        target.ints[slot] = *i;
        target.present[slot] = 1;
    } else if (auto* s = std::get_if<std::string>(&value)) {
        target.bytes[slot] = ByteValue(*s);
        target.present[slot] = 1;
    } else {
        target.present[slot] = 0;
        if (!target.bytes.empty()) target.bytes[slot] = ByteValue();
    }
}

void TableData::CopyValue(std::uint32_t to, std::uint32_t from, std::size_t column) {
    ColumnValues& target = values[column];
    target.present[to] = target.present[from];
    if (columns[column].IsText() || columns[column].IsBytes()) target.bytes[to] = target.bytes[from];
    else target.ints[to] = target.ints[from];
}

void TableData::SetRow(std::uint32_t slot, Row row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Columns past the end of a short row are set to null.
        Set(slot, c, c < row.size() ? std::move(row[c]) : Value{});
    }
}

std::uint32_t TableData::AddSlot(std::uint8_t state) {
    const auto slot = static_cast<std::uint32_t>(versions.size());
    // A new slot starts with every column null and integers 0.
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
    // Sets every column null, so byte columns release their values.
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
    // The SUBTYPE value is a two-byte length 7 followed by "Binary" and a NUL, which are those 7
    // bytes.
    data.attributes.push_back({"SUBTYPE", 0x00490002, U16(7) + std::string("Binary", 6) + '\0'});
    columns.push_back(std::move(data));
    return columns;
}

}  // namespace dovrel
