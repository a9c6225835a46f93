// JPEG pictures for image attachments: header reading, decoding to 24-bit
// RGB, baseline encoding, and turning photos upright by their EXIF
// orientation. Plain C++ over the libjpeg API.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::imaging {

// A stream that cannot be read or written as JPEG; what() is libjpeg's own
// message ("Not a JPEG file: starts with 0x89 0x50", "Premature end of JPEG
// file", ...) or, for a picture refused for its size, ours.
class JpegError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 colour, 4 CMYK or YCCK
};

// 24-bit RGB, rows of width * 3 bytes, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Limits of what DecodeJpeg accepts, checked before any picture memory is
// allocated.
inline constexpr int kMaxJpegDimension = 65500;
inline constexpr std::int64_t kMaxDecodedPixels = std::int64_t{1} << 28;
// Whole-picture coefficient buffers of progressive and other multi-scan
// streams.
inline constexpr std::int64_t kMaxCoefficientBytes = std::int64_t{1} << 30;
// Scans of one stream. Each scan of a progressive picture costs a pass over
// the whole picture, so a small file with thousands of scans would take
// minutes to decode. Encoders write 10 scans for a colour progressive
// picture (libjpeg's default script) and scan optimisers stay well below
// this.
inline constexpr int kMaxJpegScans = 100;

// How many scans (start-of-scan markers) the stream holds, found by walking
// its markers without decoding; stops counting once it passes `stopAfter`.
int CountJpegScans(std::string_view jpeg, int stopAfter = kMaxJpegScans);

// Reads the markers up to the first scan; decodes no picture data.
JpegInfo ReadJpegHeader(std::string_view jpeg);

// Greyscale, YCbCr, RGB, CMYK and YCCK streams (baseline, progressive or
// arithmetic-coded) come out as RGB. A stream with more than kMaxJpegScans
// scans is refused before any picture data is decoded. A stream whose picture data is missing
// or damaged (premature end, bad entropy codes, lost restart intervals) is
// an error rather than a partly grey picture; harmless faults such as stray
// bytes between markers or a missing end marker after the last scan are
// accepted.
RgbImage DecodeJpeg(std::string_view jpeg);

// Baseline (not progressive) JPEG with the standard tables scaled to
// quality, clamped to 1..100; same width and height, 4:2:0 YCbCr. Throws
// std::invalid_argument when pixels does not hold width * height * 3 bytes.
std::string EncodeJpeg(const RgbImage& image, int quality);

// The EXIF orientation 1..8 from the first EXIF APP1 segment; 1 when there
// is none or it cannot be read. Never throws.
int ReadExifOrientation(std::string_view jpeg);

// Turns a picture stored with the given EXIF orientation upright (mirrors
// and rotations, all eight orientations). Other values leave the picture as
// it is. Throws std::invalid_argument for a malformed image.
RgbImage ApplyOrientation(RgbImage image, int orientation);

// What an import stores: decode, turn upright, encode at quality. Holds at
// most two decoded copies of the picture at a time.
std::string ReencodeUpright(std::string_view jpeg, int quality);

}  // namespace dovrel::imaging
