// Markdown and plain-text files read into entries for the import: the
// Markdown read by cmark into the editor's document, the pictures it links
// read from beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/entry_import.h"

class QTextDocument;

namespace dovrel::richtext {

// A picture a Markdown text links: where (as written) and its alt text and
// title, UTF-8.
struct LinkedPicture {
    std::string destination;
    std::string description;
    std::string title;
};

// Fills the document with the Markdown text in the editor's formats:
// paragraphs, headings as large bold paragraphs, bold, italic, links,
// lists with their start and nesting, pipe tables, line breaks, and the
// HTML the export writes for what Markdown lacks (<u>, <s>, <sup>, <sub>,
// <br>). Pictures are left out of the text and listed in `pictures`.
void MarkdownToDocument(std::string_view markdown, QTextDocument& document, std::vector<LinkedPicture>& pictures);

// Reads a picture file into what an image attachment stores; throws
// std::exception with a message the user can act on.
using PictureReader = std::function<std::string(const std::filesystem::path&)>;

// One file as entries. A Markdown or text file is one entry. Its date: the
// front matter's "date:", else the first date in the file name, else the
// file's modification time. Its title: the front matter's, else the first
// heading's, else the file name's. A file the export wrote gets its
// attachments back, split at the headings of the titles its front matter
// lists; any other gets one text attachment and a picture attachment for
// every local picture it links. A RedNotebook month file gives an entry per
// day and a Zim page one entry (import/journal_files.h), titled by their
// first line when they have no heading. Throws importer::ImportError; nothing
// of a file that fails is kept.
std::vector<importer::ImportedEntry> ReadImportFile(const std::filesystem::path& file,
                                                    const PictureReader& readPicture);

}  // namespace dovrel::richtext
