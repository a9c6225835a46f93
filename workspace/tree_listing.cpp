#include "workspace/tree_listing.h"

#include <algorithm>
#include <unordered_map>

#include "platform/code_page.h"
#include "store/diary_table.h"

namespace dovrel {
namespace {

double ReadDateOrZero(DiaryTable& table) {
    try {
        return table.ReadDateTime("Date");
    } catch (const DiaryError&) {
        // A date the calendar cannot hold lists as the zero date.
        return 0.0;
    }
}

TreeNode FixedNode(const char* text) {
    TreeNode node;
    node.text = QString::fromLatin1(text);
    return node;
}

bool ByKey(const TreeNode& a, const TreeNode& b) { return a.data.Key < b.data.Key; }

}  // namespace

TreeListing ListTreeNodes(DiaryTable& table) {
    TreeListing listing;
    std::vector<TreeNode> top;
    top.push_back(FixedNode("Diary"));
    top.push_back(FixedNode("Settings"));

    // First pass: the entries, in table order. The first entry node with a
    // given number is the one its attachments go under.
    std::unordered_map<qint32, std::size_t> entryAt;
    const int count = table.CountSelected();
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        if (position == 1) {
            listing.firstDate = ReadDateOrZero(table);
        }
        if (position == count) {
            listing.lastDate = ReadDateOrZero(table);
        }
        if (table.ReadInt("Type") != rkEntry) {
            continue;
        }
        TreeNode entry;
        entry.data.Key = static_cast<qint32>(table.ReadInt("Key"));
        entry.data.eKey = static_cast<qint32>(table.ReadInt("eKey"));
        entry.data.Type = rkEntry;
        entry.data.Date = ReadDateOrZero(table);
        entry.text = FromCodePage(table.ReadText("Title"));
        entryAt.try_emplace(entry.data.eKey, top.size());
        top.push_back(std::move(entry));
    }

    // Second pass: attachments under their entries; one whose entry is not
    // listed is left out.
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        const auto type = table.ReadInt("Type");
        if (type <= rkEntry) {
            continue;
        }
        const auto entryNumber = static_cast<qint32>(table.ReadInt("eKey"));
        const auto found = entryAt.find(entryNumber);
        if (found == entryAt.end()) {
            continue;
        }
        TreeNode attachment;
        attachment.data.Key = static_cast<qint32>(table.ReadInt("Key"));
        attachment.data.eKey = entryNumber;
        attachment.data.Type = static_cast<qint32>(type);
        attachment.text = FromCodePage(table.ReadText("Title"));
        top[found->second].children.push_back(std::move(attachment));
    }

    // Ties keep their order, so "Diary" and "Settings" stay first.
    std::stable_sort(top.begin(), top.end(), ByKey);
    for (TreeNode& node : top) {
        std::stable_sort(node.children.begin(), node.children.end(), ByKey);
    }

    listing.nodes = std::move(top);
    return listing;
}

}  // namespace dovrel
