/*
 * Keeps unsaved page edits and added records as a little-endian binary record beside the diary.
 * EncodeRecoveredEdits lays out the bytes, and WriteRecoveryFileAt encrypts them when a key is
 * given and replaces the file atomically. ReadRecoveryFileAt reads the whole file, decrypts it
 * when it bears the vault signature and passes the plain bytes to DecodeRecoveredEdits, which
 * checks every length, kind and count. Declined edits are renamed with a local time stamp, and
 * after each such rename only the newest kKeptSetAside are left.
 */
#include "store/recovery_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "store/atomic_file.h"
#include "store/errors.h"
#include "vault/vault.h"

namespace dovrel {

namespace {

// Sixteen bytes that open every record before any encryption; a file starting otherwise is
// rejected.
constexpr std::string_view kMagic{"DOVREL RECOVERY\n"};
// Version 2 adds the records added since the last save; version 1 files
// (a page's edits alone) are still read.
constexpr std::uint32_t kVersion = 2;
// Version 1 records end after the description: no count of added records follows, and kNone is not
// accepted for them.
constexpr std::uint32_t kPageOnlyVersion = 1;
// More records than a person adds between two saves.
constexpr std::uint64_t kMaxAdded = 1u << 20;
// A recovery file holds one page: a text the editor takes or a picture.
constexpr std::uint64_t kMaxField = std::uint64_t{1} << 31;

// Lowest byte first, so 0x0102 in 2 bytes is 02 01; bits above `bytes` bytes are dropped.
void PutInt(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutBytes(std::string& out, std::string_view bytes) {
    PutInt(out, bytes.size(), 8);
    out.append(bytes);
}

[[noreturn]] void Damaged(const std::string& why) { throw DiaryError("The recovery file is damaged: " + why + "."); }

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Int(int bytes) {
        if (bytes_.size() < static_cast<std::size_t>(bytes)) Damaged("it is cut off");
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[i])} << (8 * i);
        bytes_.remove_prefix(static_cast<std::size_t>(bytes));
        return value;
    }
    std::string Bytes() {
        const std::uint64_t size = Int(8);
        // The length is checked against kMaxField and the bytes left before any allocation, so a
        // damaged length fails instead of reserving memory.
        if (size > kMaxField || size > bytes_.size()) Damaged("it is cut off");
        std::string out(bytes_.substr(0, static_cast<std::size_t>(size)));
        bytes_.remove_prefix(static_cast<std::size_t>(size));
        return out;
    }
    std::string_view Take(std::size_t size) {
        if (bytes_.size() < size) Damaged("it is cut off");
        const std::string_view out = bytes_.substr(0, size);
        bytes_.remove_prefix(size);
        return out;
    }
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

// `missing` is set only for a file that does not exist; any other open or read failure raises
// DiaryError.
std::string ReadWhole(const std::string& path, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        throw DiaryError("Cannot read the recovery file " + path + "\n" + std::strerror(errno));
    }
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw DiaryError("Cannot read the recovery file " + path + "\n" + std::strerror(error));
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
        // Once the bytes read exceed 3 * kMaxField the file is treated as damaged and reading
        // stops.
        if (out.size() > 3 * kMaxField) Damaged("it is too large");
    }
    ::close(fd);
    return out;
}

}  // namespace

// "/d/Diary.brd" gives "/d/.Diary.brd.recovery", and "Diary.brd" alone gives
// ".Diary.brd.recovery".
std::string RecoveryPathFor(const std::string& diaryPath) {
    const std::size_t slash = diaryPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : diaryPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? diaryPath : diaryPath.substr(slash + 1);
    return folder + "." + name + ".recovery";
}

// After the magic: version (4 bytes), kind (1), key, savedAtMs and the bits of diaryCreated (8
// each), title, body and description as length-prefixed bytes, the count of added records (4),
// then per record key and entry (8 each), type (1), date bits (8) and title. With all texts empty
// and no records the result is 73 bytes.
std::string EncodeRecoveredEdits(const RecoveredEdits& edits) {
    std::string out;
    // The 64 covers the 57 fixed bytes after the magic; added records can still make the string
    // grow.
    out.reserve(kMagic.size() + 64 + edits.title.size() + edits.body.size() + edits.description.size());
    out.append(kMagic);
    PutInt(out, kVersion, 4);
    PutInt(out, edits.kind, 1);
    PutInt(out, static_cast<std::uint64_t>(edits.key), 8);
    PutInt(out, static_cast<std::uint64_t>(edits.savedAtMs), 8);
    PutInt(out, std::bit_cast<std::uint64_t>(edits.diaryCreated), 8);
    PutBytes(out, edits.title);
    PutBytes(out, edits.body);
    PutBytes(out, edits.description);
    PutInt(out, edits.added.size(), 4);
    for (const AddedRecord& added : edits.added) {
        PutInt(out, static_cast<std::uint64_t>(added.key), 8);
        PutInt(out, static_cast<std::uint64_t>(added.entry), 8);
        PutInt(out, added.type, 1);
        PutInt(out, std::bit_cast<std::uint64_t>(added.date), 8);
        PutBytes(out, added.title);
    }
    return out;
}

RecoveredEdits DecodeRecoveredEdits(std::string_view bytes) {
    Reader in(bytes);
    // The length test comes first so that a short file is reported as not a recovery file rather
    // than as cut off.
    if (bytes.size() < kMagic.size() || in.Take(kMagic.size()) != kMagic) Damaged("it is not a recovery file");
    const std::uint64_t version = in.Int(4);
    if (version != kVersion && version != kPageOnlyVersion) Damaged("it was written by another version of Dovrel");
    RecoveredEdits edits;
    const std::uint64_t kind = in.Int(1);
    // Text and picture pages are accepted in both versions; kNone only from version 2, where added
    // records can be all a file holds.
    if (kind != RecoveredEdits::kText && kind != RecoveredEdits::kImage &&
        (kind != RecoveredEdits::kNone || version == kPageOnlyVersion))
        Damaged("it names no page");
    edits.kind = static_cast<RecoveredEdits::Kind>(kind);
    edits.key = static_cast<std::int64_t>(in.Int(8));
    edits.savedAtMs = static_cast<std::int64_t>(in.Int(8));
    edits.diaryCreated = std::bit_cast<double>(in.Int(8));
    edits.title = in.Bytes();
    edits.body = in.Bytes();
    edits.description = in.Bytes();
    if (version != kPageOnlyVersion) {
        const std::uint64_t count = in.Int(4);
        // The count is capped before the loop, so a damaged count fails at once.
        if (count > kMaxAdded) Damaged("it lists too many records");
        for (std::uint64_t i = 0; i < count; ++i) {
            AddedRecord added;
            added.key = static_cast<std::int64_t>(in.Int(8));
            added.entry = static_cast<std::int64_t>(in.Int(8));
            added.type = static_cast<std::uint8_t>(in.Int(1));
            // Only the three record kinds AddedRecord names, 1 to 3, are accepted.
            if (added.type < 1 || added.type > 3) Damaged("it names a record of no known kind");
            added.date = std::bit_cast<double>(in.Int(8));
            added.title = in.Bytes();
            edits.added.push_back(std::move(added));
        }
        // A version 2 file with no page and no added records carries nothing to restore.
        if (kind == RecoveredEdits::kNone && edits.added.empty()) Damaged("it holds nothing");
    }
    // Every byte must be used: trailing data marks the file damaged rather than being ignored.
    if (!in.AtEnd()) Damaged("it has bytes past its end");
    return edits;
}

void WriteRecoveryFile(const std::string& diaryPath, const RecoveredEdits& edits,
                       const std::shared_ptr<const vault::DiaryKey>& key) {
    WriteRecoveryFileAt(RecoveryPathFor(diaryPath), EncodeRecoveredEdits(edits), key, FileModeOf(diaryPath));
}

void WriteRecoveryFileAt(const std::string& path, const std::string& plain,
                         const std::shared_ptr<const vault::DiaryKey>& key, std::optional<unsigned> mode) {
    // No ".bak": an older state of the same edits is of no use once a newer
    // one is on disk.
    ReplaceFileAtomically(
        path,
        [&](OutputSink& sink) {
            if (!key) {
                sink.Write(plain);
                return;
            }
            // The encryptor hands its output to the sink as it goes; Finish is called after the
            // last Write, before the callback returns.
            vault::Encryptor encryptor(*key, [&sink](std::string_view bytes) { sink.Write(bytes); });
            encryptor.Write(plain);
            encryptor.Finish();
        },
        Backup::Drop, mode);
}

std::optional<RecoveredEdits> ReadRecoveryFile(const std::string& diaryPath,
                                               const std::shared_ptr<const vault::DiaryKey>& key) {
    return ReadRecoveryFileAt(RecoveryPathFor(diaryPath), key);
}

bool IsPlainRecoveryFile(const std::string& path) {
    bool missing = false;
    const std::string bytes = ReadWhole(path, missing);
    // The whole file is read just to test for the vault signature; a missing file counts as not
    // plain.
    return !missing && !vault::HasSignature(bytes);
}

std::optional<RecoveredEdits> ReadRecoveryFileAt(const std::string& path,
                                                 const std::shared_ptr<const vault::DiaryKey>& key) {
    bool missing = false;
    const std::string bytes = ReadWhole(path, missing);
    if (missing) return std::nullopt;
    if (!vault::HasSignature(bytes)) {
        // Dovrel keeps an encrypted diary's edits encrypted: a plain file
        // beside one was put there by someone else, and its text must not be
        // slipped into the diary.
        if (key) throw DiaryError("The recovery file is not encrypted, but the diary is: Dovrel did not write it.");
        return DecodeRecoveredEdits(bytes);
    }
    if (!key) throw DiaryError("The recovery file is encrypted and the diary is not.");
    std::string_view rest = bytes;
    std::string plain;
    try {
        // The decryptor pulls its input through this callback, which copies up to `size` bytes
        // from what is left and returns 0 once everything is handed over.
        vault::Decryptor decryptor([&rest](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, rest.size());
            std::memcpy(buffer, rest.data(), n);
            rest.remove_prefix(n);
            return n;
        });
        decryptor.Unlock(*key);
        decryptor.ReadAll([&plain](std::string_view part) { plain.append(part); });
    } catch (const vault::WrongPasswordError&) {
        throw DiaryError("The recovery file was encrypted with another password.");
    } catch (const vault::VaultError& error) {
        Damaged(error.what());
    }
    return DecodeRecoveredEdits(plain);
}

namespace {

// ".NAME.brd.recovery.set-aside-" before the date and time of setting aside.
std::string SetAsidePrefix(const std::string& diaryPath) { return RecoveryPathFor(diaryPath) + ".set-aside-"; }

}  // namespace

std::string SetAsideRecoveryFile(const std::string& diaryPath, std::int64_t nowMs) {
    const std::string kept = RecoveryPathFor(diaryPath);
    // Milliseconds are dropped; the name carries whole seconds in local time.
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    std::string target = SetAsidePrefix(diaryPath) + stamp;
    // Two in one second get a number.
    for (int n = 2; ::access(target.c_str(), F_OK) == 0; ++n)
        target = SetAsidePrefix(diaryPath) + stamp + " (" + std::to_string(n) + ")";
    // The rename moves the kept file away, so afterwards the diary has no recovery file; when it
    // fails the file stays where it was.
    if (std::rename(kept.c_str(), target.c_str()) != 0) {
        throw DiaryError("Cannot set the recovery file aside as " + target + "\n" + std::strerror(errno));
    }
    // The oldest beyond the last kKeptSetAside go.
    std::vector<std::string> all = SetAsideRecoveryFiles(diaryPath);
    // SetAsideRecoveryFiles lists newest first, so the back is the oldest; unlink failures are
    // ignored and the name leaves the list anyway.
    while (all.size() > kKeptSetAside) {
        ::unlink(all.back().c_str());
        all.pop_back();
    }
    return target;
}

std::vector<std::string> SetAsideRecoveryFiles(const std::string& diaryPath) {
    const std::string prefix = SetAsidePrefix(diaryPath);
    const std::size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash);
    const std::string namePrefix = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    std::vector<std::pair<std::int64_t, std::string>> found;  // time changed, path
    // A folder that cannot be opened gives an empty list; with no slash in the path the current
    // folder is searched.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (!name.starts_with(namePrefix)) continue;
            const std::string path = folder + "/" + std::string(name);
            struct stat st {};
            // lstat rather than stat: symbolic links and anything but regular files are skipped.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Modification time in nanoseconds, so files written within one second still sort
            // apart.
            found.emplace_back(std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, path);
        }
        ::closedir(dir);
    }
    // Newest first: by the time each was last written, then by name.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Equal times fall back to the name, descending, so "stamp (2)" comes before "stamp" made
        // in the same second.
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    std::vector<std::string> paths;
    for (auto& [when, path] : found) paths.push_back(std::move(path));
    return paths;
}

void RemoveRecoveryFile(const std::string& diaryPath) {
    const std::string path = RecoveryPathFor(diaryPath);
    // A recovery file already gone is not an error; any other unlink failure is.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw DiaryError("Cannot remove the recovery file " + path + "\n" + std::strerror(errno));
    }
}

}  // namespace dovrel
