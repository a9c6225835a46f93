#include "store/tree_listing.h"

#include <algorithm>
#include <unordered_map>

namespace dovrel {
namespace {

ListedRecord ReadListed(DiaryTable& table, std::int32_t type) {
    ListedRecord record;
    record.key = static_cast<std::int32_t>(table.ReadInt("Key"));
    record.entryNumber = static_cast<std::int32_t>(table.ReadInt("eKey"));
    record.type = type;
    record.date = table.ReadDateTimeOrZero("Date");
    record.title = table.ReadText("Title");
    return record;
}

bool ByKey(const ListedRecord& a, const ListedRecord& b) { return a.key < b.key; }

}  // namespace

void ApplyTreeView(DiaryTable& table, bool searchOpen, std::string_view searchFilter) {
    if (searchOpen || searchFilter.empty()) {
        table.SetFilter(searchFilter);
        table.SetFiltered(true);
    } else {
        table.SetFiltered(false);
    }
}

TreeListing TreeListing::FromTable(DiaryTable& table) {
    TreeListing listing;
    const int count = table.CountSelected();
    listing.recordsShown = count;

    // First pass: the entries. The first entry with a given number is the
    // one its attachments go under.
    std::unordered_map<std::int32_t, std::size_t> entryAt;
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        if (position == 1) listing.firstDate = table.ReadDateTimeOrZero("Date");
        if (position == count) listing.lastDate = table.ReadDateTimeOrZero("Date");
        if (table.ReadInt("Type") != rkEntry) continue;
        ListedEntry entry;
        entry.entry = ReadListed(table, rkEntry);
        entryAt.try_emplace(entry.entry.entryNumber, listing.entries.size());
        listing.entries.push_back(std::move(entry));
    }

    // Second pass: the attachments under their entries.
    for (int position = 1; position <= count; ++position) {
        table.GoToRecord(position);
        const std::int64_t type = table.ReadInt("Type");
        if (type <= rkEntry) continue;
        const auto found = entryAt.find(static_cast<std::int32_t>(table.ReadInt("eKey")));
        if (found == entryAt.end()) continue;
        listing.entries[found->second].attachments.push_back(ReadListed(table, static_cast<std::int32_t>(type)));
    }

    std::stable_sort(listing.entries.begin(), listing.entries.end(),
                     [](const ListedEntry& a, const ListedEntry& b) { return ByKey(a.entry, b.entry); });
    for (ListedEntry& entry : listing.entries) {
        std::stable_sort(entry.attachments.begin(), entry.attachments.end(), ByKey);
        listing.keys_.insert(entry.entry.key);
        for (const ListedRecord& attachment : entry.attachments) listing.keys_.insert(attachment.key);
    }
    return listing;
}

}  // namespace dovrel
