// The search window's text search without the window: which records are
// searched, what is matched, and what the results list shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Puts a text attachment's plain text into `text` (replacing what it held;
// its storage is reused from body to body), paragraphs separated by CR LF;
// a Data that is not RTF reads as plain text.
using PlainTextReader = std::function<void(std::string_view data, std::u32string& text)>;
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

// The plain text of the bodies searched, kept for the searches after: the
// search window holds one for its lifetime, so only the first Body search
// reads the documents. Each text is kept under its record's key and change
// stamp and used only while the stamp is the same; a search drops the texts
// of records it no longer met. Most texts take one byte a character; a text
// with characters from U+0080 on is kept in UTF-8 too, for the results.
class BodyTextCache {
public:
    // How a kept text is held: one byte a character when every character
    // has a byte in Latin-1 or in Windows-1252, else as code points.
    enum class Form : std::uint8_t { Latin1, Windows1252, Points };
    // The kept text, or nothing when none is kept for this stamp.
    struct Text {
        bool found = false;
        Form form = Form::Latin1;
        std::string_view bytes;      // Latin1 and Windows1252
        std::u32string_view points;  // Points
        std::string_view utf8;       // the text in UTF-8, as results show it
    };
    Text Find(std::int32_t key, std::uint64_t stamp);
    // Keeps the text and returns it as Find would.
    Text Keep(std::int32_t key, std::uint64_t stamp, std::u32string_view text);
    // Drops every text not found or kept since the last call.
    void DropUnused();
    std::size_t Size() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t stamp = 0;
        bool used = false;
        Form form = Form::Latin1;
        std::string bytes;
        std::u32string points;
        std::string utf8;  // empty when it would be `bytes` again (ASCII)
    };
    static Text TextOf(const Entry& entry);
    std::unordered_map<std::int32_t, Entry> entries_;
};

struct SearchRequest {
    SearchField field = SearchField::Title;
    std::u32string_view text;  // as typed, without the stars the search adds
    NodeLookup hasNode;
    // Needed for Body only. Without it (or when it raises) Data is searched
    // as Windows-1252 text.
    PlainTextReader bodyText;
    // Optional: where the bodies' texts are kept between searches.
    BodyTextCache* bodyCache = nullptr;
    // Optional: strings whose storage the results' texts take over, one
    // each while they last (the texts of the results before, so that a search
    // repeated needs no fresh memory for them).
    std::vector<std::string>* spareTexts = nullptr;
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
