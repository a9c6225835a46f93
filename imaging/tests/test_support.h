// Fixture reading shared by the imaging tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "imaging/jpeg.h"

namespace dovrel::imaging::test {

// Paths are built on the IMAGING_TEST_DATA_DIR macro. A fixture that cannot be opened throws
// std::runtime_error, which fails the test that asked for it.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(IMAGING_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    // Reads the whole file in binary mode, so bytes such as CR and zero reach the caller as they
    // are.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6) or PGM (P5) with maxval 255, as djpeg writes them; grey
// comes back as RGB.
inline RgbImage ReadPnm(const std::string& name) {
    const std::string data = ReadFixture(name);
    std::istringstream in(data);
    std::string magic;
    int maxValue = 0;
    RgbImage image;
    in >> magic >> image.width >> image.height >> maxValue;
    // Skips the single whitespace byte after maxval, so that tellg() gives the first sample's
    // offset.
    in.get();
    if ((magic != "P6" && magic != "P5") || maxValue != 255) throw std::runtime_error("bad PNM " + name);
    // A file shorter than width * height samples makes data.at throw std::out_of_range.
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    const std::size_t offset = static_cast<std::size_t>(in.tellg());
    for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            // P6 takes three bytes per pixel. P5 reads its single grey byte three times, which
            // fills R, G and B with the same value.
            const std::size_t at = magic == "P6" ? offset + i * 3 + c : offset + i;
            image.pixels.push_back(static_cast<std::uint8_t>(data.at(at)));
        }
    }
    return image;
}

struct Rgb {
    int r, g, b;
};

inline Rgb PixelAt(const RgbImage& image, int x, int y) {
    const std::size_t at = (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 3;
    return {image.pixels.at(at), image.pixels.at(at + 1), image.pixels.at(at + 2)};
}

inline bool Near(Rgb actual, Rgb expected, int tolerance) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

inline std::string Describe(Rgb colour) {
    return "(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) + ")";
}

// The fixtures' upright picture: 64 x 32, red and green quadrants on top,
// blue and white below. Checks the middle of each quadrant.
inline std::string UprightMismatch(const RgbImage& image) {
    // A wrong size is reported at once, because the fixed probe points would then sample the wrong
    // places.
    if (image.width != 64 || image.height != 32) {
        return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
    }
    const struct {
        int x, y;
        Rgb colour;
    } quadrants[] = {{16, 8, {255, 0, 0}}, {48, 8, {0, 255, 0}}, {16, 24, {0, 0, 255}}, {48, 24, {255, 255, 255}}};
    std::string mismatch;
    for (const auto& q : quadrants) {
        const Rgb actual = PixelAt(image, q.x, q.y);
        if (!Near(actual, q.colour, 12)) {
            mismatch += " at " + std::to_string(q.x) + "," + std::to_string(q.y) + ": " + Describe(actual) +
                        " instead of " + Describe(q.colour);
        }
    }
    return mismatch;
}

}  // namespace dovrel::imaging::test
