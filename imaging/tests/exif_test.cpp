/*
 * Checks ReadExifOrientation against JPEG streams built by hand. A TIFF block with one IFD is
 * wrapped in an APP1 segment and placed after the SOI of a fixture picture, and each case names
 * the orientation it expects. Orientation tags in either byte order and stored as SHORT or LONG
 * give their value. Out-of-range values, broken structure, EXIF in the wrong segment or after the
 * picture data, and non-JPEG input all give 1.
 */
#include <gtest/gtest.h>

#include "imaging/jpeg.h"
#include "imaging/tests/test_support.h"

namespace dovrel::imaging {
namespace {

// Writes the low size bytes of value in the given byte order. Bytes(0x0112, 2, true) gives 01 12;
// with false it gives 12 01.
std::string Bytes(std::uint32_t value, int size, bool bigEndian) {
    std::string out;
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

// One 12-byte IFD entry: tag, type (2 ASCII, 3 SHORT, 4 LONG in the cases here), count, and the
// value held in the entry itself.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// A TIFF block with IFD0 right after the header. SHORT values sit in the
// first two bytes of the value field.
std::string Tiff(bool bigEndian, const std::vector<Entry>& entries, std::uint32_t ifdOffset = 8,
                 int declaredCount = -1) {
    // Each block starts with a byte order mark and the TIFF magic 42. declaredCount lets a case
    // claim more entries than it writes, and the four zero bytes at the end close the IFD chain.
    std::string tiff = bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    tiff += Bytes(ifdOffset, 4, bigEndian);
    tiff += Bytes(declaredCount < 0 ? entries.size() : std::uint32_t(declaredCount), 2, bigEndian);
    for (const Entry& e : entries) {
        tiff += Bytes(e.tag, 2, bigEndian) + Bytes(e.type, 2, bigEndian) + Bytes(e.count, 4, bigEndian);
        tiff += e.type == 3 ? Bytes(e.value, 2, bigEndian) + std::string(2, '\0') : Bytes(e.value, 4, bigEndian);
    }
    return tiff + std::string(4, '\0');
}

std::string Segment(unsigned char marker, const std::string& payload) {
    // The two-byte length counts itself, hence payload size + 2.
    return std::string{'\xFF', static_cast<char>(marker)} + Bytes(payload.size() + 2, 2, true) + payload;
}

std::string Exif(const std::string& tiff) { return Segment(0xE1, std::string("Exif\0\0", 6) + tiff); }

// SOI, the given segments, then the rest of a real picture.
std::string WithSegments(const std::string& segments) {
    // substr(2) drops the fixture's own SOI, so the stream starts with exactly one.
    return "\xFF\xD8" + segments + test::ReadFixture("baseline.jpg").substr(2);
}

TEST(ReadExifOrientation, ReadsTheOrientationTagOfIfdZero) {
    // This ASCII entry is placed before the orientation tag in one case, so the reader must step
    // over it.
    const Entry make{0x010F, 2, 4, 0x41424300};
    // Each failing case breaks one thing: an IFD offset far past the data, 4000 entries declared
    // for one written, a byte order mark that is neither II nor MM, EXIF in APP2, a stream cut to
    // 20 bytes, EXIF only after the picture data, or input without SOI.
    const struct {
        const char* name;
        std::string jpeg;
        int orientation;
    } cases[] = {
        {"little-endian SHORT", WithSegments(Exif(Tiff(false, {{0x0112, 3, 1, 6}}))), 6},
        {"big-endian after another tag", WithSegments(Exif(Tiff(true, {make, {0x0112, 3, 1, 8}}))), 8},
        {"LONG", WithSegments(Exif(Tiff(true, {{0x0112, 4, 1, 3}}))), 3},
        {"after an XMP segment",
         WithSegments(Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>") + Exif(Tiff(false, {{0x0112, 3, 1, 5}}))), 5},
        {"after fill bytes", WithSegments("\xFF\xFF" + Exif(Tiff(false, {{0x0112, 3, 1, 7}}))), 7},
        {"no EXIF", test::ReadFixture("baseline.jpg"), 1},
        {"value 0", WithSegments(Exif(Tiff(false, {{0x0112, 3, 1, 0}}))), 1},
        {"value 9", WithSegments(Exif(Tiff(false, {{0x0112, 3, 1, 9}}))), 1},
        {"no orientation tag", WithSegments(Exif(Tiff(false, {make}))), 1},
        {"IFD past the end", WithSegments(Exif(Tiff(false, {{0x0112, 3, 1, 6}}, 0xFFFFFFF0u))), 1},
        {"more entries declared than present", WithSegments(Exif(Tiff(true, {make}, 8, 4000))), 1},
        {"bad byte order", WithSegments(Exif("XX" + Tiff(false, {{0x0112, 3, 1, 6}}).substr(2))), 1},
        {"EXIF in APP2", WithSegments(Segment(0xE2, std::string("Exif\0\0", 6) + Tiff(false, {{0x0112, 3, 1, 6}}))), 1},
        {"segment longer than the file", WithSegments(Exif(Tiff(false, {{0x0112, 3, 1, 6}}))).substr(0, 20), 1},
        {"only after the first scan", test::ReadFixture("baseline.jpg") + Exif(Tiff(false, {{0x0112, 3, 1, 6}})), 1},
        {"not a JPEG", Exif(Tiff(false, {{0x0112, 3, 1, 6}})), 1},
        {"empty", "", 1},
    };
    // Each failure message names its case, and EXPECT_EQ goes on after a mismatch, so one wrong
    // case does not hide the others.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadExifOrientation(c.jpeg), c.orientation) << c.name;
    }
}

}  // namespace
}  // namespace dovrel::imaging
