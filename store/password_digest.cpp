#include "store/password_digest.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "store/errors.h"

namespace dovrel {
namespace {

struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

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
    for (std::size_t i = 0; i < password.size() && i < block.size() && password[i] != '\0'; ++i) {
        block[i] = static_cast<unsigned char>(password[i]);
    }
    const auto hash = Ripemd160(block.data(), block.size());
    std::string digest;
    for (unsigned char byte : hash) {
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
    while (i < typed.size() && out.size() < 10) {
        const auto lead = static_cast<unsigned char>(typed[i]);
        char32_t c = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < typed.size()) {
            c = (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(typed[i + 1]) & 0x3F);
            length = 2;
        } else {
            // Beyond Latin-1 the old boxes' code page has only a few signs,
            // none of them letters the boxes took.
            return {};
        }
        i += length;
        if (c >= 'a' && c <= 'z') c -= 0x20;
        // Latin-1's small letters have their capitals 0x20 below, but for
        // the division sign and y with diaeresis (whose capital is 0x9F).
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
        if (c == 0xFF) c = 0x9F;
        if (c >= 0x80 && c < 0xA0 && c != 0x9F) return {};
        out += static_cast<char>(c);
    }
    return out;
}

}  // namespace dovrel
