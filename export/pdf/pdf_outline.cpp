#include "export/pdf/pdf_outline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace dovrel::pdf {
namespace {

// The number after `key` in `text` ("/Root 2 0 R" gives 2), if any.
std::optional<long> NumberAfter(std::string_view text, std::string_view key) {
    // Only the first occurrence of `key` counts; spaces and line breaks after it are skipped and a
    // run of decimal digits is read, so a minus sign or a missing number gives nullopt.
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t pos = at + key.size();
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
    return std::strtol(std::string(text.substr(start, pos - start)).c_str(), nullptr, 10);
}

// The text between "N 0 obj" and "endobj" of the last definition.
std::string_view ObjectBody(std::string_view pdf, long number) {
    const std::string head = std::to_string(number) + " 0 obj";
    // Searches from the end, so the latest definition of an updated object is found, and includes
    // the preceding newline so object 2 does not match inside "12 0 obj". Only generation 0 is
    // looked for.
    std::size_t at = pdf.rfind("\n" + head);
    if (at == std::string_view::npos) throw PdfOutlineError("the PDF has no object " + std::to_string(number));
    at += 1 + head.size();
    const std::size_t end = pdf.find("endobj", at);
    if (end == std::string_view::npos)
        throw PdfOutlineError("the PDF's object " + std::to_string(number) + " has no end");
    return pdf.substr(at, end - at);
}

// A text string as UTF-16BE with its byte order mark, in hexadecimal.
std::string TextString(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](unsigned code) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte (110xxxxx two, 1110xxxx three, 11110xxx
        // four); a continuation byte or invalid lead byte is taken as a code of its own.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        unsigned long code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the text uses the bytes there are; the index then steps
        // past the end and the loop stops.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += static_cast<std::size_t>(length);
        // Codes past the 16-bit range become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(static_cast<unsigned>(0xD800 + (code >> 10)));
            unit(static_cast<unsigned>(0xDC00 + (code & 0x3FF)));
        } else {
            unit(static_cast<unsigned>(code));
        }
    }
    return out + ">";
}

std::string Destination(long pageObject, double top) {
    char buffer[64];
    // An /XYZ destination with null left and zoom, so the viewer keeps those and only scrolls to
    // `top`, written with two decimals.
    std::snprintf(buffer, sizeof buffer, "[%ld 0 R /XYZ null %.2f null]", pageObject, top);
    return buffer;
}

// Stand-in heights start above this, past the spacers and rules that small
// pictures inside a text may be.
constexpr int kStandInBaseHeight = 7;

// The object holding "/Subtype /Image" at `at`: its number and its
// dictionary.
std::optional<std::pair<long, std::string_view>> ImageObjectAt(std::string_view pdf, std::size_t at) {
    // The object header is the nearest " 0 obj" before the image's /Subtype, and its number is the
    // digits right before that.
    const std::size_t head = pdf.rfind(" 0 obj", at);
    if (head == std::string_view::npos) return std::nullopt;
    std::size_t start = head;
    while (start > 0 && pdf[start - 1] >= '0' && pdf[start - 1] <= '9') --start;
    const long number = std::strtol(std::string(pdf.substr(start, head - start)).c_str(), nullptr, 10);
    // The dictionary is cut where the stream data begins, so /Width and /Height are read without
    // touching the image bytes.
    const std::size_t end = pdf.find("stream", at);
    if (end == std::string_view::npos) return std::nullopt;
    return std::pair<long, std::string_view>(number, pdf.substr(head, end - head));
}

}  // namespace

StandInSize PictureStandInSize(std::size_t index) { return {2, kStandInBaseHeight + static_cast<int>(index)}; }

std::string AddOutline(std::string_view pdf, const std::vector<OutlineItem>& items,
                       const std::vector<EmbeddedJpeg>& pictures) {
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos) throw PdfOutlineError("the PDF has no cross-reference table");
    // Only a classic cross-reference table is taken: the offset after the last startxref must
    // point at the word xref.
    const auto previous = NumberAfter(pdf.substr(startxref), "startxref");
    if (!previous || static_cast<std::size_t>(*previous) >= pdf.size() ||
        pdf.substr(static_cast<std::size_t>(*previous), 4) != "xref") {
        throw PdfOutlineError("the PDF's cross-reference table is not where it says");
    }
    const std::size_t trailerAt = pdf.find("trailer", static_cast<std::size_t>(*previous));
    if (trailerAt == std::string_view::npos) throw PdfOutlineError("the PDF has no trailer");
    // The trailer is read between that table and startxref; /Size gives the first free object
    // number, and /Info is carried over.
    const std::string_view trailer = pdf.substr(trailerAt, startxref - trailerAt);
    const auto size = NumberAfter(trailer, "/Size");
    const auto root = NumberAfter(trailer, "/Root");
    const auto info = NumberAfter(trailer, "/Info");
    if (!size || !root) throw PdfOutlineError("the PDF's trailer names no catalogue");
    const std::string_view catalog = ObjectBody(pdf, *root);
    const auto pagesObject = NumberAfter(catalog, "/Pages");
    if (!pagesObject) throw PdfOutlineError("the PDF's catalogue names no pages");
    const std::string_view pages = ObjectBody(pdf, *pagesObject);
    std::vector<long> pageObjects;
    const std::size_t kids = pages.find("/Kids");
    // Each reference in /Kids is taken as one page, in order, so an item's page index i means the
    // i-th reference.
    const std::size_t open = pages.find('[', kids), close = pages.find(']', open);
    if (kids == std::string_view::npos || open == std::string_view::npos || close == std::string_view::npos) {
        throw PdfOutlineError("the PDF's page tree is not one list of pages");
    }
    {
        const std::string list(pages.substr(open + 1, close - open - 1));
        const char* p = list.c_str();
        char* end = nullptr;
        for (;;) {
            const long number = std::strtol(p, &end, 10);
            if (end == p) break;
            pageObjects.push_back(number);
            std::strtol(end, &end, 10);  // generation
            while (*end == ' ' || *end == '\r' || *end == '\n') ++end;
            if (*end == 'R') ++end;
            p = end;
        }
    }

    std::string out(pdf);
    // The first appended object must start on its own line, which is also what ObjectBody looks
    // for.
    if (!out.ends_with('\n')) out += '\n';
    std::map<long, std::size_t> offsets;
    // New objects are numbered from the old /Size up: with /Size 40, the outline root is 40, the
    // name list 41 and the items 42 onwards.
    long next = *size;
    auto write = [&](long number, const std::string& body) {
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto pageOf = [&](const OutlineItem& item) {
        if (item.page < 0 || static_cast<std::size_t>(item.page) >= pageObjects.size()) {
            throw PdfOutlineError("a bookmark points past the last page");
        }
        return pageObjects[static_cast<std::size_t>(item.page)];
    };

    // Each item's parent, children and neighbours, from the levels.
    const long outlines = next++;
    const long names = next++;
    std::vector<long> numbers;
    for (std::size_t i = 0; i < items.size(); ++i) numbers.push_back(next++);
    std::vector<long> parent(items.size(), -1);
    std::vector<std::vector<std::size_t>> children(items.size());
    std::vector<std::size_t> top;
    std::vector<std::size_t> stack;
    // A stack of open ancestors gives each item's parent, the nearest earlier item with a lower
    // level: levels 0, 1, 2, 1, 0 give item 1 parent 0, item 2 parent 1, item 3 parent 0 and item
    // 4 none.
    for (std::size_t i = 0; i < items.size(); ++i) {
        while (!stack.empty() && items[stack.back()].level >= items[i].level) stack.pop_back();
        if (stack.empty()) {
            top.push_back(i);
        } else {
            parent[i] = static_cast<long>(stack.back());
            children[stack.back()].push_back(i);
        }
        stack.push_back(i);
    }
    // Gives each item in a sibling list /Prev and /Next links to its neighbours; the first has no
    // /Prev and the last no /Next.
    auto linkSiblings = [&](const std::vector<std::size_t>& siblings, std::map<std::size_t, std::string>& links) {
        for (std::size_t k = 0; k < siblings.size(); ++k) {
            std::string& link = links[siblings[k]];
            if (k > 0) link += " /Prev " + std::to_string(numbers[siblings[k - 1]]) + " 0 R";
            if (k + 1 < siblings.size()) link += " /Next " + std::to_string(numbers[siblings[k + 1]]) + " 0 R";
        }
    };
    std::map<std::size_t, std::string> links;
    linkSiblings(top, links);
    for (const auto& list : children) linkSiblings(list, links);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string body = "<< /Title " + TextString(items[i].title) + " /Parent " +
                           std::to_string(parent[i] < 0 ? outlines : numbers[static_cast<std::size_t>(parent[i])]) +
                           " 0 R" + links[i] + " /Dest " + Destination(pageOf(items[i]), items[i].top);
        if (!children[i].empty()) {
            // Years open, months and their entries closed.
            const long count = static_cast<long>(children[i].size());
            // /Count counts only the direct children, and its sign carries the open or closed
            // state.
            body += " /First " + std::to_string(numbers[children[i].front()]) + " 0 R /Last " +
                    std::to_string(numbers[children[i].back()]) + " 0 R /Count " +
                    std::to_string(items[i].level == 0 ? count : -count);
        }
        write(numbers[i], body + " >>");
    }
    std::string root_ = "<< /Type /Outlines";
    if (!top.empty()) {
        root_ += " /First " + std::to_string(numbers[top.front()]) + " 0 R /Last " +
                 std::to_string(numbers[top.back()]) + " 0 R /Count " + std::to_string(top.size());
    }
    write(outlines, root_ + " >>");
    std::vector<std::size_t> byName;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].name.empty()) byName.push_back(i);
    }
    // A /Names array must list its keys in sorted order, so named items are sorted by name; items
    // without a name get no destination.
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t a, std::size_t b) { return items[a].name < items[b].name; });
    std::string nameTree = "<< /Names [";
    for (const std::size_t i : byName) {
        nameTree += " (" + items[i].name + ") " + Destination(pageOf(items[i]), items[i].top);
    }
    write(names, nameTree + " ] >>");

    // The stand-ins, found by their size, take their picture's stream.
    std::vector<long> standIns(pictures.size(), -1);
    // Scans the original bytes for images 2 pixels wide and at least 7 high, where the height
    // minus 7 is the picture index, so a 2 by 9 image stands in for the third picture. Heights
    // past the pictures given are ignored.
    for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string_view::npos;
         at = pdf.find("/Subtype /Image", at + 1)) {
        const auto object = ImageObjectAt(pdf, at);
        if (!object) continue;
        const auto width = NumberAfter(object->second, "/Width");
        const auto height = NumberAfter(object->second, "/Height");
        if (!width || !height || *width != 2 || *height < kStandInBaseHeight) continue;
        const auto index = static_cast<std::size_t>(*height - kStandInBaseHeight);
        if (index < standIns.size()) standIns[index] = object->first;
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (standIns[i] < 0) throw PdfOutlineError("picture " + std::to_string(i + 1) + " was not drawn");
        const EmbeddedJpeg& picture = pictures[i];
        // One component means grey, four means CMYK with each channel's range inverted by /Decode,
        // and anything else means RGB.
        const char* space = picture.components == 1   ? "/DeviceGray"
                            : picture.components == 4 ? "/DeviceCMYK"
                                                      : "/DeviceRGB";
        offsets[standIns[i]] = out.size();
        out += std::to_string(standIns[i]) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width " +
               std::to_string(picture.width) + " /Height " + std::to_string(picture.height) +
               " /BitsPerComponent 8 /ColorSpace " + space +
               (picture.components == 4 ? " /Decode [1 0 1 0 1 0 1 0]" : "") + " /Filter /DCTDecode /Length " +
               std::to_string(picture.jpeg.size()) + " >>\nstream\n";
        out += picture.jpeg;
        out += "\nendstream\nendobj\n";
    }

    // The catalogue keeps its old entries and gains /Outlines, /PageMode and /Names just before
    // its last ">>". It is then written again under its own number to supersede the old one.
    std::string newCatalog(catalog);
    const std::size_t end = newCatalog.rfind(">>");
    if (end == std::string::npos) throw PdfOutlineError("the PDF's catalogue is not a dictionary");
    newCatalog.insert(end, "/Outlines " + std::to_string(outlines) + " 0 R\n/PageMode /UseOutlines\n/Names << /Dests " +
                               std::to_string(names) + " 0 R >>\n");
    write(*root, newCatalog);

    const std::size_t xref = out.size();
    out += "xref\n";
    char line[32];
    // Consecutive object numbers form one subsection: offsets for 3, 40, 41 and 42 give "3 1" then
    // "40 3". Each entry is the 20-byte line the format requires: a ten-digit offset, generation
    // 00000 and "n".
    for (auto it = offsets.begin(); it != offsets.end();) {
        auto run = it;
        long count = 0;
        while (run != offsets.end() && run->first == it->first + count) {
            ++run;
            ++count;
        }
        out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != run; ++it) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
            out += line;
        }
    }
    // /Prev points at the previous table so readers still reach the unchanged objects through it,
    // and startxref points at the new table.
    out += "trailer\n<< /Size " + std::to_string(next) + " /Root " + std::to_string(*root) + " 0 R";
    if (info) out += " /Info " + std::to_string(*info) + " 0 R";
    out += " /Prev " + std::to_string(*previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace dovrel::pdf
