// The user's own words, taken as correct in every language and every diary:
// a UTF-8 text file with one word a line.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace dovrel::spelling {

class PersonalWords {
public:
    // Reads the file; a missing file is an empty list.
    explicit PersonalWords(std::string path);

    const std::string& Path() const { return path_; }
    bool Contains(std::string_view word) const;
    // Appends the word to the file, creating its folder and the file when
    // missing. A word already in the list is not written again. Raises
    // std::runtime_error naming the file when it cannot be written; the list
    // in memory is then unchanged.
    void Add(std::string_view word);

private:
    std::string path_;
    std::set<std::string, std::less<>> words_;
};

}  // namespace dovrel::spelling
