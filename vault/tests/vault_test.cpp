/*
 * Checks the vault envelope end to end: round trips at sizes around chunk edges, a fresh nonce per
 * save, a wrong password told apart from damage, every flipped bit, cut, extension and moved chunk
 * read as damage, limits refused both when deriving and when read from a header, the version a key
 * was made for, calibration, key determinism and the signature test. Most tests share one key,
 * derived once with the lowest limits so the many encryptions stay fast. EncryptInPieces feeds the
 * streaming Encryptor in pieces of a chosen size. TryOpen turns Decrypt's two error kinds into an
 * Outcome value and lets any other exception escape.
 */
#include "vault/vault.h"

#include <sodium.h>
#include <gtest/gtest.h>

#include <cstring>

#include <random>
#include <string>
#include <vector>

namespace dovrel::vault {
namespace {

// Derived once on first use with a random salt; every test that uses it shares the same salt,
// limits and subkeys.
const DiaryKey& TestKey() {
    static const DiaryKey key = DiaryKey::Derive("SECRET", LowestLimits());
    return key;
}

// The same seed always gives the same bytes, so a failing size can be reproduced.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Encrypts `plain` handed over in pieces of `piece` bytes.
std::string EncryptInPieces(std::string_view plain, std::size_t piece) {
    std::string out;
    Encryptor encryptor(TestKey(), [&out](std::string_view bytes) { out.append(bytes); });
    // Piece sizes smaller than, equal to and larger than a chunk make Write cross chunk boundaries
    // in the middle of a piece as well as at its end.
    while (!plain.empty()) {
        const std::size_t n = std::min(piece, plain.size());
        encryptor.Write(plain.substr(0, n));
        plain.remove_prefix(n);
    }
    encryptor.Finish();
    return out;
}

enum class Outcome { Opens, WrongPassword, Damaged };

// Only the vault's two error kinds are caught; anything else fails the test with the exception
// itself.
Outcome TryOpen(std::string_view envelope, std::string_view password, std::string* plain = nullptr) {
    try {
        const std::string out = Decrypt(envelope, password);
        if (plain != nullptr) *plain = out;
        return Outcome::Opens;
    } catch (const WrongPasswordError&) {
        return Outcome::WrongPassword;
    } catch (const DamagedError&) {
        return Outcome::Damaged;
    }
}

TEST(Vault, RoundTripOfEverySizeAroundChunkEdges) {
    // Sizes sit on both sides of each chunk boundary, because a full chunk is sealed only once
    // more bytes follow.
    const std::vector<std::size_t> sizes = {0,
                                            1,
                                            1000,
                                            kChunkSize - 1,
                                            kChunkSize,
                                            kChunkSize + 1,
                                            2 * kChunkSize,
                                            2 * kChunkSize + 17,
                                            5 * kChunkSize - 1,
                                            5 * kChunkSize};
    unsigned seed = 1;
    for (const std::size_t size : sizes) {
        const std::string plain = RandomBytes(size, seed++);
        for (const std::size_t piece : {std::size_t{4093}, kChunkSize, 3 * kChunkSize}) {
            const std::string envelope = EncryptInPieces(plain, piece);
            // Chunk count the envelope must hold: 0 gives 1 (an empty final chunk), kChunkSize
            // gives 1, kChunkSize + 1 gives 2, and 2 * kChunkSize + 17 gives 3.
            const std::size_t chunks = size / kChunkSize + (size % kChunkSize != 0 || size == 0 ? 1 : 0);
            EXPECT_EQ(envelope.size(), kHeaderSize + size + chunks * kChunkOverhead) << size;
            EXPECT_TRUE(HasSignature(envelope));
            std::string back;
            ASSERT_EQ(TryOpen(envelope, "SECRET", &back), Outcome::Opens) << size << " in " << piece;
            EXPECT_TRUE(back == plain) << size << " in " << piece;
        }
    }
}

// Both saves use the same key and salt, so only the per-save stream header can make the two
// envelopes differ.
TEST(Vault, EachSaveHasItsOwnNonceAndNoPlainBytes) {
    const std::string plain(5000, 'q');
    const std::string first = Encrypt(TestKey(), plain);
    const std::string second = Encrypt(TestKey(), plain);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("qqqqqqqq"), std::string::npos);
    EXPECT_EQ(first.find("SECRET"), std::string::npos);
}

// Decrypt derives a key from the header's own limits and salt, so each of these passwords fails
// the keyed header MAC and not the checksum.
TEST(Vault, WrongPasswordIsToldApartFromDamage) {
    const std::string envelope = Encrypt(TestKey(), "the diary");
    for (const std::string_view wrong : {"", "SECRE", "SECRET ", "secret", "OTHER"})
        EXPECT_EQ(TryOpen(envelope, wrong), Outcome::WrongPassword) << wrong;
    EXPECT_EQ(TryOpen(envelope, "SECRET"), Outcome::Opens);
}

// Flips in the header break the unkeyed checksum and flips in a chunk break its authentication
// tag; every shorter prefix lacks the header or the final chunk, and bytes after the final chunk
// are refused too.
TEST(Vault, EveryFlippedByteAndEveryCutIsDamage) {
    const std::string plain = RandomBytes(300, 7);
    const std::string envelope = Encrypt(TestKey(), plain);
    for (std::size_t at = 0; at < envelope.size(); ++at) {
        for (const unsigned char mask : {0x01, 0x80}) {
            std::string changed = envelope;
            changed[at] = static_cast<char>(changed[at] ^ mask);
            ASSERT_EQ(TryOpen(changed, "SECRET"), Outcome::Damaged) << "byte " << at;
        }
    }
    for (std::size_t length = 0; length < envelope.size(); ++length)
        ASSERT_EQ(TryOpen(envelope.substr(0, length), "SECRET"), Outcome::Damaged) << "cut at " << length;
    for (const std::string_view extra : {std::string_view("\0", 1), std::string_view("more bytes")})
        EXPECT_EQ(TryOpen(envelope + std::string(extra), "SECRET"), Outcome::Damaged);
}

TEST(Vault, ChunksMovedAddedOrDroppedAreDamage) {
    // Two full chunks and a short final one.
    const std::string plain = RandomBytes(2 * kChunkSize + 100, 9);
    const std::string envelope = Encrypt(TestKey(), plain);
    // Length of one full chunk once sealed, which is what lets the envelope be cut into whole
    // chunks here.
    const std::size_t sealed = kChunkSize + kChunkOverhead;
    const std::string header = envelope.substr(0, kHeaderSize);
    const std::string first = envelope.substr(kHeaderSize, sealed);
    const std::string second = envelope.substr(kHeaderSize + sealed, sealed);
    const std::string last = envelope.substr(kHeaderSize + 2 * sealed);
    // Same key, but a different stream header, so its chunks do not fit this envelope's stream.
    const std::string other = Encrypt(TestKey(), plain);

    const struct {
        const char* what;
        std::string envelope;
    } cases[] = {
        {"swapped pair", header + second + first + last},
        {"chunk appended after the final one", envelope + first},
        {"final chunk appended twice", envelope + last},
        {"final chunk dropped", header + first + second},
        {"middle chunk dropped", header + first + last},
        {"chunk from another save", header + other.substr(kHeaderSize, sealed) + second + last},
        {"header from another save", other.substr(0, kHeaderSize) + first + second + last},
    };
    for (const auto& c : cases) EXPECT_EQ(TryOpen(c.envelope, "SECRET"), Outcome::Damaged) << c.what;
    EXPECT_EQ(TryOpen(envelope, "SECRET"), Outcome::Opens);
}

TEST(Vault, LimitsOutsideTheSaneRangeAreRefused) {
    EXPECT_TRUE(LimitsAreSane(DefaultLimits()));
    EXPECT_TRUE(LimitsAreSane(LowestLimits()));
    // Each entry breaks one cap or floor: passes of zero or one over the cap, memory below or over
    // its bounds, a large but plausible pair, and both at their maximum.
    const KdfLimits insane[] = {
        {0, LowestLimits().memory},   {kMaxOperations + 1, LowestLimits().memory}, {1, 1024}, {1, kMaxMemory + 1},
        {64, std::uint64_t{2} << 30}, {~std::uint64_t{0}, ~std::uint64_t{0}}};
    for (const KdfLimits& limits : insane) {
        EXPECT_FALSE(LimitsAreSane(limits)) << limits.operations << " " << limits.memory;
        EXPECT_THROW(DiaryKey::Derive("SECRET", limits), VaultError);
    }
}

// A header asking for more than a reader spends is refused as damage when
// it is read, before any key is derived from it.
TEST(Vault, HeaderWithLimitsOverTheCapsIsDamageBeforeAnyDerivation) {
    std::string envelope = Encrypt(TestKey(), "words");
    // Writes a little-endian 64-bit value into the header; offsets 12 and 20 are where passes and
    // memory are stored.
    const auto put = [&envelope](std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) envelope[at + i] = static_cast<char>(value >> (8 * i));
    };
    // 64 passes and 2 GiB, the same pair the sanity test refuses.
    put(12, 64);
    put(20, std::uint64_t{2} << 30);
    // The checksum is made right again, as a crafted file would have it.
    crypto_generichash(reinterpret_cast<unsigned char*>(envelope.data()) + kHeaderSize - 32, 32,
                       reinterpret_cast<const unsigned char*>(envelope.data()), kHeaderSize - 32, nullptr, 0);
    std::string_view rest = envelope;
    // Only the constructor runs, so the throw shows the header is refused before any password is
    // asked for.
    EXPECT_THROW(Decryptor([&rest](char* buffer, std::size_t size) {
                     const std::size_t n = std::min(size, rest.size());
                     std::memcpy(buffer, rest.data(), n);
                     rest.remove_prefix(n);
                     return n;
                 }),
                 DamagedError);
}

TEST(Vault, EnvelopeKeepsTheVersionItsKeyWasMadeFor) {
    const DiaryKey old = DiaryKey::Derive("SECRET", LowestLimits(), kPasswordFormatVersion);
    const std::string envelope = Encrypt(old, "words");
    EXPECT_EQ(Decrypt(envelope, "SECRET"), "words");
    // A key made for the other version does not open it, whatever its bytes.
    const DiaryKey current = DiaryKey::Derive("SECRET", old.Limits(), old.SaltBytes());
    EXPECT_FALSE(current.SameAs(old));
    EXPECT_TRUE(DiaryKey::Derive("SECRET", old.Limits(), old.SaltBytes(), kPasswordFormatVersion).SameAs(old));
    // The current version still round trips on its own.
    EXPECT_EQ(Decrypt(Encrypt(current, "words"), "SECRET"), "words");
}

TEST(Vault, CalibratedLimitsAreWithinTheCaps) {
    // Even on a fast machine the result keeps calibration's 64 MiB floor.
    const KdfLimits limits = CalibratedLimits(0.05);
    EXPECT_TRUE(LimitsAreSane(limits));
    EXPECT_GE(limits.memory, std::uint64_t{64} << 20);
}

TEST(Vault, KeyOfTheSamePasswordAndSaltIsTheSame) {
    const DiaryKey again = DiaryKey::Derive("SECRET", TestKey().Limits(), TestKey().SaltBytes());
    EXPECT_EQ(again.StreamKey().view(), TestKey().StreamKey().view());
    EXPECT_EQ(again.MacKey().view(), TestKey().MacKey().view());
    // The two subkeys come from different ids, so they differ.
    EXPECT_NE(TestKey().StreamKey().view(), TestKey().MacKey().view());
    const DiaryKey fresh = DiaryKey::Derive("SECRET", TestKey().Limits());
    // Without a salt each derivation draws a fresh one, and the keys follow it.
    EXPECT_NE(fresh.SaltBytes(), TestKey().SaltBytes());
    EXPECT_NE(fresh.StreamKey().view(), TestKey().StreamKey().view());
}

TEST(Vault, SignatureIsNotAPacketsStart) {
    EXPECT_TRUE(HasSignature(std::string(kSignature) + "rest"));
    // A prefix one byte short of the signature does not count.
    EXPECT_FALSE(HasSignature(std::string(kSignature.substr(0, 7))));
    EXPECT_FALSE(HasSignature(""));
}

}  // namespace
}  // namespace dovrel::vault
