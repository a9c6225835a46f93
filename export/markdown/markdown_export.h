// The Markdown export of a diary: one folder per year, one file per entry
// named after its date and title, with YAML front matter, its text
// attachments as CommonMark and its pictures written beside it as JPEG.
// Plain C++: the rich-text conversion comes in as a function, so the window
// and dovrel-cli hand in the editor's reader.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/diary_table.h"

namespace dovrel::markdown {

// Any failure of the export; what() is the text shown to the user. Files
// written before it stay.
class MarkdownExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One text attachment's body as CommonMark, and what of its look Markdown
// could not hold ("colours", "fonts", ...).
struct ConvertedText {
    std::string markdown;
    std::vector<std::string> dropped;
};
// Converts a stored body (RTF, or plain Windows-1252 text). Headings it makes
// start at level 3: levels 1 and 2 are the entry's and the attachments'.
using TextConverter = std::function<ConvertedText(std::string_view body)>;

struct MarkdownExportOptions {
    // Receives the year folders. Must not be empty.
    std::filesystem::path outputFolder;
    TextConverter convert;
    // Called after every entry written, with the entries written and the
    // entries to write; returning false stops the export.
    std::function<bool(std::size_t done, std::size_t total)> progress;
};

struct MarkdownExportResult {
    std::size_t entries = 0;
    std::size_t pictures = 0;
    bool cancelled = false;
    // For every kind of look left out, the number of texts it was left out of.
    std::map<std::string, std::size_t> dropped;
    std::vector<std::filesystem::path> files;  // the entries' files, in order
};

// Writes the entries the table lists (those its filter selects when it is
// filtered, else all) with their attachments. Existing files of the same
// name are overwritten; nothing is deleted. Throws MarkdownExportError.
MarkdownExportResult ExportMarkdown(DiaryTable& table, const MarkdownExportOptions& options);

// "colours (3 texts), fonts (1 text)": the note on what was left out, empty
// when nothing was.
std::string DroppedNote(const std::map<std::string, std::size_t>& dropped);

}  // namespace dovrel::markdown
