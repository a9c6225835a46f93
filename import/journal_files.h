// The plain-text stores of other journal programs, read into Markdown so
// one reader makes the entries: a RedNotebook month file (one entry per
// day) and a Zim page (one entry per page). Plain C++; texts are UTF-8.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::importer {

enum class FileKind { kMarkdown, kPlainText, kRedNotebookMonth, kZimPage };

// What a file to import is, from its name and its first bytes.
FileKind KindOfFile(const std::filesystem::path& path, std::string_view start);

struct JournalEntry {
    std::optional<double> date;  // a diary date-time
    std::optional<std::string> title;
    std::string markdown;
};

// "2019-03.txt": the days of the month that hold text, each day's text as
// Markdown, dated at midnight. Throws ImportError for a file that is not
// such a month.
std::vector<JournalEntry> ReadRedNotebookMonth(std::string_view text, int year, int month);

// A Zim page: its title from the page's heading (else the file name), its
// date from the journal path ".../YYYY/MM/DD.txt", else the Creation-Date
// header; the page's text as Markdown, the heading and the "Created ..."
// line left out.
JournalEntry ReadZimPage(std::string_view text, const std::filesystem::path& path);

// The wiki markup both programs share, as Markdown: **bold**, //italic//,
// __underline__ (Zim: highlight), ~~strike~~ (RedNotebook: --strike--),
// headings of = signs, lists of "*", "-" (RedNotebook "+" numbered, Zim
// "1."), tab-indented nesting, links and pictures ({{./x.png}} and
// [""x"".png]; a Zim picture "./x.png" is looked for in the page's own
// folder, `pageName`). Lines that follow each other stay separate lines.
std::string WikiToMarkdown(std::string_view text, bool zim, std::string_view pageName = {});

}  // namespace dovrel::importer
