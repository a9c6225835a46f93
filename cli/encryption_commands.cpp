// dovrel-cli encrypt and decrypt.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "vault/vault.h"

namespace dovrel::cli {
namespace {

// The single diary argument, with the passphrase that --password-file gave.
bool DiaryArgument(int argc, char** argv, const char* usage, std::string& path) {
    // Exactly one argument is accepted, and it must not start with "--". A passphrase must already
    // have come from --password-file, which TakePasswordFile has taken out of argv.
    if (argc != 1 || std::string_view(argv[0]).starts_with("--") || !HasPassword()) {
        std::fputs(usage, stderr);
        return false;
    }
    path = argv[0];
    return true;
}

}  // namespace

int RunEncrypt(int argc, char** argv) {
    std::string path;
    if (!DiaryArgument(argc, argv, "usage: dovrel-cli encrypt DIARY --password-file F\n", path)) return 2;
    // The length is counted in characters, not bytes, so a passphrase of accented letters is
    // measured as typed.
    const std::size_t length = CharacterCount(Password());
    if (length < kMinPassphraseLength || length > kMaxPassphraseLength) {
        std::fprintf(stderr, "error: a passphrase has %zu to %zu characters; this one has %zu\n", kMinPassphraseLength,
                     kMaxPassphraseLength, length);
        return 1;
    }
    WriteLock lock;
    if (!lock.Acquire(path, "encrypt")) return 1;
    DiaryTable table;
    if (!LoadDiary(table, path)) return 1;
    // LoadDiary succeeded, so this passphrase already opens the diary; there is nothing to do, and
    // the status is 0.
    if (table.Encrypted()) {
        std::fprintf(stderr, "%s is already encrypted with this passphrase; nothing was written\n", path.c_str());
        return 0;
    }
    try {
        // The program's password has stood in a plain file as a fast digest:
        // a passphrase that starts as it does would be half given away.
        const std::string stored = ReadPasswordDigest(table);
        std::string legacy = LegacyPasswordBytes(Password());
        // The comparison runs only when the diary stores a digest and the passphrase yields legacy
        // bytes. Those bytes are wiped as soon as the comparison is done.
        const bool reused = !stored.empty() && !legacy.empty() && PasswordDigest(legacy) == stored;
        vault::Wipe(legacy);
        if (reused) {
            std::fputs(
                "error: the passphrase starts with the diary's password, whose digest a plain copy of the "
                "diary holds; choose another; nothing was written\n",
                stderr);
            return 1;
        }
        // The stored digest is replaced by the marker before writing, so the encrypted file keeps
        // no digest of a typed password. The key is derived with CalibratedLimits, and the diary
        // is written once, encrypted.
        StorePasswordDigest(table, kEncryptedDiaryMarker, NowDateTime());
        table.SetEncryption(
            std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(Password(), vault::CalibratedLimits())));
        table.WriteToFile(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}

int RunDecrypt(int argc, char** argv) {
    std::string path;
    if (!DiaryArgument(argc, argv, "usage: dovrel-cli decrypt DIARY --password-file F\n", path)) return 2;
    WriteLock lock;
    if (!lock.Acquire(path, "decrypt")) return 1;
    DiaryTable table;
    if (!LoadDiary(table, path)) return 1;
    if (!table.Encrypted()) {
        std::fprintf(stderr, "%s is not encrypted; nothing was written\n", path.c_str());
        return 0;
    }
    try {
        // The passphrase opened the file; a plain file has no passphrase, and
        // the marker would be a password nobody could type.
        const bool marked = IsEncryptedDiaryMarker(ReadPasswordDigest(table));
        // The digest is cleared only when it is the marker. A diary whose digest holds a real
        // password keeps that password after decryption.
        if (marked) ClearPassword(table);
        // With no key set, WriteToFile stores the diary unencrypted in place.
        table.SetEncryption(nullptr);
        table.WriteToFile(path);
        if (marked)
            std::fprintf(stderr, "%s is stored unencrypted and has no password now; set one in Dovrel\n", path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
