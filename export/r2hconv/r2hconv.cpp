#include "export/r2hconv/r2hconv.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <utility>

#include "export/r2hconv/format.h"
#include "export/r2hconv/style_codes.h"
#include "export/r2hconv/tbr_mem_file.h"
#include "rtf/code_pages.h"

namespace dovrel::r2h {

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr int kLevels = 9;
constexpr int kMaxStyle = 300;
constexpr std::int64_t kMaxIndentLevel = 20;
constexpr std::int64_t kIndentStep = 285;  // twips between two list levels
// More "{" than this inside a table keep the table format as it is.
constexpr std::size_t kMaxTableSavedFormats = 20;
// A style's codes are read again wherever the style is applied; real style
// sheets stay far below these sizes, and the limits keep a hostile document
// from multiplying its own length.
constexpr std::size_t kMaxStyleCodesRead = 2048;
constexpr std::size_t kMaxStyleCodesStored = 512;

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLower(c) || IsDigit(c) || c == '-'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// A control word's number: an optional "-" and digits, within the signed
// 32-bit range; anything else gives `fallback`.
std::int32_t ParseNumber(std::string_view text, std::int32_t fallback) {
    if (text.empty()) return fallback;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size()) return fallback;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return fallback;
    }
    std::int64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return fallback;
    }
    if (start == 1) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return fallback;
    }
    return static_cast<std::int32_t>(value);
}

// Whether `text` is an optional "-" and one or more digits.
bool IsNumberText(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

// The character a "\uN" stands for: N is a signed 16-bit value (a negative N
// means N + 65536); a value up to the last Unicode character is taken as it
// is. Anything else is the replacement character.
std::uint32_t CodePoint(std::int32_t value) {
    if (value < -32768 || value > 0x10FFFF) return kReplacementCharacter;
    return static_cast<std::uint32_t>(value < 0 ? value + 65536 : value);
}

bool IsHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The Windows-1252 byte for a character, or -1 when the code page lacks it.
// The five bytes the code page leaves unassigned stand for the C1 controls
// of the same value.
int CodePageByte(std::uint32_t c) { return rtf::Cp1252ByteOf(c); }

std::string_view LeadingDigits(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && IsDigit(text[end])) ++end;
    return text.substr(0, end);
}

void AppendEscaped(std::string& out, std::string_view text, bool quotes) {
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"':
            if (quotes) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

// The last digit 1 to 9 of `name` from index `from` on, or 0.
int LastLevelDigit(std::string_view name, std::size_t from) {
    int level = 0;
    for (std::size_t i = from; i < name.size(); ++i) {
        if (name[i] >= '1' && name[i] <= '9') level = name[i] - '0';
    }
    return level;
}

std::string_view SizeTag(std::int32_t points) {
    if (points == 12) return "<FONT SIZE=+0>";
    if (points <= 8) return "<FONT SIZE=-2>";
    if (points <= 11) return "<FONT SIZE=-1>";
    if (points <= 15) return "<FONT SIZE=+1>";
    if (points <= 20) return "<FONT SIZE=+2>";
    if (points <= 28) return "<FONT SIZE=+3>";
    return "<FONT SIZE=+4>";
}

// The control words with a meaning of their own, looked up once per word.
enum class Word {
    kOther,
    kFontTable,
    kColourTable,
    kStyleSheet,
    kRowDefaults,
    kPlain,
    kParagraphDefaults,
    kSectionDefaults,  // as "pard", but never ends a table
    kParagraph,
    kLine,
    kPage,
    kTab,
    kEmDash,
    kEnDash,
    kEmSpace,
    kEnSpace,
    kQuote,
    kDoubleQuote,
    kHidden,
    kHiddenOff,
    kCaps,
    kCapsOff,
    kCentre,
    kRight,
    kBold,
    kBoldOff,
    kItalic,
    kItalicOff,
    kUnderline,
    kUnderlineOff,
    kSuper,
    kSub,
    kNoSuperSub,
    kStrike,
    kStrikeOff,
    kCell,
    kRow,
    kInTable,
    kWidowControl,
    // Group-skipping words: the first set everywhere, the second only
    // outside tables, the third only inside them.
    kSkip,
    kSkipPicture,
    kSkipOutsideTables,
    kSkipInTables,
};

Word Classify(std::string_view word) {
    static const std::unordered_map<std::string_view, Word> kWords = {
        {"fonttbl", Word::kFontTable},
        {"colortbl", Word::kColourTable},
        {"stylesheet", Word::kStyleSheet},
        {"trowd", Word::kRowDefaults},
        {"plain", Word::kPlain},
        {"pard", Word::kParagraphDefaults},
        {"sectd", Word::kSectionDefaults},
        {"par", Word::kParagraph},
        {"sect", Word::kParagraph},
        {"line", Word::kLine},
        {"page", Word::kPage},
        {"tab", Word::kTab},
        {"emdash", Word::kEmDash},
        {"endash", Word::kEnDash},
        {"emspace", Word::kEmSpace},
        {"enspace", Word::kEnSpace},
        {"lquote", Word::kQuote},
        {"rquote", Word::kQuote},
        {"ldblquote", Word::kDoubleQuote},
        {"rdblquote", Word::kDoubleQuote},
        {"v", Word::kHidden},
        {"v0", Word::kHiddenOff},
        {"caps", Word::kCaps},
        {"caps0", Word::kCapsOff},
        {"qc", Word::kCentre},
        {"qr", Word::kRight},
        {"b", Word::kBold},
        {"b0", Word::kBoldOff},
        {"i", Word::kItalic},
        {"i0", Word::kItalicOff},
        {"ul", Word::kUnderline},
        {"uld", Word::kUnderline},
        {"uldash", Word::kUnderline},
        {"uldashd", Word::kUnderline},
        {"uldashdd", Word::kUnderline},
        {"uldb", Word::kUnderline},
        {"ulth", Word::kUnderline},
        {"ulwave", Word::kUnderline},
        {"ulnone", Word::kUnderlineOff},
        {"ul0", Word::kUnderlineOff},
        {"super", Word::kSuper},
        {"sub", Word::kSub},
        {"nosupersub", Word::kNoSuperSub},
        {"strike", Word::kStrike},
        {"strikedl", Word::kStrike},
        {"strike0", Word::kStrikeOff},
        {"strikedl0", Word::kStrikeOff},
        {"cell", Word::kCell},
        {"row", Word::kRow},
        {"intbl", Word::kInTable},
        {"widctlpar", Word::kWidowControl},
        {"bkmkstart", Word::kSkip},
        {"bkmkend", Word::kSkip},
        {"filetbl", Word::kSkip},
        {"footer", Word::kSkip},
        {"footerf", Word::kSkip},
        {"footnote", Word::kSkip},
        {"header", Word::kSkip},
        {"headerf", Word::kSkip},
        {"levelnumbers", Word::kSkip},
        {"leveltext", Word::kSkip},
        {"list", Word::kSkip},
        {"listlevel", Word::kSkip},
        {"listname", Word::kSkip},
        {"listoverridetable", Word::kSkip},
        {"listtable", Word::kSkip},
        {"revtbl", Word::kSkip},
        {"sp", Word::kSkip},
        {"template", Word::kSkip},
        {"pict", Word::kSkipPicture},
        {"info", Word::kSkipOutsideTables},
        {"pntext", Word::kSkipOutsideTables},
        {"pntxta", Word::kSkipInTables},
        {"pntxtb", Word::kSkipInTables},
    };
    const auto found = kWords.find(word);
    return found == kWords.end() ? Word::kOther : found->second;
}

bool SkipsGroup(Word kind) {
    return kind == Word::kSkip || kind == Word::kSkipPicture || kind == Word::kSkipOutsideTables;
}

// Inside a table "info" and "pntext" are read as text, while the list-number
// texts are skipped.
bool SkipsGroupInTable(Word kind) {
    return kind == Word::kSkip || kind == Word::kSkipPicture || kind == Word::kSkipInTables;
}

bool IsNumberingStyle(std::string_view word) {
    static constexpr std::string_view kWords[] = {"pndec",   "pncard", "pnucltr", "pnucrm",
                                                  "pnlcltr", "pnlcrm", "pnord",   "pnordt"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

}  // namespace

// The state of one conversion. The font table and pattern list live in the
// Converter and outlast the run.
class ConversionRun {
public:
    ConversionRun(Converter& owner, const std::vector<std::string>& options);
    std::string Run(std::string_view rtf);

private:
    struct Style {
        std::string name;
        std::string codes;
    };
    struct SavedFormat {
        Format format;
        std::size_t repeat = 0;  // further groups opened with the same format
    };

    // Reading.
    bool EnsureText();
    std::size_t FetchLine();
    bool HaveChar(std::size_t index);
    bool StartsAt(std::size_t index, std::string_view text);
    std::size_t FindAny(std::size_t from, std::string_view chars);
    void ReadWord();
    std::size_t FallbackEnd(std::size_t from, std::int32_t count);
    [[noreturn]] void Fail(const std::string& what) const;

    // Groups.
    void ReadGroup(Format& format);
    void EndGroup(Format& format, std::vector<SavedFormat>& saved);
    bool ControlSymbol(const Format& format);
    void GroupControlWord(Format& format);
    void Destination(const Format& format);
    void SkipGroup();
    std::size_t SkipBinary();
    std::size_t FindBinary(std::size_t from);
    bool UnicodeWord(Format& format, bool writeListItems);
    std::uint32_t JoinLowSurrogate(std::uint32_t high, std::int32_t skip);

    // Output.
    void Out(std::string_view html);
    void EmitRender(std::string_view unit, const Format& format);
    void EmitCharacter(std::uint32_t c, const Format& format);
    void RenderText(std::string_view unit, const Format& format, std::string& out);
    void RenderEscapedByte(std::string_view unit, const Format& format, std::string& out);
    std::string CloseTags();
    void OpenTags(const Format& format, std::string& out);
    const std::string& FontName(std::int32_t number) const;
    void HandleControlWord(std::string_view word, Word kind, Format& format, std::string& out);
    void EndParagraph(const Format& format, std::string& out);
    void UpdateRules();

    // Fonts, colours, styles and lists.
    void ReadFontTable();
    void ReadColourTable();
    void ReadStyleSheet();
    void ReadStyleDefinition();
    void StoreStyleName(std::int32_t number, bool numbered, const std::string& name);
    void ApplyStyle(std::string_view word);
    void ReadListNumbering(const Format& format);
    void WritePendingListItems(const Format& format);
    void Indent(std::int32_t amount, std::string& out);
    void ResetParagraphState();
    void CloseLists();
    void CloseTocLink();

    // Tables.
    class TableReader;
    void ReadTable(std::int32_t unicodeSkip);

    Converter& owner_;
    bool noFonts_ = false;
    bool optimize_ = false;
    bool onlyDefiniteOpt_ = false;

    TbrMemFile file_;
    std::string text_;     // the current text
    std::size_t pos_ = 0;  // reading position in it
    bool inputEnded_ = false;
    bool hold_ = false;  // table look-ahead: keep the text and append lines
    std::string word_;   // the control word last read
    std::size_t afterWord_ = 0;
    // Counts changes of the current text, so that answers found in it can be
    // kept until it changes.
    std::uint64_t textVersion_ = 0;
    std::uint64_t binaryVersion_ = 0;
    std::size_t binaryFrom_ = kNone;
    std::size_t binaryAt_ = kNone;

    LineOutput out_;
    bool routeToCell_ = false;  // table: output goes to the cell buffer
    std::string cell_;
    std::string scratch_;
    bool formatChanged_ = false;
    bool paragraphStart_ = true;
    std::vector<std::string_view> tagStack_;  // close tags, top last

    std::vector<std::string> colourList_;
    std::vector<Style> styleTable_ = std::vector<Style>(kMaxStyle + 1);
    int tocStyle_[kLevels + 1];
    int headingStyle_[kLevels + 1];
    int tocCount_[kLevels + 1] = {};
    int headingCount_[kLevels + 1] = {};

    bool bulletList_ = false;
    bool bulletPending_ = false;
    bool bulletGroup_ = false;
    bool numberedBody_ = false;
    bool numbered_ = false;
    std::int64_t numberCounter_ = -1;
    std::string numberBefore_;
    std::string numberAfter_;
    std::string pendingNumber_;
    std::int64_t openLists_ = 0;
    std::int64_t indentTotal_ = 0;
    bool firstIndent_ = true;
    bool bookmarkBreak_ = false;
    bool tocParagraph_ = false;
    bool tocLinkPending_ = false;
    bool tocLinkOpen_ = false;
    int tocLevel_ = 0;
    int headingLevel_ = 0;
    bool anchorPending_ = false;
};

ConversionRun::ConversionRun(Converter& owner, const std::vector<std::string>& options)
    : owner_(owner),
      out_(owner.mode_) {
    for (const std::string& option : options) {
        if (option == kOptionNoFonts) noFonts_ = true;
        if (option == kOptionOptimize) optimize_ = true;
        if (option == kOptionOnlyDefiniteOpt) onlyDefiniteOpt_ = true;
    }
    std::fill(std::begin(tocStyle_), std::end(tocStyle_), -1);
    std::fill(std::begin(headingStyle_), std::end(headingStyle_), -1);
}

std::string ConversionRun::Run(std::string_view rtf) {
    if (optimize_) {
        owner_.patternList_ = {"<FONT SIZE=-2></FONT>", "<FONT SIZE=-1></FONT>", "<FONT SIZE=+0></FONT>",
                               "<FONT SIZE=+1></FONT>", "<FONT SIZE=+2></FONT>", "<FONT SIZE=+3></FONT>",
                               "<FONT SIZE=+4></FONT>"};
    }
    UpdateRules();
    // Editor documents give a little over twice their size in HTML; room
    // reserved and never written costs no memory, a reallocation copies it all.
    out_.Reserve(rtf.size() * 5 / 2 + 4096);
    file_.Load(rtf);
    text_.assign(file_.NextLine());
    ++textVersion_;
    pos_ = 0;
    inputEnded_ = file_.AtEnd();

    Format base;
    ReadGroup(base);
    std::string closing = CloseTags();
    if (base.alignRight) closing += "</DIV>";
    if (base.alignCentre) closing += "</CENTER>";
    Out(closing);
    CloseLists();
    return out_.Finish();
}

void ConversionRun::UpdateRules() {
    std::vector<std::string> ordered;
    if (optimize_) {
        ordered = {"<B></B>",
                   "<I></I>",
                   "<U></U>",
                   "</B><B>",
                   "</I><I>",
                   "</U><U>",
                   "<SUP></SUP>",
                   "<SUB></SUB>",
                   "<S></S>",
                   "</SUP><SUP>",
                   "</SUB><SUB>",
                   "</S><S>",
                   "<CENTER></CENTER>",
                   "</CENTER><CENTER>",
                   "<DIV ALIGN=right></DIV>",
                   "</DIV><DIV ALIGN=right>"};
    }
    ordered.emplace_back("<UL></UL>");
    ordered.emplace_back("</UL><UL>");
    if (optimize_) {
        ordered.insert(ordered.end(), owner_.patternList_.rbegin(), owner_.patternList_.rend());
    }
    out_.SetRules(CleanupRules(std::move(ordered)));
}

// Makes sure there is a character at pos_, fetching lines as needed; false
// once the input is used up.
bool ConversionRun::EnsureText() {
    while (pos_ >= text_.size()) {
        if (inputEnded_) return false;
        FetchLine();
    }
    return true;
}

// The next line replaces the current text, or is appended to it while the
// table reader holds the text for reading again. Returns where it starts.
std::size_t ConversionRun::FetchLine() {
    const std::string_view line = file_.NextLine();
    inputEnded_ = file_.AtEnd();
    ++textVersion_;
    if (hold_) {
        const std::size_t start = text_.size();
        text_.append(line);
        return start;
    }
    text_.assign(line);
    pos_ = 0;
    return 0;
}

// The table readers join lines until what they look for is in the text.
bool ConversionRun::HaveChar(std::size_t index) {
    while (index >= text_.size()) {
        if (inputEnded_) return false;
        text_.append(file_.NextLine());
        inputEnded_ = file_.AtEnd();
        ++textVersion_;
    }
    return true;
}

bool ConversionRun::StartsAt(std::size_t index, std::string_view text) {
    if (!HaveChar(index + text.size() - 1)) return false;
    return text_.compare(index, text.size(), text) == 0;
}

std::size_t ConversionRun::FindAny(std::size_t from, std::string_view chars) {
    for (;;) {
        const std::size_t at = text_.find_first_of(chars, from);
        if (at != kNone) return at;
        from = std::max(from, text_.size());
        if (inputEnded_) return kNone;
        text_.append(file_.NextLine());
        inputEnded_ = file_.AtEnd();
        ++textVersion_;
    }
}

// At a backslash followed by a lower-case letter: reads the word (letters,
// digits and "-") and the one space that belongs to it.
void ConversionRun::ReadWord() {
    std::size_t end = pos_ + 1;
    while (end < text_.size() && IsWordChar(text_[end])) ++end;
    word_.assign(text_, pos_ + 1, end - pos_ - 1);
    afterWord_ = end;
    if (end < text_.size() && text_[end] == ' ') ++end;
    pos_ = end;
}

// Passes over up to `count` fallback characters from `from` and returns
// where they end. A "\'hh" or another control symbol counts as one
// character; a brace or a control word ends them early.
std::size_t ConversionRun::FallbackEnd(std::size_t from, std::int32_t count) {
    std::size_t at = from;
    for (; count > 0 && HaveChar(at); --count) {
        const char c = text_[at];
        if (c == '{' || c == '}') break;
        if (c != '\\') {
            ++at;
            continue;
        }
        if (!HaveChar(at + 1)) {
            ++at;
            continue;
        }
        const char next = text_[at + 1];
        if (IsLower(next) || next == '*') break;
        at += 2;
        if (next == '\'') at = HaveChar(at + 1) ? at + 2 : text_.size();
    }
    return at;
}

void ConversionRun::Fail(const std::string& what) const {
    throw ConversionError(what + " (input line " + std::to_string(file_.LineNumber()) + ")");
}

// Reads groups until the "}" that closes the group it was called for, or the
// end of the input. Nested groups are kept on an explicit stack, so no input
// can exhaust the call stack.
void ConversionRun::ReadGroup(Format& format) {
    std::vector<SavedFormat> saved;
    for (;;) {
        if (!EnsureText()) {
            while (!saved.empty()) EndGroup(format, saved);
            return;
        }
        const char c = text_[pos_];
        if (c == '\\') {
            if (!ControlSymbol(format)) {
                if (text_[pos_ + 1] == '*') {
                    Destination(format);
                } else {
                    GroupControlWord(format);
                }
            }
        } else if (c == '{') {
            ++pos_;
            CloseTocLink();
            if (!saved.empty() && saved.back().format == format) {
                ++saved.back().repeat;
            } else {
                saved.push_back({format, 0});
            }
        } else if (c == '}') {
            ++pos_;
            CloseTocLink();
            if (saved.empty()) return;
            EndGroup(format, saved);
        } else {
            ++pos_;
            WritePendingListItems(format);
            EmitRender(std::string_view(&c, 1), format);
        }
    }
}

void ConversionRun::EndGroup(Format& format, std::vector<SavedFormat>& saved) {
    SavedFormat& top = saved.back();
    if (format.DiffersFrom(top.format)) {
        Out(CloseTags());
        formatChanged_ = true;
    }
    format = top.format;
    if (top.repeat > 0) {
        --top.repeat;
    } else {
        saved.pop_back();
    }
}

// At a backslash: handles what the group reader and the table reader treat
// alike (escaped characters and bytes, special characters, unknown symbols).
// Returns false, without moving, for a destination "\*" or a control word.
bool ConversionRun::ControlSymbol(const Format& format) {
    if (pos_ + 1 >= text_.size()) {
        ++pos_;  // a backslash at the end of the text means nothing
        return true;
    }
    const char c = text_[pos_ + 1];
    if (IsLower(c) || c == '*') return false;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        pos_ += 2;
        if (!format.hidden) EmitRender(std::string_view(&c, 1), format);
        return true;
    case '~':
        pos_ += 2;
        if (!format.hidden) EmitRender("&nbsp;", format);
        return true;
    case '_':
        pos_ += 2;
        if (!format.hidden) EmitRender("-", format);
        return true;
    case '\'': {
        pos_ += 2;
        if (text_.size() - pos_ < 2) {
            if (!format.hidden) {
                Fail(
                    "Cannot convert the text: \\' at the end of a line is not followed by "
                    "two hexadecimal digits");
            }
            const std::string unit = text_.substr(pos_);
            pos_ = text_.size();
            EmitRender(unit, format);
            return true;
        }
        const char unit[2] = {text_[pos_], text_[pos_ + 1]};
        pos_ += 2;
        EmitRender(std::string_view(unit, 2), format);
        return true;
    }
    default: pos_ += 2; return true;
    }
}

void ConversionRun::GroupControlWord(Format& format) {
    ReadWord();
    const Word kind = Classify(word_);
    switch (kind) {
    case Word::kFontTable:
        pos_ = afterWord_;
        ReadFontTable();
        return;
    case Word::kColourTable:
        pos_ = afterWord_;
        ReadColourTable();
        return;
    case Word::kStyleSheet:
        pos_ = afterWord_;
        ReadStyleSheet();
        return;
    case Word::kRowDefaults:
        Out(CloseTags());
        CloseLists();
        ReadTable(format.unicodeSkip);
        return;
    default: break;
    }
    if (word_.size() > 1 && word_[0] == 's' && IsDigit(word_[1])) {
        const std::string word = word_;
        ApplyStyle(word);
    } else if (SkipsGroup(kind)) {
        SkipGroup();
        if (kind == Word::kSkipPicture) EmitRender("&pict;", format);
    } else if (UnicodeWord(format, true)) {
        // A character of the text: it keeps a link open.
    } else {
        CloseTocLink();
        const std::string word = word_;
        std::string result;
        HandleControlWord(word, kind, format, result);
        Out(result);
    }
}

void ConversionRun::Destination(const Format& format) {
    pos_ += 2;
    // Only a control word names the destination: "{\*bkmkstart x}" is a
    // group like any other unknown one.
    if (!HaveChar(pos_) || text_[pos_] != '\\') {
        SkipGroup();
        return;
    }
    const std::size_t at = pos_ + 1;
    const bool haveThird = HaveChar(at + 2);
    if (StartsAt(at, "pn") && (!haveThird || text_[at + 2] == ' ' || text_[at + 2] == '\\')) {
        pos_ = at;
        ReadListNumbering(format);
        return;
    }
    if (StartsAt(at, "bkmk") && !bookmarkBreak_) {
        Out("<P>");
        bookmarkBreak_ = true;
    }
    SkipGroup();
}

// Consumes the rest of the group being read and leaves the text at its
// closing "}". Braces count as they stand, escaped or not; binary data after
// "\bin" and a count is passed over by count.
void ConversionRun::SkipGroup() {
    std::int64_t depth = 0;
    std::size_t binAt = FindBinary(pos_);
    for (;;) {
        if (pos_ >= text_.size()) {
            if (inputEnded_) return;
            const std::size_t lineStart = FetchLine();
            binAt = text_.find("\\bin", lineStart);
            continue;
        }
        if (pos_ == binAt) {
            binAt = SkipBinary();
            continue;
        }
        const char c = text_[pos_];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) return;
            --depth;
        }
        ++pos_;
    }
}

// The first "\bin" at or after `from` in the current text. Skipped groups
// follow one another along a line; each would otherwise search the rest of
// the line again, so the answer is kept while the text stays the same.
std::size_t ConversionRun::FindBinary(std::size_t from) {
    const bool known =
        binaryVersion_ == textVersion_ && binaryFrom_ <= from && (binaryAt_ == kNone || from <= binaryAt_);
    if (!known) {
        binaryAt_ = text_.find("\\bin", from);
        binaryFrom_ = from;
        binaryVersion_ = textVersion_;
    }
    return binaryAt_;
}

// At "\bin": skips the word, its count and that many characters (line
// breaks do not count). Returns where "\bin" may be recognised next.
std::size_t ConversionRun::SkipBinary() {
    pos_ += 4;
    std::size_t end = pos_;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
    std::int64_t remaining = ParseNumber(std::string_view(text_).substr(pos_, end - pos_), 0);
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    std::size_t lineStart = kNone;
    while (remaining > 0) {
        const std::size_t available = text_.size() - pos_;
        if (static_cast<std::int64_t>(available) >= remaining) {
            pos_ += static_cast<std::size_t>(remaining);
            break;
        }
        remaining -= static_cast<std::int64_t>(available);
        pos_ = text_.size();
        if (inputEnded_) break;
        lineStart = FetchLine();
    }
    if (lineStart == kNone) return kNone;
    const std::size_t next = text_.find("\\bin", lineStart);
    return next != kNone && next >= pos_ ? next : kNone;
}

// After ReadWord: "\uN", a character by its Unicode value, and "\ucN", how
// many fallback characters for readers without Unicode follow each "\uN".
// Returns false, having done nothing, for any other word.
bool ConversionRun::UnicodeWord(Format& format, bool writeListItems) {
    const std::string_view word = word_;
    if (word.size() < 2 || word[0] != 'u') return false;
    if (word[1] == 'c') {
        const std::string_view count = word.substr(2);
        if (!count.empty() && !IsNumberText(count)) return false;
        format.unicodeSkip = std::max(ParseNumber(count, 0), std::int32_t{0});
        return true;
    }
    if (!IsNumberText(word.substr(1))) return false;
    std::uint32_t c = CodePoint(ParseNumber(word.substr(1), std::numeric_limits<std::int32_t>::min()));
    pos_ = FallbackEnd(pos_, format.unicodeSkip);
    if (IsHighSurrogate(c)) {
        c = JoinLowSurrogate(c, format.unicodeSkip);
    } else if (IsLowSurrogate(c)) {
        c = kReplacementCharacter;
    }
    if (writeListItems) WritePendingListItems(format);
    EmitCharacter(c, format);
    return true;
}

// After a high surrogate and its fallback: a "\uN" with a low surrogate
// right there completes the character and is read with its fallback; a high
// surrogate without one is the replacement character.
std::uint32_t ConversionRun::JoinLowSurrogate(std::uint32_t high, std::int32_t skip) {
    if (!StartsAt(pos_, "\\u")) return kReplacementCharacter;
    std::size_t end = pos_ + 2;
    while (HaveChar(end) && IsWordChar(text_[end])) ++end;
    const std::string_view number = std::string_view(text_).substr(pos_ + 2, end - pos_ - 2);
    if (!IsNumberText(number)) return kReplacementCharacter;
    const std::uint32_t low = CodePoint(ParseNumber(number, std::numeric_limits<std::int32_t>::min()));
    if (!IsLowSurrogate(low)) return kReplacementCharacter;
    pos_ = end;
    if (HaveChar(pos_) && text_[pos_] == ' ') ++pos_;
    pos_ = FallbackEnd(pos_, skip);
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

void ConversionRun::Out(std::string_view html) {
    if (html.empty()) return;
    if (routeToCell_) {
        cell_.append(html);
    } else {
        out_.Emit(html);
    }
}

void ConversionRun::EmitRender(std::string_view unit, const Format& format) {
    scratch_.clear();
    RenderText(unit, format, scratch_);
    Out(scratch_);
}

// A character of the code page is written as the text byte it is; any other
// as a decimal character reference, so that the page stays Windows-1252.
void ConversionRun::EmitCharacter(std::uint32_t c, const Format& format) {
    const int byte = CodePageByte(c);
    if (byte >= 0) {
        const char unit = static_cast<char>(byte);
        EmitRender(std::string_view(&unit, 1), format);
    } else {
        EmitRender("&#" + std::to_string(c) + ";", format);
    }
}

void ConversionRun::RenderText(std::string_view unit, const Format& format, std::string& out) {
    if (formatChanged_) out += CloseTags();
    if (paragraphStart_) {
        if (format.alignCentre) {
            out += "<CENTER>";
        } else if (format.alignRight) {
            out += "<DIV ALIGN=right>";
        }
    }
    if (formatChanged_ || paragraphStart_) OpenTags(format, out);
    formatChanged_ = false;
    paragraphStart_ = false;

    if (tocParagraph_ && tocLinkPending_) {
        tocLinkPending_ = false;
        tocLinkOpen_ = true;
        const int n = ++tocCount_[tocLevel_];
        out += "<A HREF=\"#" + std::to_string(tocLevel_) + "-" + std::to_string(n) + "\">";
    }
    const bool anchor = anchorPending_;
    if (anchor) {
        const int n = ++headingCount_[headingLevel_];
        out += "<A NAME=\"" + std::to_string(headingLevel_) + "-" + std::to_string(n) + "\">";
    }

    if (format.hidden) {
        // Hidden text keeps its tags but writes no characters.
    } else if (unit.size() == 1) {
        const char c = unit[0];
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (format.caps && IsLower(c)) {
            out += static_cast<char>(c - 'a' + 'A');
        } else {
            out += c;
        }
    } else if (unit.size() == 2) {
        RenderEscapedByte(unit, format, out);
    } else if (unit == "&pict;") {
        out += "<P>[*** picture ***]<P>";
    } else if (unit.starts_with("&#")) {
        out += unit;  // a character reference made by EmitCharacter
    } else if (unit.starts_with("&&")) {
        // List numbers and their texts from the document: written as they
        // stand, except that they cannot open or break markup.
        AppendEscaped(out, unit.substr(2), false);
    } else if (unit == "&tab;") {
        out += "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    } else if (unit == "&quote;") {
        out += '\'';
    } else if (unit == "&dblquote;") {
        out += '"';
    } else if (unit == "&emspace;") {
        out += "&nbsp;&nbsp;";
    } else if (unit == "&enspace;" || unit == "&nbsp;") {
        out += "&nbsp;";
    } else if (unit == "&emdash;") {
        out += "--";
    } else if (unit == "&endash;") {
        out += '-';
    }

    if (anchor) {
        out += "</A>";
        anchorPending_ = false;
    }
}

void ConversionRun::RenderEscapedByte(std::string_view unit, const Format& format, std::string& out) {
    struct Named {
        std::string_view hex, plain, caps;
    };
    static constexpr Named kNamed[] = {{"c4", "&Auml;", "&Auml;"},   {"d6", "&Ouml;", "&Ouml;"},
                                       {"dc", "&Uuml;", "&Uuml;"},   {"e4", "&auml;", "&Auml;"},
                                       {"f6", "&ouml;", "&Ouml;"},   {"fc", "&uuml;", "&Uuml;"},
                                       {"df", "&szlig;", "&szlig;"}, {"b7", "&middot;", "&middot;"}};
    for (const Named& named : kNamed) {
        if (unit == named.hex) {
            out += format.caps ? named.caps : named.plain;
            return;
        }
    }
    if (!IsHex(unit[0]) || !IsHex(unit[1])) {
        Fail("Cannot convert the text: \\'" + std::string(unit) + " is not an escaped byte (two hexadecimal digits)");
    }
    const char byte = static_cast<char>(HexValue(unit[0]) * 16 + HexValue(unit[1]));
    // The byte is a character of the text like any other, so markup
    // characters are escaped here too.
    AppendEscaped(out, std::string_view(&byte, 1), false);
}

std::string ConversionRun::CloseTags() {
    std::string tags;
    while (!tagStack_.empty()) {
        tags += tagStack_.back();
        tagStack_.pop_back();
    }
    return tags;
}

void ConversionRun::OpenTags(const Format& format, std::string& out) {
    const auto open = [&](std::string_view tag, std::string_view close) {
        out += tag;
        tagStack_.push_back(close);
    };
    if (format.bold) open("<B>", "</B>");
    if (format.italic) open("<I>", "</I>");
    if (format.underline) open("<U>", "</U>");
    if (format.subscript) open("<SUB>", "</SUB>");
    if (format.superscript) open("<SUP>", "</SUP>");
    if (format.strike) open("<S>", "</S>");
    if (format.colour != "none") {
        out += "<FONT COLOR=\"";
        out += format.colour;
        open("\">", "</FONT>");
    }
    if (format.fontNumber >= 0) {
        out += "<FONT FACE=\"";
        out += FontName(format.fontNumber);
        open("\">", "</FONT>");
    }
    if (format.pointSize >= 0) open(SizeTag(format.pointSize), "</FONT>");
}

// The first font with the number; a number no entry has gets the last
// entry's name (normally empty).
const std::string& ConversionRun::FontName(std::int32_t number) const {
    for (const Font& font : owner_.fontTable_) {
        if (font.number == number) return font.name;
    }
    return owner_.fontTable_.back().name;
}

void ConversionRun::HandleControlWord(std::string_view word, Word kind, Format& format, std::string& out) {
    const auto set = [this](bool& flag, bool value) {
        if (flag != value) {
            flag = value;
            formatChanged_ = true;
        }
    };
    const auto setNumber = [this](std::int32_t& member, std::int32_t value) {
        if (member != value) {
            member = value;
            formatChanged_ = true;
        }
    };
    const auto entity = [&](std::string_view name) {
        if (!format.hidden) RenderText(name, format, out);
    };

    switch (kind) {
    case Word::kPlain:
        format.ResetText();
        formatChanged_ = true;
        if (!tagStack_.empty()) out += CloseTags();
        return;
    case Word::kParagraphDefaults:
    case Word::kSectionDefaults:
        format.ResetPar();
        for (std::int64_t i = 0; i < openLists_; ++i) out += "</UL>";
        ResetParagraphState();
        return;
    case Word::kParagraph: EndParagraph(format, out); return;
    case Word::kLine: out += "<BR>"; return;
    case Word::kPage: out += "<BR><HR><BR>"; return;
    case Word::kTab: entity("&tab;"); return;
    case Word::kEmDash: entity("&emdash;"); return;
    case Word::kEnDash: entity("&endash;"); return;
    case Word::kEmSpace: entity("&emspace;"); return;
    case Word::kEnSpace: entity("&enspace;"); return;
    case Word::kQuote: entity("&quote;"); return;
    case Word::kDoubleQuote: entity("&dblquote;"); return;
    case Word::kHidden: format.hidden = true; return;
    case Word::kHiddenOff: format.hidden = false; return;
    case Word::kCaps: format.caps = true; return;
    case Word::kCapsOff: format.caps = false; return;
    case Word::kCentre: format.alignCentre = true; return;
    case Word::kRight: format.alignRight = true; return;
    case Word::kBold: set(format.bold, true); return;
    case Word::kBoldOff: set(format.bold, false); return;
    case Word::kItalic: set(format.italic, true); return;
    case Word::kItalicOff: set(format.italic, false); return;
    case Word::kUnderline: set(format.underline, true); return;
    case Word::kUnderlineOff: set(format.underline, false); return;
    case Word::kSuper: set(format.superscript, true); return;
    case Word::kSub: set(format.subscript, true); return;
    case Word::kNoSuperSub:
        if (format.superscript || format.subscript) {
            format.superscript = format.subscript = false;
            formatChanged_ = true;
        }
        return;
    case Word::kStrike: set(format.strike, true); return;
    case Word::kStrikeOff: set(format.strike, false); return;
    default: break;
    }
    if (word.starts_with("up")) {
        set(format.superscript, true);
    } else if (word.starts_with("dn")) {
        set(format.subscript, true);
    } else if (word.size() > 2 && word.starts_with("li") && IsDigit(word[2])) {
        Indent(ParseNumber(word.substr(2), 0), out);
    } else if (word.size() > 2 && word.starts_with("fi") && (IsDigit(word[2]) || word[2] == '-')) {
        if (firstIndent_) indentTotal_ += ParseNumber(word.substr(2), 0);
    } else if (word.size() > 1 && word[0] == 'f' && IsDigit(word[1])) {
        if (!noFonts_) setNumber(format.fontNumber, ParseNumber(word.substr(1), 0));
    } else if (word.starts_with("fs")) {
        setNumber(format.pointSize, ParseNumber(word.substr(2), 0) / 2);
    } else if (word.starts_with("cf")) {
        const std::int32_t number = ParseNumber(word.substr(2), 0);
        std::string colour;
        if (number == 0) {
            colour = "black";
        } else if (number > 0) {
            if (static_cast<std::size_t>(number) > colourList_.size()) {
                const std::size_t count = colourList_.size();
                throw IndexError("Cannot convert the text: colour number " + std::to_string(number) +
                                 " is past the end of the document's colour table (" + std::to_string(count) +
                                 (count == 1 ? " colour" : " colours") + ", input line " +
                                 std::to_string(file_.LineNumber()) + ")");
            }
            colour = colourList_[static_cast<std::size_t>(number) - 1];
        }
        if (format.colour != colour) {
            format.colour = std::move(colour);
            formatChanged_ = true;
        }
    }
}

void ConversionRun::EndParagraph(const Format& format, std::string& out) {
    out += CloseTags();
    if (format.alignRight) out += "</DIV>";
    if (format.alignCentre) out += "</CENTER>";
    formatChanged_ = true;
    paragraphStart_ = true;
    tocLinkPending_ = true;
    if (bulletList_) {
        out += "</LI>";
        bulletPending_ = true;
    } else {
        out += "<BR>";
        if (numberCounter_ >= 0) {
            ++numberCounter_;
            pendingNumber_ = numberBefore_ + std::to_string(numberCounter_) + numberAfter_;
        }
    }
    bookmarkBreak_ = false;
}

void ConversionRun::ReadFontTable() {
    const auto skipSpaces = [this] {
        while (EnsureText() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        return EnsureText();
    };
    std::size_t stored = 0;
    bool patternsAdded = false;
    for (;;) {
        if (!skipSpaces()) break;
        if (text_[pos_] == '}') break;  // the table's group ends here
        const bool braced = text_[pos_] == '{';
        if (braced) {
            ++pos_;
            if (!skipSpaces()) break;
        }
        if (!(StartsAt(pos_, "\\f") && HaveChar(pos_ + 2) && IsDigit(text_[pos_ + 2]))) {
            // Not a font: the rest of the table is passed over so that none
            // of it reaches the page as text.
            if (braced) {
                SkipGroup();
                if (EnsureText()) ++pos_;
            }
            SkipGroup();
            break;
        }
        std::size_t digitsEnd = pos_ + 2;
        while (HaveChar(digitsEnd) && IsDigit(text_[digitsEnd])) ++digitsEnd;
        const std::int32_t number = ParseNumber(std::string_view(text_).substr(pos_ + 2, digitsEnd - pos_ - 2), 0);

        // An entry that ends (";" or its "}") before any name has the empty
        // name; looking for the name past its end would take the next
        // entry, or the rest of the document, for this one.
        std::size_t at = FindAny(digitsEnd, "{} ;");
        bool unnamed = false;
        if (at != kNone && text_[at] == '{') {
            at = FindAny(at, "}");
        } else if (at != kNone && text_[at] != ' ') {
            unnamed = true;
        }
        if (at == kNone) {
            pos_ = text_.size();
            break;
        }
        const std::size_t nameStart = unnamed ? at : at + 1;
        // A name never holds "}", so a brace ends it as well.
        std::size_t nameEnd = FindAny(nameStart, ";{\\}");
        std::string name = text_.substr(nameStart, (nameEnd == kNone ? text_.size() : nameEnd) - nameStart);
        if (nameEnd != kNone && text_[nameEnd] == '{' && StartsAt(nameEnd + 1, "\\*\\falt")) {
            std::size_t altStart = nameEnd + 8;
            if (HaveChar(altStart) && text_[altStart] == ' ') ++altStart;
            const std::size_t altEnd = FindAny(altStart, "}");
            name = text_.substr(altStart, (altEnd == kNone ? text_.size() : altEnd) - altStart);
            nameEnd = altEnd == kNone ? kNone : altEnd + 1;
        }
        if (!noFonts_) {
            if (stored < kFontTableSize) {
                std::string escaped;
                AppendEscaped(escaped, name, true);
                owner_.fontTable_[stored] = {escaped, number};
                if (optimize_ && stored < 3) {
                    owner_.patternList_.push_back("<FONT FACE=\"" + escaped + "\"></FONT>");
                    if (!onlyDefiniteOpt_) {
                        owner_.patternList_.push_back("</FONT><FONT FACE=\"" + escaped + "\">");
                    }
                    patternsAdded = true;
                }
            }
            ++stored;
        }
        if (nameEnd == kNone) {
            pos_ = text_.size();
            break;
        }
        pos_ = nameEnd;
        if (text_[pos_] == ';') ++pos_;
        if (braced) {
            // Whatever else the entry's group holds is passed over.
            SkipGroup();
            if (EnsureText()) ++pos_;
        }
    }
    if (patternsAdded) UpdateRules();
}

void ConversionRun::ReadColourTable() {
    bool patternsAdded = false;
    if (HaveChar(pos_) && text_[pos_] == ';') {
        // Without a space before the first ";" the empty entry is kept as a
        // colour of its own.
        colourList_.emplace_back("#000000");
        ++pos_;
        if (HaveChar(pos_) && text_[pos_] == '}') return;
    }
    const auto value = [](std::string_view entry, std::string_view key) {
        const std::size_t at = entry.find(key);
        if (at == std::string_view::npos) return 0;
        const std::int32_t number = ParseNumber(LeadingDigits(entry.substr(at + key.size())), 0);
        return std::clamp(number, 0, 255);
    };
    for (;;) {
        // A "}" before the next entry starts ends the table, so that a table
        // without a last ";}" (as "{\colortbl ;}") does not take the document's
        // own words for colours.
        const std::size_t start = FindAny(pos_, "\\}");
        if (start == kNone) {
            pos_ = text_.size();
            break;
        }
        if (text_[start] == '}') {
            pos_ = start;
            break;
        }
        // Once started, an entry runs to its ";", braces or not.
        const std::size_t end = FindAny(start, ";");
        const std::string_view entry =
            std::string_view(text_).substr(start, (end == kNone ? text_.size() : end) - start);
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", value(entry, "red"), value(entry, "green"),
                      value(entry, "blue"));
        colourList_.emplace_back(colour);
        if (optimize_) {
            owner_.patternList_.push_back(std::string("<FONT COLOR=\"") + colour + "\"></FONT>");
            patternsAdded = true;
        }
        if (end == kNone) {
            pos_ = text_.size();
            break;
        }
        pos_ = end + 1;
        if (HaveChar(pos_) && text_[pos_] == '}') break;
    }
    if (patternsAdded) UpdateRules();
}

void ConversionRun::ReadStyleSheet() {
    for (;;) {
        if (!EnsureText()) return;
        const char c = text_[pos_];
        if (c == '}') return;
        if (c == '{') {
            ++pos_;
            ReadStyleDefinition();
        } else if (c == '\\' && pos_ + 1 < text_.size() && IsLower(text_[pos_ + 1])) {
            ReadWord();
        } else {
            pos_ = std::min(pos_ + (c == '\\' ? 2 : 1), text_.size());
        }
    }
}

// One style's group, from after its "{" to after its "}".
void ConversionRun::ReadStyleDefinition() {
    if (StartsAt(pos_, "\\*\\") || StartsAt(pos_, "\\ds")) {
        SkipGroup();
        if (EnsureText()) ++pos_;
        return;
    }
    std::int32_t number = 0;
    bool numbered = false;
    if (StartsAt(pos_, "\\s") && HaveChar(pos_ + 2) && IsDigit(text_[pos_ + 2])) {
        ReadWord();
        number = ParseNumber(std::string_view(word_).substr(1), kMaxStyle);
        numbered = true;
    }
    std::string codes;
    std::string name;
    bool named = false;
    std::int32_t basedOn = -1;
    while (EnsureText()) {
        const char c = text_[pos_];
        if (c == '}') {
            ++pos_;
            break;
        }
        if (c == '{') {
            ++pos_;
            SkipGroup();
            if (EnsureText()) ++pos_;
        } else if (c == ';') {
            ++pos_;
            if (!named) StoreStyleName(number, numbered, name);
            named = true;
        } else if (c == '\\') {
            if (pos_ + 1 >= text_.size()) {
                ++pos_;
            } else if (text_[pos_ + 1] == '\'') {
                if (pos_ + 3 < text_.size() && IsHex(text_[pos_ + 2]) && IsHex(text_[pos_ + 3]) && !named) {
                    name += static_cast<char>(HexValue(text_[pos_ + 2]) * 16 + HexValue(text_[pos_ + 3]));
                }
                pos_ = std::min(pos_ + 4, text_.size());
            } else if (!IsLower(text_[pos_ + 1])) {
                pos_ += 2;
            } else {
                ReadWord();
                // A style never holds its own style word: it would be applied
                // again each time it is read.
                if (word_.size() > 1 && word_[0] == 's' && IsDigit(word_[1])) continue;
                if (codes.size() < kMaxStyleCodesRead) {
                    codes += '\\';
                    codes += word_;
                }
                if (word_.starts_with("sbasedon")) {
                    basedOn = ParseNumber(std::string_view(word_).substr(8), 0);
                }
            }
        } else {
            if (!named) name += c;
            ++pos_;
        }
    }
    std::string base;
    if (basedOn >= 0 && basedOn <= kMaxStyle) base = styleTable_[basedOn].codes;
    std::string merged = MergeStyleCodes(std::move(base), std::move(codes));
    if (merged.size() > kMaxStyleCodesStored) {
        // Keep the style's own words, which come last and win over the base's.
        std::size_t from = merged.find('\\', merged.size() - kMaxStyleCodesStored);
        merged.erase(0, from == std::string::npos ? merged.size() : from);
    }
    // Style numbers above 300 have no place in the table: such a style is not
    // stored, and applying it inserts nothing.
    if (number >= 0 && number <= kMaxStyle) styleTable_[number].codes = std::move(merged);
}

void ConversionRun::StoreStyleName(std::int32_t number, bool numbered, const std::string& name) {
    if (number >= 0 && number <= kMaxStyle) styleTable_[number].name = name;
    if (!numbered) return;
    if (name.find("toc") != std::string::npos) {
        const int level = LastLevelDigit(name, 3);
        if (level != 0) tocStyle_[level] = number;
    } else if (name.find("heading") != std::string::npos) {
        const int level = LastLevelDigit(name, 7);
        if (level != 0) headingStyle_[level] = number;
    }
}

// "\s" and a number: table-of-contents links and heading anchors become due,
// and the style's codes are read next in place of the word.
void ConversionRun::ApplyStyle(std::string_view word) {
    const std::int32_t number = ParseNumber(word.substr(1), 0);
    for (int level = 1; level <= kLevels; ++level) {
        if (tocStyle_[level] == number) {
            if (headingStyle_[level] >= 0) {
                tocParagraph_ = true;
                tocLinkPending_ = true;
                tocLevel_ = level;
            }
            break;
        }
        if (headingStyle_[level] == number) {
            anchorPending_ = true;
            headingLevel_ = level;
        }
    }
    if (number < 0 || number > kMaxStyle) return;
    const std::string& codes = styleTable_[static_cast<std::size_t>(number)].codes;
    if (codes.empty()) return;
    ++textVersion_;
    // What lies before pos_ has been read; overwrite it where it has room.
    if (codes.size() <= pos_) {
        pos_ -= codes.size();
        text_.replace(pos_, codes.size(), codes);
    } else {
        text_.replace(0, pos_, codes);
        pos_ = 0;
    }
}

void ConversionRun::ReadListNumbering(const Format& format) {
    std::string startText;
    std::int64_t depth = 0;
    while (EnsureText()) {
        const char c = text_[pos_];
        if (c == '}') {
            if (depth == 0) break;
            --depth;
            ++pos_;
            continue;
        }
        if (c == '{') {
            ++depth;
            ++pos_;
            continue;
        }
        if (c != '\\') {
            ++pos_;
            continue;
        }
        if (pos_ + 1 >= text_.size() || !IsLower(text_[pos_ + 1])) {
            pos_ = std::min(pos_ + 2, text_.size());
            continue;
        }
        ReadWord();
        const std::string_view word = word_;
        const std::int32_t level = word.starts_with("pnlvl") ? ParseNumber(word.substr(5), 0) : std::int32_t{0};
        if (word == "pnlvlblt" || (level >= 5 && level <= 9)) {
            numberedBody_ = false;
            bulletGroup_ = true;
            bulletList_ = true;
            ++openLists_;
            Out("<UL><LI type=disc>");
        } else if (word == "pnlvlcont" || word == "pnlvlbody" || (level >= 1 && level <= 4)) {
            numberedBody_ = word == "pnlvlbody";
            bulletGroup_ = false;
            bulletList_ = false;
        } else if (IsNumberingStyle(word)) {
            numbered_ = true;
        } else if (const std::size_t at = word.find("pnstart"); at != std::string_view::npos) {
            if (numbered_ && numberedBody_) {
                startText = LeadingDigits(word.substr(at + 7));
                numberCounter_ = ParseNumber(startText, 1);
            }
        } else if (word == "pntxta" || word == "pntxtb") {
            if (numberedBody_) {
                std::size_t end = text_.find('}', pos_);
                if (end == kNone) end = text_.size();
                (word == "pntxta" ? numberAfter_ : numberBefore_) = text_.substr(pos_, end - pos_);
                pos_ = end;
            }
        }
    }
    if (!bulletGroup_ && numberedBody_) {
        const std::string number = numberBefore_ + startText + numberAfter_;
        if (!number.empty()) EmitRender("&&" + number, format);
    }
}

void ConversionRun::WritePendingListItems(const Format& format) {
    if (bulletPending_) {
        Out("<LI type=disc>");
        bulletPending_ = false;
    }
    if (numberedBody_ && paragraphStart_ && !pendingNumber_.empty()) {
        EmitRender("&&" + pendingNumber_, format);
        pendingNumber_.clear();
    }
}

// The paragraph's left indent opens one list level for every step of 285
// twips below it; a first-line indent seen before it counts as well.
void ConversionRun::Indent(std::int32_t amount, std::string& out) {
    if (!firstIndent_) return;
    indentTotal_ += amount;
    firstIndent_ = false;
    while (openLists_ <= kMaxIndentLevel && openLists_ * kIndentStep < indentTotal_) {
        ++openLists_;
        out += "<UL>";
    }
}

void ConversionRun::ResetParagraphState() {
    bulletList_ = bulletPending_ = bulletGroup_ = numberedBody_ = numbered_ = false;
    numberCounter_ = -1;
    pendingNumber_.clear();
    openLists_ = 0;
    indentTotal_ = 0;
    firstIndent_ = true;
    tocParagraph_ = false;
}

void ConversionRun::CloseLists() {
    if (bulletList_ && !bulletPending_) Out("</LI>");
    for (std::int64_t i = 0; i < openLists_; ++i) Out("</UL>");
    openLists_ = 0;
}

void ConversionRun::CloseTocLink() {
    if (!tocLinkOpen_) return;
    tocLinkOpen_ = false;
    Out("</A>");
}

// Reads a table from after "trowd" to its end. RTF has no end-of-table word:
// after a row, a paragraph reset may start the text after the table, so the
// reader looks ahead and holds the text from that reset on; a second reset
// ends the table and the held text is read again by the group reader, while
// "intbl", "cell", "row" or "trowd" show that the table goes on.
class ConversionRun::TableReader {
public:
    TableReader(ConversionRun& run, std::int32_t unicodeSkip) : run_(run) { format_.unicodeSkip = unicodeSkip; }

    void Read();

private:
    enum class CellState { kFirstCell, kCell, kRowEnd };

    void SetState(CellState next);
    void OpenGroup();
    void CloseGroup();
    // A control word of the table; false once it has ended the table.
    bool ControlWord();
    void EndCell();
    void EndRow();
    void RowDefaults();
    void EndParagraph();
    // "pard", or "widctlpar" not followed by "intbl"; false once it has
    // ended the table.
    bool ParagraphReset(Word kind, const std::string& word, std::size_t wordStart);
    bool EndsParagraphHere(Word kind) const;

    // The look-ahead: while it lasts the text is held from `heldFrom_` on.
    void StartLookAhead(std::size_t from);
    void StopLookAhead();
    // Leaves the table; with the look-ahead on, reading goes on where it began.
    void Finish();

    ConversionRun& run_;
    Format format_;
    CellState state_ = CellState::kFirstCell;
    bool lookAhead_ = false;
    std::size_t heldFrom_ = 0;
    std::vector<Format> saved_;  // formats of the groups opened in the table
    std::size_t depth_ = 0;      // groups open, saved or not
};

void ConversionRun::TableReader::Read() {
    ConversionRun& r = run_;
    r.cell_.clear();
    r.out_.Emit("<BR><TABLE BORDER=2><TR><TD>");
    SetState(CellState::kFirstCell);
    for (;;) {
        if (r.pos_ >= r.text_.size()) {
            if (r.inputEnded_) {
                Finish();
                return;
            }
            r.FetchLine();
            continue;
        }
        const char c = r.text_[r.pos_];
        if (c == '{') {
            OpenGroup();
        } else if (c == '}') {
            CloseGroup();
        } else if (c != '\\') {
            ++r.pos_;
            r.EmitRender(std::string_view(&c, 1), format_);
        } else if (r.ControlSymbol(format_)) {
            // An escaped character or byte, or a symbol.
        } else if (r.text_[r.pos_ + 1] == '*') {
            r.pos_ += 2;
            r.SkipGroup();
        } else if (!ControlWord()) {
            return;
        }
    }
}

void ConversionRun::TableReader::SetState(CellState next) {
    state_ = next;
    run_.routeToCell_ = next != CellState::kFirstCell;
}

void ConversionRun::TableReader::OpenGroup() {
    ++run_.pos_;
    run_.CloseTocLink();
    if (depth_ < kMaxTableSavedFormats) saved_.push_back(format_);
    ++depth_;
}

// A "}" of a group opened before the table, or of a group nested too deep
// to have been saved, keeps the table format.
void ConversionRun::TableReader::CloseGroup() {
    ++run_.pos_;
    run_.CloseTocLink();
    if (depth_ == 0) return;
    --depth_;
    if (depth_ >= kMaxTableSavedFormats) return;
    if (format_.DiffersFrom(saved_.back())) run_.formatChanged_ = true;
    format_ = std::move(saved_.back());
    saved_.pop_back();
}

bool ConversionRun::TableReader::ControlWord() {
    ConversionRun& r = run_;
    const std::size_t wordStart = r.pos_;
    r.ReadWord();
    const std::string word = r.word_;
    const Word kind = Classify(word);
    switch (kind) {
    case Word::kCell: EndCell(); return true;
    case Word::kRow: EndRow(); return true;
    case Word::kRowDefaults: RowDefaults(); return true;
    case Word::kInTable: StopLookAhead(); return true;
    case Word::kParagraph: EndParagraph(); return true;
    default: break;
    }
    if (EndsParagraphHere(kind)) return ParagraphReset(kind, word, wordStart);
    if (SkipsGroupInTable(kind)) {
        // While looking ahead the group stays in the held text, so the group
        // reader meets it again if the table has ended.
        r.SkipGroup();
        if (kind == Word::kSkipPicture) r.EmitRender("&pict;", format_);
    } else if (r.UnicodeWord(format_, false)) {
        // A character of the cell.
    } else {
        r.CloseTocLink();
        std::string result;
        r.HandleControlWord(word, kind, format_, result);
        r.Out(result);
    }
    return true;
}

void ConversionRun::TableReader::EndCell() {
    ConversionRun& r = run_;
    StopLookAhead();
    std::string html;
    if (state_ == CellState::kCell) html = "<TD>" + r.cell_;
    if (state_ == CellState::kRowEnd) html = "<TR><TD>" + r.cell_;
    html += r.CloseTags();
    html += "</TD>";
    r.out_.Emit(html);
    format_.ResetAll();
    r.cell_.clear();
    SetState(CellState::kCell);
}

void ConversionRun::TableReader::EndRow() {
    format_.ResetAll();
    run_.cell_.clear();
    StopLookAhead();
    run_.out_.Emit("</TR>");
    SetState(CellState::kRowEnd);
}

void ConversionRun::TableReader::RowDefaults() {
    StopLookAhead();
    if (state_ != CellState::kRowEnd) return;
    run_.cell_.clear();
    run_.out_.Emit("<TR><TD>");
    format_.ResetAll();
    SetState(CellState::kFirstCell);
}

// After a row the paragraph's end writes nothing; its tags are closed all the
// same.
void ConversionRun::TableReader::EndParagraph() {
    std::string html = run_.CloseTags();
    if (format_.alignRight) html += "</DIV>";
    if (format_.alignCentre) html += "</CENTER>";
    html += "<BR>";
    if (state_ != CellState::kRowEnd) run_.Out(html);
}

bool ConversionRun::TableReader::EndsParagraphHere(Word kind) const {
    if (kind == Word::kParagraphDefaults) return true;
    return kind == Word::kWidowControl && !run_.StartsAt(run_.afterWord_, "\\intbl") &&
           !run_.StartsAt(run_.pos_, "\\intbl");
}

bool ConversionRun::TableReader::ParagraphReset(Word kind, const std::string& word, std::size_t wordStart) {
    if (state_ == CellState::kRowEnd) {
        if (lookAhead_) {
            run_.out_.Emit("</TABLE><BR>");
            Finish();
            return false;
        }
        StartLookAhead(wordStart);
    }
    if (kind == Word::kParagraphDefaults) {
        run_.CloseTocLink();
        std::string result;
        run_.HandleControlWord(word, kind, format_, result);
        run_.Out(result);
    }
    return true;
}

// The text is kept in place (cutting off what lies before would copy the rest
// of the line for every row).
void ConversionRun::TableReader::StartLookAhead(std::size_t from) {
    lookAhead_ = true;
    run_.hold_ = true;
    heldFrom_ = from;
}

void ConversionRun::TableReader::StopLookAhead() {
    lookAhead_ = false;
    run_.hold_ = false;
}

void ConversionRun::TableReader::Finish() {
    if (lookAhead_) run_.pos_ = heldFrom_;
    run_.hold_ = false;
    run_.routeToCell_ = false;
    run_.cell_.clear();
}

void ConversionRun::ReadTable(std::int32_t unicodeSkip) { TableReader(*this, unicodeSkip).Read(); }

Converter::Converter(CleanupMode mode) : mode_(mode) {}

void Converter::RtfToHtml(std::string_view rtf, std::string& html, const std::vector<std::string>& options) {
    html.clear();
    ConversionRun run(*this, options);
    html = run.Run(rtf);
}

std::string RtfToHtml(std::string_view rtf, const std::vector<std::string>& options) {
    Converter converter;
    std::string html;
    converter.RtfToHtml(rtf, html, options);
    return html;
}

}  // namespace dovrel::r2h
