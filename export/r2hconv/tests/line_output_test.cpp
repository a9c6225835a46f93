// Output lines and the clean-up passes, and the agreement of the fast
// clean-up with the literal one.
#include "export/r2hconv/line_output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "export/r2hconv/r2hconv.h"
#include "export/r2hconv/tests/test_util.h"

namespace dovrel::r2h {
namespace {

using test::Lines;

// These rules remove an empty list pair and a list closed and at once reopened; no two of them
// overlap, so their order cannot change the result.
const std::vector<std::string> kListRules = {"<UL></UL>", "</UL><UL>"};
// clang-format off
const std::vector<std::string> kOptimizeRules = {
    "<B></B>", "<I></I>", "<U></U>", "</B><B>", "</I><I>", "</U><U>", "<SUP></SUP>",
    "<SUB></SUB>", "<S></S>", "</SUP><SUP>", "</SUB><SUB>", "</S><S>", "<CENTER></CENTER>",
    "</CENTER><CENTER>", "<DIV ALIGN=right></DIV>", "</DIV><DIV ALIGN=right>", "<UL></UL>",
    "</UL><UL>", "<FONT COLOR=\"#FF0000\"></FONT>", "</FONT><FONT FACE=\"A\">",
    "<FONT FACE=\"A\"></FONT>", "<FONT SIZE=+1></FONT>", "<FONT SIZE=+0></FONT>"};
// clang-format on

std::string EmitAll(const std::vector<std::string>& pieces, const std::vector<std::string>& rules, CleanupMode mode) {
    // Runs one mode over the same pieces and rules, so each mode's output can be compared byte for
    // byte with the others'.
    LineOutput output(mode);
    output.SetRules(CleanupRules(rules));
    for (const std::string& piece : pieces) output.Emit(piece);
    return output.Finish();
}

TEST(CleanupRules, LiteralPassesFollowThePatternOrder) {
    // The two rules share the "</FONT>" in the middle, and whichever is applied first consumes it.
    const std::string text = "<FONT SIZE=+0></FONT><FONT FACE=\"A\">";
    // Merge first: "</FONT><FONT FACE=\"A\">" goes and "<FONT SIZE=+0>" is left. Size pair first:
    // "<FONT SIZE=+0></FONT>" goes and the face tag is left.
    EXPECT_EQ(CleanLiterally(text, CleanupRules({"</FONT><FONT FACE=\"A\">", "<FONT SIZE=+0></FONT>"})),
              "<FONT SIZE=+0>");
    EXPECT_EQ(CleanLiterally(text, CleanupRules({"<FONT SIZE=+0></FONT>", "</FONT><FONT FACE=\"A\">"})),
              "<FONT FACE=\"A\">");
    // A deletion that makes a new pair is caught by the next pass.
    EXPECT_EQ(CleanLiterally("<B><I><B></B></I></B>x", CleanupRules(kOptimizeRules)), "x");
}

TEST(CleanupRules, KnowsWhenTheOrderCannotMatter) {
    // Confluent reports whether the order of the rules can change the result. The list rules
    // cannot overlap each other. The optimize rules become order-dependent only through the face
    // merge, whose overlap with the size pair is shown above.
    EXPECT_TRUE(CleanupRules(kListRules).Confluent());
    std::vector<std::string> withoutMerge = kOptimizeRules;
    std::erase(withoutMerge, "</FONT><FONT FACE=\"A\">");
    EXPECT_TRUE(CleanupRules(withoutMerge).Confluent());
    EXPECT_FALSE(CleanupRules(kOptimizeRules).Confluent());
}

TEST(LineOutput, CutsAndKeepsTheBufferAsAppended) {
    const std::string x101(101, 'x');
    // Each case names a behaviour, gives the pieces passed to Emit one at a time, and gives the
    // expected lines. Read from the cases: a buffer without a cut stays uncleaned, a long buffer
    // is cut after a closing tag but not after a tag ending in L or A, and addresses become links
    // only in lines that are finished. The last line, left open, never becomes a link.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string lines;
    } cases[] = {
        {"P wins over an earlier BR", {"a<BR>b<P>c<BR>d"}, Lines({"a<BR>b<P>", "c<BR>", "d"})},
        {"short buffer stays uncleaned", {"<UL>", "</UL>", "x"}, Lines({"<UL></UL>x"})},
        {"cleaned buffer once cut", {"<UL>", "</UL>x<BR>y"}, Lines({"x<BR>", "y"})},
        {"long buffer cut after a closing tag", {x101, "</B>", "y"}, Lines({x101 + "</B>", "y"})},
        {"not after L", {x101, "<UL>", "y"}, Lines({x101 + "<UL>y"})},
        {"not after A", {x101, "</A>"}, Lines({x101 + "</A>"})},
        {"the cleaned text is what counts",
         {x101.substr(1), "<UL></UL>", "</B>"},
         Lines({x101.substr(1) + "</B>", ""})},
        {"links in finished lines only",
         {"http://a.b<BR>http://c.d"},
         Lines({"<A HREF=\"http://a.b\">http://a.b</A><BR>", "http://c.d"})},
    };
    for (const auto& c : cases) {
        for (const auto mode : {CleanupMode::kAuto, CleanupMode::kLiteral}) {
            // The auto mode must match the literal passes on every case, not only the expected
            // text.
            EXPECT_EQ(EmitAll(c.pieces, kListRules, mode), c.lines) << c.name;
        }
    }
}

// Random pieces of tags and text: the three modes must give the same bytes.
TEST(LineOutput, FastModesMatchTheLiteralPasses) {
    // clang-format off
    const std::vector<std::string> tokens = {
        "<B>", "</B>", "<I>", "</I>", "<UL>", "</UL>", "<CENTER>", "</CENTER>", "<S>", "</S>",
        "<SUP>", "</SUP>", "<FONT SIZE=+0>", "<FONT SIZE=+1>", "<FONT FACE=\"A\">",
        "<FONT COLOR=\"#FF0000\">", "</FONT>", "<BR>", "<P>", "a", "bc", "L>", "x y ",
        "http://q.r", ",", "<DIV ALIGN=right>", "</DIV>", "<", "P>", "B>", "/B>"};
    // clang-format on
    std::mt19937 random(20240611);
    // There are 400 rounds of 1 to 120 pieces, each made of 1 to 4 tokens. Tokens such as "<",
    // "P>", "B>" and "/B>" split tags across pieces, and "L>" makes tags ending in L. One piece in
    // ten is given 30 to 109 'w' characters in front, so buffers often pass the cut length.
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> pieces;
        const int count = 1 + static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i) {
            std::string piece;
            const int parts = 1 + static_cast<int>(random() % 4);
            for (int p = 0; p < parts; ++p) piece += tokens[random() % tokens.size()];
            if (random() % 10 == 0) piece = std::string(30 + random() % 80, 'w') + piece;
            pieces.push_back(piece);
        }
        // Both sets are run: the list rules cannot depend on order, and the optimize rules can.
        // The literal output is the reference for the other two modes.
        for (const auto* rules : {&kListRules, &kOptimizeRules}) {
            const std::string literal = EmitAll(pieces, *rules, CleanupMode::kLiteral);
            // The fixed seed makes a failing round repeatable, and the round number in the message
            // locates it.
            ASSERT_EQ(EmitAll(pieces, *rules, CleanupMode::kAuto), literal) << "round " << round;
            ASSERT_EQ(EmitAll(pieces, *rules, CleanupMode::kWindowed), literal) << "round " << round;
        }
    }
}

// Well-formed tags and text, as the converter writes them, under rules whose
// order matters: the tag replay must match the literal passes.
TEST(LineOutput, TagReplayMatchesTheLiteralPasses) {
    // clang-format off
    const std::vector<std::string> tags = {
        "<B>", "</B>", "<I>", "</I>", "<UL>", "</UL>", "<FONT SIZE=+0>", "<FONT SIZE=+1>",
        "<FONT FACE=\"A\">", "<FONT COLOR=\"#FF0000\">", "</FONT>", "<CENTER>", "</CENTER>",
        "<BR>", "<P>", "<LI type=disc>"};
    // clang-format on
    const std::vector<std::string> text = {"a", "bc", "x y ", "LL"};
    // Inserted at index 3, the face merge now comes before "</B><B>". Two rules are also repeated
    // at the end, so the replay must cope with duplicate rules and a changed order.
    std::vector<std::string> doubled = kOptimizeRules;
    doubled.insert(doubled.begin() + 3, "</FONT><FONT FACE=\"A\">");
    doubled.push_back("<B></B>");
    doubled.push_back("<FONT SIZE=+0></FONT>");
    std::mt19937 random(99);
    // Counts runs in which the output switched to tag replay at some emit. There are 600 rounds
    // with two rule sets, 1200 runs in all, and more than 600 must replay. Without this count, a
    // replay that never starts would pass unnoticed.
    int replayed = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<std::string> pieces;
        const int count = 1 + static_cast<int>(random() % 300);
        // A token is text with a chance of 1 in textOdds, between 1 in 2 and 1 in 31, so some
        // rounds are half text and others almost all tags.
        const unsigned textOdds = 2 + random() % 30;
        for (int i = 0; i < count; ++i) {
            std::string piece;
            const int parts = 1 + static_cast<int>(random() % 4);
            for (int p = 0; p < parts; ++p) {
                piece += random() % textOdds == 0 ? text[random() % text.size()] : tags[random() % tags.size()];
            }
            pieces.push_back(piece);
        }
        const std::vector<std::string>* ruleSets[] = {&kOptimizeRules, &doubled};
        for (const std::vector<std::string>* rules : ruleSets) {
            LineOutput output(CleanupMode::kAuto);
            output.SetRules(CleanupRules(*rules));
            bool replaying = false;
            for (const std::string& piece : pieces) {
                output.Emit(piece);
                // Once seen, replay stays counted for the run even if later emits leave it.
                replaying = replaying || output.ReplayingTags();
            }
            replayed += replaying ? 1 : 0;
            ASSERT_EQ(output.Finish(), EmitAll(pieces, *rules, CleanupMode::kLiteral)) << "round " << round;
        }
    }
    EXPECT_GT(replayed, 600);
}

// The same through the whole converter, on random documents.
TEST(LineOutput, ConverterModesAgreeOnRandomDocuments) {
    // clang-format off
    const std::vector<std::string> fragments = {
        "{", "}", "{", "}", "\\b ", "\\b0 ", "\\i ", "\\ul ", "\\ulnone ", "\\strike ", "\\super ",
        "\\nosupersub ", "\\v ", "\\v0 ", "\\plain ", "\\f0 ", "\\f1 ", "\\fs20 ", "\\fs24 ",
        "\\cf1 ", "\\cf2 ", "\\cf0 ", "\\qc ", "\\qr ", "\\pard ", "\\par ", "\\line ",
        "\\li300 ", "\\li900 ", "\\fi-300 ", "word ", "x", "y", "\\'e4", "\\tab ",
        "{\\*\\pn\\pnlvlblt}", "{\\*\\bkmkstart a}", "{\\pict 00}", "http://e.org/x ",
        "\\trowd ", "\\cell ", "\\row ", "\\intbl ", "\\s1 ", "\\s2 ", "\r\n", "\\caps ",
        "{\\v\\b h}", "{\\v\\cf1 h}", "{\\v\\f0 h}", "{\\v\\fs24 h}"};
    // clang-format on
    const std::string header =
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\colortbl ;\\red255\\green0\\blue0;"
        "\\red0\\green0\\blue255;}{\\stylesheet{\\s1\\b\\fs28 heading 1;}{\\s2 toc 1;}}\r\n";
    // Each option set is run in every mode. Both "onlyDefiniteOpt" and "noFonts" change which
    // clean-up rules apply.
    const std::vector<std::vector<std::string>> optionSets = {
        {""}, {"optimize"}, {"optimize", "onlyDefiniteOpt"}, {"optimize", "noFonts"}};
    // Each document is the fixed header, which defines fonts 0 and 1, colours 1 and 2 and styles 1
    // and 2, followed by 20 to 319 random fragments. Braces may be unbalanced, and every \cfN
    // fragment names a colour the header defines.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string rtf = header;
        const int count = 20 + static_cast<int>(random() % 300);
        for (int i = 0; i < count; ++i) rtf += fragments[random() % fragments.size()];
        for (const auto& options : optionSets) {
            std::string expected;
            Converter(CleanupMode::kLiteral).RtfToHtml(rtf, expected, options);
            for (const auto mode : {CleanupMode::kAuto, CleanupMode::kWindowed}) {
                std::string html;
                Converter(mode).RtfToHtml(rtf, html, options);
                // The last option names the set in the message; for the default set it is empty.
                ASSERT_EQ(html, expected) << "round " << round << " " << options.back();
            }
        }
    }
}

}  // namespace
}  // namespace dovrel::r2h
