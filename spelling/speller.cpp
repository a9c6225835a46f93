/*
 * Wraps a Hunspell dictionary so that callers deal only in UTF-8. The constructor opens the
 * dictionary and reads its code page; when that is not UTF-8 it builds three iconv converters: an
 * exact one and a transliterating one into the dictionary's code page, and one back to UTF-8.
 * Check and Add use only the exact conversion, so they refuse a word with a character the code
 * page lacks. Suggest falls back to transliteration so that such a word still gets suggestions,
 * and converts each result back. A UTF-8 dictionary has no converters, and words pass through
 * unchanged.
 */
#include "spelling/speller.h"

#include <iconv.h>
#include <hunspell.hxx>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace dovrel::spelling {

namespace {

// Hunspell's names for code pages, as iconv knows them.
std::string IconvName(std::string encoding) {
    std::string lower = encoding;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The prefix is tested in lower case but the suffix is taken from the original name. For
    // example, "microsoft-cp1251" becomes "CP1251" and "ISO8859-1" becomes "ISO-8859-1"; any other
    // name is passed on as it is.
    if (lower.starts_with("microsoft-cp")) return "CP" + encoding.substr(12);
    if (lower.starts_with("iso8859-")) return "ISO-8859-" + encoding.substr(8);
    return encoding;
}

bool IsUtf8(const std::string& encoding) {
    std::string lower = encoding;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "utf-8" || lower == "utf8";
}

void RequireReadable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("The spelling dictionary file \"" + path + "\" cannot be read.");
}

}  // namespace

class Speller::Converter {
public:
    Converter(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {
        // iconv_open reports failure with the value (iconv_t)-1, not with a null handle.
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("The code page \"" + to + "\" of a spelling dictionary is not known.");
        }
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // False when a character cannot be converted or the input is not valid.
    bool Convert(std::string_view in, std::string& out) const {
        // Resets the shift state, so a conversion left unfinished by an earlier call does not
        // affect this one.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // A fixed amount of room: four bytes for each input byte plus 16, so a 5-byte word gets 36
        // bytes. If the output does not fit, iconv fails and Convert returns false.
        out.assign(in.size() * 4 + 16, '\0');
        // iconv's POSIX signature takes a char**; it moves the pointer forward and does not write
        // through it.
        char* input = const_cast<char*>(in.data());
        std::size_t inputLeft = in.size();
        char* output = out.data();
        std::size_t outputLeft = out.size();
        const std::size_t result = iconv(handle_, &input, &inputLeft, &output, &outputLeft);
        // The second call, with no input, writes out any pending shift sequence. If either call
        // fails, the result is false.
        if (result == static_cast<std::size_t>(-1) ||
            iconv(handle_, nullptr, nullptr, &output, &outputLeft) == static_cast<std::size_t>(-1)) {
            return false;
        }
        // Trims the buffer down to the bytes that were actually written.
        out.resize(out.size() - outputLeft);
        return true;
    }

private:
    iconv_t handle_;
};

Speller::Speller(const Dictionary& dictionary) : code_(dictionary.code) {
    RequireReadable(dictionary.affPath);
    RequireReadable(dictionary.dicPath);
    hunspell_ = std::make_unique<Hunspell>(dictionary.affPath.c_str(), dictionary.dicPath.c_str());
    const char* encoding = hunspell_->get_dic_encoding();
    // A dictionary that names no encoding is taken as ISO8859-1.
    encoding_ = encoding != nullptr && *encoding != '\0' ? encoding : "ISO8859-1";
    if (!IsUtf8(encoding_)) {
        const std::string name = IconvName(encoding_);
        toExact_ = std::make_unique<Converter>(name, "UTF-8");
        // The "//TRANSLIT" suffix asks iconv to replace characters it cannot hold with close ones.
        // A code page that iconv does not know throws from the first converter, naming the page.
        toApproximate_ = std::make_unique<Converter>(name + "//TRANSLIT", "UTF-8");
        fromDictionary_ = std::make_unique<Converter>("UTF-8", name);
    }
}

Speller::~Speller() = default;

std::string Speller::ToDictionary(std::string_view word, bool approximate) const {
    // Without converters the dictionary is UTF-8 and the word needs no conversion.
    if (!toExact_) return std::string(word);
    std::string converted;
    if (toExact_->Convert(word, converted)) return converted;
    if (approximate && toApproximate_->Convert(word, converted)) return converted;
    // An empty result is the only failure signal. It cannot be told apart from an empty word, so
    // Check deals with empty input before it gets here.
    return {};
}

std::string Speller::FromDictionary(const std::string& word) const {
    if (!fromDictionary_) return word;
    std::string converted;
    return fromDictionary_->Convert(word, converted) ? converted : std::string();
}

bool Speller::Check(std::string_view word) const {
    // An empty word counts as correct.
    if (word.empty()) return true;
    const std::string converted = ToDictionary(word, false);
    // A character the dictionary's code page lacks is in none of its words.
    if (converted.empty()) return false;
    return hunspell_->spell(converted);
}

std::vector<std::string> Speller::Suggest(std::string_view word, std::size_t limit) const {
    std::vector<std::string> suggestions;
    const std::string converted = ToDictionary(word, true);
    if (converted.empty() || limit == 0) return suggestions;
    for (const std::string& suggestion : hunspell_->suggest(converted)) {
        std::string text = FromDictionary(suggestion);
        // Suggestions that fail to convert back are dropped, and so is any text that is already in
        // the list.
        if (text.empty() || std::find(suggestions.begin(), suggestions.end(), text) != suggestions.end()) continue;
        suggestions.push_back(std::move(text));
        if (suggestions.size() == limit) break;
    }
    return suggestions;
}

void Speller::Add(std::string_view word) {
    const std::string converted = ToDictionary(word, false);
    // The word lasts only in this Hunspell instance. A word that cannot be converted exactly is
    // dropped without any error.
    if (!converted.empty()) hunspell_->add(converted);
}

}  // namespace dovrel::spelling
