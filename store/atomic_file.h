// Streams of bytes into files, and crash-safe whole-file replacement.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

// Receives the bytes of a file as they are produced.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Raises std::runtime_error when the bytes cannot be written.
    virtual void Write(std::string_view bytes) = 0;
    // Writes several pieces in order, as one call where the sink can.
    virtual void WriteAll(const std::vector<std::string_view>& pieces) {
        for (const std::string_view piece : pieces) Write(piece);
    }
};

class StringSink : public OutputSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void Write(std::string_view bytes) override { out_.append(bytes); }

private:
    std::string& out_;
};

// The last line of every failed save's message: a save writes beside the
// file, so the file itself is as it was.
inline constexpr char kFileUnchanged[] = "The diary file on disk was not changed.";

// Replaces the file at `path` with what `produce` writes: the bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed
// over the old file. The new file gets `mode` when one is given (a file
// written about a diary takes the diary's), else the old file's permission
// bits, else 0600: a diary is private. On any failure
// the temporary file is removed, the old file is untouched and DiaryError
// "Cannot create file <path>" is raised, with the reason on a second line (the
// system's text, or that the folder must be writable for a safe save) and
// kFileUnchanged on a third.
// The replaced file stays as "<path>.bak" (a hard link, where the file system
// has them), and temporary files of earlier saves that were cut off are
// removed once the new file is in place. A symbolic link is written through
// to the file it names, which is created when missing; a loop is refused.
// With Backup::Drop no ".bak" is kept and an earlier one is removed (a save
// that must not leave the old bytes beside the new file).
enum class Backup { Keep, Drop };
void ReplaceFileAtomically(const std::string& path, const std::function<void(OutputSink&)>& produce,
                           Backup backup = Backup::Keep, std::optional<unsigned> mode = std::nullopt);

// The permission bits of the file at `path` (through links), if it exists.
std::optional<unsigned> FileModeOf(const std::string& path);

// Makes the folder `path` and the missing folders above it, each new one
// 0700: what is kept about private diaries is for their owner alone. Raises
// DiaryError with the system's reason.
void MakePrivateFolders(const std::string& path);

// Removes what saves of the file at `path` that were cut off left beside it
// (".NAME.saving-XXXXXX", that shape exactly, regular files only). Call it
// only while no other save of the file can be running: after a save, or once
// the diary's lock is held.
void RemoveStaleSaveTemporaries(const std::string& path);

}  // namespace dovrel
