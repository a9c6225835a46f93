/*
 * Turns a diary into an envelope and back: a fixed-size header, then XChaCha20-Poly1305
 * secretstream chunks of kChunkSize plain bytes, the last one tagged final. The header holds the
 * signature, version, Argon2id limits, salt and stream header, then a MAC keyed by the password's
 * key and an unkeyed checksum over all of it, so a reader can tell damage (checksum) from a wrong
 * password (MAC). DiaryKey::Derive runs Argon2id once and splits the result into a stream key and
 * a MAC key. Encryptor writes the header when built, seals a chunk whenever its buffer is full and
 * more bytes come, and seals the final chunk on Finish. Decryptor checks the header when built,
 * checks the key in Unlock, and only then lets ReadAll pull the chunks. Keys and stream states sit
 * in sodium-allocated SecretBytes, and plain-text buffers are zeroed before they are dropped.
 */
#include "vault/vault.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace dovrel::vault {
namespace {

// Header layout: a 4-byte version at 8, 8-byte passes at 12, 8-byte memory at 20, then salt,
// stream header, a 32-byte MAC and a 32-byte checksum. The static_asserts tie these offsets to the
// public sizes.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kOperationsAt = 12;
constexpr std::size_t kMemoryAt = 20;
constexpr std::size_t kSaltAt = 28;
constexpr std::size_t kStreamHeaderAt = kSaltAt + kSaltSize;
constexpr std::size_t kMacAt = kStreamHeaderAt + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kChecksumAt = kMacAt + 32;
static_assert(kChecksumAt + 32 == kHeaderSize);
static_assert(kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(kSaltSize == crypto_pwhash_SALTBYTES);

constexpr std::size_t kKeySize = 32;
// The context and the two ids enter every subkey, so changing any of them would change the keys of
// every envelope already written.
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "DovrelDi";
constexpr std::uint64_t kStreamKeyId = 1;
constexpr std::uint64_t kMacKeyId = 2;

void EnsureSodium() {
    // The static runs sodium_init once; a failure is remembered, and every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw VaultError("The encryption library could not be started.");
}

// Little-endian, lowest byte first, so the layout does not depend on the machine.
void PutLittle(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t GetLittle(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    // Builds the value from the highest byte down; for example, bytes 40 00 00 … read as 64.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
    return value;
}

// Keyed by the MAC subkey over every byte before the MAC, so version, limits, salt and stream
// header are all bound to the password.
void HeaderMac(const unsigned char* header, const DiaryKey& key, unsigned char* mac) {
    crypto_generichash(mac, 32, header, kMacAt, key.MacKey().data(), key.MacKey().size());
}

// Unkeyed and covering the MAC too, so any damaged header byte is caught before a key is derived.
void HeaderChecksum(const unsigned char* header, unsigned char* checksum) {
    crypto_generichash(checksum, 32, header, kChecksumAt, nullptr, 0);
}

// Fills `buffer` as far as `input` goes; fewer bytes only at the end.
std::size_t ReadFully(const Decryptor::Input& input, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        // An input may return fewer bytes than asked for, so reading goes on until it returns
        // zero.
        const std::size_t n = input(reinterpret_cast<char*>(buffer) + got, size - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Makes room for `size` bytes in `bytes`, which holds plain text: a move to
// a larger buffer wipes the one left behind. Grows at least twofold, up to a
// chunk.
void GrowWiped(std::vector<unsigned char>& bytes, std::size_t size) {
    // Example: for an empty buffer and size 10, room for 4096 bytes is reserved; the cap is one
    // chunk because no caller needs more.
    if (size <= bytes.capacity()) return;
    std::vector<unsigned char> larger;
    larger.reserve(std::min(kChunkSize, std::max({size, 2 * bytes.capacity(), std::size_t{4096}})));
    larger.assign(bytes.begin(), bytes.end());
    // The old buffer is zeroed before the swap, so no copy of plain text stays behind in freed
    // memory.
    sodium_memzero(bytes.data(), bytes.size());
    bytes.swap(larger);
}

// Reads the next sealed chunk into `sealed`, which grows as the chunk turns
// out longer, up to a whole one. Returns its length.
std::size_t ReadChunk(const Decryptor::Input& input, std::vector<unsigned char>& sealed) {
    constexpr std::size_t kSealedSize = kChunkSize + kChunkOverhead;
    std::size_t got = 0;
    // Starts at the buffer's current size (at least 4096) and doubles up to a sealed chunk. A read
    // that comes up short means the input has ended.
    for (std::size_t want = std::min(kSealedSize, std::max(sealed.size(), std::size_t{4096}));;
         want = std::min(kSealedSize, 2 * want)) {
        sealed.resize(want);
        got += ReadFully(input, sealed.data() + got, want - got);
        if (got < want || want == kSealedSize) return got;
    }
}

}  // namespace

// substr clamps a shorter head, so anything shorter than the signature compares unequal.
bool HasSignature(std::string_view head) { return head.substr(0, kSignatureSize) == kSignature; }

KdfLimits DefaultLimits() { return {2, std::uint64_t{256} << 20}; }

// Argon2id's own minimums; these are what the tests use.
KdfLimits LowestLimits() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

KdfLimits CalibratedLimits(double seconds) {
    EnsureSodium();
    // Argon2id's time grows with passes times memory: one short derivation
    // tells the rate of this machine, and the passes and memory are chosen
    // for the wanted time, memory first (it is what makes guessing costly on
    // graphics cards), within what a reader accepts.
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // A fixed probe of one pass over 32 MiB, with an all-zero salt because only its timing is
    // used.
    const KdfLimits probe{1, 32 * kMiB};
    Salt salt{};
    unsigned char out[32];
    const auto start = std::chrono::steady_clock::now();
    if (crypto_pwhash(out, sizeof out, "calibrate", 9, salt.data(), probe.operations,
                      static_cast<std::size_t>(probe.memory), crypto_pwhash_ALG_ARGON2ID13) != 0)
        return DefaultLimits();
    const double elapsed =
        std::max(1e-4, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Work units of one pass over one MiB that fit in the wanted time. Up to
    // 512 MiB, memory grows; past it, passes (a gigabyte for every opening
    // would crowd a smaller desktop).
    const double units = seconds / elapsed * 32.0;
    constexpr double kPreferredMiB = 512;
    KdfLimits limits{1, static_cast<std::uint64_t>(kPreferredMiB) * kMiB};
    if (units < kPreferredMiB) {
        // Memory never drops below 64 MiB, even on a slow machine.
        limits.memory = static_cast<std::uint64_t>(std::max(64.0, units)) * kMiB;
    } else {
        limits.operations =
            std::clamp<std::uint64_t>(static_cast<std::uint64_t>(units / kPreferredMiB + 0.5), 1, kMaxOperations);
    }
    // Argon2id's own floor for passes.
    limits.operations = std::max<std::uint64_t>(limits.operations, crypto_pwhash_OPSLIMIT_MIN);
    return limits;
}

// Writers use this before deriving and readers use it on a header's limits, so no envelope can
// make a reader spend more than kMaxOperations passes and kMaxMemory bytes.
bool LimitsAreSane(const KdfLimits& limits) {
    return limits.operations >= crypto_pwhash_OPSLIMIT_MIN && limits.operations <= kMaxOperations &&
           limits.memory >= crypto_pwhash_MEMLIMIT_MIN && limits.memory <= kMaxMemory;
}

SecretBytes::SecretBytes(std::size_t size) : size_(size) {
    EnsureSodium();
    // sodium_malloc(0) still returns a guarded block, so no special case.
    data_ = static_cast<unsigned char*>(sodium_malloc(size));
    if (data_ == nullptr) throw std::bad_alloc();
    // Starts zeroed, so a key that is never filled does not hold leftover bytes.
    sodium_memzero(data_, size);
}

SecretBytes::SecretBytes(std::string_view bytes) : SecretBytes(bytes.size()) {
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

SecretBytes::~SecretBytes() {
    if (data_ != nullptr) sodium_free(data_);  // wipes before freeing
}

// The moved-from object keeps a null pointer and size zero, which its destructor skips.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        // The old secret is freed, and so wiped, before the new one is taken over.
        if (data_ != nullptr) sodium_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void Wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

DiaryKey DiaryKey::Derive(std::string_view password, const KdfLimits& limits, std::uint32_t version) {
    EnsureSodium();
    Salt salt;
    // A fresh random salt for each new key, so the same password gives a different key each time.
    randombytes_buf(salt.data(), salt.size());
    return Derive(password, limits, salt, version);
}

DiaryKey DiaryKey::Derive(std::string_view password, const KdfLimits& limits, const Salt& salt, std::uint32_t version) {
    EnsureSodium();
    // Limits and version are checked before the costly derivation starts.
    if (!LimitsAreSane(limits)) throw VaultError("The key derivation limits are out of range.");
    if (version != kFormatVersion && version != kPasswordFormatVersion)
        throw VaultError("The envelope version is not known.");
    // The master key lives only in secure memory and is freed when this function returns.
    SecretBytes master(kKeySize);
    if (crypto_pwhash(master.data(), master.size(), password.data(), password.size(), salt.data(), limits.operations,
                      static_cast<std::size_t>(limits.memory), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw VaultError("There is not enough memory to make the diary's key.");
    DiaryKey key;
    // The version does not enter the derivation. It is stored in the key and compared with the
    // header in Unlock, so equal key bytes made for the other version still do not open the
    // envelope.
    key.version_ = version;
    key.limits_ = limits;
    key.salt_ = salt;
    key.streamKey_ = SecretBytes(kKeySize);
    key.macKey_ = SecretBytes(kKeySize);
    crypto_kdf_derive_from_key(key.streamKey_.data(), kKeySize, kStreamKeyId, kKdfContext, master.data());
    crypto_kdf_derive_from_key(key.macKey_.data(), kKeySize, kMacKeyId, kKdfContext, master.data());
    return key;
}

bool DiaryKey::SameAs(const DiaryKey& other) const {
    // Compares the metadata first, then both keys with sodium_memcmp, whose time does not depend
    // on where the bytes differ.
    return version_ == other.version_ && limits_ == other.limits_ && salt_ == other.salt_ &&
           streamKey_.size() == other.streamKey_.size() && macKey_.size() == other.macKey_.size() &&
           sodium_memcmp(streamKey_.data(), other.streamKey_.data(), streamKey_.size()) == 0 &&
           sodium_memcmp(macKey_.data(), other.macKey_.data(), macKey_.size()) == 0;
}

struct Encryptor::State {
    // The stream state is kept in secure memory because it holds key material.
    SecretBytes stream{sizeof(crypto_secretstream_xchacha20poly1305_state)};
    // Both grow with what is written, up to a chunk: a small diary does not
    // pay for a whole chunk's buffers.
    std::vector<unsigned char> plain;
    std::vector<unsigned char> sealed;
    bool finished = false;

    crypto_secretstream_xchacha20poly1305_state* Stream() {
        return reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(stream.data());
    }
};

Encryptor::Encryptor(const DiaryKey& key, Output output)
    : state_(std::make_unique<State>()),
      output_(std::move(output)),
      key_(key) {
    // Order matters: init_push fills the stream header before the MAC covers it, and the checksum,
    // which covers the MAC, comes last. The header goes to output as soon as the encryptor is
    // built.
    unsigned char header[kHeaderSize];
    std::memcpy(header, kSignature.data(), kSignatureSize);
    PutLittle(header + kVersionAt, key.Version(), 4);
    PutLittle(header + kOperationsAt, key.Limits().operations, 8);
    PutLittle(header + kMemoryAt, key.Limits().memory, 8);
    std::memcpy(header + kSaltAt, key.SaltBytes().data(), kSaltSize);
    crypto_secretstream_xchacha20poly1305_init_push(state_->Stream(), header + kStreamHeaderAt, key.StreamKey().data());
    HeaderMac(header, key, header + kMacAt);
    HeaderChecksum(header, header + kChecksumAt);
    output_({reinterpret_cast<const char*>(header), kHeaderSize});
}

// The plain bytes not yet sealed are zeroed; Seal already zeroes the ones it seals.
Encryptor::~Encryptor() { sodium_memzero(state_->plain.data(), state_->plain.size()); }

void Encryptor::Write(std::string_view bytes) {
    // Writing after Finish throws std::logic_error.
    if (state_->finished) throw std::logic_error("Encryptor::Write after Finish");
    auto& plain = state_->plain;
    while (!bytes.empty()) {
        // A full chunk is sealed only once more bytes follow, so the last
        // chunk is never an empty one after a full one.
        if (plain.size() == kChunkSize) Seal(false);
        // Example: with 100 bytes buffered, at most kChunkSize - 100 bytes are taken before the
        // next turn seals the full chunk.
        const std::size_t take = std::min(bytes.size(), kChunkSize - plain.size());
        GrowWiped(plain, plain.size() + take);
        plain.insert(plain.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes.remove_prefix(take);
    }
}

void Encryptor::Finish() {
    // A second call does nothing.
    if (state_->finished) return;
    // Whatever is buffered, even nothing, becomes the final chunk; an empty diary still gets a
    // final chunk holding only its overhead.
    Seal(true);
    state_->finished = true;
}

void Encryptor::Seal(bool final) {
    auto& plain = state_->plain;
    state_->sealed.resize(plain.size() + kChunkOverhead);
    unsigned long long length = 0;
    crypto_secretstream_xchacha20poly1305_push(
        state_->Stream(), state_->sealed.data(), &length, plain.data(), plain.size(), nullptr, 0,
        final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    // The buffer keeps its capacity, so later chunks reuse it without growing again.
    sodium_memzero(plain.data(), plain.size());
    plain.clear();
    output_({reinterpret_cast<const char*>(state_->sealed.data()), static_cast<std::size_t>(length)});
}

struct Decryptor::State {
    unsigned char header[kHeaderSize];
    KdfLimits limits;
    Salt salt;
    // Replaced by the header's version once the constructor has checked it.
    std::uint32_t version = kFormatVersion;
    SecretBytes stream{sizeof(crypto_secretstream_xchacha20poly1305_state)};
    bool unlocked = false;
    bool read = false;

    crypto_secretstream_xchacha20poly1305_state* Stream() {
        return reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(stream.data());
    }
};

Decryptor::Decryptor(Input input) : state_(std::make_unique<State>()), input_(std::move(input)) {
    EnsureSodium();
    unsigned char* header = state_->header;
    // A header cut short is damage, not a wrong password.
    if (ReadFully(input_, header, kHeaderSize) != kHeaderSize) throw DamagedError();
    unsigned char checksum[32];
    HeaderChecksum(header, checksum);
    const auto version = static_cast<std::uint32_t>(GetLittle(header + kVersionAt, 4));
    // Signature, checksum and version are checked before any field is trusted.
    if (std::memcmp(header, kSignature.data(), kSignatureSize) != 0 ||
        sodium_memcmp(checksum, header + kChecksumAt, sizeof checksum) != 0 ||
        (version != kFormatVersion && version != kPasswordFormatVersion))
        throw DamagedError();
    state_->version = version;
    state_->limits = {GetLittle(header + kOperationsAt, 8), GetLittle(header + kMemoryAt, 8)};
    // Limits over the caps are refused here, before Unlock could spend time and memory on them.
    if (!LimitsAreSane(state_->limits)) throw DamagedError();
    std::memcpy(state_->salt.data(), header + kSaltAt, kSaltSize);
}

Decryptor::~Decryptor() = default;

const KdfLimits& Decryptor::Limits() const { return state_->limits; }

const Salt& Decryptor::SaltBytes() const { return state_->salt; }

std::uint32_t Decryptor::Version() const { return state_->version; }

DiaryKey Decryptor::Unlock(std::string_view password) {
    // Derives with the header's own limits, salt and version, so only the password decides whether
    // the MAC matches.
    DiaryKey key = DiaryKey::Derive(password, state_->limits, state_->salt, state_->version);
    Unlock(key);
    return key;
}

void Decryptor::Unlock(const DiaryKey& key) {
    unsigned char mac[32];
    HeaderMac(state_->header, key, mac);
    // A key made for other limits, another salt or another version is treated like a wrong
    // password, as is a MAC mismatch.
    if (key.Version() != state_->version || key.Limits() != state_->limits || key.SaltBytes() != state_->salt ||
        sodium_memcmp(mac, state_->header + kMacAt, sizeof mac) != 0)
        throw WrongPasswordError();
    // The key is already known to be right, so a stream header that fails here counts as damage.
    if (crypto_secretstream_xchacha20poly1305_init_pull(state_->Stream(), state_->header + kStreamHeaderAt,
                                                        key.StreamKey().data()) != 0)
        throw DamagedError();
    state_->unlocked = true;
}

void Decryptor::ReadAll(const Output& output) {
    // ReadAll runs at most once, and only after a successful Unlock.
    if (!state_->unlocked || state_->read) throw std::logic_error("Decryptor::ReadAll without Unlock");
    state_->read = true;
    constexpr std::size_t kSealedSize = kChunkSize + kChunkOverhead;
    std::vector<unsigned char> sealed;
    std::vector<unsigned char> plain;
    // Zeroes the plain buffer on every exit, thrown or returned.
    struct Wipe {
        std::vector<unsigned char>& bytes;
        ~Wipe() { sodium_memzero(bytes.data(), bytes.size()); }
    } wipe{plain};
    for (;;) {
        const std::size_t got = ReadChunk(input_, sealed);
        // Nothing left before the final chunk: the file was cut off.
        if (got < kChunkOverhead) throw DamagedError();
        unsigned long long length = 0;
        unsigned char tag = 0;
        // Never shrinks, so the wipe at the end covers every byte written.
        if (plain.size() < got - kChunkOverhead) {
            GrowWiped(plain, got - kChunkOverhead);
            plain.resize(got - kChunkOverhead);
        }
        if (crypto_secretstream_xchacha20poly1305_pull(state_->Stream(), plain.data(), &length, &tag, sealed.data(),
                                                       got, nullptr, 0) != 0)
            throw DamagedError();
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            unsigned char extra = 0;
            // Any byte after the final chunk is damage, so appended data or a repeated final chunk
            // is refused.
            if (ReadFully(input_, &extra, 1) != 0) throw DamagedError();
            output({reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length)});
            return;
        }
        // Only the final chunk may be short.
        if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || got != kSealedSize) throw DamagedError();
        output({reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length)});
    }
}

std::string Encrypt(const DiaryKey& key, std::string_view plain) {
    // One-shot form: the whole envelope is gathered in memory.
    std::string out;
    Encryptor encryptor(key, [&out](std::string_view bytes) { out.append(bytes); });
    encryptor.Write(plain);
    encryptor.Finish();
    return out;
}

std::string Decrypt(std::string_view envelope, std::string_view password) {
    // Each call hands out the next bytes of the envelope and consumes them; once it is used up, it
    // returns zero.
    Decryptor decryptor([&envelope](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, envelope.size());
        std::memcpy(buffer, envelope.data(), n);
        envelope.remove_prefix(n);
        return n;
    });
    // A wrong password throws WrongPasswordError; a bad header has already thrown DamagedError
    // while the decryptor was being built.
    decryptor.Unlock(password);
    std::string out;
    decryptor.ReadAll([&out](std::string_view bytes) { out.append(bytes); });
    return out;
}

}  // namespace dovrel::vault
