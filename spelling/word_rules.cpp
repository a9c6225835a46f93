#include "spelling/word_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dovrel::spelling {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool HasDigit(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsAddress(std::string_view token) {
    // Quotes and brackets around an address are not part of it.
    const auto opening = token.find_first_not_of("\"'([<");
    if (opening == std::string_view::npos) return false;
    token.remove_prefix(opening);
    const std::string lower = Lower(token);
    if (lower.starts_with("www.") || lower.starts_with("mailto:")) return true;
    if (const auto scheme = lower.find("://"); scheme != std::string::npos && scheme > 0) {
        return std::all_of(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(scheme), IsSchemeChar);
    }
    // name@host.domain: something before the "@" and a dot inside what follows.
    const auto at = lower.find('@');
    if (at == std::string::npos || at == 0) return false;
    const auto dot = lower.find('.', at + 2);
    return dot != std::string::npos && dot + 1 < lower.size() &&
           std::isalnum(static_cast<unsigned char>(lower[dot + 1])) != 0;
}

}  // namespace dovrel::spelling
