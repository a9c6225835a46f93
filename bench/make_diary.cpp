// Writes a large diary for the file benchmarks: ENTRIES entries, each with
// one text and two picture attachments of random bytes, about TOTAL_MB of
// attachment data in all.
// Usage: bench_make_diary OUT.brd [ENTRIES=10000] [TOTAL_MB=500]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "store/diary_table.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_make_diary OUT.brd [ENTRIES] [TOTAL_MB]\n", stderr);
        return 2;
    }
    const int entries = argc > 2 ? std::atoi(argv[2]) : 10000;
    const long totalMb = argc > 3 ? std::atol(argv[3]) : 500;
    // Half the total goes to each of an entry's two pictures. 500 MB over 10,000 entries gives
    // 524,288,000 / 20,000 = 26,214 bytes a picture.
    const std::size_t pictureSize = static_cast<std::size_t>(totalMb) * 1024 * 1024 / (2 * entries);
    // A fixed seed gives the same picture bytes, and so the same file, on every run.
    std::mt19937_64 random(42);
    std::string picture(pictureSize, '\0');
    const std::string text =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A day of writing.\\par "
        "{\\b Bold} and {\\i italic} words.\\par}";

    dovrel::DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    // Incremented before each store, so keys run 1, 2, 3, … in insert order. The three header
    // records take 1 to 3.
    int key = 0;
    // An eKey of 0 leaves the eKey field unset, as the three header records need. Empty data
    // leaves Data unset.
    const auto add = [&](int eKey, double date, int type, const std::string& title, const std::string& data) {
        table.StartInsert();
        table.StoreInt("Key", ++key);
        if (eKey > 0) table.StoreInt("eKey", eKey);
        table.StoreDateTime("Date", date);
        table.StoreInt("Type", type);
        table.StoreText("Title", title);
        if (!data.empty()) table.StoreBytes("Data", data);
        table.PostRecord();
    };
    add(0, 40000.0, dovrel::rkDiary, "Ten years", "");
    add(0, 40000.0, dovrel::rkPassword, "", "");
    add(0, 40000.0, dovrel::rkSettings, "100", "");
    for (int e = 1; e <= entries; ++e) {
        const double date = 40000.0 + e * 0.37;
        add(e, date, dovrel::rkEntry, "Entry " + std::to_string(e), "");
        add(e, date, dovrel::rkText, "Notes", text);
        for (int p = 0; p < 2; ++p) {
            // Refilled before each picture so that no two pictures repeat one buffer. Only whole
            // 8-byte words are written, so the last size % 8 bytes stay zero: 26,214 leaves 6.
            for (std::size_t i = 0; i + 8 <= picture.size(); i += 8) {
                const std::uint64_t v = random();
                std::memcpy(&picture[i], &v, 8);
            }
            add(e, date, dovrel::rkImage, "Picture", picture);
        }
    }
    table.WriteToFile(argv[1]);
    // 3 header records plus 4 per entry, so 40,003 for the default 10,000.
    std::printf("%d records written to %s\n", table.RecordCount(), argv[1]);
    return 0;
}
