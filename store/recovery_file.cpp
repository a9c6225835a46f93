#include "store/recovery_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "store/atomic_file.h"
#include "store/errors.h"
#include "vault/vault.h"

namespace dovrel {

namespace {

constexpr std::string_view kMagic{"DOVREL RECOVERY\n"};
constexpr std::uint32_t kVersion = 1;
// A recovery file holds one page: a text the editor takes or a picture.
constexpr std::uint64_t kMaxField = std::uint64_t{1} << 31;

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
        if (out.size() > 3 * kMaxField) Damaged("it is too large");
    }
    ::close(fd);
    return out;
}

}  // namespace

std::string RecoveryPathFor(const std::string& diaryPath) {
    const std::size_t slash = diaryPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : diaryPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? diaryPath : diaryPath.substr(slash + 1);
    return folder + "." + name + ".recovery";
}

std::string EncodeRecoveredEdits(const RecoveredEdits& edits) {
    std::string out;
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
    return out;
}

RecoveredEdits DecodeRecoveredEdits(std::string_view bytes) {
    Reader in(bytes);
    if (bytes.size() < kMagic.size() || in.Take(kMagic.size()) != kMagic) Damaged("it is not a recovery file");
    if (in.Int(4) != kVersion) Damaged("it was written by another version of Dovrel");
    RecoveredEdits edits;
    const std::uint64_t kind = in.Int(1);
    if (kind != RecoveredEdits::kText && kind != RecoveredEdits::kImage) Damaged("it names no page");
    edits.kind = static_cast<RecoveredEdits::Kind>(kind);
    edits.key = static_cast<std::int64_t>(in.Int(8));
    edits.savedAtMs = static_cast<std::int64_t>(in.Int(8));
    edits.diaryCreated = std::bit_cast<double>(in.Int(8));
    edits.title = in.Bytes();
    edits.body = in.Bytes();
    edits.description = in.Bytes();
    if (!in.AtEnd()) Damaged("it has bytes past its end");
    return edits;
}

void WriteRecoveryFile(const std::string& diaryPath, const RecoveredEdits& edits,
                       const std::shared_ptr<const vault::DiaryKey>& key) {
    const std::string plain = EncodeRecoveredEdits(edits);
    // No ".bak": an older state of the same edits is of no use once a newer
    // one is on disk.
    ReplaceFileAtomically(
        RecoveryPathFor(diaryPath),
        [&](OutputSink& sink) {
            if (!key) {
                sink.Write(plain);
                return;
            }
            vault::Encryptor encryptor(*key, [&sink](std::string_view bytes) { sink.Write(bytes); });
            encryptor.Write(plain);
            encryptor.Finish();
        },
        Backup::Drop);
}

std::optional<RecoveredEdits> ReadRecoveryFile(const std::string& diaryPath,
                                               const std::shared_ptr<const vault::DiaryKey>& key) {
    bool missing = false;
    const std::string bytes = ReadWhole(RecoveryPathFor(diaryPath), missing);
    if (missing) return std::nullopt;
    if (!vault::HasSignature(bytes)) return DecodeRecoveredEdits(bytes);
    if (!key) throw DiaryError("The recovery file is encrypted and the diary is not.");
    std::string_view rest = bytes;
    std::string plain;
    try {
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

void RemoveRecoveryFile(const std::string& diaryPath) {
    const std::string path = RecoveryPathFor(diaryPath);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw DiaryError("Cannot remove the recovery file " + path + "\n" + std::strerror(errno));
    }
}

}  // namespace dovrel
