// Cleaning and merging the control-word codes of a style-sheet entry.
#pragma once

#include <string>
#include <string_view>

namespace dovrel::r2h {

// Deletes every occurrence of the control word `word` (backslash included)
// from `text`. Only whole words go: deleting "\tx720" leaves "\tx7200" as
// it is rather than a stray "0" that would later be read as text.
void DeleteWord(std::string& text, std::string_view word);

// While `prefix` occurs in `text`, takes it with the characters after it up
// to the next backslash or space and deletes every occurrence of that word.
void DeleteWordsStartingWith(std::string& text, std::string_view prefix);

// The codes a style stores: its own codes without the words that only
// matter to a word processor (spacing, language, tab stops, ...), after the
// codes of its base style. A base already contained in the style's own codes
// is dropped, and when both set an indent, the base's indent words go.
std::string MergeStyleCodes(std::string base, std::string own);

}  // namespace dovrel::r2h
