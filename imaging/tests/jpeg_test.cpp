/*
 * Tests JPEG header reading, decoding, scan counting, encoding and upright re-encoding against
 * fixture files and pictures built in the tests themselves. Fixtures arrive through ReadFixture
 * and ReadPnm. Reference pixels are compared exactly with PNM files, while pictures with the
 * four-quadrant layout are checked through UprightMismatch, which allows some tolerance. Failures
 * are checked by the exact what() text of JpegError, captured by JpegErrorOf, so those messages
 * are part of what the code under test must keep. Several tests damage a fixture by writing bytes
 * at a fixed offset from a marker found in it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "imaging/jpeg.h"
#include "imaging/tests/test_support.h"

namespace dovrel::imaging {
namespace {

using test::ReadFixture;
using test::ReadPnm;

// Error text of a call that must throw JpegError; empty if it did not.
template <typename Call>
std::string JpegErrorOf(Call&& call) {
    // The call runs once. Only JpegError is caught here; any other exception escapes to gtest and
    // fails the test on its own.
    try {
        call();
    } catch (const JpegError& error) {
        return error.what();
    }
    // Reached only when the call returned normally, so a test that expects a message then fails
    // and shows an empty actual string.
    return {};
}

TEST(JpegHeader, ReportsSizeAndComponentsOfEveryKind) {
    const struct {
        const char* file;
        int width, height, components;
    } cases[] = {
        {"baseline.jpg", 48, 32, 3}, {"progressive.jpg", 48, 32, 3}, {"arithmetic.jpg", 48, 32, 3},
        {"grey.jpg", 48, 32, 1},     {"cmyk.jpg", 64, 32, 4},        {"orient6.jpg", 32, 64, 3},
    };
    // orient6.jpg is stored as 32 x 64. The header gives this stored size, and ApplyOrientation
    // with 6 turns it into the 64 x 32 upright picture (see
    // StoresEveryOrientationUprightWithoutExif).
    for (const auto& c : cases) {
        const JpegInfo info = ReadJpegHeader(ReadFixture(c.file));
        EXPECT_EQ(info.width, c.width) << c.file;
        EXPECT_EQ(info.height, c.height) << c.file;
        EXPECT_EQ(info.components, c.components) << c.file;
    }
}

// ReadJpegHeader succeeds on these files, while DecodeJpeg throws for the same files in
// RefusesBrokenStreamsWithLibjpegsMessage, so reading the header stops at the frame size.
TEST(JpegHeader, NeedsNoPictureData) {
    // Both streams end long before their picture data does.
    const JpegInfo truncated = ReadJpegHeader(ReadFixture("truncated.jpg"));
    EXPECT_EQ(truncated.width, 48);
    EXPECT_EQ(truncated.height, 32);
    // DecodeJpeg on this file gets as far as the data and fails there, so 16000 x 16000 is within
    // its size limit, while 30000 x 30000 is refused before any data is read.
    const JpegInfo big = ReadJpegHeader(ReadFixture("big_truncated.jpg"));
    EXPECT_EQ(big.width, 16000);
    EXPECT_EQ(big.height, 16000);
}

// The pixels must match byte for byte, with no tolerance. grey.pgm comes back from ReadPnm with
// each grey byte repeated three times, so a grey decode must give three equal channels.
TEST(JpegDecode, MatchesDjpegForEveryCoding) {
    const struct {
        const char* jpeg;
        const char* reference;
    } cases[] = {
        {"baseline.jpg", "baseline.ppm"}, {"progressive.jpg", "progressive.ppm"}, {"arithmetic.jpg", "arithmetic.ppm"},
        {"grey.jpg", "grey.pgm"},         {"scans100.jpg", "scans100.ppm"},  // the most scans taken
    };
    for (const auto& c : cases) {
        const RgbImage decoded = DecodeJpeg(ReadFixture(c.jpeg));
        const RgbImage expected = ReadPnm(c.reference);
        EXPECT_EQ(decoded.width, expected.width) << c.jpeg;
        EXPECT_EQ(decoded.height, expected.height) << c.jpeg;
        EXPECT_TRUE(decoded.pixels == expected.pixels) << c.jpeg;
    }
}

// CMYK written through libjpeg, with or without the Adobe marker; with it
// the samples are stored inverted, as Adobe software does.
std::string EncodeCmykQuadrants(bool adobe) {
    constexpr int kWidth = 64, kHeight = 32;
    const unsigned char inks[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 0, 0}};
    std::vector<unsigned char> samples;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The index runs 0 to 3 over top-left, top-right, bottom-left and bottom-right. For
            // example, x=40 and y=20 give 2+1=3, and the top-left ink (0,255,255,0) is the red
            // quadrant that UprightMismatch expects.
            const auto& ink = inks[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)];
            // With the Adobe marker each sample is stored as 255 minus the ink, so 0 is written as
            // 255.
            for (unsigned char value : ink) samples.push_back(adobe ? 255 - value : value);
        }
    }
    // With libjpeg's standard error manager, an error here ends the whole test process rather than
    // throwing.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the buffer itself and sets size when compression finishes.
    // The buffer is released with std::free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // jpeg_set_defaults derives the JPEG colour space from in_color_space, so in_color_space must
    // be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    // Set after jpeg_set_defaults, because setting the CMYK colour space turns the Adobe marker
    // on. Without this override the plain case would carry the marker too.
    cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    // next_scanline advances with each written row. Row 16, for example, starts at byte 16 * 64 *
    // 4 = 4096 of samples.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = samples.data() + cinfo.next_scanline * kWidth * 4;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the buffer is freed.
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// The same quadrants stored plain and stored inverted must both decode to the upright colours.
// DecodeJpeg therefore has to undo the inversion only when the Adobe marker is present.
TEST(JpegDecode, ConvertsCmykAndYcckToRgb) {
    const struct {
        const char* name;
        std::string jpeg;
    } cases[] = {
        {"YCCK with Adobe marker", ReadFixture("cmyk.jpg")},
        {"inverted CMYK with Adobe marker", EncodeCmykQuadrants(true)},
        {"plain CMYK", EncodeCmykQuadrants(false)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadJpegHeader(c.jpeg).components, 4) << c.name;
        EXPECT_EQ(test::UprightMismatch(DecodeJpeg(c.jpeg)), "") << c.name;
    }
}

TEST(JpegDecode, RefusesBrokenStreamsWithLibjpegsMessage) {
    // The truncated progressive case keeps the first two thirds of the file; a 3000-byte file, for
    // example, is cut to 2000 bytes.
    const std::string progressive = ReadFixture("progressive.jpg");
    const struct {
        const char* name;
        std::string jpeg;
        const char* message;
    } cases[] = {
        {"empty", ReadFixture("empty.jpg"), "Empty input file"},
        {"PNG", ReadFixture("not_a_jpeg.jpg"), "Not a JPEG file: starts with 0x89 0x50"},
        {"truncated", ReadFixture("truncated.jpg"), "Premature end of JPEG file"},
        {"truncated progressive", progressive.substr(0, progressive.size() * 2 / 3), "Premature end of JPEG file"},
        {"declared 65535 x 65535", ReadFixture("huge_dimensions.jpg"),
         "Maximum supported image dimension is 65500 pixels"},
        {"declared 30000 x 30000", ReadFixture("huge_pixels.jpg"), "Picture too large to decode: 30000 x 30000 pixels"},
        {"declared 16000 x 16000, data for 48 x 32", ReadFixture("big_truncated.jpg"),
         "Corrupt JPEG data: premature end of data segment"},
    };
    // Each broken stream must fail with the same text in DecodeJpeg and in ReencodeUpright.
    // ReadExifOrientation does not throw; it falls back to 1.
    for (const auto& c : cases) {
        EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(c.jpeg); }), c.message) << c.name;
        EXPECT_EQ(JpegErrorOf([&] { ReencodeUpright(c.jpeg, 90); }), c.message) << c.name;
        EXPECT_EQ(ReadExifOrientation(c.jpeg), 1) << c.name;
    }
    // ReadJpegHeader is checked only on faults that lie in the header. The truncated files read
    // fine there, as NeedsNoPictureData shows.
    EXPECT_EQ(JpegErrorOf([] { ReadJpegHeader(""); }), "Empty input file");
    EXPECT_EQ(JpegErrorOf([] { ReadJpegHeader(ReadFixture("not_a_jpeg.jpg")); }),
              "Not a JPEG file: starts with 0x89 0x50");
    EXPECT_EQ(JpegErrorOf([] { ReadJpegHeader(ReadFixture("huge_dimensions.jpg")); }),
              "Maximum supported image dimension is 65500 pixels");
}

TEST(JpegScans, CountsScansByWalkingTheMarkers) {
    const std::string baseline = ReadFixture("baseline.jpg");
    const std::string progressive = ReadFixture("progressive.jpg");
    // Restart markers and stuffed 0xFF bytes inside a scan are its data.
    std::string restarts = baseline;
    // Thirty bytes past the first marker found lands inside that scan's data. The counter must
    // take the seven inserted bytes as data, so the count stays at 1.
    restarts.insert(baseline.find("\xFF\xDA") + 30, "\xFF\x00\xFF\xD3\xFF\xFF\x00", 7);
    const struct {
        const char* name;
        std::string jpeg;
        int scans;
    } cases[] = {
        {"baseline", baseline, 1},
        {"progressive", progressive, 10},
        {"restart and stuffed bytes", restarts, 1},
        {"100 scans", ReadFixture("scans100.jpg"), 100},
        {"101 scans", ReadFixture("scans101.jpg"), 101},
        {"cut inside a scan header", progressive.substr(0, progressive.rfind("\xFF\xDA") + 3), 9},
        {"empty", "", 0},
        {"not a JPEG", ReadFixture("not_a_jpeg.jpg"), 0},
    };
    // The progressive file is cut three bytes into its tenth scan header, so only complete headers
    // count, giving 9. Empty and non-JPEG input give 0 rather than throwing. With a limit of 20,
    // counting stops at 21, one past the limit, so a caller learns "more than 20" without walking
    // all 100 scans.
    for (const auto& c : cases) {
        EXPECT_EQ(CountJpegScans(c.jpeg), c.scans) << c.name;
    }
    // Counting stops just past the limit it is given.
    EXPECT_EQ(CountJpegScans(ReadFixture("scans100.jpg"), 20), 21);
}

TEST(JpegScans, RefusesMoreScansThanEncodersWriteBeforeDecoding) {
    // The header of the 101-scan file still reads. Only decoding is refused.
    EXPECT_EQ(ReadJpegHeader(ReadFixture("scans101.jpg")).width, 48);

    const std::string message =
        "Picture refused: the JPEG stream has more than 100 scans, more than any encoder writes";
    // The second case's picture data is damaged: the count comes first.
    std::string damaged = ReadFixture("scans101.jpg");
    // Two bytes twenty bytes into the first scan are overwritten by a marker. Decoding this copy
    // would fail with "Corrupt JPEG data", so getting the scan message instead shows that the
    // count is checked before any picture data is decoded.
    damaged.replace(damaged.find("\xFF\xDA") + 20, 2, "\xFF\xD0");
    for (const std::string& jpeg : {ReadFixture("scans101.jpg"), damaged}) {
        EXPECT_EQ(JpegErrorOf([&] { DecodeJpeg(jpeg); }), message);
        EXPECT_EQ(JpegErrorOf([&] { ReencodeUpright(jpeg, 90); }), message);
    }
}

// AddressSanitizer writes shadow memory for every allocation, reserved or not.
#if defined(__SANITIZE_ADDRESS__)
#define DOVREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOVREL_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef DOVREL_ADDRESS_SANITIZER
// ru_maxrss is the peak resident size of the process so far, in kilobytes on Linux. A peak never
// falls, so a difference between two readings shows only new growth.
long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(JpegDecode, BigDeclaredPictureThatEndsEarlyCostsLittleMemory) {
    const std::string jpeg = ReadFixture("big_truncated.jpg");  // would decode to 768 MB
    const long before = PeakResidentKilobytes();
    EXPECT_NE(JpegErrorOf([&] { DecodeJpeg(jpeg); }), "");
    // 64 * 1024 kilobytes is 64 MB, under a tenth of the 16000 x 16000 x 3 = 768,000,000 bytes a
    // full RGB buffer would take. Memory that is reserved but never written does not raise
    // ru_maxrss, which is why this test is left out under AddressSanitizer.
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
}
#endif

TEST(JpegDecode, AcceptsHarmlessFaultsAndRefusesDamagedData) {
    const std::string jpeg = ReadFixture("baseline.jpg");
    const RgbImage expected = DecodeJpeg(jpeg);
    // ASSERT stops the test if the fixture does not end with these two bytes, because the cut
    // below relies on it.
    ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");

    // Every row is there; only the end marker is missing.
    EXPECT_TRUE(DecodeJpeg(jpeg.substr(0, jpeg.size() - 2)).pixels == expected.pixels);
    // Stray bytes before a marker, as some cameras write them.
    std::string stray = jpeg;
    // Three bytes go just before the first occurrence of the searched pair. The decode must still
    // give exactly the reference pixels.
    stray.insert(jpeg.find("\xFF\xDB"), "\x00\x11\x22", 3);
    EXPECT_TRUE(DecodeJpeg(stray).pixels == expected.pixels);

    // A marker in the middle of the entropy-coded data cuts a scan short.
    std::string cut = jpeg;
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // Unlike the harmless changes above, this damages the entropy-coded data, and only a message
    // containing "Corrupt JPEG data" is accepted.
    cut.replace(scan + 20, 2, "\xFF\xD0");
    EXPECT_NE(JpegErrorOf([&] { DecodeJpeg(cut); }).find("Corrupt JPEG data"), std::string::npos);
}

// A plain byte search over the whole stream, not a walk over the markers.
bool IsBaseline(const std::string& jpeg) {
    return jpeg.find("\xFF\xC0") != std::string::npos && jpeg.find("\xFF\xC2") == std::string::npos;
}

// Byte-for-byte equality with a fixture encoded at quality 75, not merely similar pixels.
TEST(JpegEncode, WritesWhatCjpegWrites) {
    // Same defaults, standard tables scaled alike, same JFIF header.
    EXPECT_TRUE(EncodeJpeg(ReadPnm("baseline.ppm"), 75) == ReadFixture("baseline_q75.jpg"));
}

TEST(JpegEncode, BaselineAtTheSameSizeWithQualityClamped) {
    const RgbImage image = ReadPnm("baseline.ppm");
    std::size_t previousSize = 0;
    // Each higher quality must give a strictly larger file, and every result stays baseline at the
    // same 48 x 32 size with three components.
    for (int quality : {1, 20, 50, 90, 100}) {
        const std::string jpeg = EncodeJpeg(image, quality);
        EXPECT_TRUE(IsBaseline(jpeg)) << quality;
        const JpegInfo info = ReadJpegHeader(jpeg);
        EXPECT_EQ(info.width, 48);
        EXPECT_EQ(info.height, 32);
        EXPECT_EQ(info.components, 3);
        EXPECT_GT(jpeg.size(), previousSize) << quality;
        previousSize = jpeg.size();
    }
    // Qualities are clamped to 1 to 100: 0 and -40 encode exactly as 1 does, and 101 exactly as
    // 100 does.
    EXPECT_EQ(EncodeJpeg(image, 0), EncodeJpeg(image, 1));
    EXPECT_EQ(EncodeJpeg(image, -40), EncodeJpeg(image, 1));
    EXPECT_EQ(EncodeJpeg(image, 101), EncodeJpeg(image, 100));

    const RgbImage roundTrip = DecodeJpeg(EncodeJpeg(image, 100));
    int worst = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The worst difference on any channel of any pixel after a round trip at quality 100.
        worst = std::max(worst, std::abs(int(roundTrip.pixels[i]) - int(image.pixels[i])));
    }
    EXPECT_LE(worst, 32);  // 4:2:0 chroma at the circle's edge
}

TEST(JpegEncode, EncodesLargePicturesThatOutgrowTheFirstBuffer) {
    // Noise barely compresses, so the output grows past its first estimate.
    RgbImage noise{300, 200, {}};
    // Each byte is the top 8 bits of a 32-bit state that starts at 12345, so the noise is the same
    // on every run.
    std::uint32_t state = 12345;
    for (int i = 0; i < 300 * 200 * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.pixels.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    const std::string jpeg = EncodeJpeg(noise, 100);
    // The raw picture is 300 * 200 * 3 = 180,000 bytes, and the output must exceed 15,000 bytes.
    EXPECT_GT(jpeg.size(), std::size_t{300 * 200 / 4});
    EXPECT_EQ(DecodeJpeg(jpeg).width, 300);
}

TEST(JpegEncode, RefusesMalformedImages) {
    // 4 x 4 needs 48 bytes, so 47 is refused, and so is a negative width. These faults throw
    // std::invalid_argument, not JpegError.
    EXPECT_THROW(EncodeJpeg(RgbImage{4, 4, std::vector<std::uint8_t>(47)}, 90), std::invalid_argument);
    EXPECT_THROW(EncodeJpeg(RgbImage{-1, 4, {}}, 90), std::invalid_argument);
    // A 0 x 0 image and a 70000-wide row of the right size (70000 * 3 = 210000 bytes) both pass
    // the size check. They are refused instead with libjpeg's own messages, carried by JpegError.
    EXPECT_EQ(JpegErrorOf([] { EncodeJpeg(RgbImage{0, 0, {}}, 90); }), "Empty JPEG image (DNL not supported)");
    EXPECT_EQ(JpegErrorOf([] {
                  EncodeJpeg(RgbImage{70000, 1, std::vector<std::uint8_t>(210000)}, 90);
              }),
              "Maximum supported image dimension is 65500 pixels");
}

TEST(ReencodeUpright, StoresEveryOrientationUprightWithoutExif) {
    for (int n = 1; n <= 8; ++n) {
        const std::string jpeg = ReadFixture("orient" + std::to_string(n) + ".jpg");
        ASSERT_EQ(ReadExifOrientation(jpeg), n);
        // Turning the decoded picture by its EXIF value must give the upright layout, and the
        // stored copy must be upright on its own. It reads back as orientation 1, the value given
        // when there is no EXIF.
        EXPECT_EQ(test::UprightMismatch(ApplyOrientation(DecodeJpeg(jpeg), n)), "") << n;

        const std::string stored = ReencodeUpright(jpeg, 90);
        EXPECT_TRUE(IsBaseline(stored)) << n;
        EXPECT_EQ(ReadExifOrientation(stored), 1) << n;
        EXPECT_EQ(test::UprightMismatch(DecodeJpeg(stored)), "") << n;
    }
}

// A picture with an EXIF segment holding only the orientation, big-endian.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    // The length is passed explicitly because the literal holds zero bytes, where a plain C-string
    // constructor would stop. It comes to 4 + 6 + 8 + 2 + 8 = 28 bytes.
    std::string exif(
        "\xFF\xE1\x00\x22"
        "Exif\0\0"
        "MM\0*\0\0\0\x08"
        "\0\x01"
        "\x01\x12\0\x03\0\0\0\x01",
        4 + 6 + 8 + 2 + 8);
    // The four value bytes, with the orientation in the second, then four zero bytes, making the
    // segment 36 bytes. Only orientations from 0 to 255 fit in that byte.
    exif += std::string{'\0', static_cast<char>(orientation), '\0', '\0'} + std::string(4, '\0');
    // Inserted right after the stream's first two bytes, so the segment comes before every other
    // marker of the plain encoding.
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

TEST(ReencodeUpright, StoresWhatDecodingTurningAndEncodingGive) {
    // Bigger than the strips the import works in, with a remainder.
    RgbImage picture{200, 130, {}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The channels wrap at 256 through the casts. For example, x=199 and y=129 give 328,
            // stored as 72.
            picture.pixels.push_back(static_cast<std::uint8_t>(x + y));
            picture.pixels.push_back(static_cast<std::uint8_t>(x * 3));
            picture.pixels.push_back(static_cast<std::uint8_t>((x * y) >> 4));
        }
    }
    const std::string plain = EncodeJpeg(picture, 85);
    for (int n = 1; n <= 8; ++n) {
        const std::string jpeg = WithOrientation(plain, n);
        ASSERT_EQ(ReadExifOrientation(jpeg), n);
        // The direct re-encoding must equal, byte for byte, decoding, turning and encoding in
        // three separate steps.
        EXPECT_TRUE(ReencodeUpright(jpeg, 80) == EncodeJpeg(ApplyOrientation(DecodeJpeg(jpeg), n), 80)) << n;
    }
}

TEST(ReencodeUpright, ReportsBrokenStreamsWhicheverWayTheyAreTurned) {
    // The decoding runs beside the encoding: what stops it, before the first
    // row or after many, reaches the caller as it is.
    for (int n : {1, 2, 3, 6}) {
        // These orientations cover an unturned copy, a mirror, a half turn and a quarter turn.
        // Each must report the same message as a plain decode.
        EXPECT_EQ(JpegErrorOf([&] { ReencodeUpright(WithOrientation(ReadFixture("truncated.jpg"), n), 90); }),
                  "Premature end of JPEG file")
            << n;
        EXPECT_EQ(JpegErrorOf([&] { ReencodeUpright(WithOrientation(ReadFixture("big_truncated.jpg"), n), 90); }),
                  "Corrupt JPEG data: premature end of data segment")
            << n;
        EXPECT_EQ(JpegErrorOf([&] { ReencodeUpright(WithOrientation(ReadFixture("not_a_jpeg.jpg"), n), 90); }),
                  "Not a JPEG file: starts with 0x89 0x50")
            << n;
    }
}

TEST(ReencodeUpright, TurnsCmykIntoColourBaseline) {
    const std::string stored = ReencodeUpright(ReadFixture("cmyk.jpg"), 95);
    // Four CMYK components come out as a three-component picture that still has the upright
    // colours.
    EXPECT_EQ(ReadJpegHeader(stored).components, 3);
    EXPECT_EQ(test::UprightMismatch(DecodeJpeg(stored)), "");
}

}  // namespace
}  // namespace dovrel::imaging
