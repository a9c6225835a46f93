#include "query/body_text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "query/code_pages.h"

namespace dovrel::query {
namespace {

// The editor's reader keeps to these bounds; the text follows them too.
constexpr std::size_t kMaxGroupDepth = 512;
constexpr int kMaxTableColumns = 64;
constexpr std::size_t kMaxTableCells = 50000;

char32_t FromCp1252(unsigned char byte) { return Cp1252ToUnicode(byte); }

constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kObjectReplacement = 0xFFFC;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

enum class Dest {
    kBody,
    kSkip,
    kFontTable,
    kColourTable,
    kPicture,
    kListTable,
    kList,
    kListLevel,
    kListOverrideTable,
    kListOverride,
    kOldList,
};

// The words that matter to the text; every other word is kOther.
enum class Word {
    kOther,
    kFontTable,
    kColourTable,
    kSkipDest,
    kPicture,
    kListTable,
    kList,
    kListLevel,
    kListOverrideTable,
    kListOverride,
    kOldList,
    kReadAsBody,   // \shppict, \field, \fldrslt: their content is the body's
    kNeedsReader,  // footnotes: the editor's reader puts their text after the body
    kAnsiCodePage,
    kMacCharset,
    kPcCharset,
    kPcaCharset,
    kDefaultFont,
    kUnicodeSkip,
    kUnicode,
    kPlain,
    kFont,
    kFontSize,
    kBold,
    kItalic,
    kUnderline,
    kUnderlineNone,
    kStrike,
    kSuper,
    kSub,
    kNoSuperSub,
    kForeground,
    kBackground,
    kHidden,
    kFontCharset,
    kFontCodePage,
    kPar,
    kPage,
    kCharacter,  // \line, \tab, \emdash, ...: one character
    kParDefaults,
    kInTable,
    kRowDefaults,
    kCellX,
    kCell,
    kRow,
    kNestBreak,
    kShownBlip,  // \pngblip, \jpegblip
    kOtherBlip,
};

struct WordInfo {
    Word word = Word::kOther;
    char32_t character = 0;  // for kCharacter
};

WordInfo Classify(std::string_view name) {
    using W = Word;
    static const std::unordered_map<std::string_view, WordInfo> kWords = {
        {"fonttbl", {W::kFontTable}},
        {"colortbl", {W::kColourTable}},
        {"stylesheet", {W::kSkipDest}},
        {"info", {W::kSkipDest}},
        {"pict", {W::kPicture}},
        {"listtable", {W::kListTable}},
        {"list", {W::kList}},
        {"listlevel", {W::kListLevel}},
        {"listoverridetable", {W::kListOverrideTable}},
        {"listoverride", {W::kListOverride}},
        {"pn", {W::kOldList}},
        {"shppict", {W::kReadAsBody}},
        {"nonshppict", {W::kSkipDest}},
        {"listtext", {W::kSkipDest}},
        {"pntext", {W::kSkipDest}},
        {"field", {W::kReadAsBody}},
        {"fldrslt", {W::kReadAsBody}},
        {"header", {W::kSkipDest}},
        {"headerl", {W::kSkipDest}},
        {"headerr", {W::kSkipDest}},
        {"headerf", {W::kSkipDest}},
        {"footer", {W::kSkipDest}},
        {"footerl", {W::kSkipDest}},
        {"footerr", {W::kSkipDest}},
        {"footerf", {W::kSkipDest}},
        {"footnote", {W::kNeedsReader}},
        {"chftn", {W::kNeedsReader}},
        {"picprop", {W::kSkipDest}},
        {"sn", {W::kSkipDest}},
        {"sv", {W::kSkipDest}},
        {"annotation", {W::kSkipDest}},
        {"revtbl", {W::kSkipDest}},
        {"filetbl", {W::kSkipDest}},
        {"listname", {W::kSkipDest}},
        {"leveltext", {W::kSkipDest}},
        {"levelnumbers", {W::kSkipDest}},
        {"pntxta", {W::kSkipDest}},
        {"pntxtb", {W::kSkipDest}},
        {"fldinst", {W::kSkipDest}},
        {"object", {W::kSkipDest}},
        {"objdata", {W::kSkipDest}},
        {"xe", {W::kSkipDest}},
        {"tc", {W::kSkipDest}},
        {"txe", {W::kSkipDest}},
        {"rxe", {W::kSkipDest}},
        {"atnid", {W::kSkipDest}},
        {"atnauthor", {W::kSkipDest}},
        {"template", {W::kSkipDest}},
        {"pgdsctbl", {W::kSkipDest}},
        {"themedata", {W::kSkipDest}},
        {"ansicpg", {W::kAnsiCodePage}},
        {"mac", {W::kMacCharset}},
        {"pc", {W::kPcCharset}},
        {"pca", {W::kPcaCharset}},
        {"deff", {W::kDefaultFont}},
        {"uc", {W::kUnicodeSkip}},
        {"u", {W::kUnicode}},
        {"plain", {W::kPlain}},
        {"f", {W::kFont}},
        {"fs", {W::kFontSize}},
        {"b", {W::kBold}},
        {"i", {W::kItalic}},
        {"ul", {W::kUnderline}},
        {"uld", {W::kUnderline}},
        {"uldash", {W::kUnderline}},
        {"uldashd", {W::kUnderline}},
        {"uldashdd", {W::kUnderline}},
        {"uldb", {W::kUnderline}},
        {"ulth", {W::kUnderline}},
        {"ulw", {W::kUnderline}},
        {"ulwave", {W::kUnderline}},
        {"ulnone", {W::kUnderlineNone}},
        {"strike", {W::kStrike}},
        {"striked", {W::kStrike}},
        {"super", {W::kSuper}},
        {"sub", {W::kSub}},
        {"nosupersub", {W::kNoSuperSub}},
        {"cf", {W::kForeground}},
        {"highlight", {W::kBackground}},
        {"cb", {W::kBackground}},
        {"chcbpat", {W::kBackground}},
        {"v", {W::kHidden}},
        {"fcharset", {W::kFontCharset}},
        {"cpg", {W::kFontCodePage}},
        {"par", {W::kPar}},
        {"sect", {W::kPar}},
        {"page", {W::kPage}},
        {"line", {W::kCharacter, kLineSeparator}},
        {"tab", {W::kCharacter, U'\t'}},
        {"emdash", {W::kCharacter, 0x2014}},
        {"endash", {W::kCharacter, 0x2013}},
        {"emspace", {W::kCharacter, 0x2003}},
        {"enspace", {W::kCharacter, 0x2002}},
        {"lquote", {W::kCharacter, 0x2018}},
        {"rquote", {W::kCharacter, 0x2019}},
        {"ldblquote", {W::kCharacter, 0x201C}},
        {"rdblquote", {W::kCharacter, 0x201D}},
        {"bullet", {W::kCharacter, 0x2022}},
        {"pard", {W::kParDefaults}},
        {"intbl", {W::kInTable}},
        {"trowd", {W::kRowDefaults}},
        {"cellx", {W::kCellX}},
        {"cell", {W::kCell}},
        {"row", {W::kRow}},
        {"nestcell", {W::kNestBreak}},
        {"nestrow", {W::kNestBreak}},
        {"pngblip", {W::kShownBlip}},
        {"jpegblip", {W::kShownBlip}},
        {"emfblip", {W::kOtherBlip}},
        {"wmetafile", {W::kOtherBlip}},
        {"macpict", {W::kOtherBlip}},
        {"dibitmap", {W::kOtherBlip}},
        {"wbitmap", {W::kOtherBlip}},
        {"pmmetafile", {W::kOtherBlip}},
    };
    const auto found = kWords.find(name);
    return found == kWords.end() ? WordInfo{} : found->second;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// What decides where text starts a new run: the character formats as the
// editor's reader keeps them.
struct CharState {
    int font = -1;
    int halfPoints = 24;
    int foreground = 0;
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    std::int8_t vertical = 0;

    bool operator==(const CharState&) const = default;
};

struct Group {
    Dest dest = Dest::kBody;
    CharState chars;
    bool inTable = false;
    int unicodeSkip = 1;
};

// The text as blocks joined by CR LF; a table's cells are held until the
// table ends, since a column added later gives every earlier row a cell.
class TextOut {
public:
    explicit TextOut(std::u32string& text) : text_(text) {}

    void InsertText(std::u32string_view text) {
        if (std::none_of(text.begin(), text.end(), [](char32_t c) { return IsSpecial(c); })) {
            CurrentBlock() += text;
            return;
        }
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            if (c != U'\r' && c != U'\n' && c != kParagraphSeparator && c != 0xFDD0 && c != 0xFDD1) continue;
            Append(CurrentBlock(), text.substr(start, i - start));
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            InsertBlock();
            start = i + 1;
        }
        Append(CurrentBlock(), text.substr(start));
    }
    void InsertBlock() {
        if (!inCell_) {
            text_ += U"\r\n";
            return;
        }
        Cell& cell = CurrentCell();
        if (cell.empty()) cell.emplace_back();
        cell.emplace_back();
    }
    void InsertTable(int columns) {
        table_.columns = columns;
        table_.rows.assign(1, std::vector<Cell>(static_cast<std::size_t>(columns)));
        row_ = column_ = 0;
        inCell_ = true;
    }
    int Rows() const { return static_cast<int>(table_.rows.size()); }
    int Columns() const { return table_.columns; }
    void AppendRows(int count) {
        for (int i = 0; i < count; ++i) table_.rows.emplace_back(static_cast<std::size_t>(table_.columns));
    }
    void AppendColumn() {
        ++table_.columns;
        for (auto& row : table_.rows) row.emplace_back();
    }
    void MoveToCell(int row, int column) {
        row_ = row;
        column_ = column;
        inCell_ = true;
    }
    void EndTable(int lastRow) {
        table_.rows.resize(static_cast<std::size_t>(lastRow) + 1);
        inCell_ = false;
        for (const auto& row : table_.rows) {
            for (const Cell& cell : row) {
                if (cell.empty()) text_ += U"\r\n";
                for (const std::u32string& block : cell) {
                    text_ += U"\r\n";
                    text_ += block;
                }
            }
        }
        // The paragraph after the table.
        text_ += U"\r\n";
        table_ = Table{};
    }

private:
    using Cell = std::vector<std::u32string>;  // its paragraphs
    struct Table {
        int columns = 0;
        std::vector<std::vector<Cell>> rows;
    };

    Cell& CurrentCell() { return table_.rows[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)]; }
    std::u32string& CurrentBlock() {
        if (!inCell_) return text_;
        Cell& cell = CurrentCell();
        if (cell.empty()) cell.emplace_back();
        return cell.back();
    }
    // Characters that end a paragraph, or stand for something else in the
    // text: the common text has none.
    static bool IsSpecial(char32_t c) {
        return c < 0x20 ? c == U'\r' || c == U'\n'
                        : c >= kLineSeparator && (c == kLineSeparator || c == kParagraphSeparator || c == 0xFDD0 ||
                                                  c == 0xFDD1 || c == kObjectReplacement);
    }
    // Pictures leave no text; a line break inside a paragraph is CR LF.
    static void Append(std::u32string& block, std::u32string_view text) {
        for (const char32_t c : text) {
            if (c == kObjectReplacement) continue;
            if (c == kLineSeparator) {
                block += U"\r\n";
            } else {
                block += c;
            }
        }
    }

    std::u32string& text_;
    Table table_;
    bool inCell_ = false;
    int row_ = 0;
    int column_ = 0;
};

// What a pass needs for its own work, kept from one pass to the next on the
// same thread so that reading many bodies in a row allocates nothing new.
struct Scratch {
    std::vector<Group> groups;
    std::u32string text;
};

// Reads the groups, destinations, paragraphs and table rows as the editor's
// reader does, keeping only the text.
class TextPass {
public:
    TextPass(std::string_view input, std::u32string& out, Scratch& scratch)
        : in_(input),
          out_(out),
          groups_(scratch.groups),
          text_(scratch.text) {
        groups_.clear();
        text_.clear();
    }

    // False when the document needs the editor's reader.
    bool Run();
    bool SawSurrogate() const { return sawSurrogate_; }

private:
    void ReadControl();
    void HandleWord(std::string_view name, bool hasParameter, int parameter);
    bool EnterDestination(Word word);
    void FontTableWord(Word word, bool hasParameter, int parameter);
    void UnicodeWord(Word word, bool hasParameter, int parameter);
    void BodyWord(const WordInfo& info, bool hasParameter, int parameter);
    void OpenGroup();
    void CloseGroup();
    void SkipRestOfGroup();
    void SkipBinary(int count);
    void Finish();

    void AddByte(char byte);
    void AddBytes(std::string_view run);
    void AddCharacter(char32_t character);
    void Enter(Dest dest);
    void FlushBytes();
    void FlushText();
    int CodePageOfCurrentFont() const;

    bool InTable(bool parInTable) const { return (parInTable || rowOpen_) && !tablesOff_; }
    void PrepareContent(bool parInTable);
    void EndParagraph();
    void EnsureCell();
    void EndCell();
    void EndRow();
    void EndTable();
    void InsertPicture();

    Group& Top() { return groups_.back(); }
    const Group& Top() const { return groups_.back(); }
    void Refuse() {
        refused_ = true;
        finished_ = true;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    TextOut out_;
    std::vector<Group>& groups_;
    int overflowDepth_ = 0;
    bool finished_ = false;
    bool refused_ = false;
    bool sawSurrogate_ = false;
    int pendingUnicodeSkip_ = 0;
    bool destinationMark_ = false;

    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    std::map<int, int> fontCodePages_;
    int fontEntry_ = -1;

    // Text waiting for insertion in one character format. The editor's
    // reader holds it in two stages, bytes not yet decoded and decoded
    // text; when each stage is empty decides where runs start, so both are
    // followed here.
    std::u32string& text_;
    bool bytesPending_ = false;
    bool textPending_ = false;
    CharState textChars_;

    bool paragraphPending_ = false;
    std::size_t parGroupDepth_ = 0;  // the group depth of the last \\par

    bool haveTable_ = false;
    int row_ = 0;
    int column_ = 0;
    int cursorRow_ = -1;
    int cursorColumn_ = -1;
    bool rowPending_ = false;
    bool rowOpen_ = false;
    bool tablesOff_ = false;
    std::size_t cellRights_ = 0;

    // The picture being read: whether it would show.
    bool pictureShownKind_ = false;
    bool pictureHasData_ = false;
    bool pictureHalfByte_ = false;
};

bool TextPass::Run() {
    groups_.reserve(64);
    groups_.push_back(Group{});
    while (pos_ < in_.size() && !finished_) {
        const char c = in_[pos_];
        if (c == '{') {
            ++pos_;
            OpenGroup();
        } else if (c == '}') {
            ++pos_;
            CloseGroup();
        } else if (c == '\\') {
            ReadControl();
        } else if (c == '\r' || c == '\n') {
            ++pos_;
        } else if (Top().dest == Dest::kPicture) {
            ++pos_;
            if (IsHexDigit(c)) {
                if (pictureHalfByte_) pictureHasData_ = true;
                pictureHalfByte_ = !pictureHalfByte_;
            }
        } else if (Top().dest == Dest::kSkip) {
            SkipRestOfGroup();
        } else {
            std::size_t end = pos_ + 1;
            while (end < in_.size() && in_[end] != '\\' && in_[end] != '{' && in_[end] != '}' && in_[end] != '\r' &&
                   in_[end] != '\n') {
                ++end;
            }
            std::string_view run = in_.substr(pos_, end - pos_);
            pos_ = end;
            const std::size_t skipped =
                std::min<std::size_t>(run.size(), static_cast<std::size_t>(pendingUnicodeSkip_));
            pendingUnicodeSkip_ -= static_cast<int>(skipped);
            AddBytes(run.substr(skipped));
        }
    }
    while (groups_.size() > 2 && !finished_) CloseGroup();
    Finish();
    return !refused_;
}

void TextPass::Finish() {
    if (finished_) return;
    finished_ = true;
    FlushText();
    if (haveTable_ && (rowPending_ || !InTable(Top().inTable))) EndTable();
    if (haveTable_) EndTable();
}

void TextPass::OpenGroup() {
    pendingUnicodeSkip_ = 0;
    if (groups_.size() >= kMaxGroupDepth) {
        ++overflowDepth_;
        return;
    }
    groups_.push_back(groups_.back());
    destinationMark_ = false;
    if (Top().dest == Dest::kFontTable) fontEntry_ = -1;
}

void TextPass::CloseGroup() {
    pendingUnicodeSkip_ = 0;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return;
    }
    if (groups_.size() <= 2) {
        Finish();
        return;
    }
    if (groups_.back().dest == Dest::kPicture && groups_[groups_.size() - 2].dest != Dest::kPicture) InsertPicture();
    FlushBytes();
    groups_.pop_back();
}

void TextPass::SkipRestOfGroup() {
    int depth = 0;
    while (pos_ < in_.size()) {
        const char c = in_[pos_];
        if (c == '\\') {
            if (in_.compare(pos_, 4, "\\bin") == 0 && pos_ + 4 < in_.size() && IsDigit(in_[pos_ + 4])) {
                pos_ += 4;
                std::int64_t count = 0;
                while (pos_ < in_.size() && IsDigit(in_[pos_])) {
                    count = std::min<std::int64_t>(count * 10 + (in_[pos_] - '0'), 1LL << 40);
                    ++pos_;
                }
                if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
                pos_ += static_cast<std::size_t>(
                    std::min<std::int64_t>(count, static_cast<std::int64_t>(in_.size() - pos_)));
                continue;
            }
            pos_ += 2;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) return;
            --depth;
        }
        ++pos_;
    }
    pos_ = std::min(pos_, in_.size());
}

void TextPass::SkipBinary(int count) {
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), in_.size() - pos_);
    if (Top().dest == Dest::kPicture && length > 0) pictureHasData_ = true;
    pos_ += length;
}

void TextPass::ReadControl() {
    ++pos_;
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (IsLetter(c)) {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
        const std::string_view name = in_.substr(start, pos_ - start);
        bool hasParameter = false;
        bool negative = false;
        std::int64_t value = 0;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        const std::size_t digits = pos_;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            if (pos_ - digits < 10) value = value * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (pos_ > digits) hasParameter = true;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        value = std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX);
        const int parameter = static_cast<int>(value);
        if (name == "bin" && hasParameter) {
            if (pendingUnicodeSkip_ > 0) --pendingUnicodeSkip_;
            SkipBinary(parameter);
            return;
        }
        if (pendingUnicodeSkip_ > 0) {
            --pendingUnicodeSkip_;
            return;
        }
        HandleWord(name, hasParameter, parameter);
        destinationMark_ = false;
        return;
    }
    ++pos_;
    if (c == '\'') {
        if (pos_ + 1 >= in_.size() || !IsHexDigit(in_[pos_]) || !IsHexDigit(in_[pos_ + 1])) {
            if (pos_ < in_.size() && IsHexDigit(in_[pos_])) ++pos_;
            return;
        }
        const char byte = static_cast<char>(HexValue(in_[pos_]) * 16 + HexValue(in_[pos_ + 1]));
        pos_ += 2;
        if (pendingUnicodeSkip_ > 0) {
            --pendingUnicodeSkip_;
            return;
        }
        AddByte(byte);
        return;
    }
    if (pendingUnicodeSkip_ > 0) {
        --pendingUnicodeSkip_;
        return;
    }
    switch (c) {
    case '*': destinationMark_ = true; return;
    case '\\':
    case '{':
    case '}': AddByte(c); return;
    case '~': AddCharacter(0x00A0); return;
    case '_': AddCharacter(0x2011); return;
    case '\r':
    case '\n': HandleWord("par", false, 0); return;
    default: return;
    }
}

void TextPass::HandleWord(std::string_view name, bool hasParameter, int parameter) {
    const WordInfo info = Classify(name);
    if (info.word == Word::kNeedsReader) {
        if (Top().dest == Dest::kBody) {
            Refuse();
        } else if (name == "footnote") {
            Enter(Dest::kSkip);
        }
        return;
    }
    if (EnterDestination(info.word)) return;
    Group& group = Top();
    if (destinationMark_ && group.dest != Dest::kOldList) {
        Enter(Dest::kSkip);
        return;
    }
    switch (group.dest) {
    case Dest::kFontTable: FontTableWord(info.word, hasParameter, parameter); return;
    case Dest::kPicture:
        if (info.word == Word::kShownBlip) pictureShownKind_ = true;
        if (info.word == Word::kOtherBlip) pictureShownKind_ = false;
        return;
    case Dest::kBody: BodyWord(info, hasParameter, parameter); return;
    default: return;  // tables of colours and lists, numbering: no text
    }
}

bool TextPass::EnterDestination(Word word) {
    using W = Word;
    Group& group = Top();
    // A destination that continues the one before is taken without
    // flushing, as the editor's reader does.
    const auto within = [&](Dest before, Dest dest) {
        if (group.dest == before) {
            group.dest = dest;
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    };
    switch (word) {
    case W::kFontTable: Enter(Dest::kFontTable); return true;
    case W::kColourTable: Enter(Dest::kColourTable); return true;
    case W::kSkipDest: Enter(Dest::kSkip); return true;
    case W::kPicture:
        if (group.dest == Dest::kSkip) return true;
        Enter(Dest::kPicture);
        pictureShownKind_ = pictureHasData_ = pictureHalfByte_ = false;
        return true;
    case W::kListTable: Enter(Dest::kListTable); return true;
    case W::kList: return within(Dest::kListTable, Dest::kList);
    case W::kListLevel: return within(Dest::kList, Dest::kListLevel);
    case W::kListOverrideTable: Enter(Dest::kListOverrideTable); return true;
    case W::kListOverride: return within(Dest::kListOverrideTable, Dest::kListOverride);
    case W::kOldList: return within(Dest::kBody, Dest::kOldList);
    case W::kReadAsBody: return true;
    default: return false;
    }
}

void TextPass::FontTableWord(Word word, bool hasParameter, int parameter) {
    switch (word) {
    case Word::kFont:
        fontEntry_ = parameter;
        fontCodePages_[parameter] = 0;
        return;
    case Word::kFontCharset:
        if (fontEntry_ >= 0) fontCodePages_[fontEntry_] = CodePageOfCharset(parameter);
        return;
    case Word::kFontCodePage:
        if (fontEntry_ >= 0) fontCodePages_[fontEntry_] = parameter;
        return;
    case Word::kUnicode:
    case Word::kUnicodeSkip: UnicodeWord(word, hasParameter, parameter); return;
    default: return;
    }
}

void TextPass::UnicodeWord(Word word, bool hasParameter, int parameter) {
    Group& group = Top();
    if (word == Word::kUnicodeSkip) {
        group.unicodeSkip = std::clamp(parameter, 0, 16);
        return;
    }
    const int unit = parameter < 0 ? parameter + 65536 : parameter;
    if (!hasParameter) return;
    if (unit > 0 && unit <= 0xFFFF) AddCharacter(static_cast<char32_t>(unit));
    pendingUnicodeSkip_ = group.unicodeSkip;
}

void TextPass::BodyWord(const WordInfo& info, bool hasParameter, int parameter) {
    using W = Word;
    CharState& chars = Top().chars;
    const CharState before = chars;
    const bool on = !hasParameter || parameter != 0;
    // A change of the character format ends the bytes of the run before it.
    struct FlushOnChange {
        TextPass& pass;
        const CharState& chars;
        const CharState& before;
        ~FlushOnChange() {
            if (!(chars == before)) pass.FlushBytes();
        }
    };
    switch (info.word) {
    case W::kAnsiCodePage:
        if (parameter > 0) ansiCodePage_ = parameter;
        return;
    case W::kMacCharset: ansiCodePage_ = 10000; return;
    case W::kPcCharset: ansiCodePage_ = 437; return;
    case W::kPcaCharset: ansiCodePage_ = 850; return;
    case W::kDefaultFont:
        defaultFont_ = parameter;
        if (groups_.size() <= 2 && chars.font < 0) chars.font = parameter;
        return;
    default: break;
    }
    const FlushOnChange flush{*this, chars, before};
    switch (info.word) {
    case W::kPlain:
        chars = CharState{};
        chars.font = defaultFont_;
        return;
    case W::kFont: chars.font = parameter; return;
    case W::kFontSize: chars.halfPoints = hasParameter ? std::clamp(parameter, 2, 3276) : 24; return;
    case W::kBold: chars.bold = on; return;
    case W::kItalic: chars.italic = on; return;
    case W::kUnderline: chars.underline = on; return;
    case W::kUnderlineNone: chars.underline = false; return;
    case W::kStrike: chars.strike = on; return;
    case W::kSuper: chars.vertical = 1; return;
    case W::kSub: chars.vertical = -1; return;
    case W::kNoSuperSub: chars.vertical = 0; return;
    case W::kForeground: chars.foreground = parameter; return;
    case W::kBackground: chars.background = parameter; return;
    case W::kHidden: chars.hidden = on; return;
    case W::kPar: EndParagraph(); return;
    case W::kCharacter: AddCharacter(info.character); return;
    case W::kParDefaults: Top().inTable = false; return;
    case W::kInTable: Top().inTable = on; return;
    case W::kRowDefaults:
        cellRights_ = 0;
        rowOpen_ = true;
        return;
    case W::kCellX:
        if (cellRights_ < static_cast<std::size_t>(kMaxTableColumns)) ++cellRights_;
        return;
    case W::kCell: EndCell(); return;
    case W::kRow: EndRow(); return;
    case W::kNestBreak: EndParagraph(); return;
    case W::kUnicode:
    case W::kUnicodeSkip: UnicodeWord(info.word, hasParameter, parameter); return;
    default: return;
    }
}

int TextPass::CodePageOfCurrentFont() const {
    const auto found = fontCodePages_.find(Top().chars.font);
    if (found != fontCodePages_.end() && found->second > 0 && found->second != 1) return found->second;
    return ansiCodePage_;
}

void TextPass::AddByte(char byte) {
    if (Top().dest != Dest::kBody || Top().chars.hidden) return;
    if (CodePageOfCurrentFont() != 1252) {
        Refuse();
        return;
    }
    if (!bytesPending_ && !(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    if (!bytesPending_ && !textPending_) PrepareContent(Top().inTable);
    bytesPending_ = true;
    text_ += FromCp1252(static_cast<unsigned char>(byte));
}

void TextPass::AddBytes(std::string_view run) {
    if (run.empty() || Top().dest != Dest::kBody || Top().chars.hidden) return;
    AddByte(run[0]);
    if (refused_) return;
    const std::size_t at = text_.size();
    text_.resize(at + run.size() - 1);
    for (std::size_t i = 1; i < run.size(); ++i) text_[at + i - 1] = FromCp1252(static_cast<unsigned char>(run[i]));
}

void TextPass::AddCharacter(char32_t character) {
    if (Top().dest != Dest::kBody || Top().chars.hidden) return;
    FlushBytes();
    if (!(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    if (!textPending_) PrepareContent(Top().inTable);
    textPending_ = true;
    if (IsSurrogate(character)) sawSurrogate_ = true;
    text_ += character;
}

void TextPass::Enter(Dest dest) {
    FlushBytes();
    Top().dest = dest;
}

void TextPass::FlushBytes() {
    if (!bytesPending_) return;
    bytesPending_ = false;
    textPending_ = true;
}

void TextPass::FlushText() {
    FlushBytes();
    if (!textPending_) return;
    textPending_ = false;
    out_.InsertText(text_);
    text_.clear();
}

void TextPass::PrepareContent(bool parInTable) {
    const bool inTable = InTable(parInTable);
    if (haveTable_ && !inTable) EndTable();
    if (inTable) {
        EnsureCell();
        if (!paragraphPending_ && !tablesOff_) return;
    }
    if (paragraphPending_) {
        paragraphPending_ = false;
        out_.InsertBlock();
    }
}

void TextPass::EndParagraph() {
    FlushText();
    const bool inTable = InTable(Top().inTable);
    if (haveTable_ && !inTable) EndTable();
    if (inTable) EnsureCell();
    if (paragraphPending_) {
        paragraphPending_ = false;
        out_.InsertBlock();
    }
    paragraphPending_ = true;
    parGroupDepth_ = groups_.size();
}

void TextPass::EnsureCell() {
    if (!haveTable_) {
        paragraphPending_ = false;
        out_.InsertTable(std::max<int>(1, static_cast<int>(cellRights_)));
        haveTable_ = true;
        row_ = column_ = 0;
        cursorRow_ = cursorColumn_ = 0;
        rowPending_ = false;
        return;
    }
    if (rowPending_) {
        rowPending_ = false;
        if (static_cast<std::size_t>(row_ + 2) * static_cast<std::size_t>(out_.Columns()) > kMaxTableCells) {
            EndTable();
            tablesOff_ = true;
            return;
        }
        ++row_;
        if (row_ >= out_.Rows()) out_.AppendRows(std::min(out_.Rows(), 256));
        column_ = 0;
        out_.MoveToCell(row_, 0);
        cursorRow_ = row_;
        cursorColumn_ = 0;
        paragraphPending_ = false;
        return;
    }
    if (column_ >= out_.Columns()) {
        if (static_cast<std::size_t>(row_ + 1) * static_cast<std::size_t>(out_.Columns() + 1) > kMaxTableCells) {
            column_ = out_.Columns() - 1;
            paragraphPending_ = cursorRow_ == row_ && cursorColumn_ == column_;
        } else {
            out_.AppendColumn();
        }
    }
    if (cursorColumn_ != column_ || cursorRow_ != row_) {
        out_.MoveToCell(row_, column_);
        cursorRow_ = row_;
        cursorColumn_ = column_;
        paragraphPending_ = false;
    }
}

void TextPass::EndCell() {
    if (tablesOff_) {
        EndParagraph();
        return;
    }
    FlushText();
    EnsureCell();
    if (tablesOff_) {
        EndParagraph();
        return;
    }
    // A cell's last paragraph that ended in a group of its own: the cell's
    // end opens no other after it, as in the editor's reader.
    if (paragraphPending_ && groups_.size() >= parGroupDepth_) out_.InsertBlock();
    paragraphPending_ = false;
    if (column_ + 1 < kMaxTableColumns) {
        ++column_;
    } else {
        paragraphPending_ = true;
    }
}

void TextPass::EndRow() {
    FlushText();
    if (!haveTable_ || tablesOff_) return;
    rowPending_ = true;
    rowOpen_ = false;
}

void TextPass::EndTable() {
    FlushText();
    if (!haveTable_) return;
    out_.EndTable(row_);
    haveTable_ = false;
    rowPending_ = false;
    rowOpen_ = false;
    paragraphPending_ = false;
}

// A picture that shows is content of the group around it, as text is.
void TextPass::InsertPicture() {
    if (!pictureShownKind_ || !pictureHasData_ || Top().chars.hidden) return;
    const Group& outer = groups_[groups_.size() - 2];
    if (outer.dest != Dest::kBody) return;
    FlushText();
    PrepareContent(outer.inTable);
    pictureHasData_ = false;
}

bool LooksLikeRtf(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n' ||
                                 bytes[at] == '\f' || bytes[at] == '\v')) {
        ++at;
    }
    return bytes.substr(at).starts_with("{\\rtf");
}

// Pairs of surrogates become their character; a lone one is U+FFFD.
void JoinSurrogates(std::u32string& text) {
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (!IsSurrogate(c)) {
            text[to++] = c;
        } else if (c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            text[to++] = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else {
            text[to++] = 0xFFFD;
        }
    }
    text.resize(to);
}

}  // namespace

bool PlainBodyText(std::string_view data, std::u32string& text) {
    text.clear();
    if (data.size() > kMaxPlainPassBytes) return false;
    if (!LooksLikeRtf(data)) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const char byte = data[i];
            if (byte == '\r' || byte == '\n') {
                if (byte == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
                text += U"\r\n";
            } else {
                text += FromCp1252(static_cast<unsigned char>(byte));
            }
        }
        return true;
    }
    thread_local Scratch scratch;
    TextPass pass(data.substr(data.find('{')), text, scratch);
    if (!pass.Run()) return false;
    if (pass.SawSurrogate()) JoinSurrogates(text);
    return true;
}

std::optional<std::u32string> PlainBodyText(std::string_view data) {
    std::u32string text;
    if (!PlainBodyText(data, text)) return std::nullopt;
    return text;
}

}  // namespace dovrel::query
