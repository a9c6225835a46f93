/*
 * Lists the records that get site pages, in page order: each selected entry followed by every
 * entry, text or image record that shares its entry number, in selection order.
 */
#include "export/site/site_walk.h"

#include <unordered_map>

#include "export/site/page_text.h"
#include "store/diary_table.h"

namespace dovrel::site {

std::vector<WalkStep> WalkEntries(const TableData& data, const DiaryFields& fields,
                                  const std::vector<std::uint32_t>& records) {
    struct Member {
        std::uint32_t slot;
        std::int64_t type;
    };
    std::unordered_map<std::int64_t, std::vector<Member>> groups;
    std::vector<std::int64_t> entryNumbers;
    for (std::uint32_t slot : records) {
        const RecordView record(data, fields, slot);
        const std::int64_t type = record.Type();
        if (type != rkEntry && type != rkText && type != rkImage) continue;
        const std::int64_t number = record.EntryNumber();
        groups[number].push_back({slot, type});
        // Two entries sharing a number push that number twice, so their group is walked once per
        // entry.
        if (type == rkEntry) entryNumbers.push_back(number);
    }
    std::vector<WalkStep> steps;
    // Attachments whose number no entry carries are never reached.
    for (std::int64_t number : entryNumbers) {
        for (const Member& member : groups[number]) steps.push_back({member.slot, member.type});
    }
    return steps;
}

}  // namespace dovrel::site
