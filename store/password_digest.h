// The password digest stored in the password record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrel {

// RIPEMD-160 of the first ten bytes of the password (zero-padded; the text is
// taken up to its first zero byte), as text up to the first zero byte of the
// hash, with trailing blanks dropped. The empty result means "no password".
std::string PasswordDigest(std::string_view password);

// A passphrase, which opens an encrypted diary, has this many characters.
inline constexpr std::size_t kMinPassphraseLength = 8;
inline constexpr std::size_t kMaxPassphraseLength = 256;

// What the password record of an encrypted diary holds instead of a digest:
// the passphrase opens the file, and a digest of it inside would hand anyone
// with a decrypted copy a fast test of guesses. A digest is at most 20 bytes,
// so no password produces this longer text.
inline constexpr char kEncryptedDiaryMarker[] = "(encrypted diary: opened by its passphrase)";
// Whether a stored password record Title is the marker.
bool IsEncryptedDiaryMarker(std::string_view stored);

// The bytes the program's 10-character password boxes made of `typed`
// (UTF-8): letters in capitals, Windows-1252, at most 10 characters. Files
// encrypted before passphrases derived their key from these. Characters that
// the old boxes could not take make an empty result.
std::string LegacyPasswordBytes(std::string_view typed);

}  // namespace dovrel
