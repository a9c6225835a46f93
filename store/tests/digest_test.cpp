#include <gtest/gtest.h>

#include "store/password_digest.h"

namespace dovrel {
namespace {

std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return out;
}

TEST(PasswordDigest, HashesTheZeroPaddedTenByteBlock) {
    struct Case {
        const char* password;
        std::string expected;
    };
    const Case cases[] = {
        // RIPEMD-160 of "ABC" followed by seven zero bytes.
        {"ABC", FromHex("5750fef1bed982ff2736e0900c1752b6eab4d2fd")},
        // The empty password hashes ten zero bytes.
        {"", FromHex("2faf22c04d223d51c92ccc16cfddb4e492187764")},
        // The sixth hash byte is zero: five characters are kept.
        {"CV", FromHex("fea56c2dee")},
        // The hash ends in a blank: it is dropped.
        {"DV", FromHex("a83ad244b3e7a8ee8c4959367550b19b8443f9")},
        // The first hash byte is zero: the digest is empty.
        {"BD", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordDigest(c.password), c.expected) << c.password;
    }
}

TEST(PasswordDigest, UsesTenCharactersUpToTheFirstZeroByte) {
    EXPECT_EQ(PasswordDigest("ABCDEFGHIJ"), PasswordDigest("ABCDEFGHIJKLMN"));
    EXPECT_NE(PasswordDigest("ABCDEFGHI"), PasswordDigest("ABCDEFGHIJ"));
    EXPECT_EQ(PasswordDigest(std::string("ABC\0XYZ", 7)), PasswordDigest("ABC"));
    EXPECT_NE(PasswordDigest("abc"), PasswordDigest("ABC"));
}

// The bytes the program's old 10-character boxes made of a typed text, from
// which diaries of the first encrypted version took their key.
TEST(LegacyPasswordBytes, CapitalsInWindows1252AtMostTenCharacters) {
    const struct {
        const char* typed;
        const char* bytes;
    } cases[] = {
        {"rose", "ROSE"},
        {"caf\xC3\xA9 1", "CAF\xC9 1"},
        {"\xC5\x93uvre \xC5\xA1\xC5\xBE", "\x8CUVRE \x8A\x8E"},  // Windows-1252's own letters
        {"\xC3\xBF", "\x9F"},
        {"\xE2\x82\xAC"
         "5",
         "\x80"
         "5"},  // the euro sign, three bytes in UTF-8
        {"abcdefghijkl", "ABCDEFGHIJ"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         ""},          // letters the code page lacks were never typed
        {"\xC3", ""},  // cut-off UTF-8
        {"\xF0\x9F\x99\x82", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LegacyPasswordBytes(c.typed), std::string(c.bytes)) << c.typed;
}

}  // namespace
}  // namespace dovrel
