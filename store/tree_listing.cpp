#include "store/tree_listing.h"

#include <algorithm>
#include <unordered_map>

#include "store/record_view.h"

namespace dovrel {
namespace {

// Reads the shown records through the table's cursor, by field name: for a
// table whose fields are not the diary's own kinds, or one being edited
// (moving the cursor posts the edit, as it always did).
class CursorReader {
public:
    explicit CursorReader(DiaryTable& table) : table_(table) {}

    int Count() { return table_.CountSelected(); }
    void Go(int index) { table_.GoToRecord(index + 1); }
    double Date() { return table_.ReadDateTimeOrZero("Date"); }
    std::int64_t Type() { return table_.ReadInt("Type"); }
    std::int64_t EntryNumber() { return table_.ReadInt("eKey"); }
    ListedRecord Listed(std::int32_t type) {
        ListedRecord record;
        record.key = static_cast<std::int32_t>(table_.ReadInt("Key"));
        record.entryNumber = static_cast<std::int32_t>(table_.ReadInt("eKey"));
        record.type = type;
        record.date = table_.ReadDateTimeOrZero("Date");
        record.title = table_.ReadText("Title");
        return record;
    }

private:
    DiaryTable& table_;
};

// Reads the shown records by slot, leaving the cursor where it is.
class SlotReader {
public:
    SlotReader(DiaryTable& table, const DiaryFields& fields)
        : data_(table.Data()),
          fields_(fields),
          slots_(table.SelectedSlots()) {}

    int Count() const { return static_cast<int>(slots_.size()); }
    void Go(int index) { slot_ = slots_[static_cast<std::size_t>(index)]; }
    double Date() const { return View().DateTimeOrZero(); }
    std::int64_t Type() const { return View().Type(); }
    std::int64_t EntryNumber() const { return View().EntryNumber(); }
    ListedRecord Listed(std::int32_t type) const {
        const RecordView view = View();
        ListedRecord record;
        record.key = static_cast<std::int32_t>(view.Key());
        record.entryNumber = static_cast<std::int32_t>(view.EntryNumber());
        record.type = type;
        record.date = view.DateTimeOrZero();
        record.title = view.Title();
        return record;
    }

private:
    RecordView View() const { return RecordView(data_, fields_, slot_); }

    const TableData& data_;
    const DiaryFields& fields_;
    const std::vector<std::uint32_t>& slots_;
    std::uint32_t slot_ = 0;
};

bool ByKey(const ListedRecord& a, const ListedRecord& b) { return a.key < b.key; }

template <typename Reader>
TreeListing Build(Reader& reader) {
    TreeListing listing;
    const int count = reader.Count();
    listing.recordsShown = count;

    // First pass: the entries. The first entry with a given number is the
    // one its attachments go under.
    std::unordered_map<std::int32_t, std::size_t> entryAt;
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        if (index == 0) listing.firstDate = reader.Date();
        if (index == count - 1) listing.lastDate = reader.Date();
        if (reader.Type() != rkEntry) continue;
        ListedEntry entry;
        entry.entry = reader.Listed(rkEntry);
        entryAt.try_emplace(entry.entry.entryNumber, listing.entries.size());
        listing.entries.push_back(std::move(entry));
    }

    // Second pass: the attachments under their entries.
    for (int index = 0; index < count; ++index) {
        reader.Go(index);
        const std::int64_t type = reader.Type();
        if (type <= rkEntry) continue;
        const auto found = entryAt.find(static_cast<std::int32_t>(reader.EntryNumber()));
        if (found == entryAt.end()) continue;
        listing.entries[found->second].attachments.push_back(reader.Listed(static_cast<std::int32_t>(type)));
    }
    return listing;
}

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
    const auto fields = DiaryFields::OfDiaryTypes(table.Data());
    if (fields && table.State() == EditState::Browsing) {
        SlotReader reader(table, *fields);
        listing = Build(reader);
    } else {
        CursorReader reader(table);
        listing = Build(reader);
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
