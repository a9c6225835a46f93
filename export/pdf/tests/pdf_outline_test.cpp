#include "export/pdf/pdf_outline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dovrel::pdf {
namespace {

// A two-page PDF laid out as QPdfWriter writes one: objects, a classic
// cross-reference table, a trailer.
std::string TwoPages() {
    std::vector<std::string> objects = {
        "<< /Title (T) >>",
        "<<\n/Type /Catalog\n/Pages 3 0 R\n>>",
        "<<\n/Type /Pages\n/Kids \n[\n4 0 R\n5 0 R\n]\n/Count 2\n>>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 595 842] >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Subsection "0 6" covers objects 0 to 5: the free head entry, then the five objects in order.
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    char line[32];
    for (const std::size_t offset : offsets) {
        // Each entry is 20 bytes: a ten-digit zero-padded offset, generation 00000 and "n", then a
        // space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    // startxref gives the byte offset of the xref keyword; /Size 6 counts object 0 too.
    pdf += "trailer\n<<\n/Size 6\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF";
    return pdf;
}

TEST(AddOutline, AppendsTheTreeAndDestinationsAsAnUpdate) {
    const std::string original = TwoPages();
    // Levels 0, 1, 2, 2 make a chain of one child each, with the last two items siblings under the
    // second; only the fourth points at page 1.
    const std::string pdf = AddOutline(original, {{"2019", 0, 0, 800, "year-2019"},
                                                  {"M\xC3\xA4rz", 1, 0, 700, "month-2019-3"},
                                                  {"One", 2, 0, 600, "entry-1"},
                                                  {"Two", 2, 1, 500, "entry-2"}});
    EXPECT_TRUE(pdf.starts_with(original));
    const std::string update = pdf.substr(original.size());
    // Outline root 6, names 7, items 8 to 11; the catalogue again as 2.
    for (const char* expected :
         {"6 0 obj\n<< /Type /Outlines /First 8 0 R /Last 8 0 R /Count 1 >>",
          "8 0 obj\n<< /Title <FEFF0032003000310039> /Parent 6 0 R /Dest [4 0 R /XYZ null 800.00 null] /First 9 0 R "
          "/Last 9 0 R /Count 1 >>",
          "9 0 obj\n<< /Title <FEFF004D00E40072007A> /Parent 8 0 R /Dest [4 0 R /XYZ null 700.00 null] /First 10 0 R "
          "/Last 11 0 R /Count -2 >>",
          "10 0 obj\n<< /Title <FEFF004F006E0065> /Parent 9 0 R /Next 11 0 R",
          "11 0 obj\n<< /Title <FEFF00540077006F> /Parent 9 0 R /Prev 10 0 R /Dest [5 0 R /XYZ null 500.00 null]",
          "(entry-1) [4 0 R /XYZ null 600.00 null] (entry-2) [5 0 R",
          "/Type /Catalog\n/Pages 3 0 R\n/Outlines 6 0 R\n/PageMode /UseOutlines\n/Names << /Dests 7 0 R >>",
          "xref\n2 1\n", "6 6\n", "trailer\n<< /Size 12 /Root 2 0 R /Info 1 0 R /Prev "}) {
        // Each piece is searched for in the appended part only; the top item is expected open
        // (Count 1) and the second closed (Count -2).
        EXPECT_NE(update.find(expected), std::string::npos) << expected << "\n" << update;
    }
    // Every offset of the new table points at its object.
    const std::size_t table = update.find("xref\n");
    // Subsection "6 6" lists objects 6 to 11; skipping its four-byte header lands on the first
    // entry's ten-digit offset.
    const std::size_t first = update.find("6 6\n", table) + 4;
    const std::size_t at = std::stoul(update.substr(first, 10));
    // The offset counts from the start of the whole file, not of the update.
    EXPECT_EQ(pdf.substr(at, 8), "6 0 obj\n");
}

TEST(AddOutline, PutsEachPictureInThePlaceOfItsStandIn) {
    std::string original = TwoPages();
    // A stand-in as the writer writes one, before the cross-reference table.
    const std::string standIn = "6 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 2\n/Height " +
                                std::to_string(PictureStandInSize(0).height) +
                                "\n/Length 3\n>>\nstream\nabc\nendstream\nendobj\n";
    original.insert(original.find("xref"), standIn);
    const std::size_t shift = standIn.size();
    original.replace(original.find("/Size 6"), 7, "/Size 7");
    // Adding 10 skips the word startxref and its newline.
    const std::size_t startxref = original.rfind("startxref\n") + 10;
    original.replace(startxref, original.find('\n', startxref) - startxref,
                     std::to_string(std::stoul(original.substr(startxref)) + shift));
    const std::string jpeg = "\xFF\xD8 the picture \xFF\xD9";
    // One component is expected to give DeviceGray, with the JPEG bytes copied into the stream as
    // given.
    const std::string pdf = AddOutline(original, {}, {{640, 480, 1, jpeg}});
    EXPECT_NE(pdf.find("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 640 /Height 480 /BitsPerComponent 8 "
                       "/ColorSpace /DeviceGray /Filter /DCTDecode /Length " +
                       std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream"),
              std::string::npos)
        << pdf.substr(original.size());
    EXPECT_THROW(AddOutline(original, {}, {{640, 480, 1, jpeg}, {1, 1, 3, jpeg}}), PdfOutlineError);
}

TEST(AddOutline, RefusesWhatItCannotRead) {
    EXPECT_THROW(AddOutline("not a pdf", {}), PdfOutlineError);
    EXPECT_THROW(AddOutline(TwoPages(), {{"x", 0, 2, 0, "x"}}), PdfOutlineError);  // no third page
}

}  // namespace
}  // namespace dovrel::pdf
