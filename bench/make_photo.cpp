// Writes a photo-like binary PPM for the JPEG benchmarks: smooth sky and
// ground gradients, textures at several scales, hard-edged shapes and a
// little sensor noise, so it compresses about as a camera picture does.
// Usage: bench_make_photo OUT.ppm [WIDTH=6000] [HEIGHT=4000]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Value noise: random values on a grid, smoothly interpolated.
class ValueNoise {
public:
    // The grid has width / cell + 2 columns, so At can always read the column right of x's cell.
    // Width 6000 with cell 400 gives 17 columns, and x = 5999 reads columns 14 and 15. Rows are
    // sized the same way.
    ValueNoise(int cell, int width, int height, std::mt19937& random)
        : cell_(cell),
          columns_(width / cell + 2),
          values_(std::size_t(columns_) * (height / cell + 2)) {
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        // All three noises draw from one shared generator, so their order of construction fixes
        // their values.
        for (float& v : values_) v = uniform(random);
    }
    // Blends the four grid values around (x, y) by the smoothed fractions within the cell, so the
    // result stays in -1 to 1. x and y must be non-negative and inside the size given to the
    // constructor.
    float At(int x, int y) const {
        const int gx = x / cell_, gy = y / cell_;
        const float fx = Smooth(float(x % cell_) / cell_), fy = Smooth(float(y % cell_) / cell_);
        const float* row = &values_[std::size_t(gy) * columns_ + gx];
        const float top = row[0] + (row[1] - row[0]) * fx;
        const float bottom = row[columns_] + (row[columns_ + 1] - row[columns_]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    // Smoothstep 3t² − 2t³ maps 0, 0.5 and 1 to themselves with zero slope at both ends, so cell
    // borders show no creases.
    static float Smooth(float t) { return t * t * (3 - 2 * t); }
    int cell_;
    int columns_;
    std::vector<float> values_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_make_photo OUT.ppm [WIDTH] [HEIGHT]\n", stderr);
        return 2;
    }
    const int width = argc > 2 ? std::atoi(argv[2]) : 6000;
    const int height = argc > 3 ? std::atoi(argv[3]) : 4000;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    // Binary PPM header; raw RGB rows of width × 3 bytes follow, one fwrite per row.
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);

    std::mt19937 random(7);
    // Cells of 400, 24 and 3 pixels give broad, medium and fine texture.
    const ValueNoise hills(400, width, height, random), leaves(24, width, height, random),
        grain(3, width, height, random);
    struct Disc {
        float x, y, r, red, green, blue;
    };
    std::vector<Disc> discs;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 60; ++i) {
        // Centres lie in the lower half of the picture, with radii from 20 to 220 and a random
        // colour.
        discs.push_back({unit(random) * width, height * (0.5f + 0.5f * unit(random)), 20 + 200 * unit(random),
                         255 * unit(random), 255 * unit(random), 255 * unit(random)});
    }
    std::normal_distribution<float> noise(0.0f, 4.0f);
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const float horizon = height * 0.45f;
        for (int x = 0; x < width; ++x) {
            const float h = hills.At(x, y);
            float r, g, b;
            // The horizon sits at 45% of the height and wobbles by up to 80 pixels with the broad
            // noise.
            if (y < horizon + 80 * h) {  // sky with soft clouds
                const float t = float(y) / horizon;
                // Negative sums clip to a clear sky; the largest sum, 1.5, brightens by 180.
                const float cloud = std::max(0.0f, hills.At(x, y) + 0.5f * leaves.At(x, y)) * 120;
                r = 90 + 80 * t + cloud;
                g = 140 + 60 * t + cloud;
                b = 230 - 20 * t + cloud * 0.8f;
            } else {  // ground: grass and foliage texture
                const float leaf = leaves.At(x, y), fine = grain.At(x, y);
                r = 70 + 40 * h + 35 * leaf + 45 * fine;
                g = 110 + 30 * h + 45 * leaf + 55 * fine;
                b = 40 + 20 * h + 15 * leaf + 30 * fine;
            }
            // Each of the 60 discs is tested at every pixel, and a later disc overwrites an
            // earlier one where they overlap.
            for (const Disc& d : discs) {
                const float dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy < d.r * d.r) {
                    // Shade runs from 1.0 at a disc's top edge (dy = −r) to 0.4 at its bottom (dy
                    // = r), as if lit from above.
                    const float shade = 0.7f + 0.3f * (-dy / d.r);
                    r = d.red * shade + 20 * grain.At(x, y);
                    g = d.green * shade + 20 * grain.At(x, y);
                    b = d.blue * shade + 20 * grain.At(x, y);
                }
            }
            std::uint8_t* p = &row[std::size_t(x) * 3];
            // Noise with standard deviation 4 is added, then clamped to 0–255 before the cast so
            // bright or dark values do not wrap.
            p[0] = static_cast<std::uint8_t>(std::clamp(r + noise(random), 0.0f, 255.0f));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + noise(random), 0.0f, 255.0f));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + noise(random), 0.0f, 255.0f));
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    // The exit code comes from fclose, which also reports a failure to write the last buffered
    // rows.
    return std::fclose(out) == 0 ? 0 : 1;
}
