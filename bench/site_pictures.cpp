// Turns the random picture bytes of a generated benchmark diary (see
// make_diary.cpp) into pictures with a real JPEG header, keeping each
// picture's size, so the site export can read their headers.
// Usage: bench_site_pictures IN.brd OUT.brd
#include <cstdio>
#include <exception>
#include <string>

#include "imaging/jpeg.h"
#include "store/diary_table.h"

namespace {

// The markers of a small baseline JPEG up to and including its scan header.
std::string JpegHeader() {
    dovrel::imaging::RgbImage image;
    image.width = 640;
    image.height = 480;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 3, 128);
    const std::string jpeg = dovrel::imaging::EncodeJpeg(image, 90);
    const std::size_t scan = jpeg.find("\xFF\xDA");
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[scan + 2]) << 8) | static_cast<unsigned char>(jpeg[scan + 3]);
    return jpeg.substr(0, scan + 2 + length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_site_pictures IN.brd OUT.brd\n", stderr);
        return 2;
    }
    try {
        const std::string header = JpegHeader();
        dovrel::DiaryTable table;
        table.ReadFromFile(argv[1]);
        table.SetChangeLogging(false);
        const int count = table.CountSelected();
        int pictures = 0;
        for (int i = 1; i <= count; ++i) {
            table.GoToRecord(i);
            if (table.ReadInt("Type") != dovrel::rkImage) continue;
            std::string data = table.ReadBytes("Data");
            if (data.size() < header.size() + 2) continue;
            data.replace(0, header.size(), header);
            data[data.size() - 2] = '\xFF';
            data[data.size() - 1] = '\xD9';
            table.StartEdit();
            table.StoreBytes("Data", data);
            table.PostRecord();
            ++pictures;
        }
        table.WriteToFile(argv[2]);
        std::printf("%d pictures given a JPEG header in %s\n", pictures, argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_site_pictures: %s\n", e.what());
        return 1;
    }
}
