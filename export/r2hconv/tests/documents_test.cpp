// Documents as word processors and rich-text editors write them: the HTML
// must be sensible (no RTF leaking through, tags balanced, text in order).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/r2hconv/r2hconv.h"

namespace dovrel::r2h {
namespace {

// Reads in binary mode so the CRLF line ends of the RTF reach the converter unchanged. A file that
// cannot be opened leaves the stream failed and not at end of file, so the expectation fails with
// the name and an empty string is returned; the test goes on.
std::string ReadFixture(const std::string& name) {
    std::ifstream file(std::string(R2H_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    EXPECT_TRUE(file.good() || file.eof()) << name;
    return content.str();
}

// Each search restarts one character past the last hit, so overlapping matches all count: "aaa"
// holds "aa" twice. Tag names here cannot overlap themselves, so the count equals the number of
// tags.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Drops every character from a '<' through the next '>' and drops CR and LF, so a phrase cut
// across output lines can still be found as one string. Entities such as &uuml; are left as
// written, which is why the expected text spells them that way.
std::string WithoutTags(const std::string& html) {
    std::string text;
    bool inTag = false;
    for (const char c : html) {
        if (c == '<') inTag = true;
        if (!inTag && c != '\r' && c != '\n') text += c;
        if (c == '>') inTag = false;
    }
    return text;
}

// RTF leakage is judged by any backslash or brace in the output. Openers that carry attributes are
// counted by their prefix with a trailing space, such as "<FONT ", so every variant of the tag
// counts. Only the counts of each pair are compared, not the order of nesting.
void ExpectSensible(const std::string& html) {
    EXPECT_EQ(html.find_first_of("\\{}"), std::string::npos) << "RTF leaked:\n" << html;
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"<B>", "</B>"},         {"<I>", "</I>"},           {"<U>", "</U>"},     {"<FONT ", "</FONT>"},
        {"<UL>", "</UL>"},       {"<LI ", "</LI>"},         {"<TD>", "</TD>"},   {"<TR>", "</TR>"},
        {"<TABLE ", "</TABLE>"}, {"<CENTER>", "</CENTER>"}, {"<DIV ", "</DIV>"}, {"<A ", "</A>"}};
    for (const auto& [open, close] : pairs) {
        EXPECT_EQ(Count(html, open), Count(html, close)) << open << " in\n" << html;
    }
    EXPECT_TRUE(html.ends_with("\r\n"));
}

// Each part is searched from the end of the previous match, so the parts must appear in the given
// order without overlapping. ASSERT_NE returns from this helper at the first missing part, which
// keeps later parts from reporting a chain of failures.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "'" << part << "' missing or out of order in\n" << text;
        at = found + part.size();
    }
}

TEST(Documents, RichTextEditorLetter) {
    // The option list of one empty string is the default conversion used throughout these tests.
    const std::string html = RtfToHtml(ReadFixture("richedit_letter.rtf"), {""});
    ExpectSensible(html);
    ExpectInOrder(WithoutTags(html),
                  {"Trip to the Lake", "the M&uuml;hle was closed", "old", " path.",
                   "Things we packed:", "bread and K&auml;se", "a map of the shore", "two heavy coats",
                   "Weather notes are at http://example.org/weather, as always.", "-- written by the fire"});
    // The title paragraph opens centring, bold, face and size in that order, and the title text
    // follows directly.
    EXPECT_NE(html.find("<CENTER><B><FONT FACE=\"Arial\"><FONT SIZE=+2>Trip"), std::string::npos);
    // One list is opened, and it holds all three bullet items.
    EXPECT_EQ(Count(html, "<UL><LI type=disc>"), 1u);
    EXPECT_EQ(Count(html, "<LI type=disc>"), 3u);
    EXPECT_NE(html.find("<FONT COLOR=\"#FF0000\"><FONT FACE=\"Arial\"><FONT SIZE=-1>K&auml;se"), std::string::npos);
    // The address in the text becomes a link whose text is the address, and the comma after it
    // stays outside the link.
    EXPECT_NE(html.find("<A HREF=\"http://example.org/weather\">http://example.org/weather</A>,"), std::string::npos);
    EXPECT_NE(html.find("<DIV ALIGN=right><I>"), std::string::npos);
    // The generator name written into the RTF by the editor stays out of the page.
    EXPECT_EQ(html.find("Msftedit"), std::string::npos);
}

TEST(Documents, WordProcessorReport) {
    const std::string html = RtfToHtml(ReadFixture("word_report.rtf"), {""});
    ExpectSensible(html);
    const std::string text = WithoutTags(html);
    // Summary and Figures each appear twice: first as contents entries, then as headings with
    // their own text.
    ExpectInOrder(text, {"Summary", "1", "Figures", "2", "Summary", "The quarter went well", ". See ",
                         "the full report", " for details.", "Figures", "Region", "Sales", "North", "1,200",
                         "First point", "Second point", "[*** picture ***]"});
    // Header, footnote, document information, field instruction, list table
    // and picture data stay out.
    for (const char* hidden : {"Page header", "Compared with last year", "Quarterly Notes", "HYPERLINK", "Brellin",
                               "panose", "0100090000", "listid"}) {
        // Each string comes only from a part of the RTF that must write nothing, so finding it
        // anywhere in the HTML means a skipped group reached the page.
        EXPECT_EQ(html.find(hidden), std::string::npos) << hidden;
    }
    // Contents entries link to the headings' anchors.
    EXPECT_NE(html.find("<A HREF=\"#1-1\">Summary</A>"), std::string::npos);
    EXPECT_NE(html.find("<A HREF=\"#1-2\">Figures</A>"), std::string::npos);
    // The heading's anchor wraps only its first letter, as in the heading cases of the converter's
    // worked tests.
    EXPECT_NE(html.find("<A NAME=\"1-1\">S</A>ummary"), std::string::npos);
    EXPECT_NE(html.find("<A NAME=\"1-2\">F</A>igures"), std::string::npos);
    // The heading style's font comes through its alternative name.
    EXPECT_NE(html.find("<B><FONT FACE=\"Helvetica\"><FONT SIZE=+2>"), std::string::npos);
    // The first cell's text carries the bold and size tags from its paragraph format inside the
    // TD.
    EXPECT_NE(html.find("<TABLE BORDER=2><TR><TD><B><FONT SIZE=+0>Region</FONT></B></TD>"), std::string::npos);
    // The table closes at the end of its last row, followed by one break.
    EXPECT_NE(html.find("<TD>1,200</TD></TR></TABLE><BR>"), std::string::npos);
}

}  // namespace
}  // namespace dovrel::r2h
