// Which words the spell checker leaves alone, whatever the dictionary says:
// words with digits ("3rd", "A4"), and web and mail addresses. Text is UTF-8.
#pragma once

#include <string_view>

namespace dovrel::spelling {

// True when the word holds a digit 0 to 9.
bool HasDigit(std::string_view word);

// True when the text between two blanks is a web or mail address:
// "https://...", "ftp://...", "www.example.org", "mailto:...",
// "name@example.org". Trailing punctuation of a sentence does not matter.
bool IsAddress(std::string_view token);

}  // namespace dovrel::spelling
