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
// yet. The backup gets the diary's permission bits and new folders are 0700.
// Returns the backup written, if one was. Raises DiaryError when the
// folder or the backup cannot be written; the diary file is never touched.
std::optional<std::string> KeepDailyBackup(const std::string& diaryPath, const std::string& folder,
                                           const std::string& today, int days);

// The diary's backups in `folder`, oldest first.
std::vector<std::string> DailyBackups(const std::string& diaryPath, const std::string& folder);

// "NAME": the name a diary's backups go by.
std::string BackupName(const std::string& diaryPath);
// The folder in `backupsRoot` that keeps the diary's backups: "NAME XXXXXXXX",
// eight hex digits of a hash of the diary's full path, so two diaries of one
// file name in different folders never share one. (Backups kept before went
// to "NAME" alone; they stay where they are.)
std::string BackupFolderFor(const std::string& backupsRoot, const std::string& diaryPath);
// The folder backups went to before: "NAME" in `backupsRoot`.
std::string OldBackupFolderFor(const std::string& backupsRoot, const std::string& diaryPath);

}  // namespace dovrel
