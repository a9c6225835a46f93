// One open dictionary: checks words and makes suggestions. Words go in and
// come out as UTF-8 whatever code page the dictionary is written in; a word
// with characters that code page cannot hold is still checked (it is not a
// word of the dictionary) and still gets suggestions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "spelling/dictionaries.h"

class Hunspell;

namespace dovrel::spelling {

class Speller {
public:
    // Reads the dictionary's files. Raises std::runtime_error with a message
    // naming the file when a file is missing or unreadable, or the
    // dictionary's code page cannot be converted to.
    explicit Speller(const Dictionary& dictionary);
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    const std::string& Code() const { return code_; }
    // The code page the dictionary's files are written in ("UTF-8",
    // "ISO8859-1").
    const std::string& Encoding() const { return encoding_; }

    bool Check(std::string_view word) const;
    // At most `limit` suggestions, best first, without repeats.
    std::vector<std::string> Suggest(std::string_view word, std::size_t limit) const;
    // Takes the word as correct until the speller is closed.
    void Add(std::string_view word);

private:
    class Converter;
    // The word in the dictionary's code page; empty when a character cannot
    // be held and `approximate` is false, else those characters are replaced
    // by their nearest letters.
    std::string ToDictionary(std::string_view word, bool approximate) const;
    std::string FromDictionary(const std::string& word) const;

    std::string code_;
    std::string encoding_;
    std::unique_ptr<Hunspell> hunspell_;
    std::unique_ptr<Converter> toExact_;
    std::unique_ptr<Converter> toApproximate_;
    std::unique_ptr<Converter> fromDictionary_;
};

}  // namespace dovrel::spelling
