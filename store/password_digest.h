// The password digest stored in the password record.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// RIPEMD-160 of the first ten bytes of the password (zero-padded; the text is
// taken up to its first zero byte), as text up to the first zero byte of the
// hash, with trailing blanks dropped. The empty result means "no password".
std::string PasswordDigest(std::string_view password);

}  // namespace dovrel
