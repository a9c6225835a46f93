// Which records the workspace's entry tree lists, decided without a window:
// the tree listing builds its nodes from this, and the search asks it whether
// a record has a node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/diary_table.h"

namespace dovrel {

// One listed record; the title as stored (Windows-1252 bytes).
struct ListedRecord {
    std::int32_t key = 0;
    std::int32_t entryNumber = 0;  // eKey
    std::int32_t type = 0;
    double date = 0.0;
    std::string title;
};

struct ListedEntry {
    ListedRecord entry;
    // Its attachments, ascending key (ties in table order).
    std::vector<ListedRecord> attachments;
};

class TreeListing {
public:
    // The entries, ascending key (ties in table order).
    std::vector<ListedEntry> entries;
    // The earliest and the latest Date of the records with a node; 0 when
    // there are none. A date the calendar cannot hold (read as 0) is passed
    // over.
    double firstDate = 0.0;
    double lastDate = 0.0;
    // How many records the table showed.
    int recordsShown = 0;

    // Whether a record with this key has a node after the two fixed ones:
    // what the tree's key lookup finds.
    bool HasNode(std::int32_t key) const { return keys_.count(key) != 0; }

    // Reads the records the table shows now, in table order: each entry
    // (Type 1) gets a node; each record of a later kind (Type above 1) gets a
    // node under the first listed entry with its eKey, and none when that
    // entry is not listed. Records of other kinds get none. A pending edit is
    // posted, as moving to a record does; the current record may move.
    static TreeListing FromTable(DiaryTable& table);

private:
    std::unordered_set<std::int32_t> keys_;
};

// The table view the listing reads: while the search window is open, or when
// its filter is empty, the table is filtered with the search filter (the
// empty text passes every record); otherwise it is unfiltered. The view stays
// in force afterwards. Raises ExpressionError for a malformed filter.
void ApplyTreeView(DiaryTable& table, bool searchOpen, std::string_view searchFilter);

}  // namespace dovrel
