// Feeds arbitrary bytes to the envelope reader with a fixed, cheap key: as a
// whole envelope, as the chunks behind a valid header, and as plain bytes
// that must come back unchanged. No input may crash it or hand out bytes
// that did not authenticate.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "vault/vault.h"

namespace {

// A predictable random source, so every finding reproduces.
std::uint32_t state = 1;
const char* Name() { return "fuzz"; }
std::uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
}
void Fill(void* const buffer, const size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(Next());
}
randombytes_implementation fixedSource = {Name, Next, nullptr, nullptr, Fill, nullptr};
const int installed = randombytes_set_implementation(&fixedSource);

const dovrel::vault::DiaryKey& Key() {
    static const dovrel::vault::DiaryKey key = [] {
        dovrel::vault::Salt salt{};
        return dovrel::vault::DiaryKey::Derive("FUZZ", dovrel::vault::LowestLimits(), salt);
    }();
    return key;
}

const std::string& ValidHeader() {
    static const std::string header = dovrel::vault::Encrypt(Key(), "").substr(0, dovrel::vault::kHeaderSize);
    return header;
}

// Reads `envelope` with the fixed key; returns whether it opened.
bool Open(std::string_view envelope, std::string& plain) {
    try {
        dovrel::vault::Decryptor decryptor([&envelope](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, envelope.size());
            std::memcpy(buffer, envelope.data(), n);
            envelope.remove_prefix(n);
            return n;
        });
        decryptor.Unlock(Key());
        decryptor.ReadAll([&plain](std::string_view bytes) { plain.append(bytes); });
        return true;
    } catch (const dovrel::vault::VaultError&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (installed != 0 || size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string plain;
    switch (data[0] % 3) {
    case 0: Open(input, plain); break;
    case 1:
        // Chunks behind a header the key opens: the stream reader's checks.
        if (Open(ValidHeader() + std::string(input), plain) && plain.size() > input.size()) std::abort();
        break;
    default: {
        const std::string envelope = dovrel::vault::Encrypt(Key(), input);
        if (!Open(envelope, plain) || plain != input) std::abort();
        break;
    }
    }
    return 0;
}
