#include "store/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "store/errors.h"

namespace dovrel {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes through a symbolic link to the file it names, as an in-place
// overwrite would: a link whose target is missing gets its target created
// (the link stays a link), and a loop of links is refused.
std::string ResolveTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length <= 0) return current;
        link.resize(static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    throw DiaryError("Cannot create file " + path + "\n" + std::strerror(ELOOP) + "\n" + kFileUnchanged);
}

constexpr mode_t kNewFileMode = 0600;

// A write that takes nothing without an error means the disk is full.
[[noreturn]] void ThrowWriteError(ssize_t written) {
    throw std::system_error(written < 0 ? errno : ENOSPC, std::generic_category());
}

// The system's own text for an error number, as the second line of a message.
std::string Reason(int error) { return std::strerror(error); }

class FileSink : public OutputSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ThrowWriteError(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
            Written(static_cast<std::size_t>(n));
        }
    }

    void WriteAll(const std::vector<std::string_view>& pieces) override {
        std::vector<iovec> vectors;
        vectors.reserve(pieces.size());
        for (const std::string_view piece : pieces) {
            if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
        }
        std::size_t first = 0;
        while (first < vectors.size()) {
            const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
            ssize_t n = ::writev(fd_, vectors.data() + first, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ThrowWriteError(n);
            // Skip what was written, part of a piece included.
            while (n > 0 && first < vectors.size()) {
                iovec& v = vectors[first];
                const auto done = std::min<std::size_t>(static_cast<std::size_t>(n), v.iov_len);
                v.iov_base = static_cast<char*>(v.iov_base) + done;
                v.iov_len -= done;
                n -= static_cast<ssize_t>(done);
                Written(done);
                if (v.iov_len == 0) ++first;
            }
        }
    }

private:
    // Starts the disk writing every few megabytes instead of leaving it all
    // to the flush at the end, so the disk works while the rest is produced.
    // Only a hint: the flush at the end is what makes the file safe.
    void Written(std::size_t bytes) {
        written_ += bytes;
        constexpr std::size_t kStep = std::size_t{8} << 20;
        if (written_ - started_ < kStep) return;
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }

    int fd_;
    std::size_t written_ = 0;
    std::size_t started_ = 0;
};

// A save's temporary file is ".NAME.saving-" and six characters of
// mkstemp's, a shape no file of the user's is likely to have.
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".saving-"; }

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view found = entry->d_name;
        if (found.size() != prefix.size() + 6 || found.substr(0, prefix.size()) != prefix) continue;
        const std::string stale = folder + "/" + std::string(found);
        struct stat st {};
        if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
    }
    ::closedir(dir);
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const std::function<void(OutputSink&)>& produce, Backup backup,
                           std::optional<unsigned> mode) {
    const std::string target = ResolveTarget(path);
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "/" + TemporaryPrefix(name) + "XXXXXX";
    // The first line names the file; the second says why, in the system's
    // words.
    const auto fail = [&path](const std::string& reason) {
        throw DiaryError("Cannot create file " + path + "\n" + reason + "\n" + kFileUnchanged);
    };

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) fail(S_ISDIR(old.st_mode) ? Reason(EISDIR) : "Not a regular file");
    // Writing must be allowed where the old file stands, as for an in-place
    // overwrite; the folder must take the new file.
    if (exists && ::access(target.c_str(), W_OK) != 0) fail(Reason(errno));

    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) {
        const int error = errno;
        // The old file is never overwritten in place: a half-written diary
        // would be lost with the old one.
        if (error == EACCES || error == EPERM || error == EROFS) {
            fail("The folder " + folder + " must be writable to save the diary safely.");
        }
        fail(Reason(error));
    }
    std::string reason;
    const auto check = [&reason](bool done) {
        if (!done && reason.empty()) reason = Reason(errno);
        return done;
    };
    const mode_t bits = mode ? static_cast<mode_t>(*mode & 07777) : exists ? (old.st_mode & 07777) : kNewFileMode;
    bool ok = check(::fchmod(fd.Get(), bits) == 0);
    if (ok) {
        try {
            FileSink sink(fd.Get());
            produce(sink);
        } catch (const std::system_error& error) {
            ok = false;
            reason = Reason(error.code().value());
        } catch (const std::exception& error) {
            ok = false;
            reason = error.what();
        }
    }
    ok = ok && check(::fsync(fd.Get()) == 0);
    ok = check(fd.Close()) && ok;
    if (ok && exists) {
        // The file being replaced stays as NAME.bak: a second name for the
        // same bytes costs nothing. Without hard links there is no backup.
        const std::string backupPath = target + ".bak";
        ::unlink(backupPath.c_str());
        if (backup == Backup::Keep) static_cast<void>(::link(target.c_str(), backupPath.c_str()));
    }
    ok = ok && check(::rename(temp.c_str(), target.c_str()) == 0);
    if (!ok) {
        ::unlink(temp.c_str());
        fail(reason);
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    RemoveStaleTemporaries(folder, name);
}

std::optional<unsigned> FileModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}

void MakePrivateFolders(const std::string& path) {
    if (path.empty()) return;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw DiaryError("Cannot create the folder " + path + "\n" + Reason(ENOTDIR));
    }
    const std::string parent = FolderOf(path);
    if (parent != path && parent != "." && parent != "/") MakePrivateFolders(parent);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw DiaryError("Cannot create the folder " + path + "\n" + Reason(errno));
}

void RemoveStaleSaveTemporaries(const std::string& path) {
    std::string target;
    try {
        target = ResolveTarget(path);
    } catch (const DiaryError&) {
        return;
    }
    const std::size_t slash = target.rfind('/');
    RemoveStaleTemporaries(FolderOf(target), slash == std::string::npos ? target : target.substr(slash + 1));
}

}  // namespace dovrel
