// The nodes of the entry tree, made from the records the table selects.
#pragma once

#include <optional>
#include <vector>

#include "workspace/entry_tree.h"

namespace dovrel {

class DiaryTable;

struct TreeListing {
    // "Diary", "Settings" and the entries with their attachments, sorted by
    // key.
    std::vector<TreeNode> nodes;
    // Dates of the first and of the last selected record; none when the
    // table selects nothing.
    std::optional<double> firstDate;
    std::optional<double> lastDate;
};

// Entries in table order; attachments under the first entry with their
// entry number, those whose entry is not listed left out.
TreeListing ListTreeNodes(DiaryTable& table);

}  // namespace dovrel
