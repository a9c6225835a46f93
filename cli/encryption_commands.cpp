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

// The single diary argument, with the password that --password-file gave.
bool DiaryArgument(int argc, char** argv, const char* usage, std::string& path) {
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
    DiaryTable table;
    if (!LoadDiary(table, path)) return 1;
    if (table.Encrypted()) {
        std::fprintf(stderr, "%s is already encrypted with this password; nothing was written\n", path.c_str());
        return 0;
    }
    try {
        const std::string digest = PasswordDigest(Password());
        // A digest that starts with a zero byte is stored as the empty text,
        // which means "no password": such a password cannot guard a diary.
        if (digest.empty()) {
            std::fputs("error: this password cannot be stored as a diary's password; choose another\n", stderr);
            return 1;
        }
        const std::string stored = ReadPasswordDigest(table);
        if (!stored.empty() && stored != digest) {
            std::fputs("error: the password is not the diary's password; nothing was written\n", stderr);
            return 1;
        }
        if (stored.empty()) StorePasswordDigest(table, digest, NowDateTime());
        table.SetEncryption(
            std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(Password(), vault::DefaultLimits())));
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
    DiaryTable table;
    if (!LoadDiary(table, path)) return 1;
    if (!table.Encrypted()) {
        std::fprintf(stderr, "%s is not encrypted; nothing was written\n", path.c_str());
        return 0;
    }
    try {
        table.SetEncryption(nullptr);
        table.WriteToFile(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
