#include "store/packet.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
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
// What reading may set aside beyond three times the file's size.
constexpr std::uint64_t kMemorySlack = 64u << 20;
constexpr std::string_view kChangeLog = "CHANGE_LOG";

// Column attributes are written in this order; others are not written.
constexpr std::array<std::string_view, 4> kAttributeOrder = {"SUBTYPE", "DECIMALS", "WIDTH", "CALCULATED"};

// Collects the packet in pieces and hands them to the sink in batches.
// Small pieces are copied into blocks; larger values are passed by
// reference, so attachment bytes are never copied before the write. A batch
// holds at most kBatch bytes, a large value spread over several: the kernel
// takes a write of a megabyte or less into the file's cache at full speed,
// while larger ones make it look for larger runs of free memory, which can
// cost several times the copy.
class Writer {
public:
    explicit Writer(OutputSink& sink) : sink_(sink) { StartBlock(); }
    void U8(std::uint8_t v) {
        const char c = static_cast<char>(v);
        Small(std::string_view(&c, 1));
    }
    void Int(std::uint64_t v, std::size_t size) {
        char bytes[8];
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        Small(std::string_view(bytes, size));
    }
    void Bytes(std::string_view bytes) {
        if (bytes.size() < kDirect) {
            Small(bytes);
            return;
        }
        CloseBlock();
        while (!bytes.empty()) {
            if (pending_ >= kBatch) Flush();
            const std::size_t take = std::min(bytes.size(), kBatch - pending_);
            pieces_.push_back(bytes.substr(0, take));
            pending_ += take;
            bytes.remove_prefix(take);
        }
        if (pending_ >= kBatch || pieces_.size() >= kMaxPieces) Flush();
        StartBlock();
    }
    void Flush() {
        CloseBlock();
        if (!pieces_.empty()) sink_.WriteAll(pieces_);
        pieces_.clear();
        pending_ = 0;
        // The blocks are used again from the first, keeping their storage:
        // memory given back and asked for again at every batch costs a page
        // fault a page.
        current_ = 0;
        blocks_.front().clear();
        blockStart_ = 0;
        blockClosed_ = false;
    }

private:
    static constexpr std::size_t kDirect = 4096;
    static constexpr std::size_t kBlock = 64 * 1024;
    static constexpr std::size_t kBatch = 1024 * 1024;
    static constexpr std::size_t kMaxPieces = 1024;

    // Bytes shorter than kDirect: copied to the open block, which becomes a
    // piece once it is full.
    void Small(std::string_view bytes) {
        std::string& block = blocks_[current_];
        block.append(bytes);
        if (block.size() >= kBlock) {
            CloseBlock();
            if (pending_ >= kBatch || pieces_.size() >= kMaxPieces) Flush();
            StartBlock();
        }
    }
    void StartBlock() {
        if (!blocks_.empty() && !blockClosed_) return;
        if (!blocks_.empty()) ++current_;
        if (current_ == blocks_.size()) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock + kDirect);
        }
        blocks_[current_].clear();
        blockStart_ = 0;
        blockClosed_ = false;
    }
    // Hands the bytes added to the current block on as a piece of their own;
    // the block keeps its storage until the flush and takes no more bytes.
    void CloseBlock() {
        std::string& block = blocks_[current_];
        if (block.size() > blockStart_) {
            pieces_.emplace_back(block.data() + blockStart_, block.size() - blockStart_);
            pending_ += block.size() - blockStart_;
        }
        blockStart_ = block.size();
        blockClosed_ = true;
    }

    OutputSink& sink_;
    std::deque<std::string> blocks_;  // a deque keeps earlier blocks in place
    std::size_t current_ = 0;         // the block being filled
    std::vector<std::string_view> pieces_;
    std::size_t blockStart_ = 0;
    bool blockClosed_ = false;
    std::size_t pending_ = 0;
};

void PutInt(std::string& out, std::uint64_t v, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PatchInt(std::string& out, std::size_t at, std::uint64_t v, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Text is stored up to its first zero byte.
std::string_view TextPart(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::uint64_t PrefixLimit(std::uint32_t prefixWidth) {
    return prefixWidth >= 4 ? 0x7FFFFFFF : (std::uint64_t{1} << (8 * prefixWidth)) - 1;
}

// Whether a value is written as null (an empty byte value is).
bool WrittenAsNull(const TableData& data, std::uint32_t slot, std::size_t c) {
    if (data.IsNull(slot, c)) return true;
    return data.columns[c].IsBytes() && data.Bytes(slot, c).empty();
}

bool IsStringColumn(const Column& column) { return column.IsText() || column.IsBytes(); }

bool SameWrittenValue(const TableData& data, std::size_t c, std::uint32_t a, std::uint32_t b) {
    if (WrittenAsNull(data, a, c) || WrittenAsNull(data, b, c)) return false;
    if (data.columns[c].IsText()) return TextPart(data.Bytes(a, c)) == TextPart(data.Bytes(b, c));
    if (IsStringColumn(data.columns[c])) return data.Bytes(a, c) == data.Bytes(b, c);
    return data.Int(a, c) == data.Int(b, c);
}

void EncodeValue(Writer& w, const TableData& data, std::uint32_t slot, std::size_t c) {
    const Column& column = data.columns[c];
    const std::uint32_t size = typecode::SizeOf(column.typeCode);
    if (column.IsInteger()) {
        w.Int(static_cast<std::uint64_t>(data.Int(slot, c)), size);
    } else if (column.IsDateTime()) {
        const double stamp = static_cast<double>(data.Int(slot, c));
        std::uint64_t bits = 0;
        std::memcpy(&bits, &stamp, sizeof bits);
        w.Int(bits, 8);
    } else if (column.IsText()) {
        std::string_view text = TextPart(data.Bytes(slot, c));
        text = text.substr(0, std::min<std::uint64_t>(text.size(), PrefixLimit(size)));
        if (text.empty()) {
            w.Int(1, size);
            w.U8(0);
        } else {
            w.Int(text.size(), size);
            w.Bytes(text);
        }
    } else {
        std::string_view bytes = data.Bytes(slot, c);
        bytes = bytes.substr(0, std::min<std::uint64_t>(bytes.size(), PrefixLimit(size)));
        w.Int(bytes.size(), size);
        w.Bytes(bytes);
    }
}

void EncodeRow(Writer& w, const TableData& data, std::uint8_t state, std::uint32_t slot, std::uint32_t previous) {
    const std::size_t columnCount = data.columns.size();
    std::array<std::uint8_t, 64> small{};
    std::string large;
    std::uint8_t* status = small.data();
    const std::size_t statusBytes = (columnCount + 3) / 4;
    if (statusBytes > small.size()) {
        large.assign(statusBytes, '\0');
        status = reinterpret_cast<std::uint8_t*>(large.data());
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        const int shift = static_cast<int>(2 * (c % 4));
        if (WrittenAsNull(data, slot, c)) {
            status[c / 4] = static_cast<std::uint8_t>(status[c / 4] | (1 << shift));
        } else if (previous != PendingChange::kNone && SameWrittenValue(data, c, slot, previous)) {
            status[c / 4] = static_cast<std::uint8_t>(status[c / 4] | (2 << shift));
        }
    }
    w.U8(state);
    w.Bytes(std::string_view(reinterpret_cast<const char*>(status), statusBytes));
    for (std::size_t c = 0; c < columnCount; ++c) {
        if (((status[c / 4] >> (2 * (c % 4))) & 3) == 0) EncodeValue(w, data, slot, c);
    }
}

void EncodeColumn(std::string& out, const Column& column) {
    const std::string_view name = std::string_view(column.name).substr(0, kMaxNameLength);
    out += static_cast<char>(name.size());
    out += name;
    PutInt(out, column.typeCode, 4);
    PutInt(out, column.flags, 2);
    const std::size_t countAt = out.size();
    PutInt(out, 0, 2);
    std::uint16_t count = 0;
    for (const std::string_view wanted : kAttributeOrder) {
        const auto it = std::find_if(column.attributes.begin(), column.attributes.end(),
                                     [&](const Attribute& a) { return a.name == wanted; });
        if (it == column.attributes.end()) continue;
        out += static_cast<char>(it->name.size());
        out += it->name;
        PutInt(out, it->typeCode, 4);
        out += it->value;
        ++count;
    }
    PatchInt(out, countAt, count, 2);
}

}  // namespace

void EncodePacketTo(const TableData& data, OutputSink& sink) {
    const bool pending = !data.changes.empty();
    // Row numbers (from 1) of the versions written, for the change log.
    std::vector<std::uint32_t> rowOf;
    std::uint32_t rowCount = 0;
    if (pending) {
        rowOf.assign(data.versions.size(), 0);
        for (std::size_t s = 0; s < data.versions.size(); ++s) {
            if (!data.versions[s].dropped) rowOf[s] = ++rowCount;
        }
    } else {
        rowCount = static_cast<std::uint32_t>(data.order.size());
    }

    std::string meta;
    PutInt(meta, kSignature, 4);
    PutInt(meta, 1, 2);
    PutInt(meta, 0, 2);
    PutInt(meta, kHeaderSize, 4);
    PutInt(meta, data.columns.size(), 2);
    PutInt(meta, rowCount, 4);
    PutInt(meta, 0, 4);  // packet flags, patched below
    PutInt(meta, 0, 2);  // metadata size, patched below
    for (const Column& column : data.columns) EncodeColumn(meta, column);
    if (pending) {
        PutInt(meta, 1, 2);
        meta += static_cast<char>(kChangeLog.size());
        meta += kChangeLog;
        PutInt(meta, kChangeLogType, 4);
        PutInt(meta, 3 * data.changes.size(), 4);
        for (const PendingChange& change : data.changes) {
            PutInt(meta, rowOf[change.slot], 4);
            PutInt(meta, change.previous == PendingChange::kNone ? 0 : rowOf[change.previous], 4);
            PutInt(meta, change.kind, 4);
        }
    } else {
        PutInt(meta, 0, 2);
    }
    std::uint32_t flags = kHasMetadata;
    if (meta.size() <= 0xFFFF) {
        flags |= kMetadataSize;
        PatchInt(meta, 22, meta.size(), 2);
    }
    PatchInt(meta, 18, flags, 4);

    Writer w(sink);
    w.Bytes(meta);
    if (pending) {
        std::vector<std::uint32_t> previousOf(data.versions.size(), PendingChange::kNone);
        for (const PendingChange& change : data.changes) {
            if (change.kind == rsModified) previousOf[change.slot] = change.previous;
        }
        for (std::uint32_t s = 0; s < data.versions.size(); ++s) {
            const Slot& slot = data.versions[s];
            if (slot.dropped) continue;
            const std::uint32_t previous = slot.state == rsModified ? previousOf[s] : PendingChange::kNone;
            EncodeRow(w, data, slot.state, s, previous);
        }
    } else {
        for (std::uint32_t s : data.order) EncodeRow(w, data, rsOrdinary, s, PendingChange::kNone);
    }
    w.Flush();
}

std::string EncodePacket(const TableData& data) {
    std::string out;
    StringSink sink(out);
    EncodePacketTo(data, sink);
    return out;
}

namespace {

[[noreturn]] void Fail(const std::string& reason) { throw BadFileError("Not a valid diary file: " + reason); }

// The bytes of a packet: a block that holds them all, or a stream read in
// one pass. Every read is checked against the bytes left. The bytes of values
// are kept where the table can point at them: in the block, or (for a stream)
// in a block of their own filled as they are read.
class Source {
public:
    // Reads `memory`; `block`, when given, holds it and is kept by the table.
    explicit Source(std::string_view memory, std::shared_ptr<const ByteBlock> block = nullptr)
        : memory_(memory),
          total_(memory.size()),
          block_(std::move(block)),
          inPlace_(block_ != nullptr) {}
    Source(int fd, std::uint64_t size) : fd_(fd), total_(size) {}

    std::uint64_t Remaining() const { return total_ - consumed_; }
    std::uint64_t Total() const { return total_; }

    // The next n bytes; the view is valid until the next read.
    std::string_view Take(std::size_t n) {
        if (n > Remaining()) Fail("the file ends early");
        if (fd_ < 0) {
            const std::string_view out = memory_.substr(consumed_, n);
            consumed_ += n;
            return out;
        }
        Fill(n);
        const std::string_view out(window_.data() + begin_, n);
        begin_ += n;
        consumed_ += n;
        return out;
    }

    std::uint64_t Int(std::size_t size) {
        const std::string_view bytes = Take(size);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Int(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Int(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Int(4)); }

    // Bytes just taken, as a value the table keeps: where they stand in the
    // block, or copied to the stream's value block.
    std::string_view Keep(std::string_view bytes) {
        if (inPlace_ || bytes.empty()) return bytes;
        char* at = ValueSpace(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        return {at, bytes.size()};
    }

    // The next n bytes as a value the table keeps; large values are read
    // from the stream straight into place.
    std::string_view TakeKept(std::size_t n) {
        if (n > Remaining()) Fail("the file ends early");
        if (fd_ < 0 || n <= kWindow) return Keep(Take(n));
        char* at = ValueSpace(n);
        const std::size_t buffered = std::min(n, end_ - begin_);
        std::memcpy(at, window_.data() + begin_, buffered);
        begin_ += buffered;
        std::size_t done = buffered;
        while (done < n) {
            const ssize_t got = ::read(fd_, at + done, n - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw BadFileError("Cannot read the diary file");
            if (got == 0) Fail("the file ends early");
            done += static_cast<std::size_t>(got);
        }
        consumed_ += n;
        return {at, n};
    }

    // The block the kept values point into, if any was needed.
    std::shared_ptr<const ByteBlock> Block() const { return block_; }

    void Skip(std::uint64_t n) {
        while (n > 0) {
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kWindow));
            Take(step);
            n -= step;
        }
    }

private:
    static constexpr std::size_t kWindow = 1 << 20;

    // Room for n bytes of values. The values of a packet never add up to
    // more than the packet, so a value block of its size takes them all; it
    // is set aside on the first value and only what is written gets memory.
    char* ValueSpace(std::size_t n) {
        if (values_ == nullptr) {
            values_ = std::make_shared<ByteBlock>(static_cast<std::size_t>(total_));
            block_ = values_;
        }
        if (n > values_->Size() - valuesUsed_) Fail("the file ends early");
        char* at = values_->Data() + valuesUsed_;
        valuesUsed_ += n;
        return at;
    }

    void Fill(std::size_t n) {
        if (end_ - begin_ >= n) return;
        if (begin_ > 0) {
            std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (window_.size() < std::max(n, kWindow)) window_.resize(std::max(n, kWindow));
        while (end_ < n) {
            const ssize_t got = ::read(fd_, window_.data() + end_, window_.size() - end_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw BadFileError("Cannot read the diary file");
            if (got == 0) Fail("the file ends early");
            end_ += static_cast<std::size_t>(got);
        }
    }

    std::string_view memory_;
    int fd_ = -1;
    std::uint64_t total_ = 0;
    std::uint64_t consumed_ = 0;
    std::string window_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::shared_ptr<const ByteBlock> block_;
    bool inPlace_ = false;               // the bytes read are in `block_`
    std::shared_ptr<ByteBlock> values_;  // a stream's values
    std::size_t valuesUsed_ = 0;
};

std::int64_t SignExtend(std::uint64_t v, std::size_t size) {
    if (size >= 8) return static_cast<std::int64_t>(v);
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

std::int64_t DecodePrefix(std::uint64_t raw, std::uint32_t width) {
    return width == 4 ? SignExtend(raw, 4) : static_cast<std::int64_t>(raw);
}

void CheckPrefixWidth(std::uint32_t width) {
    if (width != 1 && width != 2 && width != 4) Fail("unsupported length prefix");
}

// Reads one attribute value and returns its encoded bytes.
std::string ReadAttributeValue(Source& r, std::uint32_t typeCode) {
    std::string raw;
    const auto take = [&](std::size_t n) {
        const std::string_view bytes = r.Take(n);
        raw.append(bytes);
        return bytes;
    };
    const auto readOne = [&](std::uint32_t code) {
        const std::uint32_t size = typecode::SizeOf(code);
        if (code & typecode::kVarying) {
            CheckPrefixWidth(size);
            const std::string_view prefix = take(size);
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < size; ++i) {
                v |= static_cast<std::uint64_t>(static_cast<unsigned char>(prefix[i])) << (8 * i);
            }
            const std::int64_t n = DecodePrefix(v, size);
            if (n > 0) take(static_cast<std::size_t>(n));
        } else {
            take(size);
        }
    };
    if (typeCode & typecode::kArray) {
        const std::uint32_t element = typeCode & ~typecode::kArray;
        const std::uint32_t size = typecode::SizeOf(element);
        if (size == 0) Fail("an attribute array of empty elements");
        const std::string_view countBytes = take(4);
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < 4; ++i)
            count |= static_cast<std::uint32_t>(static_cast<unsigned char>(countBytes[i])) << (8 * i);
        // Every element takes at least its size or its prefix.
        if (static_cast<std::uint64_t>(count) * size > r.Remaining()) Fail("the file ends early");
        for (std::uint32_t i = 0; i < count; ++i) readOne(element);
    } else {
        readOne(typeCode);
    }
    return raw;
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
    if (!ok) Fail("column '" + column.name + "' has a type this program does not read");
}

int WidthOf(const Column& column, const Attribute& attribute) {
    const std::uint32_t cls = typecode::ClassOf(attribute.typeCode);
    const std::uint32_t size = typecode::SizeOf(attribute.typeCode);
    const bool plainInteger = (cls == typecode::kSignedClass || cls == typecode::kUnsignedClass) &&
                              (attribute.typeCode & (typecode::kVarying | typecode::kArray)) == 0 && size >= 1 &&
                              size <= 4 && attribute.value.size() == size;
    if (!plainInteger) Fail("column '" + column.name + "' has a bad width");
    std::uint64_t width = 0;
    for (std::size_t i = 0; i < size; ++i) {
        width |= static_cast<std::uint64_t>(static_cast<unsigned char>(attribute.value[i])) << (8 * i);
    }
    const std::int64_t value =
        cls == typecode::kSignedClass ? SignExtend(width, size) : static_cast<std::int64_t>(width);
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 0x7FFFFFFF));
}

Column ReadColumn(Source& r) {
    Column column;
    const std::uint8_t nameLength = r.U8();
    column.name = std::string(r.Take(nameLength).substr(0, kMaxNameLength));
    column.typeCode = r.U32();
    column.flags = r.U16();
    const std::uint16_t attributeCount = r.U16();
    bool hasWidth = false;
    for (std::uint16_t a = 0; a < attributeCount; ++a) {
        Attribute attribute;
        attribute.name = std::string(r.Take(r.U8()));
        attribute.typeCode = r.U32();
        attribute.value = ReadAttributeValue(r, attribute.typeCode);
        if (attribute.name == "WIDTH") {
            column.width = WidthOf(column, attribute);
            hasWidth = true;
        }
        column.attributes.push_back(std::move(attribute));
    }
    CheckColumnType(column);
    if (column.IsText() && !hasWidth) Fail("text column '" + column.name + "' has no width");
    return column;
}

void ReadValue(Source& r, TableData& data, std::uint32_t slot, std::size_t c) {
    const Column& column = data.columns[c];
    ColumnValues& values = data.values[c];
    const std::uint32_t size = typecode::SizeOf(column.typeCode);
    if (column.IsInteger()) {
        const std::uint64_t raw = r.Int(size);
        values.ints[slot] =
            column.TypeClass() == typecode::kSignedClass ? SignExtend(raw, size) : static_cast<std::int64_t>(raw);
        values.present[slot] = 1;
        return;
    }
    if (column.IsDateTime()) {
        const std::uint64_t bits = r.Int(8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        const auto stamp = RoundHalfEven(value);
        if (!stamp) Fail("column '" + column.name + "' holds a date that is not a number");
        values.ints[slot] = *stamp;
        values.present[slot] = 1;
        return;
    }
    const std::int64_t n = DecodePrefix(r.Int(size), size);
    if (n < 0) {
        if (column.IsBytes()) return;  // a negative length: no bytes, null
        Fail("a text value has a negative length");
    }
    if (column.IsText()) {
        // A value ending in a zero byte is the text before it.
        if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(column.width) + 1) {
            Fail("a value of column '" + column.name + "' is longer than its width");
        }
        std::string_view bytes = r.Take(static_cast<std::size_t>(n));
        if (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
        if (bytes.size() > static_cast<std::size_t>(column.width)) {
            Fail("a value of column '" + column.name + "' is longer than its width");
        }
        values.bytes[slot] = ByteValue::InBlock(r.Keep(bytes));
    } else {
        values.bytes[slot] = ByteValue::InBlock(r.TakeKept(static_cast<std::size_t>(n)));
    }
    values.present[slot] = 1;
}

// The records shown, in table order: ordinary and inserted rows where they
// stand, a modified record at the place of its first version.
std::vector<std::uint32_t> VisibleOrder(const TableData& data) {
    const std::size_t n = data.versions.size();
    std::vector<std::uint32_t> newer(n, PendingChange::kNone);
    std::vector<bool> isNewer(n, false);
    for (const PendingChange& change : data.changes) {
        if (change.kind == rsModified && change.previous != PendingChange::kNone && change.previous != change.slot) {
            newer[change.previous] = change.slot;
            isNewer[change.slot] = true;
        }
    }
    std::vector<bool> shown(n, false);
    std::vector<std::uint32_t> order;
    order.reserve(n);
    const auto show = [&](std::uint32_t s) {
        if (!shown[s]) {
            shown[s] = true;
            order.push_back(s);
        }
    };
    for (std::uint32_t s = 0; s < n; ++s) {
        const std::uint8_t state = data.versions[s].state;
        if (state == rsOrdinary || state == rsInserted) {
            show(s);
        } else if (state == rsModified && !isNewer[s]) {
            show(s);
        } else if (state == rsPreviousVersion) {
            std::uint32_t t = s;
            for (std::size_t steps = 0;
                 steps <= n && data.versions[t].state == rsPreviousVersion && newer[t] != PendingChange::kNone;
                 ++steps) {
                t = newer[t];
            }
            if (data.versions[t].state == rsModified) show(t);
        }
    }
    return order;
}

TableData Decode(Source& r) {
    if (r.Remaining() == 0) Fail("the file is empty");
    const std::uint32_t signature = r.U32();
    const std::uint16_t major = r.U16();
    const std::uint16_t minor = r.U16();
    if (signature == kSignature) {
        if (major > 3 || minor > 3) Fail("unsupported format version");
    } else if (signature != kAltSignature) {
        Fail("unknown signature");
    }
    const std::uint32_t headerSize = r.U32();
    const std::uint16_t columnCount = r.U16();
    const std::uint32_t rowCount = r.U32();
    const std::uint32_t flags = r.U32();
    r.U16();  // metadata size: the rows are found by reading on instead
    if ((flags & kHasMetadata) == 0) Fail("the packet has no column descriptions");
    if (headerSize < kHeaderSize) Fail("bad header size");
    r.Skip(headerSize - kHeaderSize);
    if (columnCount == 0) Fail("the packet has no columns");

    std::vector<Column> columns;
    columns.reserve(columnCount);
    for (std::uint16_t c = 0; c < columnCount; ++c) columns.push_back(ReadColumn(r));
    TableData data(std::move(columns));

    const std::uint16_t attributeCount = r.U16();
    for (std::uint16_t a = 0; a < attributeCount; ++a) {
        const std::string name(r.Take(r.U8()));
        const std::uint32_t typeCode = r.U32();
        const std::string value = ReadAttributeValue(r, typeCode);
        if (name != kChangeLog) continue;
        const std::uint32_t cls = typecode::ClassOf(typeCode);
        const bool intArray = (typeCode & typecode::kArray) && !(typeCode & typecode::kVarying) &&
                              typecode::SizeOf(typeCode) == 4 &&
                              (cls == typecode::kSignedClass || cls == typecode::kUnsignedClass);
        Source values(value);
        const std::uint32_t count = intArray ? values.U32() : 0;
        if (count < 3) Fail("bad change log");
        data.changes.clear();
        data.changes.reserve(count / 3);
        for (std::uint32_t i = 0; i + 3 <= count; i += 3) {
            const std::uint32_t row = values.U32();
            const std::uint32_t previous = values.U32();
            const std::uint32_t kind = values.U32();
            if (row == 0 || row > rowCount || previous > rowCount) Fail("the change log names a row that is not there");
            data.changes.push_back(
                {row - 1, previous == 0 ? PendingChange::kNone : previous - 1, static_cast<std::uint8_t>(kind & 0xFF)});
        }
    }

    const std::size_t statusBytes = (data.columns.size() + 3) / 4;
    if (static_cast<std::uint64_t>(rowCount) * (1 + statusBytes) > r.Remaining()) Fail("the file ends early");
    // A row of nulls takes a few bytes in the file but a slot in every column
    // in memory. Reading stays within a small multiple of the file's size:
    // a file of almost nothing but empty rows is no diary and is refused
    // before anything is set aside for it.
    std::uint64_t rowMemory = sizeof(Slot) + sizeof(std::uint32_t);
    for (const Column& column : data.columns) {
        rowMemory += 1 + (column.IsText() || column.IsBytes() ? sizeof(ByteValue) : sizeof(std::int64_t));
    }
    if (static_cast<std::uint64_t>(rowCount) * rowMemory > 3 * r.Total() + kMemorySlack) {
        Fail("the file holds more records than its size allows");
    }
    std::unordered_map<std::uint32_t, std::uint32_t> previousOf;
    for (const PendingChange& change : data.changes) {
        if (change.kind == rsModified && change.previous != PendingChange::kNone) {
            previousOf[change.slot] = change.previous;
        }
    }
    data.Reserve(rowCount);
    std::string status;
    for (std::uint32_t i = 0; i < rowCount; ++i) {
        const std::uint32_t slot = data.AddSlot(r.U8());
        status.assign(r.Take(statusBytes));
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            const int bits = (static_cast<unsigned char>(status[c / 4]) >> (2 * (c % 4))) & 3;
            if (bits == 0) {
                ReadValue(r, data, slot, c);
            } else if (bits == 2) {
                // Unchanged: the value of the previous version, when that is
                // an earlier row of this packet.
                const auto it = previousOf.find(i);
                if (it != previousOf.end() && it->second < i) data.CopyValue(slot, it->second, c);
            }
        }
    }
    data.order = VisibleOrder(data);
    if (auto block = r.Block()) data.blocks.push_back(std::move(block));
    return data;
}

}  // namespace

TableData DecodePacket(std::string_view bytes) {
    auto block = std::make_shared<ByteBlock>(bytes.size());
    if (!bytes.empty()) std::memcpy(block->Data(), bytes.data(), bytes.size());
    Source source(std::string_view(block->Data(), bytes.size()), block);
    return Decode(source);
}

namespace {

// Reads bytes [from, to) of the file behind `fd` into the same place of
// `into`; returns how many there were (fewer where the file ends early) and
// sets `error` when reading fails.
std::size_t ReadRange(int fd, char* into, std::size_t from, std::size_t to, int& error) {
    std::size_t at = from;
    while (at < to) {
        const ssize_t got = ::pread(fd, into + at, to - at, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) break;
        at += static_cast<std::size_t>(got);
    }
    return at - from;
}

// Reads the first `size` bytes of the file behind `fd` into `into` and
// returns how many the file had. Most of the cost is the first touch of the
// fresh memory, which two threads get through much faster than one: a large
// file is read by two, each filling its half of the block.
std::size_t ReadFileInto(int fd, char* into, std::size_t size) {
    constexpr std::size_t kTwoThreadsFrom = std::size_t{16} << 20;
    constexpr std::size_t kAlign = std::size_t{2} << 20;
    std::size_t half = size;
    std::size_t got[2] = {0, 0};
    int errors[2] = {0, 0};
    if (size >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1) {
        half = (size / 2 + kAlign - 1) / kAlign * kAlign;
        try {
            std::thread second([&] { got[1] = ReadRange(fd, into, half, size, errors[1]); });
            got[0] = ReadRange(fd, into, 0, half, errors[0]);
            second.join();
        } catch (const std::system_error&) {
            half = size;  // no second thread to be had: one reads it all
        }
    }
    if (half == size) got[0] = ReadRange(fd, into, 0, size, errors[0]);
    for (const int error : errors) {
        if (error != 0) throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(error));
    }
    // A file that became shorter is read as far as it goes.
    return got[0] < half ? got[0] : half + got[1];
}

}  // namespace

TableData DecodePacketFile(int fd, std::uint64_t size) {
    if (size > SIZE_MAX) throw DiaryError("The diary file is too large to open");
    auto block = std::make_shared<ByteBlock>(static_cast<std::size_t>(size));
    const std::size_t done = ReadFileInto(fd, block->Data(), static_cast<std::size_t>(size));
    Source source(std::string_view(block->Data(), done), block);
    return Decode(source);
}

TableData DecodePacketStream(int fd, std::uint64_t size) {
    Source source(fd, size);
    return Decode(source);
}

}  // namespace dovrel
