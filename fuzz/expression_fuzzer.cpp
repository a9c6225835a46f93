// Parses arbitrary text as a selection expression over the diary columns and
// evaluates what parses against a few records.
#include <cstdint>
#include <string_view>

#include "store/errors.h"
#include "store/expression.h"
#include "store/table_data.h"

namespace {

// Builds three rows over the diary columns: two mixing integers, empty values and text (including
// an empty string and a two-byte string that is not text), and a third made by Row(7).
dovrel::TableData Records() {
    dovrel::TableData data(dovrel::DiaryColumns());
    const std::vector<dovrel::Row> rows = {
        {std::int64_t{1}, dovrel::Value{}, std::int64_t{63191361600000}, std::int64_t{0}, std::string("Diary"),
         std::string("About me"), dovrel::Value{}},
        {std::int64_t{5}, std::int64_t{1}, std::int64_t{63191361600000}, std::int64_t{3}, std::string(""),
         dovrel::Value{}, std::string("\xFF\xD8", 2)},
        dovrel::Row(7),
    };
    // Each row goes into a fresh ordinary slot from AddSlot, so the slots are 0, 1 and 2.
    for (const auto& row : rows) data.SetRow(data.AddSlot(dovrel::rsOrdinary), row);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the table and locale are built once per process rather than for every input.
    static const dovrel::TableData records = Records();
    static const dovrel::DiaryLocale locale = dovrel::DiaryLocale::English();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto expression = dovrel::SelectionExpression::Parse(text, records.columns, locale);
        // Each slot in versions is evaluated; parse and match errors both end as DiaryError, and
        // any other exception escapes to the fuzzer as a finding.
        for (std::uint32_t slot = 0; slot < records.versions.size(); ++slot) (void)expression->Matches(records, slot);
    } catch (const dovrel::DiaryError&) {
    }
    return 0;
}
