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

}  // namespace dovrel
