/*
 * Holds the helpers the dovrel-cli commands share: escaping record text for printing, taking a
 * passphrase from a password file, and reading a diary with it. TakePasswordFile must run before
 * ReadDiary or LoadDiary, because it fills the single passphrase slot kept for the whole process,
 * which HasPassword and Password then read. ReadDiary opens the file with that passphrase when one
 * was given and without one otherwise. LoadDiary wraps ReadDiary and turns its failures into
 * messages and a false result, so callers only test what it returns.
 */
#include "cli/cli_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "store/errors.h"
#include "vault/vault.h"

namespace dovrel::cli {

// Each byte is handled on its own, so a multibyte UTF-8 character prints as several escapes: é,
// stored as C3 A9, prints as \xc3\xa9.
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
            // Bytes below space, and DEL (0x7f) and above, become \x and two lower-case hex
            // digits, high nibble first: 0x1b prints as \x1b.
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

// A function-local static holds the passphrase for the whole run. It stays empty until
// TakePasswordFile reads one.
std::optional<vault::SecretBytes>& GivenPassword() {
    static std::optional<vault::SecretBytes> password;
    return password;
}

// The most read of a password file: a passphrase is at most 256 characters
// of up to 4 bytes, and a file that never ends (/dev/zero) is refused at
// once rather than read for ever.
constexpr std::size_t kMaxPasswordFileRead = 1024;

// Whether `bytes` is well-formed UTF-8.
bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 0;
        // A lead byte of C0 or C1 would start an overlong two-byte form of an ASCII character, so
        // it is refused. A sequence cut short by the end of the text is refused too.
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// Compacts argv in place: every argument other than the option and its value moves down to index
// kept. Commands then see their arguments as if the option had never been given. For example,
// {"d.brd", "--password-file", "p.txt"} leaves argc 1 and argv[0] "d.brd".
int TakePasswordFile(int& argc, char** argv) {
    int kept = 0;
    std::optional<std::string> file;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--password-file") {
            // A missing value or a second occurrence is refused before any file is opened, with
            // status 2 as for other usage errors.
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
    // Without the option nothing is read, and the passphrase slot stays empty.
    if (!file) return 0;
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "error: cannot read the password file %s: %s\n", file->c_str(), std::strerror(errno));
        return 1;
    }
    // Only the first line is read, never more than kMaxPasswordFileRead
    // bytes, into locked memory that is wiped once done with.
    vault::SecretBytes read(kMaxPasswordFileRead);
    std::size_t got = 0;
    bool lineEnded = false;
    // Reading stops at the first chunk that holds a newline, or when the buffer is full. A read
    // interrupted by a signal is retried; end of file or an error ends the loop with what was read
    // so far.
    while (got < read.size() && !lineEnded) {
        const ssize_t n = ::read(fd, read.data() + got, read.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lineEnded = std::memchr(read.data() + got, '\n', static_cast<std::size_t>(n)) != nullptr;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    const std::string_view bytes = read.view().substr(0, got);
    std::size_t length = bytes.find('\n');
    if (length == std::string_view::npos) {
        // A full buffer with no newline means the first line runs past 1024 bytes. With fewer
        // bytes, the file ended without a newline, and all of it is the line.
        if (got == read.size()) {
            std::fprintf(stderr, "error: the first line of %s is longer than %zu bytes; it cannot be a passphrase\n",
                         file->c_str(), kMaxPasswordFileRead);
            return 1;
        }
        length = got;
    }
    // A CR LF line ending leaves its CR before the newline. It is stripped so that a file with
    // Windows line endings gives the same passphrase.
    if (length > 0 && bytes[length - 1] == '\r') --length;
    const std::string_view line = bytes.substr(0, length);
    if (line.empty()) {
        std::fprintf(stderr, "error: the first line of %s holds no password\n", file->c_str());
        return 1;
    }
    // A NUL byte passes the UTF-8 check, so it is looked for separately.
    if (!IsUtf8(line) || line.find('\0') != std::string_view::npos) {
        std::fprintf(stderr, "error: the password in %s is not UTF-8 text\n", file->c_str());
        return 1;
    }
    // The passphrase is kept in NFC form, the form NormalizedPassphrase gives a typed one. The
    // same characters written in decomposed form therefore give the same bytes.
    GivenPassword() = NormalizedPassphrase(line);
    return 0;
}

bool HasPassword() { return GivenPassword().has_value(); }

// The view points into the static slot and stays valid until the slot is assigned again.
std::string_view Password() { return HasPassword() ? GivenPassword()->view() : std::string_view(); }

void ReadDiary(DiaryTable& table, const std::string& path) {
    if (HasPassword()) table.ReadFromFile(path, Password());
    else table.ReadFromFile(path);
}

// If SetFilter throws, SetFiltered is never called, and the exception's message is printed
// instead.
bool ApplyFilter(DiaryTable& table, const std::string& filter) {
    try {
        table.SetFilter(filter);
        table.SetFiltered(true);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// The specific catches come before std::exception so that each failure gets its own message. Only
// the last, for a damaged file, also prints "error: bad file" on standard output.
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
