#include "store/packet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "store/date_time.h"
#include "store/errors.h"

namespace dovrel {
namespace {

constexpr std::uint32_t kSignature = 0xBDE01996;
constexpr std::uint32_t kAltSignature = 0x0000ABCD;
constexpr std::uint32_t kHasMetadata = 1;
constexpr std::uint32_t kMetadataSize = 2;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kMaxNameLength = 31;
constexpr std::uint32_t kChangeLogType = 0x00820004;
constexpr const char* kChangeLog = "CHANGE_LOG";

// Column attributes are written in this order; others are not written.
constexpr std::array<const char*, 4> kAttributeOrder = {"SUBTYPE", "DECIMALS", "WIDTH", "CALCULATED"};

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_ += static_cast<char>(v); }
    void U16(std::uint16_t v) { Int(v, 2); }
    void U32(std::uint32_t v) { Int(v, 4); }
    void Int(std::uint64_t v, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void Bytes(std::string_view bytes) { out_.append(bytes); }
    void PatchU16(std::size_t at, std::uint16_t v) {
        out_[at] = static_cast<char>(v & 0xFF);
        out_[at + 1] = static_cast<char>(v >> 8);
    }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    std::size_t Size() const { return out_.size(); }

private:
    std::string& out_;
};

// Text is stored up to its first zero byte.
std::string_view TextPart(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::uint64_t PrefixLimit(std::uint32_t prefixWidth) {
    return prefixWidth >= 4 ? 0x7FFFFFFF : (std::uint64_t{1} << (8 * prefixWidth)) - 1;
}

// Whether a value is written as null (an empty byte value is).
bool WrittenAsNull(const Column& column, const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return true;
    return column.IsBytes() && std::get<std::string>(value).empty();
}

// The bytes a non-null value is written as.
void EncodeValue(Writer& w, const Column& column, const Value& value) {
    const std::uint32_t size = typecode::SizeOf(column.typeCode);
    if (column.IsInteger()) {
        w.Int(static_cast<std::uint64_t>(std::get<std::int64_t>(value)), size);
    } else if (column.IsDateTime()) {
        const double stamp = static_cast<double>(std::get<std::int64_t>(value));
        std::uint64_t bits = 0;
        std::memcpy(&bits, &stamp, sizeof bits);
        w.Int(bits, 8);
    } else if (column.IsText()) {
        std::string_view text = TextPart(std::get<std::string>(value));
        text = text.substr(0, std::min<std::uint64_t>(text.size(), PrefixLimit(size)));
        if (text.empty()) {
            w.Int(1, size);
            w.U8(0);
        } else {
            w.Int(text.size(), size);
            w.Bytes(text);
        }
    } else {
        const std::string& bytes = std::get<std::string>(value);
        w.Int(bytes.size(), size);
        w.Bytes(bytes);
    }
}

bool SameWrittenValue(const Column& column, const Value& a, const Value& b) {
    if (WrittenAsNull(column, a) || WrittenAsNull(column, b)) return false;
    if (column.IsText()) return TextPart(std::get<std::string>(a)) == TextPart(std::get<std::string>(b));
    return a == b;
}

void EncodeRow(Writer& w, const std::vector<Column>& columns, std::uint8_t state, const Row& row,
               const Row* previous) {
    static const Value kNull;
    w.U8(state);
    const std::size_t statusBytes = (columns.size() + 3) / 4;
    std::string status(statusBytes, '\0');
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const Value& value = j < row.size() ? row[j] : kNull;
        const int shift = static_cast<int>(2 * (j % 4));
        if (WrittenAsNull(columns[j], value)) {
            status[j / 4] = static_cast<char>(status[j / 4] | (1 << shift));
        } else if (previous && j < previous->size() &&
                   SameWrittenValue(columns[j], value, (*previous)[j])) {
            status[j / 4] = static_cast<char>(status[j / 4] | (2 << shift));
        }
    }
    w.Bytes(status);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const int bits = (static_cast<unsigned char>(status[j / 4]) >> (2 * (j % 4))) & 3;
        if (bits == 0) EncodeValue(w, columns[j], row[j]);
    }
}

void EncodeColumn(Writer& w, const Column& column) {
    const std::string_view name = std::string_view(column.name).substr(0, kMaxNameLength);
    w.U8(static_cast<std::uint8_t>(name.size()));
    w.Bytes(name);
    w.U32(column.typeCode);
    w.U16(column.flags);
    const std::size_t countAt = w.Size();
    w.U16(0);
    std::uint16_t count = 0;
    for (const char* wanted : kAttributeOrder) {
        for (const Attribute& attribute : column.attributes) {
            if (attribute.name != wanted) continue;
            w.U8(static_cast<std::uint8_t>(attribute.name.size()));
            w.Bytes(attribute.name);
            w.U32(attribute.typeCode);
            w.Bytes(attribute.value);
            ++count;
            break;
        }
    }
    w.PatchU16(countAt, count);
}

}  // namespace

std::string EncodePacket(const TableData& data) {
    std::string out;
    Writer w(out);
    w.U32(kSignature);
    w.U16(1);
    w.U16(0);
    w.U32(static_cast<std::uint32_t>(kHeaderSize));
    w.U16(static_cast<std::uint16_t>(data.columns.size()));
    w.U32(0);  // row count, patched below
    w.U32(0);  // packet flags, patched below
    w.U16(0);  // metadata size, patched below
    for (const Column& column : data.columns) EncodeColumn(w, column);

    const bool pending = !data.changes.empty();
    // Row numbers (from 1) of the slots written, for the change log.
    std::vector<std::uint32_t> rowOf;
    if (pending) {
        rowOf.assign(data.slots.size(), 0);
        std::uint32_t next = 0;
        for (std::size_t s = 0; s < data.slots.size(); ++s) {
            if (!data.slots[s].dropped) rowOf[s] = ++next;
        }
        w.U16(1);
        w.U8(static_cast<std::uint8_t>(std::strlen(kChangeLog)));
        w.Bytes(kChangeLog);
        w.U32(kChangeLogType);
        w.U32(static_cast<std::uint32_t>(3 * data.changes.size()));
        for (const PendingChange& change : data.changes) {
            w.U32(rowOf[change.slot]);
            w.U32(change.previous == PendingChange::kNone ? 0 : rowOf[change.previous]);
            w.U32(change.kind);
        }
    } else {
        w.U16(0);
    }

    std::uint32_t flags = kHasMetadata;
    if (w.Size() <= 0xFFFF) {
        flags |= kMetadataSize;
        w.PatchU16(22, static_cast<std::uint16_t>(w.Size()));
    }
    w.PatchU32(18, flags);

    std::uint32_t rows = 0;
    if (pending) {
        std::vector<std::uint32_t> previousOf(data.slots.size(), PendingChange::kNone);
        for (const PendingChange& change : data.changes) {
            if (change.kind == rsModified) previousOf[change.slot] = change.previous;
        }
        for (std::size_t s = 0; s < data.slots.size(); ++s) {
            const Slot& slot = data.slots[s];
            if (slot.dropped) continue;
            const Row* previous = nullptr;
            if (slot.state == rsModified && previousOf[s] != PendingChange::kNone) {
                previous = &data.slots[previousOf[s]].values;
            }
            EncodeRow(w, data.columns, slot.state, slot.values, previous);
            ++rows;
        }
    } else {
        for (std::uint32_t s : data.order) {
            EncodeRow(w, data.columns, rsOrdinary, data.slots[s].values, nullptr);
            ++rows;
        }
    }
    w.PatchU32(14, rows);
    return out;
}

namespace {

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    void Seek(std::size_t at) {
        if (at > bytes_.size()) Fail("the file ends early");
        pos_ = at;
    }
    std::uint64_t Int(std::size_t size) {
        Need(size);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += size;
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Int(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Int(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Int(4)); }
    std::string_view Bytes(std::size_t size) {
        Need(size);
        const std::string_view out = bytes_.substr(pos_, size);
        pos_ += size;
        return out;
    }
    void Need(std::size_t size) const {
        if (size > Remaining()) Fail("the file ends early");
    }
    [[noreturn]] static void Fail(const std::string& reason) {
        throw BadFileError("Not a valid diary file: " + reason);
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

std::int64_t SignExtend(std::uint64_t v, std::size_t size) {
    if (size >= 8) return static_cast<std::int64_t>(v);
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

// Reads the length prefix of a varying value; -1 for a negative length.
std::int64_t ReadPrefix(Reader& r, std::uint32_t width) {
    if (width != 1 && width != 2 && width != 4) Reader::Fail("unsupported length prefix");
    const std::uint64_t raw = r.Int(width);
    return width == 4 ? SignExtend(raw, 4) : static_cast<std::int64_t>(raw);
}

// Reads one attribute value and returns its encoded bytes.
std::string_view ReadAttributeValue(Reader& r, std::uint32_t typeCode) {
    const std::size_t start = r.Position();
    const std::uint32_t size = typecode::SizeOf(typeCode);
    const auto readOne = [&](std::uint32_t code) {
        if (code & typecode::kVarying) {
            const std::int64_t n = ReadPrefix(r, typecode::SizeOf(code));
            if (n > 0) r.Bytes(static_cast<std::size_t>(n));
        } else {
            r.Bytes(typecode::SizeOf(code));
        }
    };
    if (typeCode & typecode::kArray) {
        const std::uint32_t element = typeCode & ~typecode::kArray;
        if (size == 0) Reader::Fail("an attribute array of empty elements");
        const std::uint32_t count = r.U32();
        // Every element takes at least its size or its prefix.
        if (static_cast<std::uint64_t>(count) * size > r.Remaining()) Reader::Fail("the file ends early");
        for (std::uint32_t i = 0; i < count; ++i) readOne(element);
    } else {
        readOne(typeCode);
    }
    const std::size_t end = r.Position();
    r.Seek(start);
    return r.Bytes(end - start);
}

void CheckColumnType(const Column& column) {
    const std::uint32_t code = column.typeCode;
    const std::uint32_t size = typecode::SizeOf(code);
    const bool varying = (code & typecode::kVarying) != 0;
    bool ok = (code & typecode::kArray) == 0;
    if (column.IsInteger()) ok = ok && !varying && (size == 1 || size == 2 || size == 4 || size == 8);
    else if (column.IsDateTime()) ok = ok && !varying && size == 8;
    else if (column.IsText() || column.IsBytes()) ok = ok && varying && (size == 1 || size == 2 || size == 4);
    else ok = false;
    if (!ok) Reader::Fail("column '" + column.name + "' has a type this program does not read");
}

Column ReadColumn(Reader& r) {
    Column column;
    const std::uint8_t nameLength = r.U8();
    const std::string_view name = r.Bytes(nameLength);
    column.name = std::string(name.substr(0, kMaxNameLength));
    column.typeCode = r.U32();
    column.flags = r.U16();
    const std::uint16_t attributeCount = r.U16();
    bool hasWidth = false;
    for (std::uint16_t a = 0; a < attributeCount; ++a) {
        Attribute attribute;
        attribute.name = std::string(r.Bytes(r.U8()));
        attribute.typeCode = r.U32();
        attribute.value = std::string(ReadAttributeValue(r, attribute.typeCode));
        if (attribute.name == "WIDTH") {
            const std::uint32_t cls = typecode::ClassOf(attribute.typeCode);
            const std::uint32_t size = typecode::SizeOf(attribute.typeCode);
            const bool plainInteger = (cls == typecode::kSignedClass || cls == typecode::kUnsignedClass) &&
                                      (attribute.typeCode & (typecode::kVarying | typecode::kArray)) == 0 &&
                                      size >= 1 && size <= 4;
            if (!plainInteger) Reader::Fail("column '" + column.name + "' has a bad width");
            std::uint64_t width = 0;
            for (std::size_t i = 0; i < size; ++i) {
                width |= static_cast<std::uint64_t>(static_cast<unsigned char>(attribute.value[i])) << (8 * i);
            }
            std::int64_t signedWidth = cls == typecode::kSignedClass ? SignExtend(width, size)
                                                                     : static_cast<std::int64_t>(width);
            column.width = static_cast<int>(std::clamp<std::int64_t>(signedWidth, 0, 0x7FFFFFFF));
            hasWidth = true;
        }
        column.attributes.push_back(std::move(attribute));
    }
    CheckColumnType(column);
    if (column.IsText() && !hasWidth) Reader::Fail("text column '" + column.name + "' has no width");
    return column;
}

Value ReadValue(Reader& r, const Column& column) {
    const std::uint32_t size = typecode::SizeOf(column.typeCode);
    if (column.IsInteger()) {
        const std::uint64_t raw = r.Int(size);
        if (column.TypeClass() == typecode::kSignedClass) return SignExtend(raw, size);
        return static_cast<std::int64_t>(raw);
    }
    if (column.IsDateTime()) {
        const std::uint64_t bits = r.Int(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        const auto stamp = RoundHalfEven(value);
        if (!stamp) Reader::Fail("column '" + column.name + "' holds a date that is not a number");
        return *stamp;
    }
    const std::int64_t n = ReadPrefix(r, size);
    if (n < 0) {
        if (column.IsBytes()) return Value{};
        Reader::Fail("a text value has a negative length");
    }
    std::string_view bytes = r.Bytes(static_cast<std::size_t>(n));
    if (column.IsText()) {
        // A value ending in a zero byte is the text before it.
        if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
        if (bytes.size() > static_cast<std::size_t>(column.width)) {
            Reader::Fail("a value of column '" + column.name + "' is longer than its width");
        }
    }
    return std::string(bytes);
}

// The records shown, in table order: ordinary and inserted rows where they
// stand, a modified record at the place of its first version.
std::vector<std::uint32_t> VisibleOrder(const TableData& data) {
    const std::size_t n = data.slots.size();
    std::vector<std::uint32_t> newer(n, PendingChange::kNone);
    std::vector<bool> isNewer(n, false);
    for (const PendingChange& change : data.changes) {
        if (change.kind == rsModified && change.previous != PendingChange::kNone &&
            change.previous != change.slot) {
            newer[change.previous] = change.slot;
            isNewer[change.slot] = true;
        }
    }
    std::vector<bool> shown(n, false);
    std::vector<std::uint32_t> order;
    const auto show = [&](std::uint32_t s) {
        if (!shown[s]) {
            shown[s] = true;
            order.push_back(s);
        }
    };
    for (std::uint32_t s = 0; s < n; ++s) {
        const std::uint8_t state = data.slots[s].state;
        if (state == rsOrdinary || state == rsInserted) {
            show(s);
        } else if (state == rsModified && !isNewer[s]) {
            show(s);
        } else if (state == rsPreviousVersion) {
            std::uint32_t t = s;
            for (std::size_t steps = 0; steps <= n && data.slots[t].state == rsPreviousVersion &&
                                        newer[t] != PendingChange::kNone;
                 ++steps) {
                t = newer[t];
            }
            if (data.slots[t].state == rsModified) show(t);
        }
    }
    return order;
}

}  // namespace

TableData DecodePacket(std::string_view bytes) {
    if (bytes.empty()) Reader::Fail("the file is empty");
    Reader r(bytes);
    const std::uint32_t signature = r.U32();
    const std::uint16_t major = r.U16();
    const std::uint16_t minor = r.U16();
    if (signature == kSignature) {
        if (major > 3 || minor > 3) Reader::Fail("unsupported format version");
    } else if (signature != kAltSignature) {
        Reader::Fail("unknown signature");
    }
    const std::uint32_t headerSize = r.U32();
    const std::uint16_t columnCount = r.U16();
    const std::uint32_t rowCount = r.U32();
    const std::uint32_t flags = r.U32();
    r.U16();  // metadata size: rows are found by reading on instead
    if ((flags & kHasMetadata) == 0) Reader::Fail("the packet has no column descriptions");
    if (headerSize < kHeaderSize) Reader::Fail("bad header size");
    r.Seek(headerSize);
    if (columnCount == 0) Reader::Fail("the packet has no columns");

    TableData data;
    data.columns.reserve(columnCount);
    for (std::uint16_t c = 0; c < columnCount; ++c) data.columns.push_back(ReadColumn(r));

    const std::uint16_t attributeCount = r.U16();
    for (std::uint16_t a = 0; a < attributeCount; ++a) {
        const std::string_view name = r.Bytes(r.U8());
        const std::uint32_t typeCode = r.U32();
        const std::string_view value = ReadAttributeValue(r, typeCode);
        if (name != kChangeLog) continue;
        const std::uint32_t cls = typecode::ClassOf(typeCode);
        const bool intArray = (typeCode & typecode::kArray) && !(typeCode & typecode::kVarying) &&
                              typecode::SizeOf(typeCode) == 4 &&
                              (cls == typecode::kSignedClass || cls == typecode::kUnsignedClass);
        Reader values(value);
        const std::uint32_t count = intArray ? values.U32() : 0;
        if (count < 3) Reader::Fail("bad change log");
        data.changes.clear();
        for (std::uint32_t i = 0; i + 3 <= count; i += 3) {
            const std::uint32_t row = values.U32();
            const std::uint32_t previous = values.U32();
            const std::uint32_t kind = values.U32();
            if (row == 0 || row > rowCount || previous > rowCount) {
                Reader::Fail("the change log names a row that is not there");
            }
            data.changes.push_back({row - 1, previous == 0 ? PendingChange::kNone : previous - 1,
                                    static_cast<std::uint8_t>(kind & 0xFF)});
        }
    }

    const std::size_t statusBytes = (data.columns.size() + 3) / 4;
    const std::size_t smallestRow = 1 + statusBytes;
    if (static_cast<std::uint64_t>(rowCount) * smallestRow > r.Remaining()) {
        Reader::Fail("the file ends early");
    }
    std::unordered_map<std::uint32_t, std::uint32_t> previousOf;
    for (const PendingChange& change : data.changes) {
        if (change.kind == rsModified && change.previous != PendingChange::kNone) {
            previousOf[change.slot] = change.previous;
        }
    }
    data.slots.resize(rowCount);
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        Slot& slot = data.slots[i];
        slot.state = r.U8();
        const std::string_view status = r.Bytes(statusBytes);
        slot.values.resize(data.columns.size());
        for (std::size_t j = 0; j < data.columns.size(); ++j) {
            const int bits = (static_cast<unsigned char>(status[j / 4]) >> (2 * (j % 4))) & 3;
            if (bits == 0) {
                slot.values[j] = ReadValue(r, data.columns[j]);
            } else if (bits == 2) {
                // Unchanged: the value of the previous version, when that is
                // an earlier row of this packet.
                const auto it = previousOf.find(i);
                if (it != previousOf.end() && it->second < i) {
                    slot.values[j] = data.slots[it->second].values[j];
                }
            }
        }
    }
    data.order = VisibleOrder(data);
    return data;
}

}  // namespace dovrel
