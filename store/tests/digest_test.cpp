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

}  // namespace
}  // namespace dovrel
