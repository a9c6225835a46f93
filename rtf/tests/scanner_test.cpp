#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/code_pages.h"
#include "rtf/keywords.h"
#include "rtf/scanner.h"

namespace dovrel::rtf {
namespace {

// Writes down what the scanner hands over, one event a line. Groups whose
// first word is "skip" are skipped, those whose first word is "hex" are
// hexadecimal data; "\uN" takes the group's fallback count from "\ucN".
class Recorder {
public:
    // scanner_ is declared first, so it is built before modes_, skips_ and events_ exist; the
    // Scanner constructor must not call back into the recorder.
    explicit Recorder(std::string_view input) : scanner_(input, *this) {}

    std::string Run() {
        scanner_.Run();
        return events_;
    }

    // The mode of the innermost group; the bottom entry, kText, stands for text outside every
    // group.
    GroupMode Mode() const { return modes_.back(); }
    void OpenGroup() {
        modes_.push_back(modes_.back());
        skips_.push_back(skips_.back());
        events_ += "{";
    }
    void CloseGroup() {
        modes_.pop_back();
        skips_.pop_back();
        events_ += "}";
    }
    // "skip" and "hex" change the group's mode before the word is recorded, so the word still
    // shows as [skip] or [hex] and only what follows it is read differently.
    void Word(std::string_view name, bool hasParameter, int parameter) {
        if (name == "skip") modes_.back() = GroupMode::kSkip;
        if (name == "hex") modes_.back() = GroupMode::kHexData;
        const Keyword::Kind kind = Classify(name);
        if (kind == Keyword::kUnicodeSkip) {
            scanner_.Unicode(kind, hasParameter, parameter, skips_.back());
        } else if (kind == Keyword::kUnicode) {
            events_ += "[U+" + std::to_string(scanner_.Unicode(kind, hasParameter, parameter, skips_.back())) + "]";
            return;
        }
        events_ += "[";
        // An asterisk marks a word that follows "\*", as in [*unknown].
        if (scanner_.DestinationMarked()) events_ += "*";
        events_ += std::string(name);
        if (hasParameter) events_ += std::to_string(parameter);
        events_ += "]";
    }
    void Text(std::string_view run) { events_ += "<" + std::string(run) + ">"; }
    // The byte is widened as unsigned, so "\'e9" shows as '233 and not as a negative number.
    void Byte(char byte) { events_ += "'" + std::to_string(static_cast<unsigned char>(byte)); }
    void Character(char32_t character) { events_ += "#" + std::to_string(static_cast<unsigned>(character)); }
    void HexCharacter(char c) { events_ += std::string("h") + c; }
    void Binary(std::string_view data) { events_ += "bin(" + std::string(data) + ")"; }
    void Finish() { events_ += "."; }

private:
    Scanner<Recorder> scanner_;
    std::vector<GroupMode> modes_{GroupMode::kText};
    std::vector<int> skips_{1};
    std::string events_;
};

TEST(Scanner, HandsOverTheSyntax) {
    struct Case {
        const char* input;
        const char* events;
    };
    // Tokens: braces for groups, [word] with its parameter, <text>, 'byte, #character, h and a hex
    // digit, bin(data), and a final dot from Finish. A parameter too large for an int is clamped,
    // as 99999999999 becoming 2147483647; text after the outer group closes is not reported, and
    // unclosed groups are closed at the end.
    const Case cases[] = {
        {R"({\rtf1 Hello\par world})", "{[rtf1]<Hello>[par]<world>."},
        {"{\\rtf1 a\r\nb\\\r\nc}", "{[rtf1]<a><b>[par]<c>."},
        {R"({\rtf1\fs-20 \fsx99999999999 x})", "{[rtf1][fs-20][fsx2147483647]<x>."},
        {R"({\rtf1 \'e9\'4\'zz\\\{\}\~\_\-})", "{[rtf1]'233<zz>'92'123'125#160#8209."},
        {R"({\rtf1{\*\unknown a}{\b b}})", "{[rtf1]{[*unknown]<a>}{[b]<b>}."},
        {R"({\rtf1 \u8364?x\uc2\u-4000 ab\u1 \'80c})", "{[rtf1][U+8364]<x>[uc2][U+61536]<>[U+1]<>."},
        {R"({\rtf1 \u1 \bin2 xyz})", "{[rtf1][U+1]bin(xy)<z>."},
        {R"({\rtf1 \u1 {x}y})", "{[rtf1][U+1]{<x>}<y>."},
        {R"({\rtf1 \bin3 a}b c})", "{[rtf1]bin(a}b)< c>."},
        {R"({\rtf1 {\skip a{b}\bin2 }}c}d})", "{[rtf1]{[skip]}<d>."},
        {R"({\rtf1 {\hex 0a\b 1}x})", "{[rtf1]{[hex]h0ha[b]h1}<x>."},
        {R"({\rtf1 a} after)", "{[rtf1]<a>."},
        {R"({\rtf1 {{open)", "{[rtf1]{{<open>}}."},
        {R"({\rtf1 x\)", "{[rtf1]<x>."},
    };
    // Each case gets a new recorder, and the input is printed with any failure.
    for (const Case& c : cases) EXPECT_EQ(Recorder(c.input).Run(), c.events) << c.input;
}

TEST(Scanner, ReadsGroupsPastTheDepthLimitAsTheGroupAtIt) {
    // Two thousand nested groups go far past kMaxGroupDepth. The expected output holds
    // kMaxGroupDepth - 1 opening braces in all, the outer one included, so groups past the limit
    // add none and x is text of the deepest group kept; after x only the kMaxGroupDepth - 2 inner
    // closes appear, leaving the outer group open for y.
    const std::string deep = "{\\rtf1 " + std::string(2000, '{') + "x" + std::string(2000, '}') + "y}";
    const std::string events = Recorder(deep).Run();
    EXPECT_EQ(std::count(events.begin(), events.end(), '{'), static_cast<long>(kMaxGroupDepth - 1));
    EXPECT_TRUE(events.ends_with("<x>" + std::string(kMaxGroupDepth - 2, '}') + "<y>."));
}

// Each name maps to one kind and an unknown name to kUnknown; CharacterOf gives the character a
// symbol word stands for and 0 for a word that stands for none.
TEST(Keywords, NameEachWordOnce) {
    EXPECT_EQ(Classify("par"), Keyword::kPar);
    EXPECT_EQ(Classify("fldrslt"), Keyword::kField);
    EXPECT_EQ(Classify("nosuchword"), Keyword::kUnknown);
    EXPECT_EQ(CharacterOf(Keyword::kLine), u'\u2028');
    EXPECT_EQ(CharacterOf(Keyword::kEmDash), u'\u2014');
    EXPECT_EQ(CharacterOf(Keyword::kPar), 0);
}

// All 256 bytes map to a character that maps back to the same byte; a character outside the table
// gives -1.
TEST(CodePages, EveryWindows1252ByteReadsBackAsItself) {
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(Cp1252ByteOf(Cp1252ToUnicode(static_cast<unsigned char>(byte))), byte) << byte;
    }
    EXPECT_EQ(Cp1252ToUnicode(0x80), u'\u20AC');
    EXPECT_EQ(Cp1252ByteOf(U'\u2122'), 0x99);
    EXPECT_EQ(Cp1252ByteOf(U'\u0100'), -1);
    EXPECT_EQ(Cp1252ByteOf(U'\U0001F600'), -1);
}

// These characters map back to their own byte by default and to -1 with kNone, while characters
// with a byte of their own are unaffected by kNone.
TEST(CodePages, UnassignedBytesCanBeLeftWithoutCharacters) {
    constexpr auto kNone = Cp1252Unassigned::kNone;
    for (const char32_t control : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(Cp1252ByteOf(control), static_cast<int>(control));
        EXPECT_EQ(Cp1252ByteOf(control, kNone), -1);
    }
    EXPECT_EQ(Cp1252ByteOf(U'\u20AC', kNone), 0x80);
    EXPECT_EQ(Cp1252ByteOf(U'\u00E9', kNone), 0xE9);
}

}  // namespace
}  // namespace dovrel::rtf
