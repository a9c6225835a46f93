// The search window's text search without the window: which records are
// searched, what is matched, and what the results list shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/mask.h"
#include "store/diary_table.h"
#include "store/locale.h"

namespace dovrel::query {

// The field chooser's entries.
enum class SearchField { Title, Description, Body };

// The records each field searches: "(Type = 1) OR (Type = 2) OR (Type = 3)"
// for Title, "(Type = 3)" for Description, "(Type = 2)" for Body.
std::string FieldSelection(SearchField field);

// The mask the search text is matched with: "*" + text + "*". Raises
// InvalidMaskError with that whole pattern.
Mask SearchMask(std::u32string_view searchText);

// One match, in the order the window keeps it.
struct TResult {
    std::int32_t Key = 0;
    std::string Title;  // as stored (Windows-1252 bytes)
    std::string Text;   // the text that was searched, in UTF-8
    std::int32_t Type = 0;
    double Date = 0.0;
};

// Turns a text attachment's Data into its plain text, paragraphs separated by
// CR LF; a Data that is not RTF reads as plain text.
using PlainTextReader = std::function<std::u32string(std::string_view data)>;
// Whether the record with this key has a node in the workspace's tree (the
// tree's key lookup). Left empty, every record counts as listed.
using NodeLookup = std::function<bool(std::int32_t key)>;

struct SearchProgress {
    // Before each record i of n: the percent i / n x 100, rounded to the
    // nearest whole number, halves to even.
    std::function<void(int percent)> searching;
    // Each result as it is kept, before `searched` reports it.
    std::function<void(const TResult&)> kept;
    // After each record: the number of results kept so far.
    std::function<void(std::size_t found)> searched;
};

struct SearchRequest {
    SearchField field = SearchField::Title;
    std::u32string_view text;  // as typed, without the stars the search adds
    NodeLookup hasNode;
    // Needed for Body only. Without it (or when it raises) Data is searched
    // as Windows-1252 text.
    PlainTextReader bodyText;
    SearchProgress progress;
};

// Runs the search of the "Search" button. The pattern is checked before any
// record is read: InvalidMaskError leaves the table untouched. Then the
// field's records are selected in the table (the selection stays in force,
// as the window leaves it) and searched in table order; a record is kept
// when its text matches and it has a node in the tree.
std::vector<TResult> RunTextSearch(DiaryTable& table, const SearchRequest& request);

// The percent shown for record i of n, rounded half to even.
int SearchPercent(std::size_t i, std::size_t n);
// "Searching... (<p>%)"
std::string SearchingText(int percent);
// "Found <n> results."
std::string FoundText(std::size_t found);

// The results list's first column: "d MMM yyyy" with the locale's short
// month names ("5 Mar 2003"); empty for a date the calendar cannot hold.
std::string FormatResultDate(double dateTime, const DiaryLocale& locale);

}  // namespace dovrel::query
