// The unencrypted copies Dovrel keeps of a diary: what turning encryption on
// must deal with, or the plain bytes stay beside the encrypted file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dovrel {

namespace vault {
class DiaryKey;
}

struct PlainCopy {
    enum Kind { kDiary, kRecovery };
    std::string path;
    Kind kind = kDiary;
};

// The plain copies of the diary at `diaryPath`: its ".bak", its daily
// backups (in the folder BackupFolderFor gives in `backupsRoot`, and in the
// folder used before, there only those made of this diary: their diary
// record was made at `diaryCreated`), conflict copies beside it, and its
// recovery files (kept, set aside, or put aside as damaged). Files that are
// encrypted already are left out.
std::vector<PlainCopy> FindPlainCopies(const std::string& diaryPath, const std::string& backupsRoot,
                                       double diaryCreated);

// Rewrites a plain copy encrypted with `key`, crash-safe, in place, with
// `mode` as its permission bits; no plain ".bak" of it is left. Raises
// DiaryError (or BadFileError) when it cannot be read or written.
void EncryptPlainCopy(const PlainCopy& copy, const std::shared_ptr<const vault::DiaryKey>& key, unsigned mode);

}  // namespace dovrel
