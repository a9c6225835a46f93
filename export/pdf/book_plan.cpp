/*
 * Builds the book's plan from the diary table. The diary record gives the title page's title,
 * notes and date. The listed records (the filter's selection when filtered, else table order) are
 * then walked, and each entry collects the attachments that follow it. Entries are sorted by date,
 * the stable sort keeping table order among equal dates, and each run of entries in the same year
 * and month forms one BookMonth.
 */
#include "export/pdf/book_plan.h"

#include <algorithm>

#include "export/site/site_walk.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/record_view.h"

namespace dovrel::pdf {

BookPlan PlanBook(DiaryTable& table) {
    const TableData& data = table.Data();
    const DiaryFields fields = DiaryFields::Of(data);
    BookPlan plan;
    const RecordView diary(data, fields, FindFixedRecord(data, rkDiary));
    plan.title = std::string(diary.Title());
    plan.notes = std::string(diary.Description());
    plan.created = diary.DateTimeOrZero();

    std::vector<BookEntry> entries;
    const auto& records = table.Filtered() ? table.SelectedSlots() : data.order;
    for (const site::WalkStep& step : site::WalkEntries(data, fields, records)) {
        const RecordView record(data, fields, step.slot);
        if (step.type == rkEntry) {
            entries.push_back({step.slot, record.Key(), record.DateTimeOrZero(), {}});
        } else if (!entries.empty()) {
            entries.back().attachments.push_back({step.slot, static_cast<RecordKind>(step.type)});
            if (step.type == rkImage && !record.Data().empty()) ++plan.pictures;
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BookEntry& a, const BookEntry& b) { return a.date < b.date; });
    for (BookEntry& entry : entries) {
        const auto civil = TimestampToCivil(DateTimeToTimestamp(entry.date).value_or(0)).value_or(CivilDateTime{});
        if (plan.months.empty() || plan.months.back().year != civil.year || plan.months.back().month != civil.month) {
            plan.months.push_back({civil.year, civil.month, {}});
        }
        if (!plan.firstDate) plan.firstDate = entry.date;
        plan.lastDate = entry.date;
        plan.months.back().entries.push_back(std::move(entry));
        ++plan.entries;
    }
    return plan;
}

}  // namespace dovrel::pdf
