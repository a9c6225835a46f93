// Selection expressions: comparisons of a field with a literal, joined by
// AND and OR and grouped with parentheses, compiled once for a column layout.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "store/locale.h"
#include "store/table_data.h"

namespace dovrel {

class SelectionExpression {
public:
    // Raises ExpressionError for a malformed expression and DiaryError
    // "Field '<name>' not found" for a name that is not a column. The empty
    // (or all-blank) text selects every record.
    static std::unique_ptr<SelectionExpression> Parse(std::string_view text, const std::vector<Column>& columns,
                                                      const DiaryLocale& locale);
    ~SelectionExpression();

    bool Matches(const TableData& data, std::uint32_t slot) const;

    struct Node;

private:
    SelectionExpression();
    std::vector<Node> nodes_;  // postfix order; empty selects everything
};

}  // namespace dovrel
