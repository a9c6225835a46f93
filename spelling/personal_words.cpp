/*
 * Keeps the personal word list both as a file and as an in-memory set. The constructor loads the
 * file once, Contains only looks in the set, and Add appends to the file before inserting into the
 * set, so a failed write leaves the set as it was.
 */
#include "spelling/personal_words.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace dovrel::spelling {

PersonalWords::PersonalWords(std::string path) : path_(std::move(path)) {
    std::ifstream file(path_, std::ios::binary);
    std::string line;
    // When the file is missing the stream never opens and the loop does not run, which leaves the
    // list empty.
    while (std::getline(file, line)) {
        // Dropping a trailing CR makes lines ending in CR LF read the same as lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) words_.insert(line);
    }
}

bool PersonalWords::Contains(std::string_view word) const { return words_.find(word) != words_.end(); }

void PersonalWords::Add(std::string_view word) {
    if (word.empty() || Contains(word)) return;
    if (word.find_first_of("\r\n") != std::string_view::npos) {
        throw std::runtime_error("A word for the personal word list cannot hold a line break.");
    }
    const std::filesystem::path path(path_);
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    // A file whose last line lacks its line break gets one first.
    bool needsBreak = false;
    // With ate the stream opens at its end, so tellg gives the size; only a non-empty file has a
    // last byte to check.
    if (std::ifstream old(path_, std::ios::binary | std::ios::ate); old && old.tellg() > 0) {
        old.seekg(-1, std::ios::end);
        needsBreak = old.get() != '\n';
    }
    // Append mode only adds to the end, so existing lines and their endings stay as they were.
    std::ofstream file(path_, std::ios::binary | std::ios::app);
    if (needsBreak) file << '\n';
    file << word << '\n';
    file.flush();
    if (!file) {
        throw std::runtime_error("The personal word list \"" + path_ + "\" cannot be written.");
    }
    // The set is updated only after the write has been checked.
    words_.insert(std::string(word));
}

}  // namespace dovrel::spelling
