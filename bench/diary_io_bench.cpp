// Opens a diary (ReadFromFile), then saves it (MergeChanges + WriteToFile)
// to OUT, printing the time of each and the peak memory of the opening.
// Usage: bench_diary_io IN.brd OUT.brd
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "store/diary_table.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_diary_io IN.brd OUT.brd\n", stderr);
        return 2;
    }
    try {
        dovrel::DiaryTable table;
        auto start = std::chrono::steady_clock::now();
        table.ReadFromFile(argv[1]);
        const double open = Seconds(start);
        const long peak = PeakKilobytes();

        start = std::chrono::steady_clock::now();
        table.MergeChanges();
        table.WriteToFile(argv[2]);
        const double save = Seconds(start);
        std::printf("records %d\nopen_seconds %.3f\nopen_peak_kb %ld\nsave_seconds %.3f\n", table.RecordCount(), open,
                    peak, save);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
