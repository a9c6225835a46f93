/*
 * Reads journal files that are not plain Markdown and converts their wiki markup to Markdown.
 * KindOfFile picks a FileKind from the extension and the start of the text. kRedNotebookMonth text
 * goes to ReadRedNotebookMonth, which parses each day's YAML-like keys with Scalar, Fold and
 * FlowText, while kZimPage text goes to ReadZimPage, which takes the title and date from the
 * header, the heading and the folder path. Both hand the body to WikiToMarkdown, which handles
 * headings, list items and paragraph breaks line by line. Markup inside a line goes to InlineWiki,
 * which writes raw HTML tags for styles and escapes literal text through markdown::EscapeInline.
 */
#include "import/journal_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "export/markdown/markdown_text.h"
#include "import/entry_import.h"
#include "rtf/code_pages.h"
#include "store/date_time.h"

namespace dovrel::importer {
namespace {

namespace fs = std::filesystem;

// ASCII digits only, whatever the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are trimmed on the left; Trim also drops a trailing '\r'.
std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}
std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Splits on '\n' and drops one '\r' from each line end. "a\nb\n" gives {"a","b"} with no empty
// last line, "a\n\nb" gives {"a","","b"}, and empty text gives no lines.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Counts leading spaces only; a tab counts as no indent.
std::size_t Indent(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    return indent;
}

// YAML's folding of a flow scalar's lines: a line break is a space, and
// each empty line between two lines is a line break.
std::string Fold(const std::vector<std::string>& lines) {
    std::string out;
    int empty = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && lines[i].empty() && i + 1 < lines.size()) {
            ++empty;
            continue;
        }
        if (i > 0) out += empty > 0 ? std::string(static_cast<std::size_t>(empty), '\n') : " ";
        empty = 0;
        out += lines[i];
    }
    return out;
}

// The scalar that starts at `first` (after "key:") and goes on over the
// more indented lines that follow.
std::string Scalar(std::string_view first, const std::vector<std::string_view>& more) {
    first = Trim(first);
    std::vector<std::string> lines;
    if (!first.empty() && (first.front() == '|' || first.front() == '>')) {
        // A block scalar: its lines as they are, less their common indent.
        std::size_t common = std::string::npos;
        for (const std::string_view line : more) {
            if (!Trim(line).empty()) common = std::min(common, Indent(line));
        }
        std::string out;
        for (std::size_t i = 0; i < more.size(); ++i) {
            // "|" keeps each line break, while ">" joins the lines with single spaces.
            if (i > 0) out += first.front() == '|' ? "\n" : " ";
            out += more[i].size() > common ? std::string(more[i].substr(common)) : std::string();
        }
        while (first.find('-') != std::string_view::npos && !out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    lines.emplace_back(first);
    for (const std::string_view line : more) lines.emplace_back(Trim(line));
    // Plain scalars are the trimmed lines, folded. Quoted ones are folded first and then unquoted
    // below.
    if (first.empty() || (first.front() != '\'' && first.front() != '"')) return Fold(lines);
    const char quote = first.front();
    // substr(1) drops the opening quote. The scan stops at the first closing quote that is not
    // doubled (in single quotes) or escaped (in double quotes), so anything after it is dropped.
    std::string joined = Fold(lines).substr(1);
    std::string out;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const char c = joined[i];
        if (c == quote) {
            // Inside single quotes, '' stands for one quote.
            if (quote == '\'' && i + 1 < joined.size() && joined[i + 1] == '\'') {
                out += '\'';
                ++i;
                continue;
            }
            break;
        }
        if (quote == '"' && c == '\\' && i + 1 < joined.size()) {
            const char e = joined[++i];
            if (e == 'n') out += '\n';
            else if (e == 't') out += '\t';
            else if (e == ' ' && !out.empty() && out.back() == ' ') continue;  // an escaped line break
            else if ((e == 'u' || e == 'x') && i + (e == 'u' ? 4 : 2) < joined.size()) {
                const int digits = e == 'u' ? 4 : 2;
                rtf::AppendUtf8(out, static_cast<char32_t>(std::strtoul(
                                         joined.substr(i + 1, static_cast<std::size_t>(digits)).c_str(), nullptr, 16)));
                i += static_cast<std::size_t>(digits);
            } else out += e;
            continue;
        }
        out += c;
    }
    return out;
}

// "{text: hello, other: x}": the text of a day written in flow style, which
// may go on over more lines.
std::string FlowText(std::string_view first, const std::vector<std::string_view>& more) {
    const std::size_t at = first.find("text:");
    if (at == std::string_view::npos) return {};
    const std::string_view value = Trim(first.substr(at + 5));
    if (!value.empty() && (value.front() == '\'' || value.front() == '"')) return Scalar(value, more);
    const std::size_t end = value.find_first_of(",}");
    return std::string(Trim(value.substr(0, end)));
}

// A two-character wiki style marker and the HTML tags that open and close it.
struct InlineMarker {
    std::string_view wiki;
    const char* open;
    const char* close;
};

// One line's inline markup as Markdown (raw HTML for the styles, so no
// rule of emphasis can take them apart).
std::string InlineWiki(std::string_view line, bool zim, std::string_view pageName) {
    const InlineMarker markers[] = {{"**", "<strong>", "</strong>"},
                                    {"//", "<em>", "</em>"},
                                    {"__", "<u>", "</u>"},
                                    {zim ? "~~" : "--", "<s>", "</s>"}};
    std::string out, literal;
    bool open[4] = {false, false, false, false};
    auto flush = [&] {
        // Literal text is escaped only at a flush. The second argument tells EscapeInline whether
        // this text begins the output.
        out += markdown::EscapeInline(literal, out.empty());
        literal.clear();
    };
    for (std::size_t i = 0; i < line.size();) {
        // Pictures and links.
        if (zim && line.substr(i, 2) == "{{") {
            const std::size_t end = line.find("}}", i);
            if (end != std::string_view::npos) {
                std::string target(line.substr(i + 2, end - i - 2));
                target = target.substr(0, target.find('?'));
                if (target.starts_with("./")) target = std::string(pageName) + "/" + target.substr(2);
                flush();
                out += "![](<" + target + ">)";
                i = end + 2;
                continue;
            }
        }
        // [""photo"".jpg] gives the target "photo.jpg", joining the text inside the doubled quotes
        // with the text after them up to ']'.
        if (!zim && line.substr(i, 3) == "[\"\"") {
            const std::size_t close = line.find("\"\"", i + 3);
            const std::size_t end = close == std::string_view::npos ? close : line.find(']', close);
            if (end != std::string_view::npos) {
                const std::string target = std::string(line.substr(i + 3, close - i - 3)) +
                                           std::string(line.substr(close + 2, end - close - 2));
                flush();
                out += "![](<" + target + ">)";
                i = end + 1;
                continue;
            }
        }
        if (zim && line.substr(i, 2) == "[[") {
            const std::size_t end = line.find("]]", i);
            if (end != std::string_view::npos) {
                const std::string_view link = line.substr(i + 2, end - i - 2);
                const std::size_t bar = link.find('|');
                const std::string_view target = link.substr(0, bar);
                const std::string_view label = bar == std::string_view::npos ? target : link.substr(bar + 1);
                flush();
                // Targets containing "://" become Markdown links. Any other link keeps only its
                // label, or its target when there is no '|', as plain text.
                if (target.find("://") != std::string_view::npos) {
                    out += "[" + markdown::EscapeInline(label, false) + "](<" + std::string(target) + ">)";
                } else {
                    out += markdown::EscapeInline(label, out.empty());
                }
                i = end + 2;
                continue;
            }
        }
        bool marked = false;
        for (int m = 0; m < 4; ++m) {
            const InlineMarker& marker = markers[m];
            if (line.substr(i, 2) != marker.wiki) continue;
            if (marker.wiki == "//" && i > 0 && line[i - 1] == ':') continue;  // an address
            if (!open[m] && line.find(marker.wiki, i + 2) == std::string_view::npos) continue;
            flush();
            out += open[m] ? marker.close : marker.open;
            open[m] = !open[m];
            i += 2;
            marked = true;
            break;
        }
        if (!marked) literal += line[i++];
    }
    flush();
    // Closes any style still open in reverse order, last marker first.
    for (int m = 3; m >= 0; --m) {
        if (open[m]) out += markers[m].close;
    }
    return out;
}

}  // namespace

// Every extension except ".txt" is treated as Markdown, compared without regard to case.
FileKind KindOfFile(const fs::path& path, std::string_view start) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (extension != ".txt") return FileKind::kMarkdown;
    if (start.starts_with("Content-Type: text/x-zim-wiki")) return FileKind::kZimPage;
    const std::string name = path.filename().string();
    // An 11-character name made of four digits, '-', two digits and a 4-character extension such
    // as ".txt".
    const bool monthName = name.size() == 11 && IsDigit(name[0]) && IsDigit(name[1]) && IsDigit(name[2]) &&
                           IsDigit(name[3]) && name[4] == '-' && IsDigit(name[5]) && IsDigit(name[6]);
    if (monthName) {
        const std::string_view first = Trim(start.substr(0, start.find('\n')));
        std::size_t digits = 0;
        while (digits < first.size() && IsDigit(first[digits])) ++digits;
        // Such a name counts as a month only if its first line starts with one or two digits and
        // ':', as in "5: {text: hi}". Any other .txt file is plain text.
        if (digits > 0 && digits <= 2 && digits < first.size() && first[digits] == ':') {
            return FileKind::kRedNotebookMonth;
        }
    }
    return FileKind::kPlainText;
}

// Every line that is not blank, not a comment and not indented must begin a day as "D:" or "DD:".
// Anything else throws ImportError with its 1-based line number.
std::vector<JournalEntry> ReadRedNotebookMonth(std::string_view text, int year, int month) {
    const std::vector<std::string_view> lines = Lines(text);
    std::vector<JournalEntry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (Trim(line).empty() || line.front() == '#') continue;
        std::size_t digits = 0;
        while (digits < line.size() && IsDigit(line[digits])) ++digits;
        if (digits == 0 || digits > 2 || digits >= line.size() || line[digits] != ':') {
            throw ImportError("line " + std::to_string(i + 1) + " is not a day of a RedNotebook month");
        }
        const int day = std::atoi(std::string(line.substr(0, digits)).c_str());
        const double date = DateTimeOf(year, month, day);
        // DateTimeOf giving 0 is taken to mean the day does not exist in this month.
        if (date == 0) throw ImportError("day " + std::to_string(day) + " is not in the month");
        std::string dayText;
        const std::string_view rest = Trim(line.substr(digits + 1));
        std::size_t next = i + 1;
        while (next < lines.size() && (lines[next].empty() || Indent(lines[next]) > 0)) ++next;
        if (!rest.empty() && rest.front() == '{') {
            dayText = FlowText(rest, std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                                                   lines.begin() + static_cast<std::ptrdiff_t>(next)));
            // i lands on the block's last line, so the loop's ++i moves on to the next day.
            i = next - 1;
        } else {
            // The day's keys, one indent in; "text" is the one kept.
            for (std::size_t k = i + 1; k < next; ++k) {
                const std::string_view key = Trim(lines[k]);
                if (Indent(lines[k]) == 0 || !key.starts_with("text:")) continue;
                const std::size_t keyIndent = Indent(lines[k]);
                std::size_t end = k + 1;
                while (end < next && (Trim(lines[end]).empty() || Indent(lines[end]) > keyIndent)) ++end;
                std::vector<std::string_view> more(lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                                   lines.begin() + static_cast<std::ptrdiff_t>(end));
                while (!more.empty() && Trim(more.back()).empty()) more.pop_back();
                dayText = Scalar(key.substr(5), more);
            }
            i = next - 1;
        }
        // Days whose text is empty or only whitespace yield no entry.
        if (Trim(dayText).empty()) continue;
        // The entry has no title; its text goes through the non-zim wiki rules.
        entries.push_back({date, std::nullopt, WikiToMarkdown(dayText, false)});
    }
    return entries;
}

JournalEntry ReadZimPage(std::string_view text, const fs::path& path) {
    const std::vector<std::string_view> lines = Lines(text);
    JournalEntry entry;
    std::size_t i = 0;
    std::optional<double> created;
    // Header lines run up to the first blank line. Only Creation-Date is used from them.
    for (; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
        if (lines[i].starts_with("Creation-Date:")) created = markdown::ParseIsoDateTime(lines[i].substr(14));
    }
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    const std::string_view heading = i < lines.size() ? Trim(lines[i]) : std::string_view();
    // A heading such as "====== Trip ======" becomes the title "Trip", and a "Created ..." line
    // directly after it is skipped.
    if (heading.starts_with("==") && heading.ends_with("==")) {
        std::string_view title = heading;
        while (!title.empty() && title.front() == '=') title.remove_prefix(1);
        while (!title.empty() && title.back() == '=') title.remove_suffix(1);
        entry.title = std::string(Trim(title));
        ++i;
        if (i < lines.size() && lines[i].starts_with("Created ")) ++i;
    }
    if (!entry.title) entry.title = path.stem().string();
    // A journal page: .../YYYY/MM/DD.txt
    const std::string day = path.stem().string(), month = path.parent_path().filename().string(),
                      year = path.parent_path().parent_path().filename().string();
    auto digits = [](const std::string& s, std::size_t n) {
        return s.size() == n && std::all_of(s.begin(), s.end(), IsDigit);
    };
    // A page at .../YYYY/MM/DD.txt takes that day when it is a valid date. Otherwise it falls back
    // to Creation-Date, and the date stays empty if there is none.
    if (digits(day, 2) && digits(month, 2) && digits(year, 4)) {
        const double date = DateTimeOf(std::stoi(year), std::stoi(month), std::stoi(day));
        if (date != 0) entry.date = date;
    }
    if (!entry.date) entry.date = created;
    // Everything after the header and heading is the body, each line ending in '\n'.
    std::string body;
    for (; i < lines.size(); ++i) {
        body += lines[i];
        body += '\n';
    }
    entry.markdown = WikiToMarkdown(body, true, path.stem().string());
    return entry;
}

std::string WikiToMarkdown(std::string_view text, bool zim, std::string_view pageName) {
    std::string out;
    // Last records what the output ended with, so that the next block knows whether it needs a
    // hard break, a single newline or a blank line.
    enum class Last { kNone, kText, kList, kBreak } last = Last::kNone;
    for (const std::string_view raw : Lines(text)) {
        std::size_t level = 0;
        while (level < raw.size() && raw[level] == '\t') ++level;
        const std::string_view line = Trim(raw);
        if (line.empty()) {
            if (last != Last::kNone) last = Last::kBreak;
            continue;
        }
        std::string item;
        bool heading = false;
        // A heading needs more than four characters, beginning and ending with '='.
        if (line.size() > 4 && line.front() == '=' && line.back() == '=') {
            std::size_t equals = 0;
            while (equals < line.size() && line[equals] == '=') ++equals;
            std::string_view title = line.substr(equals);
            while (!title.empty() && title.back() == '=') title.remove_suffix(1);
            // With zim set, fewer '=' means a lower level: six give "#" and two give "#####".
            // Without it, the count is the level itself. Either way it is clamped to 1 to 6.
            const int depth = zim ? 7 - static_cast<int>(equals) : static_cast<int>(equals);
            item = std::string(static_cast<std::size_t>(std::clamp(depth, 1, 6)), '#') + " " +
                   InlineWiki(Trim(title), zim, pageName);
            heading = true;
        } else {
            std::string_view content;
            std::string marker;
            // "* " and "- " are bullets. Without zim, "+ " becomes "1. ". With zim, "12. " keeps
            // its own number.
            if (line.size() > 2 && (line[0] == '*' || line[0] == '-') && line[1] == ' ') {
                marker = "- ";
                content = line.substr(2);
            } else if (!zim && line.size() > 2 && line[0] == '+' && line[1] == ' ') {
                marker = "1. ";
                content = line.substr(2);
            } else if (zim && line.size() > 2 && IsDigit(line[0])) {
                std::size_t end = 0;
                while (end < line.size() && IsDigit(line[end])) ++end;
                if (end + 1 < line.size() && line[end] == '.' && line[end + 1] == ' ') {
                    marker = std::string(line.substr(0, end)) + ". ";
                    content = line.substr(end + 2);
                }
            }
            // With zim set, a checkbox right after a list marker is dropped, whatever its state,
            // leaving only the item text.
            if (zim && !marker.empty() &&
                (content.starts_with("[ ] ") || content.starts_with("[*] ") || content.starts_with("[x] ") ||
                 content.starts_with("[>] "))) {
                content.remove_prefix(4);  // a checkbox
            }
            if (!marker.empty()) {
                // A list after text or a blank line starts a new block with a blank line.
                // Consecutive items are separated by a single newline.
                if (last == Last::kText || last == Last::kBreak) out += "\n\n";
                else if (last == Last::kList) out += "\n";
                out += std::string(level * 4, ' ') + marker + InlineWiki(content, zim, pageName);
                last = Last::kList;
                continue;
            }
            item = InlineWiki(line, zim, pageName);
        }
        // Consecutive text lines are joined with a backslash hard break. Text after a heading, a
        // list or a blank line starts a new paragraph, because a heading sets kBreak.
        if (last == Last::kText && !heading) out += "\\\n";
        else if (last != Last::kNone) out += "\n\n";
        out += item;
        last = heading ? Last::kBreak : Last::kText;
    }
    return out;
}

}  // namespace dovrel::importer
