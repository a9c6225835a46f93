#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "store/diary_records.h"
#include "store/tests/test_support.h"
#include "store/tests/test_tables.h"
#include "store/tree_listing.h"

namespace dovrel {
namespace {

using namespace ::dovrel::test;

// Records in an order unlike their keys, with the fixed records, an orphan
// attachment, a duplicate entry number and a kind the program never writes.
void FillMixed(DiaryTable& table) {
    AddRow(table, {1, 0, rkDiary, At(2003, 1, 1), "diary"});
    AddRow(table, {2, 0, rkPassword, At(2003, 1, 1), ""});
    AddRow(table, {3, 0, rkSettings, At(2003, 1, 1), "100"});
    AddRow(table, {9, 2, rkEntry, At(2003, 3, 2), "second entry"});
    AddRow(table, {4, 1, rkEntry, At(2003, 3, 1), "first entry"});
    AddRow(table, {8, 1, rkImage, At(2003, 3, 1), "picture"});
    AddRow(table, {5, 1, rkText, At(2003, 3, 1), "text"});
    AddRow(table, {6, 7, rkText, At(2003, 3, 1), "orphan"});
    AddRow(table, {10, 1, rkEntry, At(2003, 3, 5), "same number"});
    AddRow(table, {11, 2, 4, At(2003, 3, 2), "unknown kind"});
    AddRow(table, {12, 0, -5, At(2003, 3, 9), "negative kind"});
}

TEST(TreeListing, ListsEntriesAndTheirAttachmentsByKey) {
    DiaryTable table;
    table.OpenEmpty();
    FillMixed(table);
    ApplyTreeView(table, false, "");
    const TreeListing listing = TreeListing::FromTable(table);

    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[0].entry.key, 4);
    EXPECT_EQ(listing.entries[0].entry.title, "first entry");
    EXPECT_EQ(listing.entries[0].entry.date, At(2003, 3, 1));
    EXPECT_EQ(listing.entries[1].entry.key, 9);
    EXPECT_EQ(listing.entries[2].entry.key, 10);
    // Attachments go under the first entry (table order) with their number.
    ASSERT_EQ(listing.entries[0].attachments.size(), 2u);
    EXPECT_EQ(listing.entries[0].attachments[0].key, 5);
    EXPECT_EQ(listing.entries[0].attachments[0].type, rkText);
    EXPECT_EQ(listing.entries[0].attachments[1].key, 8);
    EXPECT_TRUE(listing.entries[2].attachments.empty());
    ASSERT_EQ(listing.entries[1].attachments.size(), 1u);
    EXPECT_EQ(listing.entries[1].attachments[0].type, 4);

    for (int key : {4, 5, 8, 9, 10, 11}) EXPECT_TRUE(listing.HasNode(key)) << key;
    for (int key : {1, 2, 3, 6, 12, -1, 99}) EXPECT_FALSE(listing.HasNode(key)) << key;

    // The earliest and the latest date with a node, whatever the table's
    // order: neither the fixed records nor the records left out count.
    EXPECT_EQ(listing.firstDate, At(2003, 3, 1));
    EXPECT_EQ(listing.lastDate, At(2003, 3, 5));
    EXPECT_EQ(listing.recordsShown, 11);
}

TEST(TreeListing, FollowsTheSearchFilterOnlyWhileTheWindowIsOpen) {
    DiaryTable table;
    table.OpenEmpty();
    FillMixed(table);
    const std::string filter = "(Date >= '3/2/2003 00:00:00') AND (Date <= '3/2/2003 23:59:59')";

    ApplyTreeView(table, true, filter);
    const TreeListing open = TreeListing::FromTable(table);
    ASSERT_EQ(open.entries.size(), 1u);
    EXPECT_EQ(open.entries[0].entry.key, 9);
    EXPECT_TRUE(open.HasNode(11));
    EXPECT_FALSE(open.HasNode(4));
    EXPECT_EQ(open.firstDate, At(2003, 3, 2));
    EXPECT_TRUE(table.Filtered());  // the view stays in force

    // An attachment that passes the filter is listed only with its entry.
    ApplyTreeView(table, true, "Type = 2");
    EXPECT_TRUE(TreeListing::FromTable(table).entries.empty());

    // Closed, the last filter text has no effect.
    ApplyTreeView(table, false, filter);
    EXPECT_EQ(TreeListing::FromTable(table).entries.size(), 3u);

    DiaryTable empty;
    empty.OpenEmpty();
    ApplyTreeView(empty, true, "");
    const TreeListing none = TreeListing::FromTable(empty);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.firstDate, 0.0);
    EXPECT_EQ(none.recordsShown, 0);
}

TEST(TreeListing, ADateTheCalendarCannotHoldReadsAsZero) {
    // A file from elsewhere may hold a stamp before the calendar's first day.
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    AddRow(table, {4, 1, rkEntry, At(2003, 3, 1, 7, 6, 5), "entry"});
    AddRow(table, {5, 1, rkText, At(2003, 3, 1, 7, 6, 5), "text"});
    const std::string path = TempPath("early_date.brd");
    table.WriteToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto asBytes = [](double value) {
        std::string out(sizeof value, '\0');
        std::memcpy(out.data(), &value, sizeof value);
        return out;
    };
    const std::string stored = asBytes(static_cast<double>(*DateTimeToTimestamp(At(2003, 3, 1, 7, 6, 5))));
    const std::size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, stored.size(), asBytes(1000.0));  // the entry's Date
    DiaryTable early;
    early.ReadFromBytes(bytes);

    ApplyTreeView(early, false, "");
    const TreeListing listing = TreeListing::FromTable(early);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].entry.date, 0.0);
    ASSERT_EQ(listing.entries[0].attachments.size(), 1u);
    EXPECT_EQ(listing.entries[0].attachments[0].date, At(2003, 3, 1, 7, 6, 5));
    // The date read as 0 does not stretch the span back to the calendar's start.
    EXPECT_EQ(listing.firstDate, At(2003, 3, 1, 7, 6, 5));
    EXPECT_EQ(listing.lastDate, At(2003, 3, 1, 7, 6, 5));
    EXPECT_EQ(ReadRecord(early, 4)->date, 0.0);
    ApplyTreeView(early, false, "");
    EXPECT_THROW(early.ReadDateTime("Date"), DiaryError);  // as the plain reading has it
}

}  // namespace
}  // namespace dovrel
