// The encrypted envelope of a private diary: a key derived from the password
// (Argon2id) and the diary's bytes in authenticated chunks. Plain C++ over
// libsodium; it knows nothing of what the bytes inside mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dovrel::vault {

inline constexpr char kWrongPasswordText[] = "The password is not correct.";
inline constexpr char kDamagedText[] = "The diary file is damaged: its encrypted data was changed or cut off.";

// Any refusal to read or write an envelope; what() is the text for the user.
class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key made from the given password does not open the envelope.
class WrongPasswordError : public VaultError {
public:
    WrongPasswordError() : VaultError(kWrongPasswordText) {}
};

// The envelope was changed, cut off or extended, or is not one at all.
class DamagedError : public VaultError {
public:
    DamagedError() : VaultError(kDamagedText) {}
};

inline constexpr std::size_t kSignatureSize = 8;
// The first bytes of every envelope; no diary packet starts with them.
inline constexpr std::string_view kSignature{
    "\x89"
    "DOVREL\x1a",
    kSignatureSize};
// The envelope's version tells how the key's password was made: 2, from a
// passphrase as typed (UTF-8, NFC); 1, from the program's 10-character
// password in capitals (files written before passphrases).
inline constexpr std::uint32_t kFormatVersion = 2;
inline constexpr std::uint32_t kPasswordFormatVersion = 1;
inline constexpr std::size_t kSaltSize = 16;
// Signature, version, limits, salt, stream header, MAC, checksum.
inline constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 8 + kSaltSize + 24 + 32 + 32;
// Plain bytes per chunk; each chunk grows by kChunkOverhead when encrypted.
inline constexpr std::size_t kChunkSize = std::size_t{1} << 20;
inline constexpr std::size_t kChunkOverhead = 17;

// Whether `head` (the first bytes of a file) starts with the signature.
bool HasSignature(std::string_view head);

// The cost of turning a password into a key: passes over memory, and bytes.
struct KdfLimits {
    std::uint64_t operations = 0;
    std::uint64_t memory = 0;
    bool operator==(const KdfLimits&) const = default;
};

// About half a second and 256 MiB on a current desktop.
KdfLimits DefaultLimits();
// Limits that take about `seconds` to derive a key on this machine, within
// the most a reader accepts (measured with a short derivation first).
KdfLimits CalibratedLimits(double seconds = 1.0);
// The cheapest limits the key derivation accepts, for tests and fuzzing.
KdfLimits LowestLimits();
// The most a reader spends on a key: a crafted header cannot make opening
// take minutes or more memory than a desktop has.
inline constexpr std::uint64_t kMaxOperations = 8;
inline constexpr std::uint64_t kMaxMemory = std::uint64_t{1} << 30;
// Limits a reader accepts: any that Dovrel could have written, none above
// kMaxOperations and kMaxMemory.
bool LimitsAreSane(const KdfLimits& limits);

// Bytes in guarded, locked memory, wiped when freed: passwords and keys.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    explicit SecretBytes(std::string_view bytes);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites a password held in ordinary memory once it is no longer needed.
void Wipe(std::string& text);

using Salt = std::array<unsigned char, kSaltSize>;

// The keys of one diary, derived from its password and salt. Saving reuses
// them, so only opening and changing the password pay for the derivation.
class DiaryKey {
public:
    // A new random salt. `version` is the envelope version the key is for.
    static DiaryKey Derive(std::string_view password, const KdfLimits& limits, std::uint32_t version = kFormatVersion);
    // Raises VaultError when the memory for the derivation cannot be had.
    static DiaryKey Derive(std::string_view password, const KdfLimits& limits, const Salt& salt,
                           std::uint32_t version = kFormatVersion);

    // Whether this key is the one `other` holds (same salt, limits, version
    // and key bytes), compared in constant time.
    bool SameAs(const DiaryKey& other) const;

    std::uint32_t Version() const { return version_; }
    const KdfLimits& Limits() const { return limits_; }
    const Salt& SaltBytes() const { return salt_; }
    const SecretBytes& StreamKey() const { return streamKey_; }
    const SecretBytes& MacKey() const { return macKey_; }

private:
    DiaryKey() = default;
    std::uint32_t version_ = kFormatVersion;
    KdfLimits limits_;
    Salt salt_{};
    SecretBytes streamKey_;
    SecretBytes macKey_;
};

using Output = std::function<void(std::string_view)>;

// Encrypts a stream of bytes into an envelope: the header at once, then a
// chunk for every kChunkSize bytes, and the final chunk at Finish. Without
// Finish the envelope is incomplete and every reader refuses it.
class Encryptor {
public:
    Encryptor(const DiaryKey& key, Output output);
    ~Encryptor();
    Encryptor(const Encryptor&) = delete;
    Encryptor& operator=(const Encryptor&) = delete;

    void Write(std::string_view bytes);
    void Finish();

private:
    void Seal(bool final);
    struct State;
    std::unique_ptr<State> state_;
    Output output_;
    const DiaryKey& key_;
};

// Reads an envelope: the header first, then, once a key opens it, every
// chunk in order. `input` fills up to `size` bytes and returns how many it
// gave, 0 only at the end of the data.
class Decryptor {
public:
    using Input = std::function<std::size_t(char* buffer, std::size_t size)>;

    // Reads and checks the header; raises DamagedError.
    explicit Decryptor(Input input);
    ~Decryptor();
    Decryptor(const Decryptor&) = delete;
    Decryptor& operator=(const Decryptor&) = delete;

    const KdfLimits& Limits() const;
    const Salt& SaltBytes() const;
    // kFormatVersion, or kPasswordFormatVersion for an older envelope.
    std::uint32_t Version() const;

    // Derives the key from `password` and checks it against the header.
    // Raises WrongPasswordError; the key is kept for later saves.
    DiaryKey Unlock(std::string_view password);
    // The same with a key already made for this salt and these limits.
    void Unlock(const DiaryKey& key);

    // Decrypts every chunk and hands the plain bytes to `output` in order.
    // Raises DamagedError on a changed, missing, swapped or surplus chunk;
    // bytes already handed out then belong to a document that must be
    // thrown away.
    void ReadAll(const Output& output);

private:
    struct State;
    std::unique_ptr<State> state_;
    Input input_;
};

// Whole-buffer helpers for tests and small tools.
std::string Encrypt(const DiaryKey& key, std::string_view plain);
std::string Decrypt(std::string_view envelope, std::string_view password);

}  // namespace dovrel::vault
