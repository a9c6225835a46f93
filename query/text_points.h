// Text as code points, the form the search matches in: record text arrives
// as Windows-1252 bytes, typed text and rich-text bodies as Unicode.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::query {

// Every byte becomes one code point; the five bytes Windows-1252 leaves
// unassigned become the C1 controls of the same value.
std::u32string FromWindows1252(std::string_view bytes);

// Reads UTF-8; a byte that does not start a well-formed sequence is read as
// a Windows-1252 byte, so no input is refused.
std::u32string FromUtf8(std::string_view bytes);

std::string ToUtf8(std::u32string_view text);
// The same into `out`, replacing what it held and reusing its storage.
void ToUtf8(std::u32string_view text, std::string& out);

}  // namespace dovrel::query
