#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "query/filter_expressions.h"
#include "query/text_points.h"
#include "query/text_search.h"
#include "store/tests/test_tables.h"
#include "store/tree_listing.h"

namespace dovrel::query {
namespace {

using namespace ::dovrel::test;

// Stands in for the rich-text reader: drops braces and control words.
std::u32string FakeRtfText(std::string_view data) {
    if (data.starts_with("broken")) throw std::runtime_error("not a document");
    if (!data.starts_with("{\\rtf1")) return FromWindows1252(data);
    std::string text;
    for (std::size_t i = 0; i < data.size();) {
        if (data[i] == '{' || data[i] == '}') {
            ++i;
        } else if (data[i] == '\\') {
            ++i;
            while (i < data.size() && std::isalnum(static_cast<unsigned char>(data[i]))) ++i;
            if (i < data.size() && data[i] == ' ') ++i;
        } else {
            text += data[i++];
        }
    }
    return FromWindows1252(text);
}

void FakeReader(std::string_view data, std::u32string& text) { text = FakeRtfText(data); }

class TextSearch : public ::testing::Test {
protected:
    void SetUp() override {
        table.OpenEmpty();
        AddRow(table, {1, 0, rkDiary, At(2003, 1, 1), "Holiday diary"});
        AddRow(table, {4, 1, rkEntry, At(2003, 3, 5, 9), "Summer Holiday"});
        AddRow(table, {5, 1, rkImage, At(2003, 3, 5, 9), "HOLIDAY PICS", "Beach at noon"});
        AddRow(table, {6, 1, rkText, At(2003, 3, 5, 9), "Notes", "", "{\\rtf1 we went to the beach}"});
        AddRow(table, {7, 2, rkEntry, At(2003, 4, 1), "Work"});
        AddRow(table, {8, 2, rkText, At(2003, 4, 1), "Plain", "", "holiday plans\r\nbold words"});
        AddRow(table, {9, 2, rkImage, At(2003, 4, 1), "Office", "Beach ball on my desk"});
        AddRow(table, {10, 2, rkText, At(2003, 4, 1), "Formatted", "", "{\\rtf1 \\b nothing bold\\b0}"});
        AddRow(table, {11, 9, rkText, At(2003, 4, 2), "Holiday orphan", "", "beach"});
        AddRow(table, {12, 2, rkText, At(2003, 4, 1), "Damaged", "", "broken beach"});
        Relist("");
    }

    void Relist(const std::string& filter) {
        ApplyTreeView(table, true, filter);
        listing = TreeListing::FromTable(table);
    }

    std::vector<int> Keys(SearchField field, std::u32string_view text) {
        SearchRequest request;
        request.field = field;
        request.text = text;
        request.hasNode = [this](std::int32_t key) { return listing.HasNode(key); };
        request.bodyText = FakeReader;
        std::vector<int> keys;
        for (const TResult& result : RunTextSearch(table, request)) keys.push_back(result.Key);
        return keys;
    }

    DiaryTable table;
    TreeListing listing;
};

TEST_F(TextSearch, EachFieldSearchesItsRecords) {
    EXPECT_EQ(Keys(SearchField::Title, U"holiday"), (std::vector<int>{4, 5}));
    EXPECT_EQ(Keys(SearchField::Title, U"h?liday"), (std::vector<int>{4, 5}));
    EXPECT_EQ(Keys(SearchField::Title, U""), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(Keys(SearchField::Description, U"beach"), (std::vector<int>{5, 9}));
    EXPECT_EQ(Keys(SearchField::Description, U"beach a[!t]*"), std::vector<int>{});
    // Body: the plain text only, never the control words; a body that cannot
    // be read as a document is searched as it stands.
    EXPECT_EQ(Keys(SearchField::Body, U"beach"), (std::vector<int>{6, 12}));
    EXPECT_EQ(Keys(SearchField::Body, U"bold"), (std::vector<int>{8, 10}));
    EXPECT_EQ(Keys(SearchField::Body, U"b0"), std::vector<int>{});
    EXPECT_EQ(Keys(SearchField::Body, U"plans?\n"), (std::vector<int>{8}));
    EXPECT_EQ(Keys(SearchField::Body, U"plans*words"), (std::vector<int>{8}));
    // The selection of the field's records stays in force.
    EXPECT_EQ(table.Filter(), "(Type = 2)");
    EXPECT_TRUE(table.Filtered());
}

TEST_F(TextSearch, FindsOnlyWhatTheTreeLists) {
    Relist(KindFilterExpression(KindChoice::Images));
    EXPECT_EQ(Keys(SearchField::Title, U"o"), (std::vector<int>{4, 5, 7, 9}));
    Relist(DateFilterExpression(Day(2003, 3, 5), Day(2003, 3, 5), table.Locale()));
    EXPECT_EQ(Keys(SearchField::Title, U""), (std::vector<int>{4, 5, 6}));
    FilterParts parts;
    parts.Set(FilterParts::DateSlot, DateFilterExpression(Day(2003, 4, 1), Day(2003, 4, 30), table.Locale()));
    parts.Set(FilterParts::KindSlot, KindFilterExpression(KindChoice::Text));
    Relist(parts.Combined());
    EXPECT_EQ(Keys(SearchField::Title, U"*"), (std::vector<int>{7, 8, 10, 12}));
    EXPECT_EQ(Keys(SearchField::Description, U""), std::vector<int>{});
}

TEST_F(TextSearch, KeepsWhatTheResultsListShows) {
    SearchRequest request;
    request.text = U"HOLIDAY";
    request.hasNode = [this](std::int32_t key) { return listing.HasNode(key); };
    const std::vector<TResult> results = RunTextSearch(table, request);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].Key, 5);
    EXPECT_EQ(results[1].Title, "HOLIDAY PICS");
    EXPECT_EQ(results[1].Text, "HOLIDAY PICS");
    EXPECT_EQ(results[1].Type, rkImage);
    EXPECT_EQ(results[1].Date, At(2003, 3, 5, 9));
    EXPECT_EQ(FormatResultDate(results[1].Date, table.Locale()), "5 Mar 2003");
    EXPECT_EQ(FormatResultDate(At(2026, 12, 31, 23), table.Locale()), "31 Dec 2026");

    // The searched text of a body is its plain text.
    request.field = SearchField::Body;
    request.text = U"went";
    request.bodyText = FakeReader;
    const std::vector<TResult> bodies = RunTextSearch(table, request);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].Text, "we went to the beach");
    EXPECT_EQ(bodies[0].Title, "Notes");
}

TEST_F(TextSearch, AMalformedPatternStopsBeforeAnyRecord) {
    // Even with no record to search, and before the selection changes.
    table.SetFilter("Type = 1");
    int calls = 0;
    SearchRequest request;
    request.field = SearchField::Description;
    request.text = U"[";
    request.progress.searching = [&](int) { ++calls; };
    table.RemoveAll();
    try {
        RunTextSearch(table, request);
        FAIL();
    } catch (const InvalidMaskError& e) {
        EXPECT_STREQ(e.what(), "'*[*' is an invalid mask at (4)");
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(table.Filter(), "Type = 1");
    // 29 typed stars and the two the search adds make 31.
    request.text = U"*****************************";
    EXPECT_THROW(RunTextSearch(table, request), InvalidMaskError);
    request.text = U"****************************";
    EXPECT_NO_THROW(RunTextSearch(table, request));
}

TEST_F(TextSearch, ReportsProgressPerRecord) {
    std::vector<int> percents;
    std::vector<std::size_t> found;
    SearchRequest request;
    request.field = SearchField::Body;
    request.text = U"beach";
    request.bodyText = FakeReader;
    request.progress.searching = [&](int p) { percents.push_back(p); };
    request.progress.searched = [&](std::size_t n) { found.push_back(n); };
    std::vector<std::int32_t> keptKeys;
    request.progress.kept = [&](const TResult& result) {
        // Reported before the count that includes it.
        EXPECT_EQ(keptKeys.size(), found.size() == 0 ? 0 : found.back());
        keptKeys.push_back(result.Key);
    };
    const std::vector<TResult> results = RunTextSearch(table, request);
    // Five text attachments: 20, 40, ... percent. Without a node lookup every
    // record counts as listed, the orphan too.
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_EQ(found, (std::vector<std::size_t>{1, 1, 1, 2, 3}));
    ASSERT_EQ(keptKeys.size(), results.size());
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(keptKeys[i], results[i].Key);

    // No record: no progress at all, so the status row stays empty.
    percents.clear();
    request.field = SearchField::Description;
    request.text = U"nothing";
    table.RemoveAll();
    EXPECT_TRUE(RunTextSearch(table, request).empty());
    EXPECT_TRUE(percents.empty());
}

// Sets the Data of the record with this key, through the table's cursor.
void StoreData(DiaryTable& table, int key, const std::string& data) {
    table.SetFilter("Key = " + std::to_string(key));
    table.SetFiltered(true);
    table.GoToRecord(1);
    table.StartEdit();
    table.StoreBytes("Data", data);
    table.PostRecord();
}

TEST_F(TextSearch, LaterBodySearchesReadOnlyChangedBodies) {
    BodyTextCache cache;
    std::vector<std::string> read;
    SearchRequest request;
    request.field = SearchField::Body;
    request.bodyCache = &cache;
    request.bodyText = [&read](std::string_view data, std::u32string& text) {
        read.emplace_back(data);
        FakeReader(data, text);
    };
    const auto search = [&](std::u32string_view text) {
        read.clear();
        request.text = text;
        std::vector<std::pair<int, std::string>> found;
        for (const TResult& result : RunTextSearch(table, request)) found.emplace_back(result.Key, result.Text);
        return found;
    };
    using Found = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(search(U"beach"), (Found{{6, "we went to the beach"}, {11, "beach"}, {12, "broken beach"}}));
    EXPECT_EQ(read.size(), 5u);
    EXPECT_EQ(cache.Size(), 5u);
    // Every text comes from the cache, matched as before.
    EXPECT_EQ(search(U"b??ch"), (Found{{6, "we went to the beach"}, {11, "beach"}, {12, "broken beach"}}));
    EXPECT_TRUE(read.empty());

    // A changed body is read again, whether the change is logged or stored
    // in place, and characters past U+00FF are kept as they are.
    StoreData(table, 8, "holiday plans \x80");
    table.SetChangeLogging(false);
    StoreData(table, 11, "sea \xe9t\xe9");
    EXPECT_EQ(search(U"*"), (Found{{6, "we went to the beach"},
                                   {8, "holiday plans \xe2\x82\xac"},
                                   {10, "nothing bold"},
                                   {11, "sea \xc3\xa9t\xc3\xa9"},
                                   {12, "broken beach"}}));
    EXPECT_EQ(read, (std::vector<std::string>{"holiday plans \x80", "sea \xe9t\xe9"}));
    EXPECT_EQ(search(U"*\u20AC"), (Found{{8, "holiday plans \xe2\x82\xac"}}));
    EXPECT_EQ(search(U"*\u00C9T\u00E9"), (Found{}));  // only a to z match their capitals
    EXPECT_EQ(search(U"*\u00E9t\u00E9"), (Found{{11, "sea \xc3\xa9t\xc3\xa9"}}));
    EXPECT_TRUE(read.empty());

    // Merging keeps what did not change; a deleted record's text goes.
    table.SetChangeLogging(true);
    table.MergeChanges();
    EXPECT_EQ(search(U"beach").size(), 2u);
    EXPECT_TRUE(read.empty());
    table.SetFilter("Key = 12");
    table.GoToRecord(1);
    table.DeleteCurrent();
    EXPECT_EQ(search(U"beach").size(), 1u);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(cache.Size(), 4u);

    // A diary read anew is read anew, even where keys and bodies repeat.
    DiaryTable other;
    other.OpenEmpty();
    AddRow(other, {6, 1, rkText, At(2003, 3, 5, 9), "Notes", "", "{\\rtf1 other beach}"});
    request.hasNode = nullptr;
    read.clear();
    request.text = U"*beach";
    const std::vector<TResult> results = RunTextSearch(other, request);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Text, "other beach");
    EXPECT_EQ(read.size(), 1u);
}

// A kept text is held in one byte a character where Latin-1 or Windows-1252
// has every character, else as code points: each form matches, and shows in
// the results, exactly as the text read from the body did.
TEST(SearchTexts, KeptTextsMatchAsTheTextsRead) {
    DiaryTable table;
    table.OpenEmpty();
    const std::string bodies[] = {
        "plain words",
        "caf\xc3\xa9 au lait",                                          // Latin-1
        "\xe2\x80\x9cquoted\xe2\x80\x9d costs 5\xe2\x82\xac \xc2\x81",  // Windows-1252, U+0081 included
        "5\xe2\x82\xac and a control \xc2\x80",                         // U+0080 has no Windows-1252 byte
        "\xe4\xb8\xad \xe2\x82\xac",                                    // far past Windows-1252
    };
    int key = 1;
    for (const std::string& body : bodies) AddRow(table, {key++, 1, rkText, At(2003, 3, 5), "Notes", "", body});
    BodyTextCache cache;
    int reads = 0;
    SearchRequest request;
    request.field = SearchField::Body;
    request.bodyCache = &cache;
    request.bodyText = [&reads](std::string_view data, std::u32string& text) {
        ++reads;
        text = FromUtf8(data);
    };
    // As the window does, each search's texts take over the storage of the
    // texts of the search before.
    std::vector<std::string> spare;
    request.spareTexts = &spare;
    const auto search = [&](std::u32string_view text) {
        request.text = text;
        std::vector<std::pair<int, std::string>> found;
        for (TResult& result : RunTextSearch(table, request)) {
            found.emplace_back(result.Key, result.Text);
            spare.push_back(std::move(result.Text));
        }
        return found;
    };
    using Found = std::vector<std::pair<int, std::string>>;
    const Found all = {{1, bodies[0]}, {2, bodies[1]}, {3, bodies[2]}, {4, bodies[3]}, {5, bodies[4]}};
    EXPECT_EQ(search(U""), all);
    EXPECT_EQ(reads, 5);
    struct Case {
        std::u32string text;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {U"", {1, 2, 3, 4, 5}},  {U"\u20AC", {3, 4, 5}},  {U"5\u20AC", {3, 4}}, {U"[\u20AC-\u20AC] ", {3, 4}},
        {U"\u201Cquoted?", {3}}, {U"?", {1, 2, 3, 4, 5}}, {U"\u0081", {3}},     {U"\u0080", {4}},
        {U"\u4E2D", {5}},        {U"caf\u00E9", {2}},     {U"CAF\u00C9", {}},   {U"[!a-z]\u20AC", {3, 4, 5}},
    };
    for (const Case& c : cases) {
        Found expected;
        for (const int k : c.keys) expected.push_back(all[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(search(c.text), expected) << ToUtf8(c.text);
        // Read afresh, the bodies give the same.
        request.bodyCache = nullptr;
        EXPECT_EQ(search(c.text), expected) << ToUtf8(c.text) << ", read afresh";
        request.bodyCache = &cache;
    }
    EXPECT_EQ(reads, 5 + 5 * static_cast<int>(std::size(cases)));
}

TEST(SearchTexts, PercentRoundsHalvesToEven) {
    EXPECT_EQ(SearchPercent(1, 8), 12);   // 12.5
    EXPECT_EQ(SearchPercent(3, 8), 38);   // 37.5
    EXPECT_EQ(SearchPercent(1, 200), 0);  // 0.5
    EXPECT_EQ(SearchPercent(3, 200), 2);  // 1.5
    EXPECT_EQ(SearchPercent(2, 3), 67);
    EXPECT_EQ(SearchPercent(1, 3), 33);
    EXPECT_EQ(SearchPercent(7, 7), 100);
    EXPECT_EQ(SearchingText(42), "Searching... (42%)");
    EXPECT_EQ(FoundText(3), "Found 3 results.");
    EXPECT_EQ(FieldSelection(SearchField::Title), "(Type = 1) OR (Type = 2) OR (Type = 3)");
    EXPECT_EQ(FieldSelection(SearchField::Description), "(Type = 3)");
    EXPECT_EQ(FieldSelection(SearchField::Body), "(Type = 2)");
}

}  // namespace
}  // namespace dovrel::query
