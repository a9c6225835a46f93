// Worked cases of the converter: RTF in, exact HTML out.
#include "export/r2hconv/r2hconv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "export/r2hconv/tests/test_util.h"

namespace dovrel::r2h {
namespace {

using test::Convert;
using test::Lines;

// A worked case: a name for the failure message, the RTF input and the exact HTML expected.
struct Case {
    const char* name;
    std::string rtf;
    std::string html;
};

// The default options are one empty string, which enables no option.
void ExpectAll(const std::vector<Case>& cases, const std::vector<std::string>& options = {""}) {
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.rtf, options), c.html) << c.name;
    }
}

// A tab is written as eight non-breaking spaces.
const std::string kTab = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

TEST(Conversion, TextAndCharacterFormat) {
    // In the font size case, half-point sizes map as 20 to -1, 24 and 25 to +0, 17 to -2 and 60 to
    // +4. That output passes the cut length, so it is cut after the last closing tag and ends with
    // an empty line. The hidden-text case keeps the tags but drops the text, and its bad escape
    // \'zz raises no error. Outside hidden text, such an escape throws, as the error cases show.
    // After an extra closing brace, reading stops, so "c" is lost.
    ExpectAll({
        {"empty input", "", Lines({""})},
        {"plain text", "Type here <a> & \"b\"", Lines({"Type here &lt;a&gt; &amp; \"b\""})},
        {"bold in a group", "{\\rtf1 a{\\b b}c}", Lines({"a<B>b</B>c"})},
        {"font sizes", "{\\rtf1 {\\fs20 x}{\\fs24 y}{\\fs25 z}{\\fs17 w}{\\fs60 v}}",
         Lines({"<FONT SIZE=-1>x</FONT><FONT SIZE=+0>y</FONT><FONT SIZE=+0>z</FONT>"
                "<FONT SIZE=-2>w</FONT><FONT SIZE=+4>v</FONT>",
                ""})},
        {"caps and escaped bytes", "{\\rtf1 {\\caps a\\'e4\\'C4\\'fc}\\'e4\\'df\\'b7}",
         Lines({"A&Auml;\xC4&Uuml;&auml;&szlig;&middot;"})},
        {"escaped markup bytes", "{\\rtf1 \\'3cb\\'3e\\'26}", Lines({"&lt;b&gt;&amp;"})},
        {"escaped characters", "{\\rtf1 \\\\ \\{x\\}}", Lines({"\\ {x}"})},
        {"special characters",
         "{\\rtf1 a\\tab b\\emdash c\\endash d\\lquote e\\rdblquote f\\emspace g\\enspace "
         "h\\~i\\_j}",
         Lines({"a" + kTab + "b--c-d'e\"f&nbsp;&nbsp;g&nbsp;h&nbsp;i-j"})},
        {"several attributes, closed in reverse", "{\\rtf1 {\\b\\i\\ul\\sub\\super\\strike x}}",
         Lines({"<B><I><U><SUB><SUP><S>x</S></SUP></SUB></U></I></B>"})},
        {"flags switched off", "{\\rtf1 \\b\\i a\\b0 b\\i0 c}", Lines({"<B><I>a</I></B><I>b</I>c"})},
        {"a group that changes only caps", "{\\rtf1 {\\caps a}b}", Lines({"Ab"})},
        {"hidden text keeps its tags", "{\\rtf1 a{\\v\\b hid\\'zz}c\\par}", Lines({"a<B></B>c<BR>", ""})},
        {"hidden escaped characters write nothing", "{\\rtf1 a{\\v\\b \\{}c}", Lines({"ac"})},
        {"plain closes every tag", "{\\rtf1 \\b\\i a\\plain b}", Lines({"<B><I>a</I></B>b"})},
        {"unknown words and symbols are ignored", "{\\rtf1 \\foo12 a\\:b\\-c\\Xd}", Lines({"abcd"})},
        {"a backslash at the end of a line", "{\\rtf1 a\\\r\nb}", Lines({"ab"})},
        {"a word ends at the end of a line", "{\\rtf1 \\b\r\n x}", Lines({"<B> x</B>"})},
        {"missing closing brace", "{\\rtf1 {\\b a", Lines({"<B>a</B>"})},
        {"extra closing brace ends reading", "{\\rtf1 a}b}c", Lines({"ab"})},
    });
}

// "\uN" is the character itself: a byte of the code page when it has one, a
// character reference otherwise; its fallback characters are passed over.
TEST(Conversion, UnicodeCharacters) {
    ExpectAll({
        {"outside the code page", "{\\rtf1 Za\\u380?\\u243?\\u322?\\u263?}", Lines({"Za&#380;\xF3&#322;&#263;"})},
        {"one character", "{\\rtf1 \\u322?}", Lines({"&#322;"})},
        {"Greek", "{\\rtf1 \\u945?\\u946?}", Lines({"&#945;&#946;"})},
        {"surrogate pair, one reference", "{\\rtf1 \\u-10179?\\u-8704?}", Lines({"&#128512;"})},
        {"surrogate pair without fallback", "{\\rtf1 \\uc0\\u-10179\\u-8704 x}", Lines({"&#128512;x"})},
        {"lone high surrogate", "{\\rtf1 \\u-10179?x}", Lines({"&#65533;x"})},
        {"high surrogate before a character", "{\\rtf1 \\u-10179?\\u955?}", Lines({"&#65533;&#955;"})},
        {"lone low surrogate", "{\\rtf1 \\u-8704?x}", Lines({"&#65533;x"})},
        {"no fallback", "{\\rtf1 \\uc0\\u955 x}", Lines({"&#955;x"})},
        {"escaped bytes as fallback", "{\\rtf1 \\uc2\\u8364\\'80\\'80x}", Lines({"\x80x"})},
        {"in the code page: the byte once", "{\\rtf1 \\u233\\'e9}", Lines({"\xE9"})},
        {"a markup character is escaped", "{\\rtf1 \\u60?\\u38?}", Lines({"&lt;&amp;"})},
        {"caps as for any letter", "{\\rtf1 {\\caps \\u97?\\u955?}}", Lines({"A&#955;"})},
        {"hidden", "{\\rtf1 a{\\v \\u955?}b}", Lines({"ab"})},
        {"count lasts to the end of its group", "{\\rtf1 {\\uc2\\u955 ab}\\u955 cd}", Lines({"&#955;&#955;d"})},
        {"a brace ends the fallback", "{\\rtf1 {\\uc3\\u955 a}b}", Lines({"&#955;b"})},
        {"a control word ends the fallback", "{\\rtf1 \\uc3\\u955 a\\b xy}", Lines({"&#955;<B>xy</B>"})},
        {"a control symbol counts as one", "{\\rtf1 \\u955\\~x}", Lines({"&#955;x"})},
        {"fallback on the next line", "{\\rtf1 \\u955\r\n?x}", Lines({"&#955;x"})},
        {"out of range", "{\\rtf1 \\u-40000?\\u99999999999?x}", Lines({"&#65533;&#65533;x"})},
        {"in a table cell", "{\\rtf1 \\trowd \\intbl a\\u955?b\\cell\\row}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>a&#955;b</TD></TR>"})},
        {"underline and superscript words are not characters", "{\\rtf1 \\ul a\\up6 b}",
         Lines({"<U>a</U><U><SUP>b</SUP></U>"})},
    });
}

TEST(Conversion, ParagraphsAndAlignment) {
    // \qc wraps each paragraph in CENTER and lasts until \pard. A page break writes a rule between
    // breaks.
    ExpectAll({
        {"centred and right-aligned paragraphs", "{\\rtf1\\qc centred\\par\\pard\\qr right\\par}",
         Lines({"<CENTER>centred</CENTER><BR>", "<DIV ALIGN=right>right</DIV><BR>", ""})},
        {"alignment lasts until pard", "{\\rtf1\\qc a\\par b\\par\\pard c\\par}",
         Lines({"<CENTER>a</CENTER><BR>", "<CENTER>b</CENTER><BR>", "c<BR>", ""})},
        {"line and page breaks", "{\\rtf1 a\\line b\\page c}", Lines({"a<BR>", "b<BR>", "<HR><BR>", "c"})},
        {"paragraph end closes and reopens tags", "{\\rtf1\\b a\\par b\\par}",
         Lines({"<B>a</B><BR>", "<B>b</B><BR>", ""})},
    });
}

TEST(Conversion, OptimizeRemovesRedundantTags) {
    // Without the option, none of these redundant tags are removed.
    const std::vector<Case> plain = {
        {"bold to bold italic", "{\\rtf1 \\b a\\i b\\par}", Lines({"<B>a</B><B><I>b</I></B><BR>", ""})},
        {"empty colour pair", "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}a{\\v\\cf1 x}b\\par}",
         Lines({"a<FONT COLOR=\"#FF0000\"></FONT>b<BR>", ""})},
        {"same face twice", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Arial;}}\\f0 a\\f1 b\\par}",
         Lines({"<FONT FACE=\"Arial\">a</FONT><FONT FACE=\"Arial\">b</FONT><BR>", ""})},
        {"the last line is never cleaned", "{\\rtf1 \\b a\\i b}", Lines({"<B>a</B><B><I>b</I></B>"})},
    };
    ExpectAll(plain);
    // With optimize, a close and reopen of bold merges, a hidden colour run's empty pair vanishes,
    // and two runs with the same face merge into one. The last line stays as it was, because
    // clean-up acts on lines that are cut, and the final line never is.
    ExpectAll({{"bold to bold italic", plain[0].rtf, Lines({"<B>a<I>b</I></B><BR>", ""})},
               {"empty colour pair", plain[1].rtf, Lines({"ab<BR>", ""})},
               {"same face twice", plain[2].rtf, Lines({"<FONT FACE=\"Arial\">ab</FONT><BR>", ""})},
               {"the last line is never cleaned", plain[3].rtf, plain[3].html}},
              {"optimize"});
    // The face merge is the one clean-up that is not always safe.
    EXPECT_EQ(Convert(plain[2].rtf, {"optimize", "onlyDefiniteOpt"}), plain[2].html);
    // Options are compared exactly.
    EXPECT_EQ(Convert(plain[0].rtf, {"Optimize", "optimize "}), plain[0].html);
}

TEST(Conversion, OutputLines) {
    const std::string words(100, 'x');
    // In the second case, \li300 opens two list levels; "<UL>" ends in L, so no cut is made after
    // them, and the cut waits for "</B>". In the picture case, the break written by the paragraph
    // inside the cell is not where the line is cut: the cut comes after the picture's <P>.
    ExpectAll({
        {"a long paragraph is cut after a closing tag", "{\\rtf1 " + words + "{\\b y}z\\par}",
         Lines({words + "<B>y</B>", "z<BR>", ""})},
        {"never after a tag ending in L or A", "{\\rtf1 " + words + "\\li300 y{\\b z}w}",
         Lines({words + "<UL><UL>y<B>z</B>", "w</UL></UL>"})},
        {"short lines wait for a cut", "{\\rtf1 {\\b a}b}", Lines({"<B>a</B>b"})},
        {"a picture's P wins over an earlier BR", "{\\rtf1\\trowd a\\cell x\\par{\\pict 00}\\cell\\row\\pard\\pard}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>a</TD><TD>x<BR><P>", "[*** picture ***]<P>", "</TD></TR></TABLE><BR>",
                ""})},
        {"addresses become links", "{\\rtf1 see http://example.com/a, and http://b.org\\par}",
         Lines({"see <A HREF=\"http://example.com/a\">http://example.com/a</A>, and "
                "<A HREF=\"http://b.org\">http://b.org</A><BR>",
                ""})},
        {"not in the last line", "{\\rtf1 http://example.com}", Lines({"http://example.com"})},
    });
}

TEST(Conversion, ColourTable) {
    // A space before the first ';' makes \cf1 the first defined colour. Without it, the empty
    // first entry is colour 1 and writes #000000. \cf0 writes the word black. A part over 255
    // clamps, so red300 with blue15 gives #FF000F, and a missing part is 0. A negative number
    // writes an empty colour. An entry reads on to its semicolon past a brace, so "ab" in the
    // table never reaches the page.
    ExpectAll({
        {"space before the first entry: no placeholder", "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\cf1 red\\par}",
         Lines({"<FONT COLOR=\"#FF0000\">red</FONT><BR>", ""})},
        {"no space: the placeholder is colour 1", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 x\\cf2 y\\par}",
         Lines({"<FONT COLOR=\"#000000\">x</FONT><FONT COLOR=\"#FF0000\">y</FONT><BR>", ""})},
        {"colour 0 is black", "{\\rtf1\\cf0 x}", Lines({"<FONT COLOR=\"black\">x</FONT>"})},
        {"missing parts are 0, large values clamp", "{\\rtf1{\\colortbl ;\\green128;\\red300\\blue15;}\\cf1 a\\cf2 b}",
         Lines({"<FONT COLOR=\"#008000\">a</FONT><FONT COLOR=\"#FF000F\">b</FONT>"})},
        {"a table over several lines", "{\\rtf1{\\colortbl ;\\red1\\green2\r\n\\blue3;\r\n\\red4;}\\cf2 x}",
         Lines({"<FONT COLOR=\"#040000\">x</FONT>"})},
        {"negative colour number", "{\\rtf1\\cf-1 x}", Lines({"<FONT COLOR=\"\">x</FONT>"})},
        {"an entry runs to its semicolon, past a brace", "{\\rtf1{\\colortbl;\\red1\\green2}ab;}c\\cf2 d}",
         Lines({"c<FONT COLOR=\"#010200\">d</FONT>"})},
        {"a brace before the next entry ends the table", "{\\rtf1{\\colortbl;\\red1;\r\n }x\\cf2 y}",
         Lines({"x<FONT COLOR=\"#010000\">y</FONT>"})},
    });
}

TEST(Conversion, FontTable) {
    const std::string table =
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}\r\n"
        "{\\f2\\fnil Foo{\\*\\falt Bar Sans};}{\\f3\\fnil A \"q\" & b;}}";
    // A font's \falt name is used in place of its own, and quotes and ampersands in a name are
    // escaped. A number with no entry writes an empty face. Text inside a broken entry, such as
    // "y", does not reach the page, and entries with no name are passed over without shifting the
    // numbers of later entries.
    ExpectAll({
        {"faces by number", "{\\rtf1" + table + "\\f0 a\\f1 b\\f2 c\\f3 d}",
         Lines({"<FONT FACE=\"Arial\">a</FONT><FONT FACE=\"Times New Roman\">b</FONT>"
                "<FONT FACE=\"Bar Sans\">c</FONT><FONT FACE=\"A &quot;q&quot; &amp; b\">d</FONT>",
                ""})},
        {"unknown number takes the last entry's name", "{\\rtf1" + table + "\\f9 x}",
         Lines({"<FONT FACE=\"\">x</FONT>"})},
        {"table without groups", "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\fmodern Courier;}\\f1 x}",
         Lines({"<FONT FACE=\"Courier\">x</FONT>"})},
        {"a broken table does not reach the page", "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\x y;}}z}", Lines({"z"})},
        {"an entry without a name", "{\\rtf1{\\fonttbl{\\f0;}}x}", Lines({"x"})},
        {"an entry of control words only",
         "{\\rtf1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0;}}"
         "{\\colortbl;\\red187\\green187\\blue187;}\\cf2 x}",
         Lines({"<FONT COLOR=\"#BBBBBB\">x</FONT>"})},
        {"the entry after one without a name", "{\\rtf1{\\fonttbl{\\f0;}{\\f1 B;}}x\\f1 y}",
         Lines({"x<FONT FACE=\"B\">y</FONT>"})},
        {"unnamed entries without groups or semicolons",
         "{\\rtf1{\\fonttbl{\\f0\\fnil}\\f1;\\f2\\fswiss Sans;}\\f0 a\\f2 b}",
         Lines({"<FONT FACE=\"\">a</FONT><FONT FACE=\"Sans\">b</FONT>"})},
    });
    // noFonts drops the face tags and keeps the text.
    EXPECT_EQ(Convert("{\\rtf1" + table + "\\f1 b}", {"noFonts"}), Lines({"b"}));
}

TEST(Conversion, FontTableOutlivesTheDocument) {
    // One converter is used for two documents. The second output replaces the earlier content of
    // html rather than appending to it. Its table redefines font 0, while font 1 keeps the name
    // given by the first document.
    Converter converter;
    std::string html;
    converter.RtfToHtml("{\\rtf1{\\fonttbl{\\f0 Alpha;}{\\f1 Beta;}}x}", html, {""});
    converter.RtfToHtml("{\\rtf1{\\fonttbl{\\f0 Gamma;}}\\f0 a\\f1 b}", html, {""});
    EXPECT_EQ(html, Lines({"<FONT FACE=\"Gamma\">a</FONT><FONT FACE=\"Beta\">b</FONT>"}));
}

TEST(Conversion, ListsAndIndentation) {
    // \pn with \pnlvlblt makes a bullet list, and the \pntext bullets written by the editor are
    // not shown. A numbered list writes its \pntxtb and \pntxta text around the number, with no
    // HTML list. \li720 opens three levels and \li300 two. A hanging first line that cancels the
    // indent opens none, only the first \li of a paragraph counts, and \li99999 is capped at 21
    // levels.
    ExpectAll({
        {"bullet list",
         "{\\rtf1\\pard{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}"
         "\\fi-720\\li720 One\\par\r\n{\\pntext\\f0\\'B7\\tab}Two\\par\r\n"
         "{\\pntext\\f0\\'B7\\tab}Three\\par\r\n\\pard Normal\\par\r\n}",
         Lines({"<UL><LI type=disc>One</LI><LI type=disc>Two</LI><LI type=disc>Three</LI>"
                "</UL>Normal<BR>",
                ""})},
        {"bullet list at the end of the document", "{\\rtf1{\\*\\pn\\pnlvlblt}One\\par Two}",
         Lines({"<UL><LI type=disc>One</LI><LI type=disc>Two</LI></UL>"})},
        {"numbered list",
         "{\\rtf1\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pndec"
         "\\pnstart1{\\pntxtb (}{\\pntxta )}}\\fi-360\\li360 One\\par"
         "{\\pntext\\f0 2.\\tab}Two\\par\\pard End\\par}",
         Lines({"(1)One<BR>", "(2)Two<BR>", "End<BR>", ""})},
        {"left indent of 720 twips opens three levels", "{\\rtf1\\pard\\li720 Indented\\par\\pard Back\\par}",
         Lines({"<UL><UL><UL>Indented<BR>", "</UL></UL></UL>Back<BR>", ""})},
        {"a hanging first line opens none", "{\\rtf1\\pard\\fi-360\\li360 Hanging\\par\\pard}",
         Lines({"Hanging<BR>", ""})},
        {"only the first left indent counts", "{\\rtf1\\pard\\li300\\li3000 x\\par\\pard}",
         Lines({"<UL><UL>x<BR>", "</UL></UL>"})},
        {"at most 21 levels", "{\\rtf1\\li99999 x}",
         [] {
             // Builds the expected 21 openings and 21 closings around the text.
             std::string open, close;
             for (int i = 0; i < 21; ++i) open += "<UL>", close += "</UL>";
             return Lines({open + "x" + close});
         }()},
    });
}

TEST(Conversion, PicturesAndSkippedGroups) {
    // Each picture becomes a placeholder between two <P>s. After \binN, N bytes are skipped as
    // data, so the braces among them are not read as groups. Footnotes, headers, the information
    // group and starred destinations write nothing. A bookmark writes one <P> per paragraph,
    // however many bookmarks it holds. After \* without a following control word, there is no
    // destination, so no <P> is written.
    ExpectAll({
        {"picture with hex data", "{\\rtf1 a{\\pict\\wmetafile8\\picw10 0102ff\r\nabcd}b}",
         Lines({"a<P>", "[*** picture ***]<P>", "b"})},
        {"binary data skipped by count", "{\\rtf1 a{\\pict\\bin5 }}{}x}b{\\pict\\bin3 {\r\n{{}c}",
         Lines({"a<P>", "[*** picture ***]<P>", "b<P>", "[*** picture ***]<P>", "c"})},
        {"footnotes, headers and the information group write nothing",
         "{\\rtf1 a{\\footnote note}{\\header head}{\\info{\\title T}{\\author X}}b"
         "{\\*\\generator Editor 5.0;}c\\par}",
         Lines({"abc<BR>", ""})},
        {"one break per paragraph for bookmarks",
         "{\\rtf1 a{\\*\\bkmkstart x}b{\\*\\bkmkend x}c\\par{\\*\\bkmkstart y}d\\par}",
         Lines({"a<P>", "bc<BR>", "<P>", "d<BR>", ""})},
        {"a destination is named by a control word only", "{\\rtf1 a{\\*bkmkstart x}b{\\*pn\\pnlvlblt}c}",
         Lines({"abc"})},
    });
}

TEST(Conversion, HeadingsAndTableOfContents) {
    const std::string styles =
        "{\\stylesheet{\\s0 Normal;}{\\s1\\sb240\\keepn\\b\\fs28\\lang1031\\sbasedon0 \\snext0 "
        "heading 1;}{\\s2\\li0\\sbasedon0 toc 1;}{\\*\\cs10 Default Paragraph Font;}}\r\n";
    // Paragraphs in a style named "toc 1" become links to #1-N, and paragraphs in "heading 1" get
    // anchors numbered in order, wrapping the first letter. The heading style's \b\fs28 gives bold
    // and size +1. A contents style with no heading style writes plain text, and a style above 300
    // adds none of its format.
    ExpectAll({
        {"contents entry links to the heading",
         "{\\rtf1" + styles +
             "\\pard\\plain\\s2 Intro\\par\r\n\\pard\\plain\\s2 More\\par\r\n"
             "\\pard\\plain\\s1 Intro\\par\r\n\\pard\\plain\\s1 More\\par\r\n"
             "\\pard\\plain Text\\par}",
         Lines({"<A HREF=\"#1-1\">Intro</A><BR>", "<A HREF=\"#1-2\">More</A><BR>",
                "<B><FONT SIZE=+1><A NAME=\"1-1\">I</A>ntro</FONT></B><BR>",
                "<B><FONT SIZE=+1><A NAME=\"1-2\">M</A>ore</FONT></B><BR>", "Text<BR>", ""})},
        {"a link is closed by the next control word", "{\\rtf1" + styles + "\\pard\\plain\\s2 In\\b tro\\par}",
         Lines({"<A HREF=\"#1-1\">In</A><B>tro</B><BR>", ""})},
        {"contents style without a heading style is plain", "{\\rtf1{\\stylesheet{\\s2 toc 1;}}\\s2 x\\par}",
         Lines({"x<BR>", ""})},
        {"style numbers above 300 insert nothing", "{\\rtf1{\\stylesheet{\\s400\\b big;}}\\s400 x}", Lines({"x"})},
    });
}

TEST(Conversion, Tables) {
    // A break comes before each table. \pard\pard after the last row closes the table, while a
    // single \pard followed by \intbl continues it. Open lists and character tags are closed
    // before the table starts, and list and picture groups after a table are read as they would be
    // anywhere else.
    ExpectAll({
        {"two by two",
         "{\\rtf1\\trowd\\cellx100\\cellx200 A\\cell B\\cell\\row\r\n"
         "\\trowd\\cellx100\\cellx200 C\\cell D\\cell\\row\r\n\\pard\\pard After\\par}",
         Lines({"<BR>",
                "<TABLE BORDER=2><TR><TD>A</TD><TD>B</TD></TR><TR><TD>C</TD><TD>D</TD></TR>"
                "</TABLE><BR>",
                "After<BR>", ""})},
        {"empty cells and a bold word", "{\\rtf1\\trowd \\cell\\cell{\\b x}\\cell\\row\\pard\\pard}",
         Lines({"<BR>",
                "<TABLE BORDER=2><TR><TD></TD><TD></TD><TD><B>x</B></TD></TR>"
                "</TABLE><BR>",
                ""})},
        {"list-number text in a cell", "{\\rtf1\\trowd {\\pntext 1.\\tab}x\\cell\\row\\pard\\pard}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>1." + kTab + "x</TD></TR></TABLE><BR>", ""})},
        {"paragraphs inside cells", "{\\rtf1\\trowd a\\par b\\cell c\\par d\\cell\\row\\pard\\pard}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>a<BR>", "b</TD><TD>c<BR>", "d</TD></TR></TABLE><BR>", ""})},
        {"the table goes on after a paragraph reset",
         "{\\rtf1\\trowd A\\cell\\row\\pard\\intbl\\trowd B\\cell\\row\\pard\\pard X\\par}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>A</TD></TR><TR><TD>B</TD></TR></TABLE><BR>", "X<BR>", ""})},
        {"last thing in the document", "{\\rtf1\\trowd A\\cell\\row\\pard\\par}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>A</TD></TR><BR>", ""})},
        {"open lists and tags are closed first",
         "{\\rtf1\\li300 {\\*\\pn\\pnlvlblt}\\b x\\trowd y\\cell\\row\\pard\\pard}",
         Lines({"<UL><UL><UL><LI type=disc><B>x</B></LI></UL></UL></UL><BR>",
                "<TABLE BORDER=2><TR><TD>y</TD></TR></TABLE><BR>", ""})},
        {"groups after a table are read again whole",
         "{\\rtf1\\trowd A\\cell\\row\\pard{\\*\\pn\\pnlvlblt}Item\\par\\pard "
         "{\\pict 00}Next\\par}",
         Lines({"<BR>", "<TABLE BORDER=2><TR><TD>A</TD></TR></TABLE><BR>", "<UL><LI type=disc>Item</LI></UL><P>",
                "[*** picture ***]<P>", "Next<BR>", ""})},
    });
}

TEST(Conversion, Errors) {
    const struct {
        std::string rtf;
        std::string message;
    } cases[] = {
        {"{\\rtf1 a\\'zq}", "\\'zq is not an escaped byte"},
        {"{\\rtf1 a\\'4\r\nb}", "\\' at the end of a line"},
        {"{\\rtf1{\\colortbl ;\\red1;}\\cf2 x}", "colour number 2 is past the end"},
    };
    for (const auto& c : cases) {
        // Starts as "old" to show that a failed conversion leaves the output empty, not unchanged.
        std::string html = "old";
        Converter converter;
        try {
            converter.RtfToHtml(c.rtf, html, {""});
            ADD_FAILURE() << c.rtf << " converted";
        } catch (const ConversionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(html, "");
    }
    // A colour table with no entries and a \cf1 throws IndexError, not the message checked above.
    EXPECT_THROW(Convert("{\\rtf1{\\colortbl ;}\\cf1 x}"), IndexError);
}

// One paragraph of 600 kB with format changes and no line break: cleaning the
// whole line buffer on every emit would take minutes; the work must stay in
// proportion to the input.
TEST(Conversion, LongParagraphTakesLinearTime) {
    // Time limits only mean something in an optimised build, so other builds skip this test.
    if (!test::TimingIsMeaningful()) GTEST_SKIP() << "time limits need an optimised build without sanitizers";
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\colortbl ;\\red9\\green9\\blue9;}\\f0\\fs20 ";
    while (rtf.size() < 600000) rtf += "word {\\b bold} \\cf1 grey\\cf0  K\\'e4se {\\f1 other} \\li300 ";
    rtf += "\\par}";
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{""}, {"optimize"}, {"optimize", "onlyDefiniteOpt"}}) {
        const auto start = std::chrono::steady_clock::now();
        const std::string html = Convert(rtf, options);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Ten seconds is far above linear work, yet well below the minutes a full re-clean on each
        // emit would take.
        EXPECT_LT(seconds, 10.0) << options.back();
        // Requiring output of at least half the input size guards against a fast run that lost the
        // text.
        EXPECT_GT(html.size(), rtf.size() / 2);
    }
}

// Groups passed over on one long line must not each search or copy the rest
// of the line: these lines took from 10 seconds to minutes that way.
TEST(Conversion, LongLineTakesLinearTime) {
    if (!test::TimingIsMeaningful()) GTEST_SKIP() << "time limits need an optimised build without sanitizers";
    // Reserves the full size so that building millions of bytes does not add copying to the timing
    // of the setup.
    const auto repeat = [](std::string_view part, std::size_t count) {
        std::string text;
        text.reserve(part.size() * count);
        for (std::size_t i = 0; i < count; ++i) text += part;
        return text;
    };
    // 100,000 font entries on one line, of which the text uses numbers 5 and 150.
    std::string fonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 100000; ++i) {
        fonts += "{\\f" + std::to_string(i) + "\\fnil F" + std::to_string(i) + ";}";
    }
    fonts += "}\\f5 x\\f150 y}";
    // The text of the page; how it is cut into lines does not matter here.
    const struct {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"skipped destinations", "{\\rtf1 " + repeat("{\\*\\foo x}y", 64000) + "}", std::string(64000, 'y')},
        {"font table", fonts, "<FONT FACE=\"F5\">x</FONT><FONT FACE=\"F150\">y</FONT>"},
        {"table rows", "{\\rtf1 " + repeat("\\trowd a\\cell\\row\\pard x\\par ", 250000) + "}",
         "<BR><TABLE BORDER=2>" + repeat("<TR><TD>a</TD></TR>", 250000) + "x<BR>"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        std::string html = Convert(c.rtf);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << c.name;
        // Removing CR and LF makes the comparison independent of where lines were cut.
        std::erase(html, '\r');
        std::erase(html, '\n');
        // EXPECT_TRUE with == avoids printing multi-megabyte strings on failure; only the first
        // 200 characters are shown.
        EXPECT_TRUE(html == c.text) << c.name << ": " << html.substr(0, 200);
    }
}

}  // namespace
}  // namespace dovrel::r2h
