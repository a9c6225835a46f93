// Helpers the dovrel-cli commands share.
#pragma once

#include <string>
#include <string_view>

#include "store/diary_table.h"

namespace dovrel::cli {

// Record text as the commands print it: "\\", "\r", "\n", "\t" escaped, and
// other control and non-ASCII bytes as "\xHH".
std::string Escaped(std::string_view bytes);

// Takes "--password-file F" out of the arguments (argc and argv shrink) and
// reads the password from the first line of F. Returns 0, or the exit
// status after printing why the option or the file is refused. A password
// is never taken from the command line itself.
int TakePasswordFile(int& argc, char** argv);
// Whether --password-file gave a password.
bool HasPassword();
// The password given, letters turned into capitals as the program's
// password boxes do (empty without one).
std::string_view Password();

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
