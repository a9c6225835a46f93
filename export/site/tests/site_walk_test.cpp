#include "export/site/site_walk.h"

#include <gtest/gtest.h>

#include <random>

#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel::site {
namespace {

bool operator==(const WalkStep& a, const WalkStep& b) { return a.slot == b.slot && a.type == b.type; }

// The walk as the page producer describes it: for every selected record that
// is an entry, a pass over every selected record, keeping those with the
// entry's number. Quadratic, and the reference for the grouped walk.
std::vector<WalkStep> NestedPass(DiaryTable& table) {
    std::vector<WalkStep> steps;
    const int count = table.CountSelected();
    for (int i = 1; i <= count; ++i) {
        table.GoToRecord(i);
        if (table.ReadInt("Type") != rkEntry) continue;
        const std::int64_t entry = table.ReadInt("eKey");
        for (int j = 1; j <= count; ++j) {
            table.GoToRecord(j);
            if (table.ReadInt("eKey") != entry) continue;
            const std::int64_t type = table.ReadInt("Type");
            if (type == rkEntry || type == rkText || type == rkImage) {
                steps.push_back({table.SelectedSlots()[static_cast<std::size_t>(j) - 1], type});
            }
        }
    }
    return steps;
}

// A table of `size` records in random order: entries, attachments of
// existing and missing entries, fixed records, unknown kinds, null fields
// and now and then two entries sharing a number.
void FillRandomTable(DiaryTable& table, std::mt19937& random, int size) {
    table.OpenEmpty();
    table.SetChangeLogging(false);
    std::uniform_int_distribution<int> entryNumber(-1, 8);
    std::uniform_int_distribution<int> kind(-3, 5);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int key = 1; key <= size; ++key) {
        test::TestRecord record{.key = key, .title = "r" + std::to_string(key)};
        if (percent(random) >= 10) record.entry = entryNumber(random);
        const int roll = percent(random);
        const int type = roll < 30 ? rkEntry : roll < 55 ? rkText : roll < 80 ? rkImage : kind(random);
        if (percent(random) >= 5) record.type = type;
        test::InsertRecord(table, record);
    }
}

TEST(SiteWalk, GroupedWalkMatchesTheNestedPass) {
    std::mt19937 random(20240611);
    const char* filters[] = {"", "Type = 1", "eKey >= 2", "(Type = 1) OR (eKey = 3)", "Type >= 2", "Key <= 7"};
    for (int round = 0; round < 300; ++round) {
        DiaryTable table;
        FillRandomTable(table, random, round % 40);
        const char* filter = filters[round % std::size(filters)];
        if (*filter != '\0') {
            table.SetFilter(filter);
            table.SetFiltered(true);
        }
        const DiaryFields fields = DiaryFields::Of(table.Data());
        const std::vector<WalkStep> grouped = WalkEntries(table.Data(), fields, table.SelectedSlots());
        const std::vector<WalkStep> nested = NestedPass(table);
        ASSERT_EQ(grouped.size(), nested.size()) << "round " << round << ", filter " << filter;
        for (std::size_t i = 0; i < nested.size(); ++i) {
            ASSERT_TRUE(grouped[i] == nested[i]) << "round " << round << ", step " << i;
        }
    }
}

TEST(SiteWalk, EntryLineStandsWhereTheEntryIsStored) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    const auto add = [&](int key, int entry, int type) {
        test::InsertRecord(table, {.key = key, .entry = entry, .type = type});
    };
    add(10, 1, rkText);  // stored before its entry
    add(11, 2, rkEntry);
    add(12, 1, rkEntry);
    add(13, 9, rkImage);  // no entry 9
    add(14, 2, rkImage);
    add(15, 1, rkImage);
    const DiaryFields fields = DiaryFields::Of(table.Data());
    std::vector<std::int64_t> keys;
    for (const WalkStep& step : WalkEntries(table.Data(), fields, table.SelectedSlots())) {
        keys.push_back(RecordView(table.Data(), fields, step.slot).Key());
    }
    EXPECT_EQ(keys, (std::vector<std::int64_t>{11, 14, 10, 12, 15}));
}

}  // namespace
}  // namespace dovrel::site
