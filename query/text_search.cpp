#include "query/text_search.h"

#include <cstdio>
#include <exception>

#include "query/text_points.h"
#include "store/date_time.h"
#include "store/selected_records.h"

namespace dovrel::query {
namespace {

template <typename Reader>
std::u32string TextToSearch(Reader& reader, const SearchRequest& request) {
    switch (request.field) {
    case SearchField::Title: return FromWindows1252(reader.Title());
    case SearchField::Description: return FromWindows1252(reader.Description());
    case SearchField::Body: break;
    }
    const auto& data = reader.Data();
    if (request.bodyText) {
        try {
            return request.bodyText(data);
        } catch (const std::exception&) {
            // A body that cannot be read as a document is searched as it is.
        }
    }
    return FromWindows1252(data);
}

template <typename Reader>
std::vector<TResult> Search(Reader& reader, const SearchRequest& request, const Mask& mask) {
    std::vector<TResult> results;
    const int count = reader.Count();
    const auto n = static_cast<std::size_t>(count);
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        if (request.progress.searching) {
            request.progress.searching(SearchPercent(static_cast<std::size_t>(index) + 1, n));
        }
        const auto key = static_cast<std::int32_t>(reader.Key());
        const std::u32string text = TextToSearch(reader, request);
        if (mask.Matches(text) && (!request.hasNode || request.hasNode(key))) {
            TResult result;
            result.Key = key;
            result.Title = reader.Title();
            result.Text = ToUtf8(text);
            result.Type = static_cast<std::int32_t>(reader.Type());
            result.Date = reader.Date();
            results.push_back(std::move(result));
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
    std::u32string pattern = U"*";
    pattern += searchText;
    pattern += U'*';
    return Mask(pattern);
}

std::vector<TResult> RunTextSearch(DiaryTable& table, const SearchRequest& request) {
    const Mask mask = SearchMask(request.text);
    table.SetFilter(FieldSelection(request.field));
    table.SetFiltered(true);
    return ReadSelectedRecords(table, [&](auto& records) { return Search(records, request, mask); });
}

int SearchPercent(std::size_t i, std::size_t n) {
    if (n == 0) return 0;
    const std::size_t whole = i * 100 / n;
    const std::size_t rest = i * 100 % n;
    const bool up = 2 * rest > n || (2 * rest == n && whole % 2 == 1);
    return static_cast<int>(whole + (up ? 1 : 0));
}

std::string SearchingText(int percent) { return "Searching... (" + std::to_string(percent) + "%)"; }

std::string FoundText(std::size_t found) { return "Found " + std::to_string(found) + " results."; }

std::string FormatResultDate(double dateTime, const DiaryLocale& locale) {
    const auto stamp = DateTimeToTimestamp(dateTime);
    const auto civil = stamp ? TimestampToCivil(*stamp) : std::nullopt;
    if (!civil) return {};
    char year[16];
    std::snprintf(year, sizeof year, "%04d", civil->year);
    return std::to_string(civil->day) + ' ' + locale.shortMonthNames[static_cast<std::size_t>(civil->month - 1)] + ' ' +
           year;
}

}  // namespace dovrel::query
