// The day's backup of a diary: the first save of each day keeps the file it
// replaces, as it is on disk (an encrypted diary's backup stays encrypted).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

// Before a save of the diary at `diaryPath`: when `folder` holds no backup
// dated `today` ("YYYY-MM-DD"), copies the diary file there as
// "NAME YYYY-MM-DD.brd" (NAME: the file's name without ".brd"), crash-safe,
// and removes that diary's backups dated more than `days` - 1 days before
// `today`. Nothing happens when `days` is 0 or the diary file does not exist
// yet. Returns the backup written, if one was. Raises DiaryError when the
// folder or the backup cannot be written; the diary file is never touched.
std::optional<std::string> KeepDailyBackup(const std::string& diaryPath, const std::string& folder,
                                           const std::string& today, int days);

// The diary's backups in `folder`, oldest first.
std::vector<std::string> DailyBackups(const std::string& diaryPath, const std::string& folder);

// "NAME": the name a diary's backups and their folder go by.
std::string BackupName(const std::string& diaryPath);

}  // namespace dovrel
