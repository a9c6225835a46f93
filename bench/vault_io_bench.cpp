// Opens an encrypted diary with its password, then saves it (MergeChanges +
// WriteToFile, encrypted again) to OUT, printing the time of each, the time
// the key derivation alone takes, and the peak memory of the opening.
// Usage: bench_vault_io IN.brd OUT.brd PASSWORD
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "store/diary_table.h"
#include "vault/vault.h"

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
    if (argc != 4) {
        std::fputs("usage: bench_vault_io IN.brd OUT.brd PASSWORD\n", stderr);
        return 2;
    }
    try {
        dovrel::DiaryTable table;
        auto start = std::chrono::steady_clock::now();
        table.ReadFromFile(argv[1], argv[3]);
        const double open = Seconds(start);
        const long peak = PeakKilobytes();
        if (!table.Encrypted()) {
            std::fputs("the diary is not encrypted\n", stderr);
            return 1;
        }

        // The fixed cost of every opening: the key made from the password
        // with the file's limits.
        start = std::chrono::steady_clock::now();
        dovrel::vault::DiaryKey::Derive(argv[3], table.Encryption()->Limits());
        const double kdf = Seconds(start);

        start = std::chrono::steady_clock::now();
        table.MergeChanges();
        table.WriteToFile(argv[2]);
        const double save = Seconds(start);
        std::printf("records %d\nopen_seconds %.3f\nkdf_seconds %.3f\nopen_peak_kb %ld\nsave_seconds %.3f\n",
                    table.RecordCount(), open, kdf, peak, save);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
