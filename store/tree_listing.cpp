/*
 * Builds the entry tree's listing from the records the table shows now, after ApplyTreeView has
 * set the table's filter. FromTable reads those records through ReadSelectedRecords into Build,
 * which lists entries in one pass and attaches later kinds in a second. It then sorts by key,
 * fills the key set that HasNode consults, and works out the date span.
 */
#include "store/tree_listing.h"

#include <algorithm>
#include <unordered_map>

#include "store/selected_records.h"

namespace dovrel {
namespace {

// A strict less-than, so the stable sorts keep table order among equal keys.
bool ByKey(const ListedRecord& a, const ListedRecord& b) { return a.key < b.key; }

template <typename Reader>
ListedRecord Listed(Reader& reader, std::int32_t type) {
    ListedRecord record;
    // The type is passed in by the caller rather than read again.
    record.key = static_cast<std::int32_t>(reader.Key());
    record.entryNumber = static_cast<std::int32_t>(reader.EntryNumber());
    record.type = type;
    record.date = reader.Date();
    record.title = reader.Title();
    return record;
}

template <typename Reader>
TreeListing Build(Reader& reader) {
    TreeListing listing;
    // This counts every shown record, fixed and unlisted ones too: FillMixed's 11 records give 11.
    const int count = reader.Count();
    listing.recordsShown = count;

    // First pass: the entries. The first entry with a given number is the
    // one its attachments go under.
    std::unordered_map<std::int32_t, std::size_t> entryAt;
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        if (reader.Type() != rkEntry) continue;
        ListedEntry entry;
        entry.entry = Listed(reader, rkEntry);
        // try_emplace keeps the first index for a number, so a later entry with the same number
        // (key 10, number 1) is listed but gets no attachments.
        entryAt.try_emplace(entry.entry.entryNumber, listing.entries.size());
        listing.entries.push_back(std::move(entry));
    }

    // Second pass: the attachments under their entries.
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        const std::int64_t type = reader.Type();
        // Entries and every lower or negative type are skipped here.
        if (type <= rkEntry) continue;
        const auto found = entryAt.find(static_cast<std::int32_t>(reader.EntryNumber()));
        // A record whose entry number has no listed entry is dropped, such as key 6 with eKey 7.
        if (found == entryAt.end()) continue;
        listing.entries[found->second].attachments.push_back(Listed(reader, static_cast<std::int32_t>(type)));
    }
    return listing;
}

}  // namespace

void ApplyTreeView(DiaryTable& table, bool searchOpen, std::string_view searchFilter) {
    // The filter is set only when the window is open or the text is empty; otherwise the table's
    // filter text is left as it was and just switched off.
    if (searchOpen || searchFilter.empty()) {
        table.SetFilter(searchFilter);
        table.SetFiltered(true);
    } else {
        table.SetFiltered(false);
    }
}

TreeListing TreeListing::FromTable(DiaryTable& table) {
    TreeListing listing = ReadSelectedRecords(table, [](auto& records) { return Build(records); });

    // The indexes in Build's map are no longer needed, so reordering the entries here is harmless.
    std::stable_sort(listing.entries.begin(), listing.entries.end(),
                     [](const ListedEntry& a, const ListedEntry& b) { return ByKey(a.entry, b.entry); });
    // The dates span what the tree shows: the fixed records (made when the
    // diary was) and records without a node would stretch it.
    const auto spanDate = [&listing](double date) {
        // Zero marks both an unreadable date and an unset bound, so the first nonzero date sets
        // both firstDate and lastDate.
        if (date == 0.0) return;
        if (listing.firstDate == 0.0 || date < listing.firstDate) listing.firstDate = date;
        if (listing.lastDate == 0.0 || date > listing.lastDate) listing.lastDate = date;
    };
    for (ListedEntry& entry : listing.entries) {
        std::stable_sort(entry.attachments.begin(), entry.attachments.end(), ByKey);
        listing.keys_.insert(entry.entry.key);
        spanDate(entry.entry.date);
        for (const ListedRecord& attachment : entry.attachments) {
            listing.keys_.insert(attachment.key);
            spanDate(attachment.date);
        }
    }
    return listing;
}

}  // namespace dovrel
