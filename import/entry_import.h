// Importing entries from files: which files a folder offers, the entries
// read from them, and adding those to a diary. Plain C++; reading one file
// (Markdown, plain text, pictures) is handed in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/diary_table.h"

namespace dovrel::importer {

// A file that cannot be imported; what() says why. Nothing of it is added.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One attachment of an entry read from a file; texts are the diary's
// record text (Windows-1252), bodies RTF, pictures the JPEG to store.
struct ImportedAttachment {
    RecordKind kind = rkText;
    std::string title;
    std::string body;         // rkText: the RTF
    std::string jpeg;         // rkImage: the picture
    std::string description;  // rkImage
};

struct ImportedEntry {
    std::filesystem::path source;
    double date = 0.0;
    std::string title;
    std::vector<ImportedAttachment> attachments;
};

// The files to import from the arguments: a file as given, a folder's
// ".md", ".markdown" and ".txt" files (also in its sub-folders), sorted by
// path. Throws ImportError for an argument that does not exist.
std::vector<std::filesystem::path> FindImportFiles(const std::vector<std::filesystem::path>& arguments);

// Adds every entry with its attachments, keeping the entries' dates and
// titles. Records are only added; the caller saves the diary once.
void AddImportedEntries(DiaryTable& table, const std::vector<ImportedEntry>& entries);

}  // namespace dovrel::importer
