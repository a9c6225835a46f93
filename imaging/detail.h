// Helpers shared inside the imaging library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/jpeg.h"

namespace dovrel::imaging {

// Throws std::invalid_argument unless pixels holds width * height * 3 bytes.
void CheckRgbImage(const RgbImage& image);

// Writes rows first .. first + count - 1 of the upright form of a picture
// stored with the given EXIF orientation (1 to 8) into out, as rows of the
// upright width * 3 bytes. Lets the import feed a turned picture to the
// encoder a strip at a time instead of turning a second whole copy.
void CopyUprightRows(const RgbImage& stored, int orientation, std::size_t first, std::size_t count, std::uint8_t* out);

// Rows per CopyUprightRows call that keep the stored rows it reads in cache.
inline constexpr std::size_t kUprightBatchRows = 64;

}  // namespace dovrel::imaging
