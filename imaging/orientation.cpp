#include <algorithm>
#include <cstring>
#include <utility>

#include "imaging/jpeg.h"
#include "imaging/rgb_check.h"

namespace dovrel::imaging {
namespace {

void MirrorRows(RgbImage& image) {
    const std::size_t width = image.width;
    for (std::size_t y = 0; y < std::size_t(image.height); ++y) {
        std::uint8_t* row = image.pixels.data() + y * width * 3;
        for (std::size_t left = 0, right = width - 1; left < right; ++left, --right) {
            std::swap_ranges(row + left * 3, row + left * 3 + 3, row + right * 3);
        }
    }
}

void FlipRows(RgbImage& image) {
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    for (std::size_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(image.pixels.data() + top * rowBytes, image.pixels.data() + (top + 1) * rowBytes,
                         image.pixels.data() + bottom * rowBytes);
    }
}

// Orientations 5 to 8 swap width and height. Output pixel (x, y) comes from
// column y (5, 6) or width - 1 - y (7, 8) and row x (5, 8) or
// height - 1 - x (6, 7) of the stored picture. The copy walks tiles so both
// pictures are read and written in cache-sized pieces.
RgbImage Transposed(const RgbImage& image, int orientation) {
    const std::size_t inWidth = image.width;
    const std::size_t inHeight = image.height;
    const bool columnFromTop = orientation == 5 || orientation == 6;
    const bool rowFromTop = orientation == 5 || orientation == 8;
    RgbImage out;
    out.width = image.height;
    out.height = image.width;
    out.pixels.resize(image.pixels.size());
    const std::uint8_t* in = image.pixels.data();
    std::uint8_t* outPixels = out.pixels.data();
    const std::ptrdiff_t inRowBytes = static_cast<std::ptrdiff_t>(inWidth * 3);
    // Stepping x by one moves the source one row down or up.
    const std::ptrdiff_t sourceStep = rowFromTop ? inRowBytes : -inRowBytes;
    constexpr std::size_t kTile = 64;
    const std::size_t outWidth = inHeight;
    const std::size_t outHeight = inWidth;
    for (std::size_t tileY = 0; tileY < outHeight; tileY += kTile) {
        const std::size_t endY = std::min(tileY + kTile, outHeight);
        for (std::size_t tileX = 0; tileX < outWidth; tileX += kTile) {
            const std::size_t endX = std::min(tileX + kTile, outWidth);
            for (std::size_t y = tileY; y < endY; ++y) {
                const std::size_t column = columnFromTop ? y : inWidth - 1 - y;
                const std::size_t firstRow = rowFromTop ? tileX : inHeight - 1 - tileX;
                const std::uint8_t* source = in + firstRow * inWidth * 3 + column * 3;
                std::uint8_t* target = outPixels + (y * outWidth + tileX) * 3;
                for (std::size_t x = tileX; x < endX; ++x, source += sourceStep, target += 3) {
                    target[0] = source[0];
                    target[1] = source[1];
                    target[2] = source[2];
                }
            }
        }
    }
    return out;
}

}  // namespace

void CheckRgbImage(const RgbImage& image) {
    if (image.width < 0 || image.height < 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3) {
        throw std::invalid_argument("RGB image of " + std::to_string(image.width) + " x " +
                                    std::to_string(image.height) + " pixels holds " +
                                    std::to_string(image.pixels.size()) + " bytes");
    }
}

RgbImage ApplyOrientation(RgbImage image, int orientation) {
    CheckRgbImage(image);
    if (image.pixels.empty()) {
        if (orientation >= 5 && orientation <= 8) std::swap(image.width, image.height);
        return image;
    }
    switch (orientation) {
    case 2:
        MirrorRows(image);
        return image;
    case 3:
        // A half turn reverses the order of the pixels.
        for (std::size_t front = 0, back = image.pixels.size() - 3; front < back; front += 3, back -= 3) {
            std::swap_ranges(image.pixels.data() + front, image.pixels.data() + front + 3,
                             image.pixels.data() + back);
        }
        return image;
    case 4:
        FlipRows(image);
        return image;
    case 5:
    case 6:
    case 7:
    case 8:
        return Transposed(image, orientation);
    default:
        return image;
    }
}

}  // namespace dovrel::imaging
