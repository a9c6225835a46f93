#include "store/encrypted_file.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "store/errors.h"
#include "store/packet.h"
#include "store/password_digest.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace dovrel {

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

namespace {

// Raised in the decrypting thread when the decoder stopped reading.
struct ReaderStopped {};

// Sends all of `bytes` to the decoder's end of the socket.
void SendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) throw ReaderStopped{};
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

}  // namespace

namespace {

// Reads the envelope's header from `fd`'s start; the input reads on from
// there through `offset`.
vault::Decryptor::Input InputOf(int fd, off_t& offset) {
    return [fd, &offset](char* buffer, std::size_t size) -> std::size_t {
        for (;;) {
            const ssize_t got = ::pread(fd, buffer, size, offset);
            if (got >= 0) {
                offset += got;
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(errno));
        }
    };
}

// The key of the envelope `decryptor` read, made from what was typed: the
// passphrase itself, or for an envelope of the first version the password
// the old boxes made of it.
vault::DiaryKey UnlockWithPassphrase(vault::Decryptor& decryptor, std::string_view passphrase) {
    if (decryptor.Version() != vault::kPasswordFormatVersion) return decryptor.Unlock(passphrase);
    std::string legacy = LegacyPasswordBytes(passphrase);
    try {
        if (legacy.empty()) throw vault::WrongPasswordError();
        vault::DiaryKey key = decryptor.Unlock(legacy);
        vault::Wipe(legacy);
        return key;
    } catch (...) {
        vault::Wipe(legacy);
        throw;
    }
}

using Unlock = std::function<std::shared_ptr<const vault::DiaryKey>(vault::Decryptor&)>;

TableData DecodeUnlocked(int fd, const Unlock& unlock, std::shared_ptr<const vault::DiaryKey>& key) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(errno));
    off_t offset = 0;
    try {
        vault::Decryptor decryptor(InputOf(fd, offset));
        std::shared_ptr<const vault::DiaryKey> unlocked = unlock(decryptor);

        // The packet's size follows from the file's: every chunk but the last
        // is full, and each carries the same overhead.
        const std::uint64_t body = static_cast<std::uint64_t>(st.st_size) - vault::kHeaderSize;
        const std::uint64_t sealed = vault::kChunkSize + vault::kChunkOverhead;
        const std::uint64_t chunks = (body + sealed - 1) / sealed;
        if (chunks == 0 || body - (chunks - 1) * sealed < vault::kChunkOverhead) throw vault::DamagedError();
        const std::uint64_t packetSize = body - chunks * vault::kChunkOverhead;

        // The plain packet never sits whole in memory, let alone on disk: a
        // thread decrypts chunk after chunk into a socket that the decoder
        // reads as it would the file. Each chunk is authenticated before it
        // is passed on; whether the stream is whole is known only at its end,
        // so the decoded table is kept only when the thread finished cleanly.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw BadFileError(std::string("Cannot read the diary file: ") + std::strerror(errno));
        Descriptor reading{ends[0]};
        Descriptor writing{ends[1]};
        std::exception_ptr streamError;
        std::thread decrypting([&decryptor, &writing, &streamError] {
            try {
                decryptor.ReadAll([&writing](std::string_view bytes) { SendAll(writing.fd, bytes); });
            } catch (...) {
                streamError = std::current_exception();
            }
            ::shutdown(writing.fd, SHUT_WR);
        });
        std::optional<TableData> data;
        std::exception_ptr decodeError;
        try {
            data = DecodePacketStream(reading.fd, packetSize);
        } catch (...) {
            decodeError = std::current_exception();
        }
        // A packet that fails to decode may be a stream cut off or changed:
        // the rest is read through, so that damage is reported as such.
        if (decodeError) {
            char discard[1 << 16];
            while (::read(reading.fd, discard, sizeof discard) > 0) {
            }
        }
        reading.Close();
        decrypting.join();
        if (streamError) {
            try {
                std::rethrow_exception(streamError);
            } catch (const ReaderStopped&) {
                // The decoder stopped before the stream's end.
                if (!decodeError) throw vault::DamagedError();
            }
        }
        if (decodeError) std::rethrow_exception(decodeError);
        key = std::move(unlocked);
        return std::move(*data);
    } catch (const vault::WrongPasswordError& error) {
        throw WrongPasswordError(error.what());
    } catch (const vault::VaultError& error) {
        throw BadFileError(error.what());
    }
}

}  // namespace

TableData DecodeEncryptedFile(int fd, std::string_view passphrase, std::shared_ptr<const vault::DiaryKey>& key) {
    return DecodeUnlocked(
        fd,
        [passphrase](vault::Decryptor& decryptor) {
            return std::make_shared<const vault::DiaryKey>(UnlockWithPassphrase(decryptor, passphrase));
        },
        key);
}

TableData DecodeEncryptedFile(int fd, const std::shared_ptr<const vault::DiaryKey>& given,
                              std::shared_ptr<const vault::DiaryKey>& key) {
    return DecodeUnlocked(
        fd,
        [&given](vault::Decryptor& decryptor) {
            decryptor.Unlock(*given);
            return given;
        },
        key);
}

vault::DiaryKey DeriveDiaryKey(const std::string& path, std::string_view passphrase) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw BadFileError("Cannot open file " + path);
    }
    Descriptor file{fd};
    off_t offset = 0;
    try {
        vault::Decryptor decryptor(InputOf(fd, offset));
        return UnlockWithPassphrase(decryptor, passphrase);
    } catch (const vault::WrongPasswordError& error) {
        throw WrongPasswordError(error.what());
    } catch (const vault::VaultError& error) {
        throw BadFileError(error.what());
    }
}

EncryptingSink::EncryptingSink(const vault::DiaryKey& key, OutputSink& target)
    : encryptor_(key, [&target](std::string_view bytes) { target.Write(bytes); }) {}

}  // namespace dovrel
