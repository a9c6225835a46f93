/*
 * Turns a decoded RGB picture upright for an EXIF orientation. Orientations 2 to 4 keep the size
 * and are done in place by swapping pixels, rows or both. Orientations 5 to 8 swap width and
 * height, so ApplyOrientation fills a new buffer strip by strip through CopyUprightRows, which can
 * write any run of upright rows from the stored picture. ApplyOrientation checks the shape with
 * CheckRgbImage first and returns empty pictures before any width - 1 or height - 1 is taken.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "imaging/detail.h"
#include "imaging/jpeg.h"

namespace dovrel::imaging {
namespace {

// Swaps pixels from both ends toward the middle of each row. For width 5 it swaps columns 0 and 4,
// then 1 and 3, and leaves column 2 alone. It needs a width of at least 1, which
// ApplyOrientation's empty check ensures.
void MirrorRows(RgbImage& image) {
    const std::size_t width = image.width;
    for (std::size_t y = 0; y < std::size_t(image.height); ++y) {
        std::uint8_t* row = image.pixels.data() + y * width * 3;
        for (std::size_t left = 0, right = width - 1; left < right; ++left, --right) {
            std::swap_ranges(row + left * 3, row + left * 3 + 3, row + right * 3);
        }
    }
}

// Swaps whole rows from the top and bottom inward, turning the picture upside down without
// mirroring it. The height must be at least 1, for the same reason as in MirrorRows.
void FlipRows(RgbImage& image) {
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    for (std::size_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(image.pixels.data() + top * rowBytes, image.pixels.data() + (top + 1) * rowBytes,
                         image.pixels.data() + bottom * rowBytes);
    }
}

}  // namespace

// Writes upright rows first .. first + count - 1 into out. Each upright row is the upright width
// times 3 bytes, and out must hold count such rows. stored must already satisfy CheckRgbImage.
// Orientation 1 and values outside 2..8 copy the rows unchanged.
void CopyUprightRows(const RgbImage& stored, int orientation, std::size_t first, std::size_t count, std::uint8_t* out) {
    const std::size_t width = stored.width;
    const std::size_t height = stored.height;
    const std::uint8_t* pixels = stored.pixels.data();
    if (orientation >= 5 && orientation <= 8) {
        // Upright pixel (x, y) is stored in row x (5, 8) or height - 1 - x
        // (6, 7), column y (5, 6) or width - 1 - y (7, 8). The copy walks
        // blocks of kBlock stored rows, so the cache lines it reads from
        // them serve every row of the strip.
        constexpr std::size_t kBlock = 64;
        // For orientation 6 on a stored picture 4 wide and 3 high, the upright picture is 3 wide
        // and 4 high. Upright (0, 0) reads stored row 2, column 0, so the bottom-left stored pixel
        // lands top left.
        const bool rowFromTop = orientation == 5 || orientation == 8;
        const bool columnFromLeft = orientation == 5 || orientation == 6;
        const std::size_t uprightWidth = height;
        const std::ptrdiff_t storedRowBytes = static_cast<std::ptrdiff_t>(width * 3);
        // Stepping x by one moves to the next stored row down or up.
        const std::ptrdiff_t step = rowFromTop ? storedRowBytes : -storedRowBytes;
        for (std::size_t blockX = 0; blockX < uprightWidth; blockX += kBlock) {
            const std::size_t endX = std::min(blockX + kBlock, uprightWidth);
            // This is the stored row for the block's first upright column; the rows for later x
            // follow by adding step.
            const std::size_t firstRow = rowFromTop ? blockX : height - 1 - blockX;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t y = first + i;
                const std::size_t column = columnFromLeft ? y : width - 1 - y;
                const std::uint8_t* source = pixels + firstRow * width * 3 + column * 3;
                std::uint8_t* target = out + (i * uprightWidth + blockX) * 3;
                // As x grows, source walks along one stored column, one stored row per upright
                // pixel.
                for (std::size_t x = blockX; x < endX; ++x, source += step, target += 3) {
                    target[0] = source[0];
                    target[1] = source[1];
                    target[2] = source[2];
                }
            }
        }
        return;
    }
    // Orientations 2 and 3 mirror each row; 3 and 4 take the rows bottom up.
    const bool mirrored = orientation == 2 || orientation == 3;
    const bool bottomUp = orientation == 3 || orientation == 4;
    const std::size_t rowBytes = width * 3;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t y = first + i;
        // For orientation 4, upright row 0 reads stored row height - 1.
        const std::uint8_t* source = pixels + (bottomUp ? height - 1 - y : y) * rowBytes;
        std::uint8_t* target = out + i * rowBytes;
        if (!mirrored) {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + (width - 1 - x) * 3;
            target[x * 3] = pixel[0];
            target[x * 3 + 1] = pixel[1];
            target[x * 3 + 2] = pixel[2];
        }
    }
}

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
    // An empty picture has no pixels to move. For 5..8 only the size swaps, so 0 x 7 becomes 7 x
    // 0.
    if (image.pixels.empty()) {
        if (orientation >= 5 && orientation <= 8) std::swap(image.width, image.height);
        return image;
    }
    switch (orientation) {
    case 2: MirrorRows(image); return image;
    case 3:
        // A half turn reverses the order of the pixels.
        for (std::size_t front = 0, back = image.pixels.size() - 3; front < back; front += 3, back -= 3) {
            std::swap_ranges(image.pixels.data() + front, image.pixels.data() + front + 3, image.pixels.data() + back);
        }
        return image;
    case 4: FlipRows(image); return image;
    case 5:
    case 6:
    case 7:
    // Quarter turns need a second buffer of the same byte count. It is filled kUprightBatchRows
    // upright rows at a time, and the last batch takes only the rows that remain.
    case 8: {
        RgbImage upright;
        upright.width = image.height;
        upright.height = image.width;
        upright.pixels.resize(image.pixels.size());
        const std::size_t rowBytes = std::size_t(upright.width) * 3;
        for (std::size_t y = 0; y < std::size_t(upright.height); y += kUprightBatchRows) {
            const std::size_t count = std::min(kUprightBatchRows, std::size_t(upright.height) - y);
            CopyUprightRows(image, orientation, y, count, upright.pixels.data() + y * rowBytes);
        }
        return upright;
    }
    // Orientation 1 and any value outside 1..8 leave the picture as stored.
    default: return image;
    }
}

}  // namespace dovrel::imaging
