/*
 * Hashes a password's first ten bytes with RIPEMD-160 through OpenSSL to make the stored digest,
 * recognizes the encrypted-diary marker, and turns typed UTF-8 into the bytes the old
 * ten-character password boxes produced. Ripemd160 is the only hashing path, and it throws
 * DiaryError when the algorithm cannot be fetched or any digest step fails.
 */
#include "store/password_digest.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "rtf/code_pages.h"
#include "store/errors.h"

namespace dovrel {
namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The digest is fetched anew on each call, and the deleters free it and the context on every exit,
// including the throw.
std::array<unsigned char, 20> Ripemd160(const unsigned char* data, std::size_t size) {
    std::unique_ptr<EVP_MD, MdDeleter> md(EVP_MD_fetch(nullptr, "RIPEMD160", nullptr));
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> ctx(EVP_MD_CTX_new());
    std::array<unsigned char, 20> out{};
    unsigned int length = 0;
    if (!md || !ctx || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data, size) != 1 || EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1 ||
        length != out.size()) {
        throw DiaryError("The RIPEMD-160 hash is not available");
    }
    return out;
}

}  // namespace

std::string PasswordDigest(std::string_view password) {
    std::array<unsigned char, 10> block{};
    // Copying stops at ten bytes or the first zero byte, and the rest of the block stays zero, so
    // "ab" and "ab\0cd" hash alike.
    for (std::size_t i = 0; i < password.size() && i < block.size() && password[i] != '\0'; ++i) {
        block[i] = static_cast<unsigned char>(password[i]);
    }
    const auto hash = Ripemd160(block.data(), block.size());
    std::string digest;
    for (unsigned char byte : hash) {
        // A hash that starts with a zero byte gives the empty digest, which reads as "no
        // password".
        if (byte == 0) break;
        digest += static_cast<char>(byte);
    }
    while (!digest.empty() && digest.back() == ' ') digest.pop_back();
    return digest;
}

bool IsEncryptedDiaryMarker(std::string_view stored) { return stored == kEncryptedDiaryMarker; }

std::string LegacyPasswordBytes(std::string_view typed) {
    std::string out;
    std::size_t i = 0;
    // Input past ten output bytes is ignored.
    while (i < typed.size() && out.size() < 10) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        // 4-byte sequences and stray continuation bytes get length 0 and reject the whole
        // password; "é" (C3 A9) gives length 2, c = 0xE9, then capital 0xC9.
        const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || i + length > typed.size()) return {};
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(typed[i + k]) & 0x3F);
        i += length;
        // The boxes typed capitals: a to z, Latin-1's small letters (their
        // capitals 0x20 below, but for the division sign), and the few
        // small letters of Windows-1252's own.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c -= 0x20;
        else if (c == 0xFF) c = 0x178;
        else if (c == 0x161 || c == 0x153 || c == 0x17E) c -= 1;
        // A character the code page has no byte for was never typed there.
        const int byte = rtf::Cp1252ByteOf(c);
        if (byte < 0) return {};
        out += static_cast<char>(byte);
    }
    return out;
}

}  // namespace dovrel
