// Key allocation and a "Key = n" selection on tables of 10,000 and 100,000
// records: both must cost the same per record.
#include <benchmark/benchmark.h>

#include <string>

#include "store/diary_table.h"

namespace {

// Keys run from 1 to n. Each group of four shares an eKey of (key + 3) / 4, so keys 1 to 4 give 1
// and keys 5 to 8 give 2. Every fourth record is an entry. key / 4 is integer division, so the
// date steps one whole day every four keys. Change logging is turned off before any insert.
dovrel::DiaryTable MakeTable(int records) {
    dovrel::DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    for (int key = 1; key <= records; ++key) {
        table.StartInsert();
        table.StoreInt("Key", key);
        table.StoreInt("eKey", (key + 3) / 4);
        table.StoreDateTime("Date", 37787.5 + key / 4);
        table.StoreInt("Type", key % 4 == 0 ? dovrel::rkEntry : dovrel::rkText);
        table.StoreText("Title", "Record " + std::to_string(key));
        table.PostRecord();
    }
    return table;
}

void BM_GetMaxValue(benchmark::State& state) {
    dovrel::DiaryTable table = MakeTable(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(table.GetMaxValue("Key"));
    // Items are counted as iterations times records. A per-record rate that stays the same between
    // 10,000 and 100,000 records therefore shows a cost that grows in line with the table's size.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetMaxValue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SelectByKey(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    dovrel::DiaryTable table = MakeTable(records);
    table.SetFiltered(true);
    int key = 1;
    for (auto _ : state) {
        table.SetFilter("Key = " + std::to_string(key));
        benchmark::DoNotOptimize(table.CountSelected());
        benchmark::DoNotOptimize(table.ReadText("Title"));
        // The key cycles through every record and wraps to 1: with 10,000 records, 10,000 % 10,000
        // + 1 gives 1. Each iteration's filter therefore names another key.
        key = key % records + 1;
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_SelectByKey)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
