// The search's own plain-text pass against the editor's reader: for every
// body the pass reads, its text must be exactly the editor's.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bench/rtf_document.h"
#include "query/body_text.h"
#include "richtext/rtf.h"

namespace dovrel::query {
namespace {

// The reference text: the editor's own RTF reader, widened to UTF-32 so it compares directly with
// what PlainBodyText returns.
std::u32string EditorText(std::string_view rtf) { return richtext::RtfToPlainText(rtf).toStdU32String(); }

// One input shape; the name goes to SCOPED_TRACE, so a failed comparison says which shape it came
// from.
struct Case {
    const char* name;
    std::string_view rtf;
};

// Shapes where the place of a paragraph break, a cell or a character
// depends on the reader's rules rather than on the text alone.
constexpr Case kCases[] = {
    {"plain paragraphs", "{\\rtf1\\ansi hello\\par world\\par}"},
    {"no trailing par", "{\\rtf1 one\\par two}"},
    {"pars in a row", "{\\rtf1 a\\par\\par\\par b\\par\\par}"},
    {"escaped bytes and code page",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 Br\\'fccke \\'80 \\'93q\\'94\\'9f\\par}"},
    {"symbols and specials",
     "{\\rtf1 a\\tab b\\line c\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\_\\-x\\par}"},
    {"escaped braces", "{\\rtf1 \\{a\\}\\\\b\\par}"},
    {"unicode with fallbacks", "{\\rtf1\\uc1 a\\u8364?b\\uc2\\u8211 xyc\\uc0\\u228 d\\u-4064?\\par}"},
    {"unicode skip ends with the group", "{\\rtf1\\uc3 {\\u1000 a}bcd\\par}"},
    {"surrogate pair and lone ones", "{\\rtf1 x\\u-10179?\\u-8704?y\\u-10179?z\\u-8704?\\par}"},
    {"characters that break the paragraph", "{\\rtf1 a\\u13?b\\u10?c\\u8233?d\\'0d\\'0ae\\par}"},
    {"object replacement vanishes", "{\\rtf1 a\\u65532?b\\par}"},
    {"hidden text", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d\\par}"},
    {"skipped destinations",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\stylesheet{\\s1 Head;}}{\\info{\\title T}}"
     "{\\*\\generator Gen;}a{\\*\\unknown b}c{\\annotation d}e{\\header f}\\par}"},
    {"star kept until a word", "{\\rtf1 {\\* x\\foo y}z\\par}"},
    {"fields read as body", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par}"},
    {"old lists", "{\\rtf1{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-200\\li400 item\\par}"},
    {"list table",
     "{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}}}"
     "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}{\\listtext 1.\\tab}\\ls1 one\\par}"},
    {"simple table",
     "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl c\\cell d\\cell\\row\\pard after\\par}"},
    {"table with empty cells and short row",
     "{\\rtf1\\trowd\\cellx1\\cellx2\\cellx3\\intbl \\cell x\\cell\\row\\trowd\\cellx1\\intbl y\\cell\\row\\pard z}"},
    {"cell paragraphs", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\par b\\cell\\par\\cell\\row}"},
    {"cell paragraphs in groups of their own",
     "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl{{\\pard\\intbl a\\par}\\cell}{{\\pard\\intbl\\par}\\cell}{\\intbl b\\par}"
     "\\par\\cell\\row}"},
    {"row wider than its cellx", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell b\\cell c\\cell\\row\\pard d\\par}"},
    {"table to the end", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\cell\\row}"},
    {"table without row end", "{\\rtf1 x\\par\\intbl a\\cell b\\par\\pard c}"},
    {"intbl mid-run", "{\\rtf1 abc\\intbl def{\\b g}h\\cell\\row\\pard i}"},
    {"nested cells", "{\\rtf1\\trowd\\cellx1\\intbl a\\nestcell b\\nestrow c\\cell\\row}"},
    {"pictures",
     "{\\rtf1 a\\par{\\pict\\pngblip\\picw1\\pich1 89504e47}\\par{\\pict\\wmetafile8 0102}\\par"
     "{\\pict\\jpegblip}\\par{\\pict\\pngblip\\bin2 xy}}"},
    {"picture ends a document", "{\\rtf1 a\\par{\\pict\\pngblip 00}}"},
    {"picture in a cell", "{\\rtf1\\trowd\\cellx1\\intbl{\\pict\\pngblip 0a0b}\\cell\\row}"},
    {"binary data skipped", "{\\rtf1 a{\\*\\blob\\bin3 {}\\}b\\par}"},
    {"plain and deff", "{\\rtf1\\deff0 abc\\intbl\\deff1 def\\plain g\\par}"},
    {"formats split runs", "{\\rtf1 a\\b b\\b0 c\\i\\i0 d{\\cf1 e}\\fs30 f\\par}"},
    {"cut off document", "{\\rtf1 a\\par{\\b b\\par{\\i c"},
    {"text after the document", "{\\rtf1 a}b\\par c"},
    {"broken escape", "{\\rtf1 a\\'4 b\\'zz c\\'\\par}"},
    {"backslash newline is a par", "{\\rtf1 a\\\r\nb\\\nc}"},
    {"leading whitespace", " \r\n\t{\\rtf1 x\\par}"},
    {"not rtf", "line one\r\nline two\rline three\nend \x80\x9f\xff"},
    {"empty", ""},
    {"section and page", "{\\rtf1 a\\sect b\\page c}"},
    {"shape properties are no text", "{\\rtf1 a{\\sp{\\sn fFlipH}{\\sv 1}}b\\par}"},
    {"picture properties without a star", "{\\rtf1{\\picprop a}}"},
    {"picture properties hold no picture data", "{\\rtf1\\par{\\pict\\pngblip{\\picprop 01}}}"},
    {"a footnote outside the body", "{\\rtf1 {\\fonttbl{\\f0{\\footnote x} A;}}a\\par}"},
};

// Every shape in kCases must be accepted by the pass and match the editor's text character for
// character. ASSERT_TRUE returns from the whole test, so a shape the pass refuses hides any shapes
// listed after it.
TEST(PlainBodyText, GivesTheEditorsTextForEachShape) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto text = PlainBodyText(c.rtf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, EditorText(c.rtf));
    }
}

// Fixed expectations, so a change that moved both readers the same way is still caught. In the
// second case the row holds the cell "a" and an empty cell. Each cell ends in CR LF, which gives
// "x", "a" and an empty line before "y".
TEST(PlainBodyText, KnownTexts) {
    EXPECT_EQ(PlainBodyText("{\\rtf1 a\\par b}"), U"a\r\nb");
    EXPECT_EQ(PlainBodyText("{\\rtf1 x\\par\\trowd\\cellx1\\cellx2\\intbl a\\cell\\cell\\row\\pard y}"),
              U"x\r\na\r\n\r\ny");
    EXPECT_EQ(PlainBodyText("{\\rtf1 Br\\'fccke\\line \\u8364?}"), U"Br\u00FCcke\r\n\u20AC");
}

// Sizes grow by half plus 17: 200, 317, 492, 755 and so on. The loop stops before 300000, which
// covers many document lengths without testing every one.
TEST(PlainBodyText, GivesTheEditorsTextForEditorLikeDocuments) {
    for (std::size_t size = 200; size < 300000; size = size * 3 / 2 + 17) {
        SCOPED_TRACE(size);
        const std::string rtf = bench::MakeEditorRtf(size);
        const auto text = PlainBodyText(rtf);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, EditorText(rtf));
    }
}

// Inputs the pass must refuse by returning no value: other code pages, other charsets or cpg
// fonts, the Mac character set, and footnotes.
TEST(PlainBodyText, LeavesOtherCodePagesFootnotesAndLargeBodiesToTheEditorsReader) {
    const std::string_view refused[] = {
        "{\\rtf1\\ansi\\ansicpg1251 \\'e0\\par}",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset238 Arial;}}\\f0 a\\par}",
        "{\\rtf1{\\fonttbl{\\f1\\cpg932 Gothic;}}\\f1 a\\par}",
        "{\\rtf1\\mac a}",
        // Footnotes: their text follows the body's.
        "{\\rtf1 a{\\super\\chftn}{\\footnote note}\\par}",
        "{\\rtf1 a{\\footnote note}\\par}",
    };
    // The rtf after << puts the refused input into the failure message.
    for (const std::string_view rtf : refused) EXPECT_FALSE(PlainBodyText(rtf).has_value()) << rtf;
    // Other code pages are fine where no text is in them.
    EXPECT_EQ(PlainBodyText("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset238 B;}}\\f0 a\\par}"), U"a");
    // "{\\rtf1 " is 7 bytes and the closing brace is one more. The whole body is therefore
    // kMaxPlainPassBytes + 8 bytes, over the limit.
    std::string large = "{\\rtf1 ";
    large.append(kMaxPlainPassBytes, 'a');
    large += '}';
    EXPECT_FALSE(PlainBodyText(large).has_value());
}

}  // namespace
}  // namespace dovrel::query
