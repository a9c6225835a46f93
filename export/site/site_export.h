// The static HTML site export of a diary: a start page with the list of
// entries and attachments, one page per record, the pictures and the list
// icons, made from the page templates of the program's data folder. Plain
// C++; the window's export group and dovrel-cli both call ExportSite.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/diary_table.h"
#include "store/locale.h"

namespace dovrel::r2h {
class Converter;
}

namespace dovrel::site {

// Any failure of an export; what() is the text shown to the user. Files
// written before the failure stay.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportProgress {
    std::size_t pagesWritten = 0;  // pages, start page included
    std::size_t pagesTotal = 0;    // known once the start page's template is read
};

struct ExportOptions {
    // The folder that receives the site folder. Must not be empty.
    std::filesystem::path outputFolder;
    // The program's data folder, holding "templates/html" (the five page
    // templates) and "Templates/image" (the list icons), found without
    // regard to the case of letters.
    std::filesystem::path dataFolder;
    // Day and month names of the pages' dates.
    DiaryLocale locale = DiaryLocale::English();
    // The title that names the site folder; by default the Title of the
    // diary record.
    std::optional<std::string> diaryTitle;
    // Called after every page written.
    std::function<void(const ExportProgress&)> progress;
    // The converter for text pages; a program that keeps one for its whole
    // run passes it here. By default the export uses one of its own.
    r2h::Converter* converter = nullptr;
};

struct ExportResult {
    std::filesystem::path siteRoot;   // output folder + diary title
    std::filesystem::path startPage;  // siteRoot / "index.html"
    std::size_t pagesWritten = 0;     // start page included
    std::size_t picturesWritten = 0;
    std::size_t iconsCopied = 0;
};

// Writes the site of the diary in `table` under
// options.outputFolder / <diary title>:
//   index.html            the start page, from "main.html"
//   html/<Key>.html       the diary page and every entry, text and image page
//   html/image/<Key>.jpg  the picture of every image attachment that has one
//   html/image/*.jpg      the list icons, copied without overwriting
// Pages are written with CR LF after every line; existing pages and pictures
// are overwritten; nothing is deleted. The start page's tags switch the
// table's filter as the window's export does: the list follows a filter that
// is active when the export starts unless "<#TITLE>" or "<#SRC>" come first
// in "main.html", and the table is left unfiltered after either of them.
// Throws ExportError.
ExportResult ExportSite(DiaryTable& table, const ExportOptions& options);

// The site folder name a diary title gives: its Windows-1252 text as UTF-8.
// Throws ExportError for a title that cannot name one folder (empty, ".",
// "..", or holding "/").
std::string SiteFolderName(const std::string& diaryTitle);

}  // namespace dovrel::site
