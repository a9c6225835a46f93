// Writes a diary for the PDF book and import benchmarks: ENTRIES entries,
// each with a text of a few formatted paragraphs, and PICTURES of them with
// a real photograph-sized picture (1600 x 1200) as well. ENTRIES 0 gives an
// empty diary to import into.
// Usage: bench_book_diary OUT.brd [ENTRIES=1000] [PICTURES=200]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/jpeg.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"

// ENTRIES and PICTURES come from atoi, so a non-numeric argument reads as 0; ENTRIES 0 writes a
// diary with its header records and no entries.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_book_diary OUT.brd [ENTRIES] [PICTURES]\n", stderr);
        return 2;
    }
    const int entries = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int pictures = argc > 3 ? std::atoi(argv[3]) : 200;
    dovrel::imaging::RgbImage image;
    image.width = 1600;
    image.height = 1200;
    // Three bytes per pixel, 1600 x 1200 x 3 = 5,760,000 bytes. The cast to size_t comes before
    // the multiplying.
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            unsigned char* pixel = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
            // The sine keeps red between 28 and 228, so the cast never wraps.
            pixel[0] = static_cast<unsigned char>(128 + 100 * std::sin(x / 90.0));
            // Green ramps down the rows, from 0 at the top to 1199 * 255 / 1200 = 254 at the
            // bottom.
            pixel[1] = static_cast<unsigned char>(y * 255 / image.height);
            pixel[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
        }
    }
    // Encoded once at quality 85; the same JPEG bytes go into every picture attachment.
    const std::string jpeg = dovrel::imaging::EncodeJpeg(image, 85);
    // The colour table's first entry is the empty one, so the colour defined here is number 1, the
    // one that \cf1 in the paragraphs uses.
    std::string text =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Verdana;}}{\\colortbl ;\\red40\\green60\\blue140;}\\f0\\fs20 ";
    for (int p = 0; p < 4; ++p) {
        text +=
            "A day of writing, with {\\b bold} and {\\i italic} words and a {\\cf1 coloured} one. The road to "
            "the coast is longer than the old map claims; the lake is drawn a mile too far north.\\par ";
    }
    text += "}";

    dovrel::DiaryTable table;
    dovrel::CreateDiaryRecords(table, "A thousand days", "Generated for the benchmarks.",
                               dovrel::DateTimeOf(2015, 1, 1));
    // Spacing between entries that get a picture. 1000 entries and 200 pictures give every = 5, so
    // entries 0, 5, …, 995 (200 in all). More pictures than entries gives 1, so every entry gets
    // one. PICTURES 0 gives 0, which turns pictures off.
    const int every = pictures > 0 ? std::max(1, entries / pictures) : 0;
    int withPicture = 0;
    for (int e = 0; e < entries; ++e) {
        // Entries are 1.3 days apart, starting at the diary's own date.
        const double date = dovrel::DateTimeOf(2015, 1, 1) + e * 1.3;
        const dovrel::NewEntry entry = dovrel::AddEntryRecord(table, "Day " + std::to_string(e + 1), date);
        const auto added = dovrel::AddAttachmentRecord(table, entry.entryNumber, dovrel::rkText);
        dovrel::StoreTextAttachment(table, added->key, "Notes", text);
        // The withPicture cap stops an extra picture when entries is not a multiple of every. With
        // 1001 entries, e = 1000 would be the 201st.
        if (every > 0 && e % every == 0 && withPicture < pictures) {
            const auto picture = dovrel::AddAttachmentRecord(table, entry.entryNumber, dovrel::rkImage);
            dovrel::StoreImageAttachment(table, picture->key, "Picture", "A picture of the day.", jpeg);
            ++withPicture;
        }
    }
    table.MergeChanges();
    table.WriteToFile(argv[1]);
    std::printf("%d entries, %d pictures written to %s\n", entries, withPicture, argv[1]);
    return 0;
}
