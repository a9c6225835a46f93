// Edits no save has written yet, kept beside the diary so that a crash, a
// killed program or a power cut does not lose them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

namespace vault {
class DiaryKey;
}

// An entry or attachment added to the table since the last save.
struct AddedRecord {
    // The Key it had, and its entry number (an attachment's: its entry's).
    std::int64_t key = -1;
    std::int64_t entry = 0;
    // 1 an entry, 2 a text, 3 a picture (the record kinds).
    std::uint8_t type = 1;
    double date = 0.0;
    std::string title;

    bool operator==(const AddedRecord&) const = default;
};

// The state of one attachment's page as the user left it, and the entries
// and attachments added since the last save.
struct RecoveredEdits {
    // kNone: no page held edits, only records were added.
    enum Kind : std::uint8_t { kNone = 0, kText = 1, kImage = 2 };
    Kind kind = kText;
    // The attachment's record key, and its title as the page showed it
    // (in the diary's code page).
    std::int64_t key = -1;
    std::string title;
    // A text's RTF, or a picture's JPEG stream (empty without a picture).
    std::string body;
    // A picture's description, line breaks as CR LF; empty for a text.
    std::string description;
    // When the edits were kept: milliseconds since 1970, UTC.
    std::int64_t savedAtMs = 0;
    // The date the diary record gives for the diary's making: a diary made
    // anew under the same name is another diary, whose records the edits
    // are not offered to.
    double diaryCreated = 0.0;
    // In the order they were added.
    std::vector<AddedRecord> added;

    bool operator==(const RecoveredEdits&) const = default;
};

// ".NAME.brd.recovery" beside the diary at `diaryPath` (NAME.brd being the
// diary file's name), next to its lock.
std::string RecoveryPathFor(const std::string& diaryPath);

// Writes `edits` to the recovery file of the diary at `diaryPath`,
// crash-safe; encrypted with `key` when one is given, as the diary is.
// Raises DiaryError when it cannot be written.
void WriteRecoveryFile(const std::string& diaryPath, const RecoveredEdits& edits,
                       const std::shared_ptr<const vault::DiaryKey>& key);

// The edits kept for the diary at `diaryPath`; nullopt when there is no
// recovery file. Raises DiaryError for a file that is damaged, or encrypted
// while no key (or another key) is given.
std::optional<RecoveredEdits> ReadRecoveryFile(const std::string& diaryPath,
                                               const std::shared_ptr<const vault::DiaryKey>& key);

// The same for a recovery file at `path` (a set-aside one). A plain file is
// refused when `key` is given: an encrypted diary's edits are kept
// encrypted, so a plain one beside it was not written for it.
std::optional<RecoveredEdits> ReadRecoveryFileAt(const std::string& path,
                                                 const std::shared_ptr<const vault::DiaryKey>& key);
// Writes the bytes EncodeRecoveredEdits made to `path`, crash-safe,
// encrypted with `key` when one is given, with the permission bits `mode`.
void WriteRecoveryFileAt(const std::string& path, const std::string& plain,
                         const std::shared_ptr<const vault::DiaryKey>& key, std::optional<unsigned> mode);
// Whether the file at `path` exists and is not encrypted.
bool IsPlainRecoveryFile(const std::string& path);

// Edits the user declined at the restore question are set aside rather than
// deleted: ".NAME.brd.recovery.set-aside-YYYY-MM-DD HH.MM.SS", the last
// kKeptSetAside of them. Returns the new name; raises DiaryError when the
// recovery file cannot be moved.
inline constexpr std::size_t kKeptSetAside = 10;
std::string SetAsideRecoveryFile(const std::string& diaryPath, std::int64_t nowMs);
// The diary's set-aside recovery files, newest first.
std::vector<std::string> SetAsideRecoveryFiles(const std::string& diaryPath);

// Removes the recovery file; nothing happens when there is none.
void RemoveRecoveryFile(const std::string& diaryPath);

// The bytes a recovery file holds before any encryption, and back. Decoding
// raises DiaryError for bytes that are not a whole recovery record.
std::string EncodeRecoveredEdits(const RecoveredEdits& edits);
RecoveredEdits DecodeRecoveredEdits(std::string_view bytes);

}  // namespace dovrel
