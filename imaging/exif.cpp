/*
 * Reads the EXIF Orientation of a JPEG, giving 1 whenever no valid value is found.
 * ReadExifOrientation walks the marker segments from the start-of-image marker up to the first
 * scan or end marker, and passes the first APP1 payload that starts with the Exif header to
 * OrientationFromTiff. That function uses TiffReader to set the byte order and to search the first
 * IFD's entries for the Orientation tag, taking a SHORT or LONG value. Every read is
 * bounds-checked, so the result is always in 1..8.
 */
#include <cstdint>
#include <optional>

#include "imaging/jpeg.h"

namespace dovrel::imaging {
namespace {

// Bounds-checked reads from the TIFF block of an EXIF segment.
class TiffReader {
public:
    explicit TiffReader(std::string_view data) : data_(data) {}

    bool ReadByteOrder() {
        if (data_.size() < 8) return false;
        if (data_.substr(0, 4) == std::string_view("II*\0", 4)) {
            bigEndian_ = false;
            return true;
        }
        if (data_.substr(0, 4) == std::string_view("MM\0*", 4)) {
            bigEndian_ = true;
            return true;
        }
        return false;
    }

    std::optional<std::uint32_t> U16(std::uint64_t offset) const { return Read(offset, 2); }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const { return Read(offset, 4); }

private:
    std::optional<std::uint32_t> Read(std::uint64_t offset, int size) const {
        // Subtracting only after checking offset <= size keeps a huge offset from wrapping around:
        // with size 20, offset 19 and 2 bytes, 20 - 19 = 1 < 2 gives nullopt.
        if (offset > data_.size() || data_.size() - offset < std::uint64_t(size)) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            // Byte i, counted from the most significant, sits at offset + i in big-endian data and
            // at offset + size - 1 - i in little-endian data, so bytes 12 34 read as U16 give
            // 0x1234 under MM and 0x3412 under II.
            const auto byte = static_cast<std::uint8_t>(data_[offset + (bigEndian_ ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    std::string_view data_;
    bool bigEndian_ = false;
};

// The Orientation tag (0x0112) of IFD0, or 1.
int OrientationFromTiff(std::string_view tiff) {
    TiffReader reader(tiff);
    if (!reader.ReadByteOrder()) return 1;
    const auto ifdOffset = reader.U32(4);
    if (!ifdOffset) return 1;
    const auto count = reader.U16(*ifdOffset);
    if (!count) return 1;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Entries are 12 bytes each after the 2-byte count, with the value field at +8; the sum is
        // done in 64 bits so a large offset or count cannot overflow it.
        const std::uint64_t entry = std::uint64_t{*ifdOffset} + 2 + std::uint64_t{i} * 12;
        const auto tag = reader.U16(entry);
        const auto type = reader.U16(entry + 2);
        const auto valueCount = reader.U32(entry + 4);
        if (!tag || !type || !valueCount) return 1;
        if (*tag != 0x0112) continue;
        // SHORT as the standard has it; LONG from careless writers.
        std::optional<std::uint32_t> value;
        if (*type == 3 && *valueCount >= 1) value = reader.U16(entry + 8);
        if (*type == 4 && *valueCount >= 1) value = reader.U32(entry + 8);
        if (!value || *value < 1 || *value > 8) return 1;
        return static_cast<int>(*value);
    }
    return 1;
}

}  // namespace

int ReadExifOrientation(std::string_view jpeg) {
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(jpeg[i]); };
    if (jpeg.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return 1;
    std::size_t pos = 2;
    // Walk the marker segments up to the first scan.
    while (pos + 4 <= jpeg.size()) {
        if (byteAt(pos) != 0xFF) return 1;
        const std::uint8_t marker = byteAt(pos + 1);
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        pos += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xDA || marker == 0xD9) return 1;
        // The loop guard left at least two bytes after pos, so both length bytes are in range.
        const std::size_t length = (std::size_t{byteAt(pos)} << 8) | byteAt(pos + 1);
        // The length counts its own two bytes; comparing it with size - pos keeps the payload
        // inside the stream.
        if (length < 2 || length > jpeg.size() - pos) return 1;
        const std::string_view payload = jpeg.substr(pos + 2, length - 2);
        if (marker == 0xE1 && payload.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
            return OrientationFromTiff(payload.substr(6));
        }
        pos += length;
    }
    return 1;
}

}  // namespace dovrel::imaging
