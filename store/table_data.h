// The stored form of a diary table: columns, every stored row version and
// the pending changes, as the diary file holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dovrel {

namespace typecode {
inline constexpr std::uint32_t kVarying = 0x00400000;
inline constexpr std::uint32_t kArray = 0x00800000;
inline constexpr std::uint32_t kSizeMask = 0x0000FFFF;
inline constexpr int kClassShift = 16;
inline constexpr std::uint32_t kClassMask = 0x3F;
inline constexpr std::uint32_t kSignedClass = 1;
inline constexpr std::uint32_t kUnsignedClass = 2;
inline constexpr std::uint32_t kDateTimeClass = 8;
inline constexpr std::uint32_t kTextClass = 9;
inline constexpr std::uint32_t kBytesClass = 11;

constexpr std::uint32_t ClassOf(std::uint32_t code) { return (code >> kClassShift) & kClassMask; }
constexpr std::uint32_t SizeOf(std::uint32_t code) { return code & kSizeMask; }
}  // namespace typecode

// A column or packet attribute, kept as its encoded value bytes.
struct Attribute {
    std::string name;
    std::uint32_t typeCode = 0;
    std::string value;  // the encoded value, as it stands in the file
};

struct Column {
    std::string name;
    std::uint32_t typeCode = 0;
    std::uint16_t flags = 0;
    std::vector<Attribute> attributes;  // in file order
    int width = 0;                      // text columns: width in characters

    std::uint32_t TypeClass() const { return typecode::ClassOf(typeCode); }
    bool IsInteger() const { return TypeClass() == typecode::kSignedClass || TypeClass() == typecode::kUnsignedClass; }
    bool IsDateTime() const { return TypeClass() == typecode::kDateTimeClass; }
    bool IsText() const { return TypeClass() == typecode::kTextClass; }
    bool IsBytes() const { return TypeClass() == typecode::kBytesClass; }
};

// A field value: null, an integer (date-times as their millisecond
// timestamp) or bytes (text and byte columns). Used for single records; the
// table itself keeps its values column by column.
using Value = std::variant<std::monostate, std::int64_t, std::string>;
using Row = std::vector<Value>;

enum RowState : std::uint8_t {
    rsOrdinary = 0,
    rsPreviousVersion = 1,
    rsDeleted = 2,
    rsInserted = 4,
    rsModified = 8,
    rsUnused = 32,
};

struct Slot {
    std::uint8_t state = rsOrdinary;
    bool dropped = false;  // gone from the table for good; never written
};

// A pending change. Slot indices count from 0 in TableData::versions.
struct PendingChange {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint32_t slot = 0;
    std::uint32_t previous = kNone;
    std::uint8_t kind = rsInserted;
};

// One piece of memory that holds the bytes of many values: a diary file read
// whole, or the values of a packet read from a stream. A large block is
// aligned to 2 MiB and asks the kernel for huge pages, which makes filling it
// (and later writing from it) far cheaper than the same bytes in small pages.
class ByteBlock {
public:
    // Raises DiaryError when the memory cannot be had.
    explicit ByteBlock(std::size_t size);
    ~ByteBlock();
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // set when the block is its own mapping
    std::size_t mappingSize_ = 0;
};

// The bytes of a text or byte value: either where they stand in one of the
// table's blocks, or bytes of its own (a value stored after reading). Bytes of
// its own stay where they are when the value moves.
class ByteValue {
public:
    ByteValue() = default;
    // Owns a copy of `bytes`.
    explicit ByteValue(std::string_view bytes);
    // Points at `bytes` in a block the table keeps.
    static ByteValue InBlock(std::string_view bytes) {
        ByteValue value;
        value.data_ = bytes.data();
        value.size_ = bytes.size();
        return value;
    }
    ByteValue(const ByteValue& other);
    ByteValue& operator=(const ByteValue& other);
    ByteValue(ByteValue&&) noexcept = default;
    ByteValue& operator=(ByteValue&&) noexcept = default;
    ~ByteValue() = default;

    std::string_view View() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::unique_ptr<char[]> own_;
};

// The values of one column for every slot. Integer and date-time columns
// use `ints`, text and byte columns `bytes`; keeping each column together
// makes a scan over one field touch only that field's memory.
struct ColumnValues {
    std::vector<std::int64_t> ints;
    std::vector<ByteValue> bytes;
    std::vector<std::uint8_t> present;  // 0 where the value is null
};

struct TableData {
    std::vector<Column> columns;
    std::vector<ColumnValues> values;  // one per column
    // Every stored version, in the order stored.
    std::vector<Slot> versions;
    std::vector<PendingChange> changes;
    // The records of the table in table order, as the slot of their newest
    // version.
    std::vector<std::uint32_t> order;
    // The blocks that values point into; shared by copies of the table.
    std::vector<std::shared_ptr<const ByteBlock>> blocks;

    explicit TableData(std::vector<Column> cols = {});

    bool IsNull(std::uint32_t slot, std::size_t column) const { return !values[column].present[slot]; }
    std::int64_t Int(std::uint32_t slot, std::size_t column) const { return values[column].ints[slot]; }
    // Valid while the table keeps the value.
    std::string_view Bytes(std::uint32_t slot, std::size_t column) const { return values[column].bytes[slot].View(); }
    // Whether the value equals the number `value` as the selection
    // "<field> = <value>" compares them: a null never does, text and bytes
    // compare with the number's digits, a date-time with that many whole days.
    bool Holds(std::uint32_t slot, std::size_t column, std::int64_t value) const;
    // The column with this name, whatever its case.
    std::optional<std::size_t> FindColumn(std::string_view name) const;
    Value Get(std::uint32_t slot, std::size_t column) const;
    Row GetRow(std::uint32_t slot) const;
    void Set(std::uint32_t slot, std::size_t column, Value value);
    void SetRow(std::uint32_t slot, Row row);
    // Gives slot `to` the value slot `from` has in `column`, sharing the bytes
    // where they stand in a block.
    void CopyValue(std::uint32_t to, std::uint32_t from, std::size_t column);
    // Appends a slot with every value null and returns its index.
    std::uint32_t AddSlot(std::uint8_t state);
    // Frees the values of a slot that is gone for good.
    void ClearSlot(std::uint32_t slot);
    void Reserve(std::size_t slotCount);
};

// The seven columns of a diary table.
std::vector<Column> DiaryColumns();

}  // namespace dovrel
