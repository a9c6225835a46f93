// libFuzzer target for the JPEG library: header reading, decoding, turning
// upright and, for small pictures, the whole import. Besides crashes, leaks
// and hangs it checks that every failure is a JpegError with a message,
// that a decoded picture has the size the header promised, that the import
// fails exactly when decoding does, and that the EXIF reader stays in 1..8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imaging/jpeg.h"

namespace {

// Larger pictures are only read up to their header: decoding them takes
// too long for a fuzzing run, and their memory limits are tested apart.
constexpr std::int64_t kMaxDecodePixels = std::int64_t{1} << 22;
constexpr std::int64_t kMaxImportPixels = std::int64_t{1} << 16;

void CheckMessage(const dovrel::imaging::JpegError& error) {
    if (*error.what() == '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel::imaging;
    const std::string_view jpeg(reinterpret_cast<const char*>(data), size);

    const int orientation = ReadExifOrientation(jpeg);
    if (orientation < 1 || orientation > 8) std::abort();
    const bool turned = orientation >= 5;

    JpegInfo info;
    try {
        info = ReadJpegHeader(jpeg);
    } catch (const JpegError& error) {
        CheckMessage(error);
        return 0;
    }
    if (info.width <= 0 || info.height <= 0 || info.components <= 0) std::abort();
    const std::int64_t pixels = std::int64_t{info.width} * info.height;
    if (pixels > kMaxDecodePixels) return 0;

    bool decoded = false;
    try {
        RgbImage image = DecodeJpeg(jpeg);
        if (image.width != info.width || image.height != info.height ||
            image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
            std::abort();
        }
        const RgbImage upright = ApplyOrientation(std::move(image), orientation);
        if (upright.width != (turned ? info.height : info.width)) std::abort();
        decoded = true;
    } catch (const JpegError& error) {
        CheckMessage(error);
    }

    if (pixels > kMaxImportPixels) return 0;
    try {
        const std::string stored = ReencodeUpright(jpeg, 1 + static_cast<int>(size % 100));
        if (!decoded) std::abort();
        const JpegInfo storedInfo = ReadJpegHeader(stored);
        if (storedInfo.width != (turned ? info.height : info.width) || storedInfo.components != 3) std::abort();
    } catch (const JpegError& error) {
        CheckMessage(error);
        if (decoded) std::abort();
    }
    return 0;
}
