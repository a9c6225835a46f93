/*
 * Records what a file was when read or written, its device, inode, size and modification time plus
 * a SHA-256 of its bytes, so a later check can tell a real change from a stamp-only one. Remember
 * stores the stamp at once and starts HashIfStill on its own thread through std::async, keeping
 * the result in a shared future. ChangedSince compares stamps first and reads that hash only when
 * the size is unchanged but the stamp is not, then hashes the file again to compare.
 * ConflictCopyPath is separate and only picks an unused file name.
 */
#include "store/file_identity.h"

#include <fcntl.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace dovrel {

namespace {

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // Seconds and nanoseconds are joined into one count, so 2 s and 500 ns give 2000000500.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return stamp;
}

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Hashes the file behind `fd` from its start.
std::optional<FileHash> HashDescriptor(int fd) {
    const std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A read interrupted by a signal is tried again rather than treated as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) return std::nullopt;
    }
    FileHash hash{};
    unsigned int size = 0;
    // A digest whose length is not the 32 bytes of FileHash is refused as well as a failed finish.
    if (EVP_DigestFinal_ex(context.get(), hash.data(), &size) != 1 || size != hash.size()) return std::nullopt;
    return hash;
}

class Descriptor {
public:
    // A failed open leaves fd_ negative, which callers test through get() and the destructor
    // skips.
    explicit Descriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The hash of the file at `path` as long as it still has `stamp` once read.
std::optional<FileHash> HashIfStill(const std::string& path, const FileStamp& stamp) {
    const Descriptor file(path);
    struct stat before {};
    // The open descriptor must still carry the remembered stamp, so a file replaced since the
    // stamp was taken, with another inode, is not hashed.
    if (file.get() < 0 || ::fstat(file.get(), &before) != 0 || !(StampOf(before) == stamp)) return std::nullopt;
    std::optional<FileHash> hash = HashDescriptor(file.get());
    struct stat after {};
    // The second check finds writes made while hashing; their bytes give nullopt, so ChangedSince
    // then counts any stamp change as a change.
    if (::fstat(file.get(), &after) != 0 || !(StampOf(after) == stamp)) return std::nullopt;
    return hash;
}

}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
    struct stat info {};
    // Any stat failure gives the default stamp, exists false with all fields zero, so two missing
    // files compare equal.
    if (::stat(path.c_str(), &info) != 0) return {};
    return StampOf(info);
}

std::string ConflictCopyPath(const std::string& diaryPath, const std::string& when) {
    std::string stem = diaryPath;
    const std::size_t slash = stem.rfind('/');
    const std::size_t dot = stem.rfind('.');
    // Only a dot after the last slash is an extension: "/x/diary.brd" becomes "/x/diary", while
    // "/a.b/diary" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    const std::string base = stem + " (conflict " + when + ")";
    for (int n = 1;; ++n) {
        // For example "/x/diary (conflict W).brd", then "/x/diary (conflict W) 2.brd", "... 3.brd"
        // and so on.
        const std::string path = n == 1 ? base + ".brd" : base + " " + std::to_string(n) + ".brd";
        struct stat info {};
        // lstat does not follow links, so a dangling symbolic link still counts as a taken name;
        // the loop ends at the first name lstat fails on.
        if (::lstat(path.c_str(), &info) != 0) return path;
    }
}

std::optional<FileHash> HashFile(const std::string& path) {
    const Descriptor file(path);
    if (file.get() < 0) return std::nullopt;
    return HashDescriptor(file.get());
}

KnownFile::~KnownFile() {
    // The hashing thread reads only its own copies; waiting for it keeps no
    // thread running past the owner.
    if (hash_.valid()) hash_.wait();
}

void KnownFile::Remember(const std::string& path, const FileStamp& stamp) {
    // The earlier hashing is finished before the path and stamp it belongs to are replaced.
    if (hash_.valid()) hash_.wait();
    path_ = path;
    stamp_ = stamp;
    hash_ = {};
    // std::async copies path and stamp, so the thread never reads the members changed by a later
    // Remember.
    if (stamp.exists) hash_ = std::async(std::launch::async, HashIfStill, path, stamp).share();
}

bool KnownFile::ChangedSince() const {
    // Before anything is remembered, nothing counts as changed.
    if (path_.empty()) return false;
    const FileStamp now = FileStamp::Of(path_);
    if (now == stamp_) return false;
    // A file that appeared or vanished, or whose size moved, has changed without reading any
    // bytes.
    if (!now.exists || !stamp_.exists || now.size != stamp_.size) return true;
    // Same size, another stamp: the bytes decide.
    const std::optional<FileHash> before = hash_.valid() ? hash_.get() : std::nullopt;
    // With no remembered hash (changed while hashed, unreadable, or never hashed) a stamp change
    // alone decides.
    if (!before) return true;
    const std::optional<FileHash> current = HashFile(path_);
    // A file that cannot be read now also counts as changed.
    return !current || *current != *before;
}

}  // namespace dovrel
