/*
 * Runs a diary text search. It narrows the table to one field's record types with a filter, reads
 * each record's text as code points, matches it against a "*text*" mask, and collects the matches
 * with their text in UTF-8. For Body searches, a BodyTextCache holds each body's plain text under
 * the record key and change stamp, in the most compact one-byte form its characters allow, so
 * later searches skip reading the documents. After each Body search, the entries the search did
 * not touch are dropped. Progress callbacks fire for every record, and spare strings from earlier
 * results lend their storage to the new ones.
 */
#include "query/text_search.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "query/text_points.h"
#include "rtf/code_pages.h"
#include "store/date_time.h"
#include "store/selected_records.h"

namespace dovrel::query {
namespace {

// Title and Description are always read as Windows-1252. Only Body goes through the plain-text
// reader.
template <typename Reader>
void TextToSearch(Reader& reader, const SearchRequest& request, std::u32string& text) {
    switch (request.field) {
    case SearchField::Title: text = FromWindows1252(reader.Title()); return;
    case SearchField::Description: text = FromWindows1252(reader.Description()); return;
    case SearchField::Body: break;
    }
    const auto& data = reader.Data();
    if (request.bodyText) {
        try {
            request.bodyText(data, text);
            return;
        } catch (const std::exception&) {
            // A body that cannot be read as a document is searched as it is.
        }
    }
    // This runs when there is no reader or the reader threw. The plain assignment replaces
    // anything the reader wrote into `text` before it failed.
    text = FromWindows1252(data);
}

// The largest code point of a text, 0 for an empty one.
char32_t Largest(std::u32string_view text) {
    char32_t largest = 0;
    for (const char32_t c : text) largest = std::max(largest, c);
    return largest;
}

// Matching in the form the cache holds means a kept body is never converted back to code points.
// The final false is reached only for a form value outside the enum.
bool KeptTextMatches(const Mask& mask, const BodyTextCache::Text& kept) {
    switch (kept.form) {
    case BodyTextCache::Form::Latin1: return mask.MatchesLatin1(kept.bytes);
    case BodyTextCache::Form::Windows1252: return mask.MatchesWindows1252(kept.bytes);
    case BodyTextCache::Form::Points: return mask.Matches(kept.points);
    }
    return false;
}

// The text as Windows-1252 bytes into `out`; false when a character has no
// byte there.
bool ToWindows1252(std::u32string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // ASCII and 0xA0..0xFF are the same byte in Windows-1252. Only 0x80..0x9F need the table.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out[i] = static_cast<char>(c);
            continue;
        }
        // A character's index in the table gives its byte, 0x80 + index. A character missing from
        // the table ends the conversion with `out` half filled, and Keep then discards it.
        const auto high = std::find(rtf::kCp1252HighBytes.begin(), rtf::kCp1252HighBytes.end(), c);
        if (high == rtf::kCp1252HighBytes.end()) return false;
        out[i] = static_cast<char>(0x80 + (high - rtf::kCp1252HighBytes.begin()));
    }
    return true;
}

// The searched text of a result, in UTF-8, in storage taken from the spare
// strings where there are any.
std::string ResultText(const std::u32string& read, const BodyTextCache::Text& kept, std::vector<std::string>* spare) {
    std::string out;
    // The spare string lends only its capacity. Both assign and ToUtf8 replace its contents, so
    // none of its old text reaches the result.
    if (spare != nullptr && !spare->empty()) {
        out = std::move(spare->back());
        spare->pop_back();
    }
    // kept.found holds for a cache hit and also right after Keep. In both cases kept.utf8 is
    // ready, so the code points in `read` are encoded only when there is no cache.
    if (kept.found) out.assign(kept.utf8);
    else ToUtf8(read, out);
    return out;
}

template <typename Reader>
std::vector<TResult> Search(Reader& reader, const SearchRequest& request, const Mask& mask) {
    std::vector<TResult> results;
    // One buffer for every record's text: reading thousands of bodies in a
    // row then takes no fresh memory but the results'.
    std::u32string read;
    const int count = reader.Count();
    results.reserve(static_cast<std::size_t>(count));
    const auto n = static_cast<std::size_t>(count);
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        if (request.progress.searching) {
            request.progress.searching(SearchPercent(static_cast<std::size_t>(index) + 1, n));
        }
        const auto key = static_cast<std::int32_t>(reader.Key());
        // A body's text comes from the cache when it holds it for this
        // version of the record.
        const std::uint64_t stamp =
            request.bodyCache && request.field == SearchField::Body ? reader.Stamp() : std::uint64_t{0};
        // A stamp of 0 means the cache is bypassed. This happens with no cache, with a Title or
        // Description search, or when the record's stamp is itself 0.
        BodyTextCache::Text kept;
        if (stamp != 0) kept = request.bodyCache->Find(key, stamp);
        const bool wasKept = kept.found;
        if (!wasKept) {
            TextToSearch(reader, request, read);
            if (stamp != 0) kept = request.bodyCache->Keep(key, stamp, read);
        }
        // After a cache hit, `read` still holds an earlier record's text, so the kept text must be
        // matched instead.
        const bool matches = !wasKept ? mask.Matches(read) : KeptTextMatches(mask, kept);
        // The tree lookup runs only for records whose text already matched.
        if (matches && (!request.hasNode || request.hasNode(key))) {
            TResult result;
            result.Key = key;
            result.Title = reader.Title();
            result.Text = ResultText(read, kept, request.spareTexts);
            result.Type = static_cast<std::int32_t>(reader.Type());
            result.Date = reader.Date();
            results.push_back(std::move(result));
            // The callback sees the result in its final place in the vector, before `searched`
            // reports the new count.
            if (request.progress.kept) request.progress.kept(results.back());
        }
        if (request.progress.searched) request.progress.searched(results.size());
    }
    return results;
}

}  // namespace

std::string FieldSelection(SearchField field) {
    switch (field) {
    case SearchField::Title: return "(Type = 1) OR (Type = 2) OR (Type = 3)";
    case SearchField::Description: return "(Type = 3)";
    case SearchField::Body: return "(Type = 2)";
    }
    return "(Type = 1) OR (Type = 2) OR (Type = 3)";
}

Mask SearchMask(std::u32string_view searchText) {
    // For example, "cat" becomes "*cat*", which matches the text anywhere in a record.
    std::u32string pattern = U"*";
    pattern += searchText;
    pattern += U'*';
    return Mask(pattern);
}

std::vector<TResult> RunTextSearch(DiaryTable& table, const SearchRequest& request) {
    const Mask mask = SearchMask(request.text);
    // The filter is left in force after the search returns.
    table.SetFilter(FieldSelection(request.field));
    table.SetFiltered(true);
    auto results = ReadSelectedRecords(table, [&](auto& records) { return Search(records, request, mask); });
    // Only Body searches mark entries as used. Dropping after any other search would empty the
    // whole cache.
    if (request.bodyCache && request.field == SearchField::Body) request.bodyCache->DropUnused();
    return results;
}

BodyTextCache::Text BodyTextCache::Find(std::int32_t key, std::uint64_t stamp) {
    const auto found = entries_.find(key);
    // A changed stamp counts as a miss, and the entry is not marked used. Keep then overwrites it
    // under the new stamp, or DropUnused removes it.
    if (found == entries_.end() || found->second.stamp != stamp) return {};
    Entry& entry = found->second;
    entry.used = true;
    return TextOf(entry);
}

BodyTextCache::Text BodyTextCache::TextOf(const Entry& entry) {
    // An empty utf8 means the text is pure ASCII, so its one-byte form is already valid UTF-8.
    return {true, entry.form, entry.bytes, entry.points, entry.utf8.empty() ? entry.bytes : entry.utf8};
}

BodyTextCache::Text BodyTextCache::Keep(std::int32_t key, std::uint64_t stamp, std::u32string_view text) {
    Entry& entry = entries_[key];
    entry.stamp = stamp;
    entry.used = true;
    const char32_t largest = Largest(text);
    // Swapping with an empty string frees the entry's old UTF-8 storage, which clear() would keep.
    if (largest < 0x80) std::string().swap(entry.utf8);
    else ToUtf8(text, entry.utf8);
    // Below U+0100 each code point equals its Latin-1 byte. For example, U+00E9 is stored as byte
    // 0xE9.
    if (largest < 0x100) {
        entry.form = Form::Latin1;
        entry.bytes.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) entry.bytes[i] = static_cast<char>(text[i]);
    } else if (ToWindows1252(text, entry.bytes)) {
        entry.form = Form::Windows1252;
    } else {
        // Points is the only form that keeps code points, so the byte storage from an earlier form
        // is released.
        entry.form = Form::Points;
        std::string().swap(entry.bytes);
        entry.points.assign(text);
        return TextOf(entry);
    }
    // This releases the code-point storage left by an earlier Points form of the same key.
    std::u32string().swap(entry.points);
    return TextOf(entry);
}

void BodyTextCache::DropUnused() {
    // Survivors are reset to unused, so each must be found or kept again before the next
    // DropUnused to stay.
    std::erase_if(entries_, [](const auto& item) { return !item.second.used; });
    for (auto& [key, entry] : entries_) entry.used = false;
}

int SearchPercent(std::size_t i, std::size_t n) {
    // With no records there is nothing to divide by, so the percent is 0.
    if (n == 0) return 0;
    const std::size_t whole = i * 100 / n;
    const std::size_t rest = i * 100 % n;
    // Ties go to the even percent. With i 1 and n 8, 100/8 is 12 rest 4, which is a tie, so 12
    // stays. With i 3 and n 8, 300/8 is 37 rest 4, also a tie, so it rounds to 38.
    const bool up = 2 * rest > n || (2 * rest == n && whole % 2 == 1);
    return static_cast<int>(whole + (up ? 1 : 0));
}

std::string SearchingText(int percent) { return "Searching... (" + std::to_string(percent) + "%)"; }

std::string FoundText(std::size_t found) { return "Found " + std::to_string(found) + " results."; }

std::string FormatResultDate(double dateTime, const DiaryLocale& locale) {
    const auto stamp = DateTimeToTimestamp(dateTime);
    // Either conversion can yield nothing, and then the date cell is left empty.
    const auto civil = stamp ? TimestampToCivil(*stamp) : std::nullopt;
    if (!civil) return {};
    char year[16];
    // Years are padded to four digits, so 987 prints as "0987". The 16-byte buffer holds any int.
    std::snprintf(year, sizeof year, "%04d", civil->year);
    // civil->month runs from 1, so month - 1 indexes the locale's name list.
    return std::to_string(civil->day) + ' ' + locale.shortMonthNames[static_cast<std::size_t>(civil->month - 1)] + ' ' +
           year;
}

}  // namespace dovrel::query
