#include "store/encrypted_file.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include "store/errors.h"
#include "store/packet.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace dovrel {
namespace {

// Plain bytes of a private diary: wiped before the memory is given back.
struct PlainBuffer {
    std::string bytes;
    ~PlainBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

}  // namespace

bool StartsWithEnvelope(int fd) {
    char head[vault::kSignatureSize];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    // A file cut off inside the signature is a damaged envelope too: no
    // packet starts with its first byte.
    return got > 0 && vault::kSignature.starts_with(std::string_view(head, static_cast<std::size_t>(got)));
}

bool IsEncryptedDiaryFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool encrypted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && StartsWithEnvelope(fd);
    ::close(fd);
    return encrypted;
}

TableData DecodeEncryptedFile(int fd, std::string_view password, std::shared_ptr<const vault::DiaryKey>& key) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(errno));
    off_t offset = 0;
    const auto input = [fd, &offset](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const ssize_t got = ::pread(fd, buffer, size, offset);
            if (got >= 0) {
                offset += got;
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(errno));
        }
    };
    try {
        vault::Decryptor decryptor(input);
        auto unlocked = std::make_shared<const vault::DiaryKey>(decryptor.Unlock(password));
        PlainBuffer plain;
        // The plain packet is a little shorter than the file; one allocation.
        plain.bytes.reserve(static_cast<std::size_t>(st.st_size));
        decryptor.ReadAll([&plain](std::string_view bytes) { plain.bytes.append(bytes); });
        TableData data = DecodePacket(plain.bytes);
        key = std::move(unlocked);
        return data;
    } catch (const vault::WrongPasswordError& error) {
        throw WrongPasswordError(error.what());
    } catch (const vault::VaultError& error) {
        throw BadFileError(error.what());
    }
}

EncryptingSink::EncryptingSink(const vault::DiaryKey& key, OutputSink& target)
    : encryptor_(key, [&target](std::string_view bytes) { target.Write(bytes); }) {}

}  // namespace dovrel
