// Helpers the dovrel-cli commands share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "store/diary_table.h"
#include "vault/vault.h"

namespace dovrel::cli {

// Record text as the commands print it: "\\", "\r", "\n", "\t" escaped, and
// other control and non-ASCII bytes as "\xHH".
std::string Escaped(std::string_view bytes);

// Takes "--password-file F" out of the arguments (argc and argv shrink) and
// reads the passphrase from the first line of F (UTF-8, at most 1 KiB read).
// Returns 0, or the exit status after printing why the option or the file
// is refused. A passphrase is never taken from the command line itself.
int TakePasswordFile(int& argc, char** argv);
// Whether --password-file gave a passphrase.
bool HasPassword();
// The passphrase given, NFC-normalised UTF-8 (empty without one).
std::string_view Password();
// `typed` (UTF-8) in Unicode's composed form (NFC), as the program stores a
// passphrase, in locked memory.
vault::SecretBytes NormalizedPassphrase(std::string_view typed);
// The number of characters of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// Selects the records the expression `filter` (--filter) selects. A
// malformed expression is printed on standard error and gives false (exit
// status 2).
bool ApplyFilter(DiaryTable& table, const std::string& filter);

// Holds a diary's lock while a command writes it, so that a running Dovrel
// that has the diary open is never written behind its back. A lock left by
// a Dovrel that has ended is taken over, as the program does.
class WriteLock {
public:
    WriteLock();
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    // Takes the lock of the diary at `path`. When Dovrel has it open, prints
    // "dovrel-cli COMMAND: PATH: the diary is open in Dovrel; close it there
    // first." and returns false.
    bool Acquire(const std::string& path, const char* command);

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

// The message for an encrypted diary read without --password-file.
inline constexpr char kPasswordNeeded[] = "error: the diary is encrypted: give its password with --password-file";

// Reads the diary file into the table, opening an encrypted one with the
// given password. Raises PasswordNeededError, WrongPasswordError or
// BadFileError.
void ReadDiary(DiaryTable& table, const std::string& path);

// Reads the diary file into the table. On failure prints "error: bad file"
// on standard output and the reason on standard error (for an encrypted
// diary without a password: kPasswordNeeded), and returns false.
bool LoadDiary(DiaryTable& table, const std::string& path);

}  // namespace dovrel::cli
