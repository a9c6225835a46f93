/*
 * Checks the selection language that SetFilter takes. Each test builds the fixture table, sets an
 * expression with filtering on, and reads back the keys of the selected records in record order.
 * The cases pin down case-insensitive field names and keywords, AND binding tighter than OR, null
 * fields comparing false, text ordering, and date literals read in the short-date form of the
 * table's locale. Malformed text must throw ExpressionError from SetFilter itself and leave the
 * earlier filter in force.
 */
#include <gtest/gtest.h>

#include "store/errors.h"
#include "store/expression.h"
#include "test_support.h"

namespace dovrel {
namespace {

// Fixed records, two entries with attachments, and one record with a
// negative entry number and null fields.
DiaryTable Fixture(const DiaryLocale& locale = DiaryLocale::English()) {
    // The locale decides the form in which date literals in expressions are read; the German
    // variant below differs only in shortDate.
    DiaryTable table(locale);
    table.OpenEmpty();
    table.SetChangeLogging(false);
    test::AddFixedRecords(table);                          // keys 1-3
    // 37787.0 is a whole day number, so this record sits at midnight; record 6 adds 86399/86400 of
    // a day, one second before the next midnight.
    test::Add(table, {4, 1, 37787.0, rkEntry, "Monday"});  // 15 June 2003 00:00
    test::Add(table, {5, 1, 37787.0, rkText, "Notes"});
    test::Add(table, {6, 2, 37787.0 + 86399.0 / 86400, rkEntry, "Late"});  // 23:59:59
    test::Add(table, {7, 2, 37788.5, rkImage, "Picture"});                 // 16 June 12:00
    // Record 8 stores only Key and eKey, so Date, Type, Title and the other fields stay null; it
    // shows how null fields compare.
    table.StartInsert();
    table.StoreInt("Key", 8);
    table.StoreInt("eKey", -1);
    table.PostRecord();
    return table;
}

// Turns filtering on, applies the expression, walks the selection from 1 to CountSelected, and
// joins the keys with single spaces, so an empty selection gives "". Filtering is turned off again
// so each call starts from the whole table.
std::string SelectedKeys(DiaryTable& table, const std::string& expression) {
    table.SetFiltered(true);
    table.SetFilter(expression);
    std::string keys;
    for (int i = 1; i <= table.CountSelected(); ++i) {
        table.GoToRecord(i);
        if (!keys.empty()) keys += ' ';
        keys += std::to_string(table.ReadInt("Key"));
    }
    table.SetFiltered(false);
    return keys;
}

TEST(SelectionExpression, SelectsWhatTheProgramAsksFor) {
    DiaryTable table = Fixture();
    struct Case {
        const char* expression;
        const char* keys;
    };
    // Record 8 appears only where its eKey of -1 matches; its null Type and Title make every Type
    // and Title comparison false for it. For "Title >= 'N'", "Notes" and "Picture" sort at or
    // after N, and "Monday" and "Late" sort before it.
    const Case cases[] = {
        {"Type = 0", "1"},
        {"Type = -1", "2"},
        {"Type = -2", "3"},
        {"Key = 6", "6"},
        {"eKey = 2", "6 7"},
        {"(eKey = 1) AND (Type = 1)", "4"},
        {"(Type = 1) OR (Type = 2) OR (Type = 3)", "4 5 6 7"},
        {"(Type = 3)", "7"},
        {"", "1 2 3 4 5 6 7 8"},
        {"ekey = -1", "8"},
        {"TYPE = 2 or KEY = 1", "1 5"},
        // AND binds tighter than OR.
        {"Type = 1 OR Type = 2 AND eKey = 2", "4 6"},
        {"(Type = 1 OR Type = 2) AND eKey = 2", "6"},
        // A null field compares false, whatever the operator.
        {"eKey <= 0", "8"},
        {"Type >= 1", "4 5 6 7"},
        {"Title = 'Late'", "6"},
        {"Title >= 'N'", "5 7"},
        // Date literals: whole milliseconds, so 23:59:59 is inside the day.
        {"(Date >= '6/15/2003 00:00:00') AND (Date <= '6/15/2003 23:59:59')", "1 2 3 4 5 6"},
        {"(Date >= '6/15/2003 00:00:01') AND (Date <= '6/15/2003 23:59:58')", "1 2 3"},
        {"Date >= '6/16/2003 0:00:00'", "7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectedKeys(table, c.expression), c.keys) << c.expression;
    }
}

// With shortDate "dd.MM.yyyy", the literal '15.06.2003' is read as 15 June.
TEST(SelectionExpression, ReadsDatesInTheLocalesForm) {
    DiaryLocale german = DiaryLocale::English();
    german.shortDate = "dd.MM.yyyy";
    DiaryTable table = Fixture(german);
    EXPECT_EQ(SelectedKeys(table, "Date <= '15.06.2003 23:59:59'"), "1 2 3 4 5 6");
    // A literal in the English month-first form does not fit this locale's form, so SetFilter
    // refuses it.
    EXPECT_THROW(SelectedKeys(table, "Date <= '6/31/2003 00:00:00'"), ExpressionError);
}

TEST(SelectionExpression, RejectsMalformedExpressions) {
    DiaryTable table = Fixture();
    const char* malformed[] = {
        "Type =",
        "= 1",
        "Type = 1 AND",
        "(Type = 1",
        "Type = 1)",
        "Type 1",
        "Type == 1",
        "Title = 'open",
        "Type = 1 XOR Type = 2",
        "Key = 12abc",
        "Key = 99999999999999999999",
        "Key = 'x'",
        "Date = 'tomorrow'",
        "Type = 1 # comment",
        "()",
    };
    // Every text must throw at SetFilter, not later when records are selected.
    for (const char* text : malformed) {
        EXPECT_THROW(table.SetFilter(text), ExpressionError) << text;
    }
    // An unknown field is also refused, and the test requires this exact message.
    try {
        table.SetFilter("Colour = 1");
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_STREQ(e.what(), "Field 'Colour' not found");
    }
    // A rejected expression leaves the previous one in force.
    table.SetFilter("Key = 4");
    EXPECT_THROW(table.SetFilter("Key ="), ExpressionError);
    EXPECT_EQ(table.Filter(), "Key = 4");
    EXPECT_EQ(SelectedKeys(table, table.Filter()), "4");
    // Deep nesting is refused, not a stack overflow.
    EXPECT_THROW(table.SetFilter(std::string(100000, '(') + "Key = 1"), ExpressionError);
}

}  // namespace
}  // namespace dovrel
