#include "store/plain_copies.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "store/atomic_file.h"
#include "store/daily_backup.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/encrypted_file.h"
#include "store/errors.h"
#include "store/recovery_file.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

// When the diary file at `path` was made, by its diary record; nothing for
// a file that is not a readable plain diary.
std::optional<double> CreatedDate(const std::string& path) {
    try {
        DiaryTable table;
        table.ReadFromFile(path);
        const auto diary = ReadFixedRecord(table, rkDiary);
        if (!diary) return std::nullopt;
        return diary->date;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AddPlainDiary(std::vector<PlainCopy>& out, const fs::path& path) {
    if (IsRegularFile(path) && !IsEncryptedDiaryFile(path.string())) out.push_back({path.string(), PlainCopy::kDiary});
}

}  // namespace

std::vector<PlainCopy> FindPlainCopies(const std::string& diaryPath, const std::string& backupsRoot,
                                       double diaryCreated) {
    std::vector<PlainCopy> out;
    const fs::path diary(diaryPath);
    AddPlainDiary(out, diaryPath + ".bak");

    if (!backupsRoot.empty()) {
        for (const std::string& backup : DailyBackups(diaryPath, BackupFolderFor(backupsRoot, diaryPath))) {
            AddPlainDiary(out, backup);
        }
        // The folder used before was shared by every diary of this file
        // name: only copies of this diary are its business.
        for (const std::string& backup : DailyBackups(diaryPath, OldBackupFolderFor(backupsRoot, diaryPath))) {
            if (IsEncryptedDiaryFile(backup)) continue;
            if (const auto created = CreatedDate(backup); created && *created == diaryCreated) {
                out.push_back({backup, PlainCopy::kDiary});
            }
        }
    }

    // "NAME (conflict DATE TIME).brd" beside the diary.
    const std::string stem = diary.stem().string() + " (conflict ";
    std::error_code error;
    const fs::path folder = diary.has_parent_path() ? diary.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(stem) && name.ends_with(".brd")) AddPlainDiary(out, it->path());
    }

    const std::string recovery = RecoveryPathFor(diaryPath);
    std::vector<std::string> recoveries{recovery, recovery + ".damaged", recovery + ".discarded"};
    for (std::string& aside : SetAsideRecoveryFiles(diaryPath)) recoveries.push_back(std::move(aside));
    for (const std::string& path : recoveries) {
        if (IsRegularFile(path) && IsPlainRecoveryFile(path)) out.push_back({path, PlainCopy::kRecovery});
    }
    return out;
}

void EncryptPlainCopy(const PlainCopy& copy, const std::shared_ptr<const vault::DiaryKey>& key, unsigned mode) {
    if (copy.kind == PlainCopy::kRecovery) {
        // A recovery file that cannot be decoded is still written whole:
        // its bytes are the user's, damaged or not.
        std::optional<RecoveredEdits> edits;
        try {
            edits = ReadRecoveryFileAt(copy.path, nullptr);
        } catch (const DiaryError&) {
        }
        if (!edits) throw DiaryError("Cannot read " + copy.path);
        WriteRecoveryFileAt(copy.path, EncodeRecoveredEdits(*edits), key, mode);
        return;
    }
    DiaryTable table;
    table.ReadFromFile(copy.path);
    table.SetEncryption(key);
    // The file on disk is plain: the save keeps no ".bak" of it.
    table.WriteToFile(copy.path, mode);
}

}  // namespace dovrel
