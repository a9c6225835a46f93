// The walk over a diary's entries and attachments: which records get a page,
// in which order, and so the order of the lines in the start page's list.
#pragma once

#include <vector>

#include "store/record_view.h"
#include "store/table_data.h"

namespace dovrel::site {

struct WalkStep {
    std::uint32_t slot = 0;
    std::int64_t type = 0;  // rkEntry, rkText or rkImage
};

// The records that get a page, in the order pages and list lines are
// made: for each entry among `records` (taken in their order), every entry,
// text or image record among `records` with that entry's entry number, in
// their order. Records are grouped by entry number in one pass, so the walk
// takes time in proportion to the records plus the steps it yields.
std::vector<WalkStep> WalkEntries(const TableData& data, const DiaryFields& fields,
                                  const std::vector<std::uint32_t>& records);

}  // namespace dovrel::site
