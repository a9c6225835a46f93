// What is added to a finished PDF file as an incremental update: bookmarks
// (the outline), named destinations, and JPEG pictures in the place of the
// stand-ins drawn for them. The writer's own bytes stay as they are; the new
// objects, a new catalogue and a cross-reference section for them follow.
// Plain C++.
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

// A JPEG stream put into the file as it is, in the place of the stand-in
// image for picture `index`: PictureStandInSize(index) pixels.
struct EmbeddedJpeg {
    int width = 0;
    int height = 0;
    int components = 3;  // 1 grey, 3 colour, 4 CMYK
    std::string_view jpeg;
};

struct StandInSize {
    int width = 0;
    int height = 0;
};
// The size of the stand-in image drawn for picture `index`: two pixels wide,
// and a height no other picture of the file has.
StandInSize PictureStandInSize(std::size_t index);

// Adds the items as the document's outline (shown when it opens) and as
// named destinations, and puts each picture's JPEG stream in the place of
// its stand-in image, so a picture is neither decoded nor compressed again.
// The PDF must have a classic cross-reference table and one flat page tree,
// as QPdfWriter writes them. Throws PdfOutlineError when it does not, or
// when a stand-in is missing.
std::string AddOutline(std::string_view pdf, const std::vector<OutlineItem>& items,
                       const std::vector<EmbeddedJpeg>& pictures = {});

}  // namespace dovrel::pdf
