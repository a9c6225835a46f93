// dovrel-cli search: the search window's filters and text search.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "cli/body_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "query/filter_expressions.h"
#include "query/text_points.h"
#include "query/text_search.h"
#include "store/date_time.h"
#include "store/text_util.h"
#include "store/tree_listing.h"

namespace dovrel::cli {
namespace {

// Usage text for every argument problem; the options may come before, between or after the two
// positional arguments, since the parser only counts positionals.
const char kSearchUsage[] =
    "usage: dovrel-cli search DIARY [--field Title|Description|Body] [--kind Entries|Text|Images]\n"
    "                         [--from YYYY-MM-DD] [--to YYYY-MM-DD] TEXT\n";

// Prints the problem when one is given, then the usage text, and returns 2 so a caller can tell a
// usage error from a failed run, which returns 1.
int Usage(const char* problem = nullptr) {
    if (problem) std::fprintf(stderr, "dovrel-cli search: %s\n", problem);
    std::fputs(kSearchUsage, stderr);
    return 2;
}

// YYYY-MM-DD, a real day.
std::optional<CivilDateTime> ParseDay(std::string_view text) {
    // Length and dashes are checked before any digit, so "2024-1-05" or "2024/01/05" is refused at
    // once and every later index read is within the string.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int values[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    // Each field is read from its fixed offset digit by digit; for "2024-03-09" this yields year
    // 2024, month 3, day 9. A sign or space is not a digit, so negative years cannot get through.
    for (int f = 0; f < 3; ++f) {
        for (std::size_t k = 0; k < lengths[f]; ++k) {
            const char c = text[starts[f] + k];
            if (c < '0' || c > '9') return std::nullopt;
            values[f] = values[f] * 10 + (c - '0');
        }
    }
    CivilDateTime day;
    day.year = values[0];
    day.month = values[1];
    day.day = values[2];
    // The conversion to a timestamp is the validity check: a month of 13 or a day of 0 passes the
    // digit loop but is refused here. The other fields keep the defaults of a default-constructed
    // CivilDateTime.
    if (!CivilToTimestamp(day)) return std::nullopt;
    return day;
}

// The day of a listing's first or last date, as the window's date pickers
// show it; the zero date when it is not a valid date.
CivilDateTime DayOf(double dateTime) {
    // A failure at either step, the timestamp or the civil conversion, falls through to the
    // default-constructed value rather than throwing.
    const auto stamp = DateTimeToTimestamp(dateTime);
    const auto civil = stamp ? TimestampToCivil(*stamp) : std::nullopt;
    return civil ? *civil : CivilDateTime{};
}

// The parsed command line. After a successful parse, text is always set because exactly two
// positionals are required. An empty kind, from or to means that filter stays unticked.
struct Options {
    std::string path;
    std::optional<std::string> text;
    query::SearchField field = query::SearchField::Title;
    std::optional<query::KindChoice> kind;
    std::optional<CivilDateTime> from;
    std::optional<CivilDateTime> to;
};

// Returns the usage problem, or nothing when the arguments are fine.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
    // After a bare "--" every argument is positional, so a search text that itself starts with
    // "--" can still be given.
    bool positionalOnly = false;
    int positional = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!positionalOnly && arg == "--") {
            positionalOnly = true;
            continue;
        }
        // A value option takes the next argument as its value; when an option is repeated, the
        // last value wins.
        if (!positionalOnly && arg.starts_with("--") &&
            (arg == "--field" || arg == "--kind" || arg == "--from" || arg == "--to")) {
            // For example, "search d.brd walk --from" ends with "--from needs a value".
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            const std::string_view value = argv[++i];
            if (arg == "--field") {
                if (EqualsIgnoringCase(value, "Title")) options.field = query::SearchField::Title;
                else if (EqualsIgnoringCase(value, "Description")) options.field = query::SearchField::Description;
                else if (EqualsIgnoringCase(value, "Body")) options.field = query::SearchField::Body;
                else return "unknown field '" + std::string(value) + "'";
            } else if (arg == "--kind") {
                if (EqualsIgnoringCase(value, "Entries")) options.kind = query::KindChoice::Entries;
                else if (EqualsIgnoringCase(value, "Text")) options.kind = query::KindChoice::Text;
                else if (EqualsIgnoringCase(value, "Images")) options.kind = query::KindChoice::Images;
                else return "unknown kind '" + std::string(value) + "'";
            } else {
                const auto day = ParseDay(value);
                if (!day) return "'" + std::string(value) + "' is not a date of the form YYYY-MM-DD";
                (arg == "--from" ? options.from : options.to) = day;
            }
            continue;
        }
        // Any other "--" argument seen before a bare "--" is refused, not taken as the search
        // text.
        if (!positionalOnly && arg.starts_with("--")) return "unknown option '" + std::string(arg) + "'";
        // The first positional is the diary and the second is the text; "search d.brd --kind Text
        // walk" gives path d.brd and text walk.
        if (positional == 0) options.path = arg;
        else if (positional == 1) options.text = std::string(arg);
        else return "too many arguments";
        ++positional;
    }
    if (positional != 2) return "DIARY and TEXT are needed";
    return std::nullopt;
}

}  // namespace

// Returns 2 for a usage problem, 1 when the diary cannot be searched, and 0 after writing one line
// per result.
int RunSearch(int argc, char** argv) {
    Options options;
    if (const auto problem = ParseOptions(argc, argv, options)) return Usage(problem->c_str());

    // The body reader is opened before the diary is loaded, so a build without it fails without
    // reading the file.
    std::unique_ptr<BodyTextSource> bodies;
    if (options.field == query::SearchField::Body) {
        bodies = OpenBodyTextSource();
        if (!bodies) {
            std::fputs("dovrel-cli search: this build has no rich-text reader, so it cannot search text bodies\n",
                       stderr);
            return 1;
        }
    }

    DiaryTable table;  // English locale: the dates in the expressions read back in it
    if (!LoadDiary(table, options.path)) return 1;

    try {
        // The listing before the window opens gives the date pickers their
        // first and last day.
        ApplyTreeView(table, false, "");
        // This unfiltered listing is used only for its firstDate and lastDate, which fill in a
        // date bound that was not given.
        TreeListing listing = TreeListing::FromTable(table);

        // Each given filter as if its box were ticked, then relisted.
        query::FilterParts parts;
        if (options.from || options.to) {
            // With only one bound given, the other comes from the listing; "--from 2024-01-01"
            // alone runs to the listing's last day.
            const CivilDateTime first = options.from ? *options.from : DayOf(listing.firstDate);
            const CivilDateTime last = options.to ? *options.to : DayOf(listing.lastDate);
            parts.Set(query::FilterParts::DateSlot, query::DateFilterExpression(first, last, table.Locale()));
        }
        if (options.kind) parts.Set(query::FilterParts::KindSlot, query::KindFilterExpression(*options.kind));
        // Relisting after the filter is applied means hasNode accepts only keys that the filtered
        // tree still shows.
        ApplyTreeView(table, true, parts.Combined());
        listing = TreeListing::FromTable(table);

        const std::u32string text = query::FromUtf8(*options.text);
        query::SearchRequest request;
        request.field = options.field;
        request.text = text;
        // The lambda holds a reference to the listing, which lives until the end of the try block
        // and so outlasts the search.
        request.hasNode = [&listing](std::int32_t key) { return listing.HasNode(key); };
        if (bodies) {
            // Body text is converted only when a reader was opened, which happens only for the
            // Body field.
            request.bodyText = [&bodies](std::string_view data, std::u32string& text) {
                bodies->PlainText(data, text);
            };
        }

        const std::vector<query::TResult> results = query::RunTextSearch(table, request);
        std::string out;
        // Each result becomes a line of key, date in the table's locale and escaped title,
        // separated by tabs.
        for (const query::TResult& result : results) {
            out += std::to_string(result.Key);
            out += '\t';
            out += query::FormatResultDate(result.Date, table.Locale());
            out += '\t';
            out += Escaped(result.Title);
            out += '\n';
        }
        // The output is written once, after the whole search, so an exception in the search leaves
        // standard output empty.
        std::fwrite(out.data(), 1, out.size(), stdout);
    } catch (const std::exception& e) {
        // The malformed pattern's message is the one the window shows.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
