// The plain text of a text attachment's body without the editor's document:
// one pass over the RTF that keeps only what the text needs (paragraph
// breaks, table cells in order, the characters of the body) and builds
// nothing else. It gives exactly the text the editor's reader gives, for
// the documents it can read on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel::query {

// Bodies larger than this are left to the editor's reader.
constexpr std::size_t kMaxPlainPassBytes = std::size_t{1} << 20;

// The body's paragraphs (and table cells, and line breaks) separated by
// CR LF, pictures left out; a body that is not RTF reads as Windows-1252
// text. Empty when the body needs the editor's reader: text in a code page
// other than Windows-1252, or a body larger than kMaxPlainPassBytes.
std::optional<std::u32string> PlainBodyText(std::string_view data);
// The same into `text`, whose storage is reused, for a caller reading many
// bodies one after the other. False (and `text` undefined) when the body
// needs the editor's reader.
bool PlainBodyText(std::string_view data, std::u32string& text);

}  // namespace dovrel::query
