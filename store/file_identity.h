// What a file on disk was when the program read or last wrote it, to tell
// whether another program has changed it since.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace dovrel {

inline constexpr char kChangedElsewhere[] = "The diary file was changed by another program since it was opened.";

// The file's place and stamp: device, inode, size and modification time.
// A replaced file (a sync tool renaming its copy over it) has another inode;
// a file written in place has another size or time.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    // The stamp of the file at `path` now (a missing file gives exists ==
    // false). Symbolic links are followed, as a save writes through them.
    static FileStamp Of(const std::string& path);
    bool operator==(const FileStamp&) const = default;
};

// Where "Save as copy" writes when the diary file at `diaryPath` was changed
// elsewhere: "NAME (conflict WHEN).brd" beside it (NAME without ".brd"), with
// " 2", " 3"... before ".brd" when that name is taken.
std::string ConflictCopyPath(const std::string& diaryPath, const std::string& when);

using FileHash = std::array<unsigned char, 32>;

// The SHA-256 of the file's bytes; nullopt when it cannot be read.
std::optional<FileHash> HashFile(const std::string& path);

// Remembers a file as it was read or written. The stamp is taken at once;
// the hash of its bytes is worked out on a thread of its own, so a large
// diary opens no slower, and is only waited for when the stamp has changed.
class KnownFile {
public:
    KnownFile() = default;
    ~KnownFile();
    KnownFile(const KnownFile&) = delete;
    KnownFile& operator=(const KnownFile&) = delete;

    // Remembers the file at `path` with the stamp it had when its bytes were
    // read (taken before reading, so a change while reading counts too).
    void Remember(const std::string& path, const FileStamp& stamp);
    void Remember(const std::string& path) { Remember(path, FileStamp::Of(path)); }

    // Whether the file at the remembered path is not what was remembered:
    // gone, there while none was, or with other bytes. A file whose stamp
    // changed but whose bytes are the same (copied back by a sync tool,
    // touched) has not changed.
    bool ChangedSince() const;
    // Waits until the remembered bytes are hashed: a change made before
    // that counts as a change even when the bytes are the same.
    void Settle() const {
        if (hash_.valid()) hash_.wait();
    }
    const std::string& Path() const { return path_; }
    const FileStamp& Stamp() const { return stamp_; }

private:
    std::string path_;
    FileStamp stamp_;
    // The hash of the bytes that had `stamp_`; empty when the file changed
    // while it was being hashed or could not be read.
    mutable std::shared_future<std::optional<FileHash>> hash_;
};

}  // namespace dovrel
