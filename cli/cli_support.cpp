#include "cli/cli_support.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>

#include "store/errors.h"
#include "vault/vault.h"

namespace dovrel::cli {

std::string Escaped(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

namespace {

std::optional<vault::SecretBytes>& GivenPassword() {
    static std::optional<vault::SecretBytes> password;
    return password;
}

// The longest password the program's password boxes take.
constexpr std::size_t kMaxPasswordLength = 10;

}  // namespace

int TakePasswordFile(int& argc, char** argv) {
    int kept = 0;
    std::optional<std::string> file;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password-file") {
            if (i + 1 >= argc || file) {
                std::fputs(file ? "error: --password-file given twice\n" : "error: --password-file needs a file\n",
                           stderr);
                return 2;
            }
            file = argv[++i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!file) return 0;
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "error: cannot read the password file %s: %s\n", file->c_str(), std::strerror(errno));
        return 1;
    }
    // Only the first line is read, and it is wiped once taken.
    vault::SecretBytes line(kMaxPasswordLength + 1);
    std::size_t length = 0;
    bool tooLong = false;
    for (char c = 0; in.get(c) && c != '\n';) {
        if (length == line.size()) {
            tooLong = true;
            continue;
        }
        line.data()[length++] = static_cast<unsigned char>(c);
    }
    if (length > 0 && line.data()[length - 1] == '\r') --length;
    if (tooLong || length > kMaxPasswordLength) {
        std::fprintf(stderr, "error: the password in %s is longer than %zu characters\n", file->c_str(),
                     kMaxPasswordLength);
        return 1;
    }
    if (length == 0) {
        std::fprintf(stderr, "error: the first line of %s holds no password\n", file->c_str());
        return 1;
    }
    vault::SecretBytes password(length);
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = line.data()[i];
        if (c < 0x20 || c > 0x7e) {
            std::fprintf(stderr,
                         "error: the password in %s must be letters, digits and signs of plain ASCII; "
                         "give a password with other characters in the program\n",
                         file->c_str());
            return 1;
        }
        // The program's password boxes turn letters into capitals.
        password.data()[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    GivenPassword() = std::move(password);
    return 0;
}

bool HasPassword() { return GivenPassword().has_value(); }

std::string_view Password() { return HasPassword() ? GivenPassword()->view() : std::string_view(); }

void ReadDiary(DiaryTable& table, const std::string& path) {
    if (HasPassword()) table.ReadFromFile(path, Password());
    else table.ReadFromFile(path);
}

bool LoadDiary(DiaryTable& table, const std::string& path) {
    try {
        ReadDiary(table, path);
        return true;
    } catch (const PasswordNeededError&) {
        std::fprintf(stderr, "%s\n", kPasswordNeeded);
        return false;
    } catch (const WrongPasswordError& e) {
        // The file is sound: only the password is wrong.
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    } catch (const std::exception& e) {
        std::fputs("error: bad file\n", stdout);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

}  // namespace dovrel::cli
