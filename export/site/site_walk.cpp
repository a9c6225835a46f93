#include "export/site/site_walk.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "export/site/page_text.h"
#include "store/diary_table.h"
#include "store/text_util.h"

namespace dovrel::site {

DiaryFields DiaryFields::Of(const TableData& data) {
    const auto find = [&](std::string_view name) {
        for (std::size_t c = 0; c < data.columns.size(); ++c) {
            if (EqualsIgnoringCase(data.columns[c].name, name)) return c;
        }
        throw std::runtime_error("The diary table has no field " + std::string(name));
    };
    DiaryFields fields;
    fields.key = find("Key");
    fields.eKey = find("eKey");
    fields.date = find("Date");
    fields.type = find("Type");
    fields.title = find("Title");
    fields.description = find("Description");
    fields.data = find("Data");
    return fields;
}

std::int64_t RecordView::Int(std::size_t column) const {
    if (!slot_ || data_->IsNull(*slot_, column)) return 0;
    return data_->Int(*slot_, column);
}

const std::string& RecordView::Bytes(std::size_t column) const {
    static const std::string kEmpty;
    if (!slot_ || data_->IsNull(*slot_, column)) return kEmpty;
    return data_->Bytes(*slot_, column);
}

std::int64_t RecordView::DateStamp() const {
    if (!slot_ || data_->IsNull(*slot_, fields_->date)) return ZeroDateStamp();
    return data_->Int(*slot_, fields_->date);
}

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
        if (type == rkEntry) entryNumbers.push_back(number);
    }
    std::vector<WalkStep> steps;
    for (std::int64_t number : entryNumbers) {
        for (const Member& member : groups[number]) steps.push_back({member.slot, member.type});
    }
    return steps;
}

}  // namespace dovrel::site
