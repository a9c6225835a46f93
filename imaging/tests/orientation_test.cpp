/*
 * Checks ApplyOrientation with small labelled pictures for each EXIF value, with compositions of
 * turns on a larger picture, and with degenerate and malformed input. Numbered gives every pixel a
 * first channel taken from its index, and Labels reads that channel back, so the expected lists
 * show where each stored pixel ended up. Width and height swap for values 5 to 8, and values
 * outside 1 to 8 leave the picture unchanged.
 */
#include <gtest/gtest.h>

#include "imaging/jpeg.h"

namespace dovrel::imaging {
namespace {

// The first channel is the low 8 bits of the index and the second the next 8, so together they
// differ for up to 65536 pixels. The 130 x 67 = 8710 pixels used below are well within that.
RgbImage Numbered(int width, int height) {
    RgbImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>(i));
        image.pixels.push_back(static_cast<std::uint8_t>(i >> 8));
        image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return image;
}

// The first channel of each pixel, row by row.
std::vector<int> Labels(const RgbImage& image) {
    std::vector<int> labels;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) labels.push_back(image.pixels[i]);
    return labels;
}

TEST(ApplyOrientation, TurnsEachOrientationUpright) {
    // Stored 3 x 2:   0 1 2
    //                 3 4 5
    const struct {
        int orientation;
        int width, height;
        std::vector<int> labels;
    } cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}},  // mirrored: flip left to right
        {3, 3, 2, {5, 4, 3, 2, 1, 0}},                                 // upside down: half turn
        {4, 3, 2, {3, 4, 5, 0, 1, 2}},                                 // flip top to bottom
        {5, 2, 3, {0, 3, 1, 4, 2, 5}},                                 // transpose
        {6, 2, 3, {3, 0, 4, 1, 5, 2}},                                 // quarter turn clockwise
        {7, 2, 3, {5, 2, 4, 1, 3, 0}},                                 // transverse
        {8, 2, 3, {2, 5, 1, 4, 0, 3}},                                 // quarter turn anticlockwise
        {0, 3, 2, {0, 1, 2, 3, 4, 5}},                                 // not an orientation: unchanged
        {9, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // For example, orientation 6 yields a 2 x 3 picture whose top row is 3 0: the stored
        // bottom-left pixel moves to the top-left.
        const RgbImage turned = ApplyOrientation(Numbered(3, 2), c.orientation);
        EXPECT_EQ(turned.width, c.width) << c.orientation;
        EXPECT_EQ(turned.height, c.height) << c.orientation;
        EXPECT_EQ(Labels(turned), c.labels) << c.orientation;
    }
}

TEST(ApplyOrientation, LargePicturesComposeLikeTurns) {
    // Sizes that are not multiples of the copy's tiles.
    const RgbImage image = Numbered(130, 67);
    const auto turn = [](const RgbImage& picture, int orientation) { return ApplyOrientation(picture, orientation); };
    // Two quarter turns clockwise make a half turn. A quarter turn each way, or either diagonal
    // flip applied twice, restores the original pixels exactly.
    EXPECT_EQ(turn(turn(image, 6), 6).pixels, turn(image, 3).pixels);
    EXPECT_EQ(turn(turn(image, 6), 8).pixels, image.pixels);
    EXPECT_EQ(turn(turn(image, 5), 5).pixels, image.pixels);
    EXPECT_EQ(turn(turn(image, 7), 7).pixels, image.pixels);
    // Flipping left to right and then top to bottom is a half turn. A quarter turn followed by a
    // mirror gives a diagonal flip (5 or 7).
    EXPECT_EQ(turn(turn(image, 2), 4).pixels, turn(image, 3).pixels);
    EXPECT_EQ(turn(turn(image, 6), 2).pixels, turn(image, 5).pixels);
    EXPECT_EQ(turn(turn(image, 8), 2).pixels, turn(image, 7).pixels);
}

TEST(ApplyOrientation, HandlesDegenerateAndMalformedImages) {
    // A 1 x 5 column turned by 6 becomes a 5 x 1 row, read bottom to top.
    const RgbImage column = ApplyOrientation(Numbered(1, 5), 6);
    EXPECT_EQ(column.width, 5);
    EXPECT_EQ(Labels(column), (std::vector<int>{4, 3, 2, 1, 0}));
    // A 0 x 7 picture turned by 8 swaps to 7 x 0 without throwing.
    const RgbImage empty = ApplyOrientation(RgbImage{0, 7, {}}, 8);
    EXPECT_EQ(empty.width, 7);
    EXPECT_EQ(empty.height, 0);
    // A 2 x 2 picture needs 12 bytes, so 11 is refused.
    EXPECT_THROW(ApplyOrientation(RgbImage{2, 2, std::vector<std::uint8_t>(11)}, 6), std::invalid_argument);
}

}  // namespace
}  // namespace dovrel::imaging
