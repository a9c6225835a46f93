/*
 * Keeps one backup per day of a diary file, in a folder per diary, and prunes old ones.
 * BackupFolderFor names that folder from the diary's name and a hash of its full path.
 * KeepDailyBackup copies the diary there through ReplaceFileAtomically unless today's file exists.
 * It then lists the backups with DailyBackups and deletes those past the retention window.
 * DayNumber turns the date in each file name into a day count, so "days" is counted in calendar
 * days rather than by file count.
 */
#include "store/daily_backup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "store/atomic_file.h"
#include "store/errors.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

// Days since 1970-01-01 of a "YYYY-MM-DD" date; nothing for another text.
std::optional<std::int64_t> DayNumber(const std::string& date) {
    // Only this exact shape, with digits in the eight number positions, gets past here, so the
    // stoi calls below cannot throw.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') return std::nullopt;
    }
    std::int64_t y = std::stoi(date.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(date.substr(5, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(date.substr(8, 2)));
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    // The civil-to-days count of the proleptic Gregorian calendar.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked: 1970-01-01 gives y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 +
    // 135080 − 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The date of one of the diary's backups, from its file name.
std::optional<std::string> BackupDate(const fs::path& file, const std::string& name) {
    const std::string file_name = file.filename().string();
    const std::string prefix = name + ' ';
    // Fourteen characters follow the prefix: ten for the date and four for ".brd". For the name
    // "Trip", the file name must be 19 characters long.
    if (file_name.size() != prefix.size() + 14 || file_name.compare(0, prefix.size(), prefix) != 0 ||
        file_name.compare(file_name.size() - 4, 4, ".brd") != 0) {
        return std::nullopt;
    }
    std::string date = file_name.substr(prefix.size(), 10);
    if (!DayNumber(date)) return std::nullopt;
    return date;
}

[[noreturn]] void Fail(const std::string& what, const std::string& reason) {
    throw DiaryError("Cannot keep the daily backup " + what + "\n" + reason);
}

}  // namespace

std::string BackupName(const std::string& diaryPath) {
    fs::path file = fs::path(diaryPath).filename();
    std::string name = file.string();
    // Only a name longer than four characters loses its ending, matched in any case, so a file
    // named just ".brd" keeps its whole name.
    if (name.size() > 4) {
        std::string ending = name.substr(name.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ending == ".brd") name.resize(name.size() - 4);
    }
    return name;
}

std::string BackupFolderFor(const std::string& backupsRoot, const std::string& diaryPath) {
    std::error_code error;
    fs::path full = fs::absolute(diaryPath, error);
    // When the absolute path cannot be formed, the path as given is hashed instead.
    if (error) full = diaryPath;
    // Normalising first makes spellings such as "a/./b" and "a/b" hash alike.
    const std::string text = full.lexically_normal().string();
    // FNV-1a: stable across runs and builds, which std::hash is not.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char hex[9];
    // XOR of the two 32-bit halves gives eight hex digits; hex holds them plus the terminator.
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
    return (fs::path(backupsRoot) / (BackupName(diaryPath) + ' ' + hex)).string();
}

std::string OldBackupFolderFor(const std::string& backupsRoot, const std::string& diaryPath) {
    return (fs::path(backupsRoot) / BackupName(diaryPath)).string();
}

std::vector<std::string> DailyBackups(const std::string& diaryPath, const std::string& folder) {
    const std::string name = BackupName(diaryPath);
    std::vector<std::pair<std::string, std::string>> found;  // date, path
    std::error_code error;
    // A listing error ends the loop quietly, so a missing folder yields an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        if (const auto date = BackupDate(it->path(), name)) found.emplace_back(*date, it->path().string());
    }
    // Dates in YYYY-MM-DD form sort as text in calendar order; the pairs compare by date first.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [date, path] : found) paths.push_back(std::move(path));
    return paths;
}

std::optional<std::string> KeepDailyBackup(const std::string& diaryPath, const std::string& folder,
                                           const std::string& today, int days) {
    const auto todayNumber = DayNumber(today);
    if (days <= 0 || !todayNumber) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(diaryPath, error)) return std::nullopt;  // a diary not yet on disk
    const std::string name = BackupName(diaryPath);
    const fs::path target = fs::path(folder) / (name + ' ' + today + ".brd");

    std::optional<std::string> written;
    if (!fs::exists(target, error)) {
        try {
            MakePrivateFolders(folder);
        } catch (const DiaryError& e) {
            const std::string what = e.what();
            // The reason is the text after the first line of MakePrivateFolders' message. Without
            // a newline, find gives npos, and npos + 1 wraps to 0, which keeps the whole text.
            Fail(target.string(), what.substr(what.find('\n') + 1));
        }
        std::ifstream in(diaryPath, std::ios::binary);
        if (!in) Fail(target.string(), "The diary file cannot be read.");
        // Copied a piece at a time: a large diary is not held in memory twice.
        ReplaceFileAtomically(
            target.string(),
            [&in, &target](OutputSink& sink) {
                std::string piece(std::size_t{1} << 20, '\0');
                // The last read fails on a short piece, but gcount still holds its length, so that
                // tail is written; the next read returns nothing and ends the loop.
                while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
                    sink.Write(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
                }
                if (in.bad()) Fail(target.string(), "The diary file cannot be read.");
            },
            Backup::Drop, FileModeOf(diaryPath));
        written = target.string();
    }
    // The days before the last `days` go.
    for (const std::string& backup : DailyBackups(diaryPath, folder)) {
        const auto date = BackupDate(backup, name);
        // With days 7 and today's number T, backups numbered T − 7 or lower are removed, and T − 6
        // through T stay: seven days. Dates after today stay too.
        if (date && *DayNumber(*date) <= *todayNumber - days) fs::remove(backup, error);
    }
    return written;
}

}  // namespace dovrel
