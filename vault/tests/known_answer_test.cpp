// Envelopes written with fixed limits, salt and nonce must stay readable and
// be written byte for byte the same, so that no change of the code strands
// the diaries already encrypted. The known envelope is of the first version,
// whose key came from the program's 10-character password.
#include "vault/vault.h"

#include <sodium.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dovrel::vault {
namespace {

// A predictable random source, installed before libsodium starts.
unsigned counter = 0;
const char* Name() { return "fixed"; }
std::uint32_t Next() {
    counter = counter * 1103515245u + 12345u;
    return counter >> 8;
}
void Fill(void* const buffer, const size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(Next());
}
randombytes_implementation fixedSource = {Name, Next, nullptr, nullptr, Fill, nullptr};
const int installed = randombytes_set_implementation(&fixedSource);

std::string Hex(std::string_view bytes) {
    std::string hex;
    char two[3];
    for (const unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

std::string FromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

constexpr char kPlain[] = "Dear diary, today nothing happened.";

constexpr char kKnownEnvelope[] =
    "89444f5652454c1a01000000010000000000000000200000000000003016271c"
    "961c62cfad7733c4afb23669991bc6e827bc002ed462c0e6de98a27e3fab0120"
    "b3a7fab9c4561f595f30a4ed8522a6d90d89d2acb42f2a3c88d46c02bde6749e"
    "399d2eed521720cfa331e500d3a2dc6c8d58cb670437023dc80c5c426fe64fe8"
    "54a98b736619f616209cc1951c5a200bc41e596518a01232544cf443180c0cd1"
    "650e9a91b637da40e27ca24219f8509ff492ea311dc8a1f1";

TEST(VaultKnownAnswer, KeyOfFixedPasswordSaltAndLimits) {
    Salt salt;
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<unsigned char>(i);
    const DiaryKey key = DiaryKey::Derive("SECRET", {2, 65536}, salt);
    EXPECT_EQ(Hex(key.StreamKey().view()), "c45eba16d5ee1fb7b0efd9c8936366cc3700e4c54d14cb99c3367316e4aae4d4");
    EXPECT_EQ(Hex(key.MacKey().view()), "0f3ac0647f24232f6bc8091ec7de3785387a6824fa6f60229ddf5a454aa0fe8b");
}

TEST(VaultKnownAnswer, FixedSaltAndNonceGiveTheKnownEnvelope) {
    ASSERT_EQ(installed, 0);
    counter = 0;
    const DiaryKey key = DiaryKey::Derive("SECRET", LowestLimits(), kPasswordFormatVersion);
    EXPECT_EQ(Hex(Encrypt(key, kPlain)), kKnownEnvelope);
}

TEST(VaultKnownAnswer, KnownEnvelopeOpens) {
    EXPECT_EQ(Decrypt(FromHex(kKnownEnvelope), "SECRET"), kPlain);
    EXPECT_THROW(Decrypt(FromHex(kKnownEnvelope), "SECRES"), WrongPasswordError);
}

}  // namespace
}  // namespace dovrel::vault
