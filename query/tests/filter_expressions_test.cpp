/*
 * Checks the filter expressions against a DiaryTable. Each date expression is compared as text and
 * then applied as the table's filter to see which rows it selects. The kind expressions are
 * checked through the tree listing built from the filtered table. FilterParts is checked for
 * joining only the slots that are on, in slot order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "query/filter_expressions.h"
#include "store/tests/test_tables.h"
#include "store/tree_listing.h"

namespace dovrel::query {
namespace {

using namespace ::dovrel::test;

// Starts from the English locale and changes only the short date pattern, so the cases differ in
// that pattern alone.
DiaryLocale WithShortDate(const char* pattern) {
    DiaryLocale locale = DiaryLocale::English();
    locale.shortDate = pattern;
    return locale;
}

// Applies the expression as the table's filter and reads the Key of each selected record by its
// 1-based position, from 1 up to CountSelected.
std::vector<int> SelectedKeys(DiaryTable& table, const std::string& expression) {
    table.SetFilter(expression);
    table.SetFiltered(true);
    std::vector<int> keys;
    for (int i = 1; i <= table.CountSelected(); ++i) {
        table.GoToRecord(i);
        keys.push_back(static_cast<int>(table.ReadInt("Key")));
    }
    return keys;
}

TEST(DateFilter, ReadsBackToTheSameDaysInEveryLocale) {
    struct Case {
        const char* shortDate;
        const char* expected;
    };
    const Case cases[] = {
        {"M/d/yyyy", "(Date >= '3/1/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59')"},
        {"dd.MM.yyyy", "(Date >= '01.03.2003 00:00:00') AND (Date <= '03.03.2003 23:59:59')"},
        {"dd/MM/yyyy", "(Date >= '01/03/2003 00:00:00') AND (Date <= '03/03/2003 23:59:59')"},
        {"yyyy-MM-dd", "(Date >= '2003-03-01 00:00:00') AND (Date <= '2003-03-03 23:59:59')"},
        // A two-digit year would read back in another century.
        {"d/M/yy", "(Date >= '1/3/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59')"},
    };
    for (const Case& c : cases) {
        const DiaryLocale locale = WithShortDate(c.shortDate);
        DiaryTable table(locale);
        table.OpenEmpty();
        // The rows sit just around both ends of 1 to 3 March 2003: one millisecond before the
        // first day, the first day's first moment, and the last day's last second.
        AddRow(table, {10, 1, rkEntry, At(2003, 2, 28, 23, 59, 59, 999), "before"});
        AddRow(table, {11, 2, rkEntry, At(2003, 3, 1), "first moment"});
        AddRow(table, {12, 2, rkText, At(2003, 3, 1), "its text"});
        AddRow(table, {13, 3, rkEntry, At(2003, 3, 2, 12), "middle"});
        AddRow(table, {14, 4, rkEntry, At(2003, 3, 3, 23, 59, 59), "last second"});
        AddRow(table, {15, 5, rkEntry, At(2003, 3, 4), "after"});
        AddRow(table, {16, 6, rkEntry, At(1903, 3, 2), "a century early"});

        // The time of day of the pickers' values plays no part.
        const std::string expression =
            DateFilterExpression(Day(2003, 3, 1), CivilDateTime{2003, 3, 3, 17, 30, 0, 0}, locale);
        EXPECT_EQ(expression, c.expected);
        // Only keys 11 to 14: 10 falls one millisecond early, 15 a day late, and 16 a century
        // early, which a two-digit year would have let through. Text record 12 passes because no
        // kind filter is set.
        EXPECT_EQ(SelectedKeys(table, expression), (std::vector<int>{11, 12, 13, 14})) << c.shortDate;
    }
}

TEST(DateFilter, SingleDayAndFarDates) {
    const DiaryLocale locale = WithShortDate("dd.MM.yyyy");
    DiaryTable table(locale);
    table.OpenEmpty();
    // Three rows far apart in time; each range from a day to itself must select only the row on
    // that day, including year 999, written with fewer than four digits, and the last second of
    // 9999.
    AddRow(table, {4, 1, rkEntry, At(1899, 12, 30), "zero date"});
    AddRow(table, {5, 2, rkEntry, At(999, 5, 6, 8), "old"});
    AddRow(table, {6, 3, rkEntry, At(9999, 12, 31, 23, 59, 59), "far"});
    EXPECT_EQ(SelectedKeys(table, DateFilterExpression(Day(1899, 12, 30), Day(1899, 12, 30), locale)),
              std::vector<int>{4});
    EXPECT_EQ(SelectedKeys(table, DateFilterExpression(Day(999, 5, 6), Day(999, 5, 6), locale)), std::vector<int>{5});
    EXPECT_EQ(SelectedKeys(table, DateFilterExpression(Day(9999, 12, 31), Day(9999, 12, 31), locale)),
              std::vector<int>{6});
}

TEST(KindFilter, ExpressionsAndWhatTheTreeLists) {
    EXPECT_EQ(KindFilterExpression(KindChoice::Entries), "(Type = 1)");
    EXPECT_EQ(KindFilterExpression(KindChoice::Text), "((Type = 2) OR (Type = 1))");
    EXPECT_EQ(KindFilterExpression(KindChoice::Images), "((Type = 3) OR (Type = 1))");

    DiaryTable table;
    table.OpenEmpty();
    AddRow(table, {1, 0, rkDiary, At(2003, 1, 1), "diary"});
    AddRow(table, {4, 1, rkEntry, At(2003, 3, 1), "one"});
    AddRow(table, {5, 1, rkText, At(2003, 3, 1), "text"});
    AddRow(table, {6, 1, rkImage, At(2003, 3, 1), "image"});
    // The image filter keeps entry 4 and image 6 but not text 5, so the one entry lists one
    // attachment, key 6.
    ApplyTreeView(table, true, KindFilterExpression(KindChoice::Images));
    const TreeListing images = TreeListing::FromTable(table);
    ASSERT_EQ(images.entries.size(), 1u);
    ASSERT_EQ(images.entries[0].attachments.size(), 1u);
    EXPECT_EQ(images.entries[0].attachments[0].key, 6);
    // The entries filter drops both attachments, so the same entry now lists none.
    ApplyTreeView(table, true, KindFilterExpression(KindChoice::Entries));
    EXPECT_TRUE(TreeListing::FromTable(table).entries[0].attachments.empty());
}

TEST(FilterParts, CombinesThePartsThatAreOn) {
    FilterParts parts;
    // A fresh FilterParts has every slot off, so Combined gives the empty text.
    EXPECT_EQ(parts.Combined(), "");
    EXPECT_EQ(parts.Part(FilterParts::SpareSlot), "-");
    parts.Set(FilterParts::KindSlot, "(Type = 1)");
    EXPECT_EQ(parts.Combined(), "(Type = 1)");
    parts.Set(FilterParts::DateSlot, "(Date >= '3/1/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59')");
    // The date part comes first although it was set later, because Combined joins in slot order,
    // not in the order of the Set calls.
    EXPECT_EQ(parts.Combined(), "(Date >= '3/1/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59') AND (Type = 1)");
    parts.Clear(FilterParts::KindSlot);
    // Clearing the kind slot puts "-" back, and the date part then stands alone with no trailing "
    // AND ".
    EXPECT_EQ(parts.Combined(), "(Date >= '3/1/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59')");
    parts.Clear(FilterParts::DateSlot);
    EXPECT_EQ(parts.Combined(), "");
}

}  // namespace
}  // namespace dovrel::query
