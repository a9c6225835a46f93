// Text helpers of the Markdown export and import: escaping for CommonMark,
// YAML front matter, dates with their zone, and file names that any file
// system takes. Plain C++; texts are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {

// `text` as CommonMark reads it back literally inside a paragraph: the
// characters that start emphasis, links, raw HTML, entities, code and the
// extensions common readers enable are escaped, and so is what would start a
// block at the beginning of a line (a heading, list item or quote) unless
// the text goes on a line that has begun.
std::string EscapeInline(std::string_view text, bool atLineStart = true);

// A YAML double-quoted scalar holding `text`.
std::string YamlQuoted(std::string_view text);

// "2019-03-04T08:15:00+01:00": a diary date-time (local time, days since 30
// December 1899) with the zone offset the machine had on that day. Empty for
// a date-time the calendar cannot hold.
std::string IsoDateTime(double dateTime);
// Reads "2019-03-04", "2019-03-04 08:15", "2019-03-04T08:15:30",
// optionally with fractions of a second and "Z" or "+01:00": a date-time in
// local time (a time with a zone is moved into the machine's zone).
std::optional<double> ParseIsoDateTime(std::string_view text);

// The first date in a file name: "2019-03-04", "20190304" or "2019-03-04
// 08.15" (also "08:15", "0815" after the date, with seconds optional), as a
// diary date-time. Digits that are no valid date are passed over.
std::optional<double> DateInFileName(std::string_view name);

// What names one file on every common file system: characters that Windows,
// macOS or Linux refuse, control characters and a trailing dot or space are
// replaced; at most `maxBytes` bytes, cut at a character boundary. Never
// empty: "Untitled" stands in.
std::string SafeFileStem(std::string_view text, std::size_t maxBytes = 120);

// Hands out names in one folder without regard to letter case: "name.md",
// then "name (2).md", "name (3).md", ...
class UniqueNames {
public:
    std::string Take(const std::string& stem, const std::string& extension);

private:
    std::set<std::string> taken_;
};

// The front matter the export writes and the import reads.
struct FrontMatter {
    std::optional<std::string> title;
    std::optional<std::string> date;  // as written
    std::vector<std::string> attachments;
    std::vector<std::string> dropped;
};

// "---\n...---\n" with the fields that are set.
std::string WriteFrontMatter(const FrontMatter& matter);

struct SplitFile {
    FrontMatter matter;
    std::string_view body;  // the text after the front matter
};
// Takes the front matter off the start of a Markdown file: a first line
// "---" up to a line "---" or "...". Reads the keys above (plain, single- or
// double-quoted scalars; lists in "- item" or "[a, b]" form), ignores the
// others. A file without front matter gives an empty one and the whole text.
SplitFile ReadFrontMatter(std::string_view text);

}  // namespace dovrel::markdown
