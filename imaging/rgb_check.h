// Shape check shared by the functions that take an RgbImage.
#pragma once

#include "imaging/jpeg.h"

namespace dovrel::imaging {

// Throws std::invalid_argument unless pixels holds width * height * 3 bytes.
void CheckRgbImage(const RgbImage& image);

}  // namespace dovrel::imaging
