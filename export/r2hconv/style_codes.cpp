/*
 * Removes whole control words from a style's code string and joins a style's own codes onto those
 * of its base style.
 */
#include "export/r2hconv/style_codes.h"

namespace dovrel::r2h {

namespace {

// A word ends at a backslash, a space or the end of the codes.
bool EndsWordAt(const std::string& text, std::size_t at) {
    return at >= text.size() || text[at] == '\\' || text[at] == ' ';
}

}  // namespace

void DeleteWord(std::string& text, std::string_view word) {
    if (word.empty()) return;
    std::string out;
    std::size_t last = 0;
    bool changed = false;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        // Only the end of a match is checked: a match followed by more letters or digits is
        // skipped one character on, so "\tx720" is never deleted out of "\tx7200".
        if (!EndsWordAt(text, at + word.size())) {
            ++at;
            continue;
        }
        out.append(text, last, at - last);
        last = at + word.size();
        at = last;
        changed = true;
    }
    if (!changed) return;
    out.append(text, last, std::string::npos);
    text.swap(out);
}

void DeleteWordsStartingWith(std::string& text, std::string_view prefix) {
    // Each round deletes at least the occurrence just found, because the word taken always ends at
    // a backslash, a space or the end, so searching again from the front ends once no prefix is
    // left.
    for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix)) {
        std::size_t end = text.find_first_of("\\ ", at + prefix.size());
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        DeleteWord(text, word);
    }
}

std::string MergeStyleCodes(std::string base, std::string own) {
    for (const std::string_view word :
         {"\\widctlpar", "\\adjustright", "\\nowidctlpar", "\\keepn", "\\cgrid", "\\widctl"}) {
        DeleteWord(own, word);
    }
    for (const std::string_view prefix : {"\\sbasedon", "\\snext", "\\sa", "\\sb", "\\lang", "\\slmult", "\\sl",
                                          "\\outlinelevel", "\\kerning", "\\expndtw", "\\expnd", "\\tx"}) {
        DeleteWordsStartingWith(own, prefix);
    }
    // Only `own` is stripped of the word-processor words; an empty base is found in any string, so
    // clearing it changes nothing.
    if (own.find(base) != std::string::npos) base.clear();
    const auto setsIndent = [](const std::string& codes) {
        return codes.find("\\fi") != std::string::npos || codes.find("\\li") != std::string::npos;
    };
    // Example: base "\li720" and own "\fi-360\li360" both set an indent, so base loses "\li720"
    // and the result is "\fi-360\li360".
    if (setsIndent(own) && setsIndent(base)) {
        DeleteWordsStartingWith(base, "\\fi");
        DeleteWordsStartingWith(base, "\\li");
    }
    return base + own;
}

}  // namespace dovrel::r2h
