/*
 * Extracts the plain text of a diary body, either raw single-byte text or RTF, as UTF-32 with CR
 * LF between paragraphs. For RTF, a Scanner feeds groups, control words and text to TextPass.
 * TextPass tracks each group's destination and character state, decodes bytes through the current
 * font's code page, and hands finished runs to TextOut. A TableFlow decides where table content
 * goes, and TextOut holds the cells until the table ends. The pass gives up on footnotes in the
 * body, on bytes in any code page but 1252, and on input over kMaxPlainPassBytes.
 */
#include "query/body_text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "rtf/code_pages.h"
#include "rtf/group_state.h"
#include "rtf/keywords.h"
#include "rtf/scanner.h"
#include "rtf/table_flow.h"

namespace dovrel::query {
namespace {

using rtf::Keyword;

char32_t FromCp1252(unsigned char byte) { return rtf::Cp1252ToUnicode(byte); }

constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;
constexpr char32_t kObjectReplacement = 0xFFFC;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

using Dest = rtf::Destination;
using CharState = rtf::CharacterState;

// Per-group state, copied on each group open so that closing the group restores the outer values;
// unicodeSkip is the count handed to the scanner with each Unicode word.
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

    // In the common case there are no specials and the run is appended unchanged. Otherwise each
    // CR, LF, CR LF pair (counted once), U+2029, U+FDD0 or U+FDD1 closes the current block and
    // opens another; for example "a\r\nb" gives "a", a new block, then "b".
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
    // Outside a table, a block break is CR LF in the output. In a cell, a break on an empty cell
    // first creates its opening paragraph, so an empty cell given one break holds two empty
    // paragraphs.
    void InsertBlock() {
        if (!inCell_) {
            text_ += U"\r\n";
            return;
        }
        Cell& cell = CurrentCell();
        if (cell.empty()) cell.emplace_back();
        cell.emplace_back();
    }
    // Starts a one-row table of the given width and sends text to cell 0,0.
    void InsertTable(int columns) {
        table_.columns = columns;
        table_.rows.assign(1, std::vector<Cell>(static_cast<std::size_t>(columns)));
        row_ = column_ = 0;
        inCell_ = true;
    }
    int Rows() const { return static_cast<int>(table_.rows.size()); }
    int Columns() const { return table_.columns; }
    void AppendRows(int count) {
        // New rows get the current column count.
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
    // Rows past lastRow are dropped, or empty rows are added up to it. Cells are written in row
    // order, with each paragraph preceded by CR LF and an empty cell written as a lone CR LF. For
    // example, one row with cells ["a"] and [] writes "\r\na", then "\r\n", then the closing
    // "\r\n".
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
    // Outside a table, text goes straight to the output; in a cell it goes to the cell's last
    // paragraph, which is created when the cell has none.
    std::u32string& CurrentBlock() {
        if (!inCell_) return text_;
        Cell& cell = CurrentCell();
        if (cell.empty()) cell.emplace_back();
        return cell.back();
    }
    // Characters that end a paragraph, or stand for something else in the
    // text: the common text has none.
    static bool IsSpecial(char32_t c) {
        // Below 0x20 only CR and LF need checking. Above it, anything under U+2028 is rejected by
        // one comparison, which keeps the scan of common text cheap.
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

    // Belongs to the caller; table text reaches it only at EndTable.
    std::u32string& text_;
    Table table_;
    // True from InsertTable or MoveToCell until EndTable.
    bool inCell_ = false;
    int row_ = 0;
    int column_ = 0;
};

// What a pass needs for its own work, kept from one pass to the next on the
// same thread so that reading many bodies in a row allocates nothing new.
struct Scratch {
    // The group stack and the pending run buffer. TextPass empties both on construction but keeps
    // their capacity.
    std::vector<Group> groups;
    std::u32string text;
};

// Reads the groups, destinations, paragraphs and table rows as the editor's
// reader does, keeping only the text.
class TextPass {
public:
    // The scanner and table flow call back into this object, so both are built with *this. The
    // borrowed scratch is emptied so nothing carries over from the previous pass.
    TextPass(std::string_view input, std::u32string& out, Scratch& scratch)
        : scanner_(input, *this),
          flow_(*this),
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
    friend class rtf::Scanner<TextPass>;
    friend class rtf::TableFlow<TextPass>;

    // Groups and words from the scanner (its text comes to Byte, Text and
    // Character below).
    void OpenGroup();
    void CloseGroup();
    rtf::GroupMode Mode() const;
    void HexCharacter(char c);
    void Binary(std::string_view data);
    void Word(std::string_view name, bool hasParameter, int parameter);
    void Finish();

    bool EnterDestination(Keyword::Kind kind);
    void FontTableWord(Keyword::Kind kind, bool hasParameter, int parameter);
    void UnicodeWord(Keyword::Kind kind, bool hasParameter, int parameter);
    void BodyWord(Keyword::Kind kind, bool hasParameter, int parameter);

    void Byte(char byte);
    void Text(std::string_view run);
    void Character(char32_t character);
    void Enter(Dest dest);
    void FlushBytes();
    void FlushText();
    int CodePageOfCurrentFont() const;

    // What the table flow asks of the text.
    void InsertBlock() { out_.InsertBlock(); }
    void ApplyParagraph() {}
    // The table's width is the number of \cellx words in the row definition, with a minimum of
    // one.
    void InsertTable() { out_.InsertTable(std::max<int>(1, static_cast<int>(cellRights_))); }
    int Rows() const { return out_.Rows(); }
    int Columns() const { return out_.Columns(); }
    void AppendRows(int count) { out_.AppendRows(count); }
    void AppendColumn() { out_.AppendColumn(); }
    void MoveToCell(int row, int column) { out_.MoveToCell(row, column); }
    void RowEnds(int) {}
    void TableEnds(int lastRow, bool) { out_.EndTable(lastRow); }

    void PrepareContent(bool parInTable) { flow_.PrepareContent(parInTable); }
    void EndParagraph() { flow_.EndParagraph(Top().inTable, groups_.size()); }
    void InsertPicture();

    Group& Top() { return groups_.back(); }
    const Group& Top() const { return groups_.back(); }
    // Stops the scanner at once; Run then returns false.
    void Refuse() {
        refused_ = true;
        scanner_.Stop();
    }

    rtf::Scanner<TextPass> scanner_;
    rtf::TableFlow<TextPass> flow_;
    TextOut out_;
    std::vector<Group>& groups_;
    bool refused_ = false;
    bool sawSurrogate_ = false;

    // Used when no font gives a code page; bytes are decoded only while the code page in effect is
    // 1252.
    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    // Maps each font number to its code page from the font table. A value of 0 means none was
    // given, and CodePageOfCurrentFont then falls back to the ANSI code page.
    std::map<int, int> fontCodePages_;
    // Set to -1 outside a font entry, so a \fcharset or \cpg that comes before any \f is ignored.
    int fontEntry_ = -1;

    // Text waiting for insertion in one character format. The editor's
    // reader holds it in two stages, bytes not yet decoded and decoded
    // text; when each stage is empty decides where runs start, so both are
    // followed here.
    std::u32string& text_;
    // bytesPending_ marks bytes in text_ still in the first stage, and textPending_ marks a
    // decoded run in text_ not yet inserted. A new run begins, through PrepareContent, only when
    // both are false.
    bool bytesPending_ = false;
    bool textPending_ = false;
    // The format text_ was gathered in; a different format starts a new run.
    CharState textChars_;

    std::size_t cellRights_ = 0;  // the \\cellx of the row being defined

    // The picture being read: whether it would show.
    bool pictureShownKind_ = false;
    // Data counts only after a full byte (two hex digits) or any binary data.
    bool pictureHasData_ = false;
    bool pictureHalfByte_ = false;
};

// The base group starts in the body with default state. The scanner then drives every callback
// until the input ends or Refuse stops it.
bool TextPass::Run() {
    groups_.reserve(64);
    groups_.push_back(Group{});
    scanner_.Run();
    return !refused_;
}

// Picture groups read their content as hex data and skipped destinations discard theirs; every
// other group is read as text.
rtf::GroupMode TextPass::Mode() const {
    switch (Top().dest) {
    case Dest::kPicture: return rtf::GroupMode::kHexData;
    case Dest::kSkip: return rtf::GroupMode::kSkip;
    default: return rtf::GroupMode::kText;
    }
}

// Characters that are not hex digits inside picture data are ignored, and the second digit of each
// pair marks data as present.
void TextPass::HexCharacter(char c) {
    if (!rtf::IsHexDigit(c)) return;
    if (pictureHalfByte_) pictureHasData_ = true;
    pictureHalfByte_ = !pictureHalfByte_;
}

void TextPass::Binary(std::string_view data) {
    if (Top().dest == Dest::kPicture && !data.empty()) pictureHasData_ = true;
}

// At the end of input, the flow closes any paragraph or table still open.
void TextPass::Finish() { flow_.Finish(Top().inTable); }

void TextPass::OpenGroup() {
    // The new group copies the outer one, so formatting and destination carry over until changed.
    // Inside the font table, each new group starts with no current entry.
    groups_.push_back(groups_.back());
    if (Top().dest == Dest::kFontTable) fontEntry_ = -1;
}

void TextPass::CloseGroup() {
    // Only the outermost picture group inserts the picture, that is, the one whose parent is not a
    // picture. Pending bytes are flushed before the group's format is dropped, because the outer
    // format may differ.
    if (groups_.back().dest == Dest::kPicture && groups_[groups_.size() - 2].dest != Dest::kPicture) InsertPicture();
    FlushBytes();
    groups_.pop_back();
}

void TextPass::Word(std::string_view name, bool hasParameter, int parameter) {
    const Keyword::Kind kind = rtf::Classify(name);
    // Footnotes: the editor's reader puts their text after the body.
    if (kind == Keyword::kFootnote || kind == Keyword::kFootnoteMark) {
        // A footnote in the body ends the pass. Elsewhere \footnote skips its group, and a
        // footnote mark does nothing.
        if (Top().dest == Dest::kBody) {
            Refuse();
        } else if (kind == Keyword::kFootnote) {
            Enter(Dest::kSkip);
        }
        return;
    }
    if (EnterDestination(kind)) return;
    // Tables of colours and lists and numbering have no text.
    const Dest dest = Top().dest;
    // An unknown \* destination is skipped, except inside an old-style list, where its words are
    // ignored like that list's other words.
    if (scanner_.DestinationMarked() && dest != Dest::kOldList) {
        Enter(Dest::kSkip);  // "{\*\word": a destination the pass does not know
    } else if (dest == Dest::kFontTable) {
        FontTableWord(kind, hasParameter, parameter);
    } else if (dest == Dest::kPicture) {
        // Only PNG and JPEG blips count as pictures that show, and another blip kind cancels that.
        if (kind == Keyword::kPngBlip || kind == Keyword::kJpegBlip) pictureShownKind_ = true;
        if (kind == Keyword::kOtherBlip) pictureShownKind_ = false;
    } else if (dest == Dest::kBody) {
        BodyWord(kind, hasParameter, parameter);
    }
}

bool TextPass::EnterDestination(Keyword::Kind kind) {
    using K = Keyword;
    Group& group = Top();
    // A destination that continues the one before is taken without
    // flushing, as the editor's reader does.
    const auto within = [&](Dest before, Dest dest) {
        // A nested destination, such as a list in the list table or a level in a list, is taken
        // only directly inside its parent. Anywhere else its group is skipped, and in both cases
        // pending bytes are not flushed.
        if (group.dest == before) {
            group.dest = dest;
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    };
    switch (kind) {
    case K::kPicture:
        // A picture inside a skipped group stays skipped, and each new picture clears the flags
        // left by the last one.
        if (group.dest != Dest::kSkip) {
            Enter(Dest::kPicture);
            pictureShownKind_ = pictureHasData_ = pictureHalfByte_ = false;
        }
        return true;
    case K::kFontTable: Enter(Dest::kFontTable); return true;
    case K::kColourTable: Enter(Dest::kColourTable); return true;
    case K::kStyleSheet:
    case K::kInfo:
    case K::kSkipDest:
    case K::kListText:
    case K::kPnText:
    case K::kNoShapePicture:
    case K::kPnTextBefore:
    case K::kPnTextAfter:
    case K::kLevelText:
    case K::kPictureProps:
    case K::kShapeName:
    case K::kShapeValue: Enter(Dest::kSkip); return true;
    case K::kListTable: Enter(Dest::kListTable); return true;
    case K::kList: return within(Dest::kListTable, Dest::kList);
    case K::kListLevel: return within(Dest::kList, Dest::kListLevel);
    case K::kListOverrideTable: Enter(Dest::kListOverrideTable); return true;
    case K::kListOverride: return within(Dest::kListOverrideTable, Dest::kListOverride);
    case K::kOldList: return within(Dest::kBody, Dest::kOldList);
    case K::kShapePicture:
    // Returning true without a change keeps field results and shape pictures in the current
    // destination.
    case K::kField: return true;  // their content is read as the body
    default: return false;
    }
}

void TextPass::FontTableWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    switch (kind) {
    case Keyword::kFont:
        // A \f starts an entry with no code page. A later \fcharset, converted by
        // rtf::CodePageOfCharset, or a \cpg may then set one.
        fontEntry_ = parameter;
        fontCodePages_[parameter] = 0;
        return;
    case Keyword::kFontCharset:
        if (fontEntry_ >= 0) fontCodePages_[fontEntry_] = rtf::CodePageOfCharset(parameter);
        return;
    case Keyword::kFontCodePage:
        if (fontEntry_ >= 0) fontCodePages_[fontEntry_] = parameter;
        return;
    case Keyword::kUnicode:
    // Unicode words are passed on here too, but Character ignores their result because the font
    // table is not the body.
    case Keyword::kUnicodeSkip: UnicodeWord(kind, hasParameter, parameter); return;
    default: return;
    }
}

void TextPass::UnicodeWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    // A zero unit means no character. A surrogate half arrives as a unit of its own and is paired
    // later by JoinSurrogates.
    if (const char16_t unit = scanner_.Unicode(kind, hasParameter, parameter, Top().unicodeSkip)) Character(unit);
}

void TextPass::BodyWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    using K = Keyword;
    CharState& chars = Top().chars;
    const CharState before = chars;
    // A toggle with no parameter or a nonzero one turns on, so \b and \b1 set bold and \b0 clears
    // it.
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
    switch (kind) {
    case K::kAnsiCodePage:
        if (parameter > 0) ansiCodePage_ = parameter;
        return;
    case K::kMacCharset: ansiCodePage_ = 10000; return;
    case K::kPcCharset: ansiCodePage_ = 437; return;
    case K::kPcaCharset: ansiCodePage_ = 850; return;
    case K::kDefaultFont:
        defaultFont_ = parameter;
        // \deff sets the font only in the base group or the group directly inside it, and only
        // when no font has been chosen yet.
        if (groups_.size() <= 2 && chars.font < 0) chars.font = parameter;
        return;
    default: break;
    }
    const FlushOnChange flush{*this, chars, before};
    switch (kind) {
    case K::kPlain:
        chars = CharState{};
        chars.font = defaultFont_;
        return;
    case K::kFont: chars.font = parameter; return;
    // A size word without a parameter resets the size to 24 half points; any other value is
    // clamped to 2..3276, so \fs0 becomes 2.
    case K::kFontSize: chars.halfPoints = hasParameter ? std::clamp(parameter, 2, 3276) : 24; return;
    case K::kBold: chars.bold = on; return;
    case K::kItalic: chars.italic = on; return;
    case K::kUnderline: chars.underline = on; return;
    case K::kUnderlineNone: chars.underline = false; return;
    case K::kStrike: chars.strike = on; return;
    case K::kSuper: chars.vertical = 1; return;
    case K::kSub: chars.vertical = -1; return;
    case K::kNoSuperSub: chars.vertical = 0; return;
    case K::kForeground: chars.foreground = parameter; return;
    case K::kHighlight:
    case K::kBackground: chars.background = parameter; return;
    case K::kHidden: chars.hidden = on; return;
    case K::kPar:
    case K::kSect:
    case K::kNestCell:
    // Section ends and nested cell and row ends also end a paragraph in the text.
    case K::kNestRow: EndParagraph(); return;
    case K::kParDefaults: Top().inTable = false; return;
    case K::kInTable: Top().inTable = on; return;
    case K::kRowDefaults:
        cellRights_ = 0;
        flow_.StartRow();
        return;
    case K::kCellX:
        // At most rtf::kMaxTableColumns cell boundaries are counted for each row.
        if (cellRights_ < static_cast<std::size_t>(rtf::kMaxTableColumns)) ++cellRights_;
        return;
    case K::kCell: flow_.EndCell(Top().inTable, groups_.size()); return;
    case K::kRow: flow_.EndRow(); return;
    case K::kUnicode:
    case K::kUnicodeSkip: UnicodeWord(kind, hasParameter, parameter); return;
    default:
        // A word that rtf::CharacterOf maps to a character becomes text; a result of 0 means the
        // word has no text.
        if (const char16_t character = rtf::CharacterOf(kind); character != 0) Character(character);
        return;
    }
}

int TextPass::CodePageOfCurrentFont() const {
    const auto found = fontCodePages_.find(Top().chars.font);
    // Fonts missing from the table, and fonts with code page 0 or 1, use the document's ANSI code
    // page.
    if (found != fontCodePages_.end() && found->second > 0 && found->second != 1) return found->second;
    return ansiCodePage_;
}

void TextPass::Byte(char byte) {
    if (Top().dest != Dest::kBody || Top().chars.hidden) return;
    // Bytes are decoded only through FromCp1252, so any other code page in effect stops the pass.
    if (CodePageOfCurrentFont() != 1252) {
        Refuse();
        return;
    }
    // The format cannot change within a byte run, because any change flushes the bytes first; the
    // check is needed only when a new byte run starts.
    if (!bytesPending_ && !(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    // Content starts only when both stages are empty, as in the editor's reader, so the table flow
    // sees each run begin once.
    if (!bytesPending_ && !textPending_) PrepareContent(Top().inTable);
    bytesPending_ = true;
    text_ += FromCp1252(static_cast<unsigned char>(byte));
}

void TextPass::Text(std::string_view run) {
    if (run.empty() || Top().dest != Dest::kBody || Top().chars.hidden) return;
    // The first byte does the checks and run bookkeeping. The rest share its format and code page,
    // so they are decoded straight into the buffer.
    Byte(run[0]);
    if (refused_) return;
    const std::size_t at = text_.size();
    text_.resize(at + run.size() - 1);
    for (std::size_t i = 1; i < run.size(); ++i) text_[at + i - 1] = FromCp1252(static_cast<unsigned char>(run[i]));
}

void TextPass::Character(char32_t character) {
    if (Top().dest != Dest::kBody || Top().chars.hidden) return;
    FlushBytes();
    if (!(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    if (!textPending_) PrepareContent(Top().inTable);
    textPending_ = true;
    // Surrogate units are noted so that JoinSurrogates runs only when it is needed.
    if (IsSurrogate(character)) sawSurrogate_ = true;
    text_ += character;
}

void TextPass::Enter(Dest dest) {
    // Pending bytes are flushed before the destination changes, because a new destination ends the
    // run.
    FlushBytes();
    Top().dest = dest;
}

void TextPass::FlushBytes() {
    // Only the flags change. The bytes were decoded into text_ as they arrived, so flushing just
    // moves them to the text stage.
    if (!bytesPending_) return;
    bytesPending_ = false;
    textPending_ = true;
}

void TextPass::FlushText() {
    FlushBytes();
    if (!textPending_) return;
    textPending_ = false;
    // The run goes to TextOut in one piece, and TextOut splits it into blocks at paragraph ends.
    out_.InsertText(text_);
    text_.clear();
}

// A picture that shows is content of the group around it, as text is.
void TextPass::InsertPicture() {
    // Top() is still the picture group here, so its hidden flag and the outer group's destination
    // decide whether the picture counts.
    if (!pictureShownKind_ || !pictureHasData_ || Top().chars.hidden) return;
    const Group& outer = groups_[groups_.size() - 2];
    if (outer.dest != Dest::kBody) return;
    FlushText();
    // A picture adds no characters, but it starts content in the outer group's table context, as
    // text would.
    PrepareContent(outer.inTable);
    // Cleared so that the picture is counted only once.
    pictureHasData_ = false;
}

// Pairs of surrogates become their character; a lone one is U+FFFD.
void JoinSurrogates(std::u32string& text) {
    // Compacts in place, since to never passes i. For example, D800 followed by DC01 becomes
    // 0x10000 + (0 << 10) + 1 = 0x10001, while a low surrogate standing alone or coming first
    // becomes U+FFFD.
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
    // Documents over kMaxPlainPassBytes return false without being read.
    if (data.size() > kMaxPlainPassBytes) return false;
    if (!rtf::LooksLikeRtf(data)) {
        // For input that is not RTF, each byte is decoded as code page 1252, and CR, LF or a CR LF
        // pair each become one CR LF.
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
    // One scratch per thread, reused across calls so that passes on different threads never share
    // buffers.
    thread_local Scratch scratch;
    // The pass starts at the first "{", skipping anything before it.
    TextPass pass(data.substr(data.find('{')), text, scratch);
    // After a refusal, text may still hold the part of the body read so far.
    if (!pass.Run()) return false;
    if (pass.SawSurrogate()) JoinSurrogates(text);
    return true;
}

// Wraps the buffer form, giving nullopt wherever that form returns false.
std::optional<std::u32string> PlainBodyText(std::string_view data) {
    std::u32string text;
    if (!PlainBodyText(data, text)) return std::nullopt;
    return text;
}

}  // namespace dovrel::query
