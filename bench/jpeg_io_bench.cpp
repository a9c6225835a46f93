// Times one JPEG import or decode in this process, for bench/imaging_bench.sh.
// Usage: bench_jpeg_io import IN.jpg OUT.jpg QUALITY
//        bench_jpeg_io decode IN.jpg
// Prints "seconds", "cpu_seconds" (user + system) and "peak_kb" (peak
// resident memory of the whole process), and for an import the decoded
// size ("decoded_bytes").
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "imaging/jpeg.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const bool import = argc == 5 && std::strcmp(argv[1], "import") == 0;
    const bool decode = argc == 3 && std::strcmp(argv[1], "decode") == 0;
    if (!import && !decode) {
        std::fputs("usage: bench_jpeg_io import IN.jpg OUT.jpg QUALITY | decode IN.jpg\n", stderr);
        return 2;
    }
    try {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        // Read in one piece, as the program reads a picture file (and as
        // djpeg's buffered reads do), not a character at a time.
        std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[2]);
        std::string jpeg(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        if (!in.read(jpeg.data(), static_cast<std::streamsize>(jpeg.size())))
            throw std::runtime_error(std::string("cannot read ") + argv[2]);
        if (import) {
            const std::string stored = dovrel::imaging::ReencodeUpright(jpeg, std::atoi(argv[4]));
            std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
            out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
            if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
            const auto info = dovrel::imaging::ReadJpegHeader(jpeg);
            std::printf("decoded_bytes %lld\n", 3LL * info.width * info.height);
        } else {
            const auto image = dovrel::imaging::DecodeJpeg(jpeg);
            if (image.pixels.empty()) return 1;
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        std::printf("seconds %.4f\ncpu_seconds %.4f\npeak_kb %ld\n", wall.count(), CpuSeconds() - cpuStart,
                    PeakKilobytes());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
