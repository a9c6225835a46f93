// Bookmarks (the outline) and named destinations added to a finished PDF
// file as an incremental update: the writer's own bytes stay as they are and
// the new objects, a new catalogue and a cross-reference section for them
// follow. Plain C++.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::pdf {

class PdfOutlineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutlineItem {
    std::string title;  // UTF-8
    int level = 0;      // 0 for the top; an item one deeper than the one before is its child
    int page = 0;       // from 0
    double top = 0;     // points from the page's bottom edge
    std::string name;   // the named destination, ASCII letters, digits and "-"
};

// Adds the items as the document's outline (shown when it opens) and as
// named destinations. The PDF must have a classic cross-reference table and
// one flat page tree, as QPdfWriter writes them. Throws PdfOutlineError when
// it does not.
std::string AddOutline(std::string_view pdf, const std::vector<OutlineItem>& items);

}  // namespace dovrel::pdf
