// Reads RTF into a QTextDocument: what rich-text controls, word processors
// and converters write. Damaged input shows what could be read.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "query/body_text.h"
#include "richtext/code_page.h"
#include "richtext/document_properties.h"
#include "richtext/rtf.h"
#include "rtf/group_state.h"
#include "rtf/keywords.h"
#include "rtf/scanner.h"
#include "rtf/table_flow.h"

namespace dovrel::richtext {
namespace {

// Bounds that keep hostile input from taking the machine (those of groups
// and tables are in rtf/): a picture past the byte limit is left out.
constexpr std::size_t kMaxPictureBytes = 64u << 20;
constexpr std::size_t kMaxCachedFormats = 1024;
// A list is held as lists of at most this many items, numbered on from one
// to the next: Qt takes time in the square of a list's length to add to it.
constexpr int kListChunkItems = 1024;
// Text goes into the document in pieces of at most about this many
// characters, so a long run of it is not held twice over while read.
constexpr std::size_t kTextPiece = std::size_t{1} << 20;

// A property of the character formats read, seen by nothing but Qt's hash
// of formats.
constexpr int kFamilyHashKey = QTextFormat::UserProperty + 0x5246;

using Dest = rtf::Destination;

// What the text of a kCapture group is for.
enum class Capture { kNone, kFootnote, kMarkerBefore, kMarkerAfter, kLevelText, kShapeName, kShapeValue };

enum class ListKind { kNone, kBullet, kDecimal, kLowerAlpha, kUpperAlpha, kLowerRoman, kUpperRoman };

using CharState = rtf::CharacterState;

struct ParState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0;  // twips
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool inTable = false;
    // Tab stops (\tx), and the kind of the next one (\tqr, \tqc, \tqdec).
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    // Numbering of the old kind ({\*\pn}) and of the list table (\ls).
    ListKind oldListKind = ListKind::kNone;
    int oldListLevel = 1;
    int oldListStart = 0;          // \pnstart; 0 when not given
    int oldListFont = -1;          // \pnf
    bool oldListOutline = false;   // \pnlvlN and no numbering named yet
    bool oldListLevelled = false;  // \pnlvlN: its paragraphs number on
    QString oldListBefore;         // {\pntxtb}
    QString oldListAfter;          // {\pntxta}
    int listOverride = 0;
    int listLevel = 0;
};

struct Group {
    Dest dest = Dest::kBody;
    CharState chars;
    ParState par;
    int unicodeSkip = 1;  // \ucN
};

struct Font {
    QString name;
    int codePage = 0;
    bool symbol = false;  // \fcharset2: its bytes are the font's own symbols
};

struct ListLevel {
    ListKind kind = ListKind::kBullet;
    int start = 1;
    int font = -1;
    QString text;  // \leveltext: its length, then characters, placeholders below 9
};

struct ListDefinition {
    std::vector<ListLevel> levels;
};

// A paragraph's place in a list, as the reader hands it to the document.
struct ListItem {
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    int level = 1;
    int start = -1;  // the number the document gives the item or its list; -1 when none
    QString bullet;  // a bullet's own character
    QString before, after;
    QString levelText;  // where the number shows those of the levels above it
    // \ls lists: the override and level; 0 for the old kind of numbering.
    std::int64_t key = 0;
    bool footnotes = false;  // the list of the document's footnotes
    bool goesOn = false;     // numbers on from the paragraph before whatever its start
};

using rtf::Classify;
using rtf::Keyword;

// A list level's \\levelnfc: the numberings Qt has, a bullet, no marker
// (a heading's outline level: not a list item), and decimal numbers for
// the other numberings.
ListKind ListKindOfLevelFormat(int format) {
    switch (format) {
    case 1: return ListKind::kUpperRoman;
    case 2: return ListKind::kLowerRoman;
    case 3: return ListKind::kUpperAlpha;
    case 4: return ListKind::kLowerAlpha;
    case 23: return ListKind::kBullet;
    case 255: return ListKind::kNone;
    default: return ListKind::kDecimal;
    }
}

QTextListFormat::Style ListStyle(ListKind kind) {
    switch (kind) {
    case ListKind::kDecimal: return QTextListFormat::ListDecimal;
    case ListKind::kLowerAlpha: return QTextListFormat::ListLowerAlpha;
    case ListKind::kUpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::kLowerRoman: return QTextListFormat::ListLowerRoman;
    case ListKind::kUpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

using rtf::HexValue;
using rtf::IsHexDigit;

// Twips to the pixels of a 96 dpi screen, the unit of Qt's margins.
qreal TwipsToPixels(int twips) { return twips / 15.0; }

// How a table looks: the first row's borders, padding and alignment.
struct TableLook {
    bool borders = false;  // a cell or the row sets a border
    int padding = -1;      // twips between a cell's edge and its text; -1 when not given
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The sides of a cell that have a line: a bit for each.
enum CellSide : std::uint8_t { kSideTop = 1, kSideLeft = 2, kSideBottom = 4, kSideRight = 8 };

// Where the reader puts what it reads: a document, or only its text.
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool WantsFormats() const = 0;
    virtual void InsertText(const QString& text, const QTextCharFormat& format) = 0;
    virtual void InsertBlock() = 0;
    // The format of the paragraph the cursor is in; a list item when item
    // is given.
    virtual void FormatParagraph(const QTextBlockFormat& format, const ListItem* item) = 0;
    // A table after the cursor's paragraph, the cursor in its first cell.
    virtual void InsertTable(int columns, const std::vector<int>& cellRights, const TableLook& look) = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    virtual void AppendRows(int count) = 0;
    virtual void AppendColumn() = 0;
    virtual void MoveToCell(int row, int column) = 0;
    // Takes off the rows after lastRow and puts the cursor after the table.
    virtual void EndTable(int lastRow) = 0;
    // The lines of a row's cells, by column (CellSide bits); for the rows of
    // a table that has lines.
    virtual void SetCellSides(int row, const std::vector<std::uint8_t>& sides) = 0;
    // Whether InsertPicture uses the picture: a turned one is decoded and
    // encoded again only for a sink that keeps it.
    virtual bool WantsPictures() const = 0;
    virtual void InsertPicture(const QByteArray& data, qreal width, qreal height) = 0;
};

class DocumentSink final : public Sink {
public:
    explicit DocumentSink(QTextDocument& document) : document_(document), cursor_(&document) {}

    bool WantsFormats() const override { return true; }
    void InsertText(const QString& text, const QTextCharFormat& format) override {
        // A list's marker is drawn in the format of its paragraph's start.
        if (cursor_.atBlockStart() && cursor_.block().length() == 1) cursor_.setBlockCharFormat(format);
        cursor_.insertText(text, format);
    }
    void InsertBlock() override { cursor_.insertBlock(); }
    void FormatParagraph(const QTextBlockFormat& format, const ListItem* item) override;
    void InsertTable(int columns, const std::vector<int>& cellRights, const TableLook& look) override;
    int Rows() const override { return table_->rows(); }
    int Columns() const override { return table_->columns(); }
    void AppendRows(int count) override { table_->appendRows(count); }
    void AppendColumn() override { table_->appendColumns(1); }
    void MoveToCell(int row, int column) override { cursor_ = table_->cellAt(row, column).firstCursorPosition(); }
    void EndTable(int lastRow) override;
    void SetCellSides(int row, const std::vector<std::uint8_t>& sides) override;
    bool WantsPictures() const override { return true; }
    void InsertPicture(const QByteArray& data, qreal width, qreal height) override;

private:
    QTextDocument& document_;
    QTextCursor cursor_;
    QTextTable* table_ = nullptr;
    // A list being read; Qt deletes a list when its last paragraph leaves it.
    struct OpenList {
        QPointer<QTextList> list;
        QTextListFormat format;  // as read, without the chain
        int items = 0;           // in list
        int next = 1;            // the number of the next item
        int chain = 0;
    };
    void StartList(OpenList& open, const QTextListFormat& format, int start);
    void AddToList(OpenList& open);
    OpenList oldList_;                        // numbering of the old kind
    std::map<std::int64_t, OpenList> lists_;  // \ls lists by override and level
    int chains_ = 0;
    int pictureCount_ = 0;
};

// The text alone, as the document would hold it: search and rtf2text need
// no formats, tables or pictures, only their paragraphs in order.
class TextSink final : public Sink {
public:
    TextSink() { flow_.emplace_back(); }

    bool WantsFormats() const override { return false; }
    void InsertText(const QString& text, const QTextCharFormat&) override;
    void InsertBlock() override { Blocks().emplace_back(); }
    void FormatParagraph(const QTextBlockFormat&, const ListItem*) override {}
    void InsertTable(int columns, const std::vector<int>&, const TableLook&) override {
        flow_.back().table = std::make_unique<Table>();
        flow_.back().table->columns = columns;
        flow_.back().table->rows.emplace_back(static_cast<std::size_t>(columns));
        flow_.emplace_back();
        row_ = column_ = 0;
        inCell_ = true;
    }
    int Rows() const override { return static_cast<int>(CurrentTable().rows.size()); }
    int Columns() const override { return CurrentTable().columns; }
    void AppendRows(int count) override {
        Table& table = CurrentTable();
        for (int i = 0; i < count; ++i) table.rows.emplace_back(static_cast<std::size_t>(table.columns));
    }
    void AppendColumn() override {
        Table& table = CurrentTable();
        ++table.columns;
        for (auto& row : table.rows) row.emplace_back();
    }
    void MoveToCell(int row, int column) override {
        row_ = row;
        column_ = column;
        inCell_ = true;
    }
    void EndTable(int lastRow) override {
        CurrentTable().rows.resize(static_cast<std::size_t>(lastRow) + 1);
        inCell_ = false;
    }
    void SetCellSides(int, const std::vector<std::uint8_t>&) override {}
    bool WantsPictures() const override { return false; }
    void InsertPicture(const QByteArray&, qreal, qreal) override {}

    QString Text() const;

private:
    using Cell = std::vector<QString>;  // its paragraphs
    struct Table {
        int columns = 0;
        std::vector<std::vector<Cell>> rows;
    };
    // One paragraph of the main text, and the table that follows it.
    struct Item {
        std::vector<QString> blocks{QString()};
        std::unique_ptr<Table> table;
    };

    Table& CurrentTable() const { return *flow_[flow_.size() - 2].table; }
    std::vector<QString>& Blocks() {
        if (inCell_) {
            Cell& cell = CurrentTable().rows[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)];
            if (cell.empty()) cell.emplace_back();
            return cell;
        }
        return flow_.back().blocks;
    }

    std::vector<Item> flow_;
    bool inCell_ = false;
    int row_ = 0;
    int column_ = 0;
};

// The font table: its entries, and the one being read.
class FontTable {
public:
    // A group of its own inside the table starts an entry.
    void StartEntry() {
        number = -1;
        bytes.clear();
        name.clear();
    }

    // False for the words read as in the body (\u, \uc: a name may hold them).
    bool Word(Keyword::Kind kind, int parameter) {
        switch (kind) {
        case Keyword::kFont:
            number = parameter;
            bytes.clear();
            name.clear();
            fonts[parameter] = Font{};
            return true;
        case Keyword::kFontCharset:
            if (number >= 0) {
                fonts[number].codePage = CodePageOfCharset(parameter);
                fonts[number].symbol = parameter == 2;
            }
            return true;
        case Keyword::kFontCodePage:
            if (number >= 0) fonts[number].codePage = parameter;
            return true;
        case Keyword::kUnicode:
        case Keyword::kUnicodeSkip: return false;
        default: return true;
        }
    }

    // A byte of the entry's name, or the ";" that ends the entry. Names
    // are decoded in the font's own code page, else the document's.
    void Byte(char byte, CodePageDecoder& decoder, int ansiCodePage) {
        if (number < 0) return;
        if (byte == ';') {
            Font& font = fonts[number];
            DecodeBytes(decoder, ansiCodePage);
            font.name = name.trimmed();
            name.clear();
        } else if (bytes.size() < 256) {
            bytes += byte;
        }
    }

    void Character(char16_t character, CodePageDecoder& decoder, int ansiCodePage) {
        if (number >= 0 && name.size() < 256) {
            DecodeBytes(decoder, ansiCodePage);
            name += QChar(character);
        }
    }

    std::map<int, Font> fonts;

private:
    void DecodeBytes(CodePageDecoder& decoder, int ansiCodePage) {
        const Font& font = fonts[number];
        decoder.Append(font.codePage > 0 ? font.codePage : ansiCodePage, bytes, name);
        bytes.clear();
    }

    int number = -1;    // the entry being read
    std::string bytes;  // its name's bytes not yet decoded
    QString name;
};

// The colour table: its entries, and the one being read.
class ColourTable {
public:
    void Start() {
        colours.clear();
        ClearEntry();
    }

    void Word(Keyword::Kind kind, int parameter) {
        if (kind == Keyword::kRed || kind == Keyword::kGreen || kind == Keyword::kBlue) {
            colour[kind == Keyword::kRed ? 0 : kind == Keyword::kGreen ? 1 : 2] = std::clamp(parameter, 0, 255);
            colourSet = true;
        }
    }

    void Byte(char byte) {
        if (byte != ';') return;
        colours.push_back(colourSet ? QColor(colour[0], colour[1], colour[2]) : QColor());
        ClearEntry();
    }

    std::vector<QColor> colours;

private:
    void ClearEntry() {
        colourSet = false;
        colour = {0, 0, 0};
    }

    std::array<int, 3> colour{};
    bool colourSet = false;
};

// The picture being read.
class Picture {
public:
    enum class Blip { kNone, kPng, kJpeg, kOther };

    void Start() {
        blip = Blip::kNone;
        data.clear();
        tooLarge = false;
        highNibble = -1;
        widthGoal = heightGoal = width = height = 0;
        scaleX = scaleY = 100;
        flipHorizontal = flipVertical = false;
    }

    // A shape property of the picture ({\*\picprop{\sp{\sn NAME}{\sv VALUE}}}).
    void Property(const QString& name, const QString& value) {
        const bool on = value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        if (name == QLatin1String("fFlipH")) flipHorizontal = on;
        if (name == QLatin1String("fFlipV")) flipVertical = on;
    }

    // The picture's bytes, turned over as its shape says; a turned picture
    // becomes a PNG.
    QByteArray Data() const {
        if (!flipHorizontal && !flipVertical) return data;
        QImage image;
        if (!image.loadFromData(data)) return data;
        QByteArray turned;
        QBuffer buffer(&turned);
        buffer.open(QIODevice::WriteOnly);
        if (!image.mirrored(flipHorizontal, flipVertical).save(&buffer, "PNG")) return data;
        return turned;
    }

    void Word(Keyword::Kind kind, int parameter) {
        switch (kind) {
        case Keyword::kPngBlip: blip = Blip::kPng; return;
        case Keyword::kJpegBlip: blip = Blip::kJpeg; return;
        case Keyword::kOtherBlip: blip = Blip::kOther; return;
        case Keyword::kPicWidthGoal: widthGoal = parameter; return;
        case Keyword::kPicHeightGoal: heightGoal = parameter; return;
        case Keyword::kPicScaleX: scaleX = parameter; return;
        case Keyword::kPicScaleY: scaleY = parameter; return;
        case Keyword::kPicWidth: width = parameter; return;
        case Keyword::kPicHeight: height = parameter; return;
        default: return;
        }
    }

    void HexCharacter(char c) {
        if (!IsHexDigit(c)) return;
        if (highNibble < 0) {
            highNibble = HexValue(c);
        } else if (data.size() < static_cast<qsizetype>(kMaxPictureBytes)) {
            data.append(static_cast<char>(highNibble * 16 + HexValue(c)));
            highNibble = -1;
        } else {
            tooLarge = true;
            highNibble = -1;
        }
    }

    void Binary(std::string_view bytes) {
        const std::size_t room = kMaxPictureBytes > static_cast<std::size_t>(data.size())
                                     ? kMaxPictureBytes - static_cast<std::size_t>(data.size())
                                     : 0;
        if (bytes.size() > room) tooLarge = true;
        data.append(bytes.data(), static_cast<qsizetype>(std::min(bytes.size(), room)));
    }

    // Whether the picture can be shown: PNG or JPEG, whole.
    bool Shown() const { return (blip == Blip::kPng || blip == Blip::kJpeg) && !data.isEmpty() && !tooLarge; }

    // The size it is shown at, in pixels: the goal size (its own size where
    // none is given, a missing side in proportion), scaled; 0 by 0 for its
    // own size.
    std::pair<qreal, qreal> DisplaySize() const {
        qreal w = widthGoal > 0 ? TwipsToPixels(widthGoal) : 0;
        qreal h = heightGoal > 0 ? TwipsToPixels(heightGoal) : 0;
        const bool scaled = scaleX != 100 || scaleY != 100;
        if (w <= 0 && h <= 0) {
            if (!scaled || width <= 0 || height <= 0) return {0, 0};
            w = width;
            h = height;
        } else if (w <= 0 || h <= 0) {
            if (width <= 0 || height <= 0) return {0, 0};
            if (w <= 0) w = h * width / height;
            if (h <= 0) h = w * height / width;
        }
        return {w * std::clamp(scaleX, 1, 1000) / 100.0, h * std::clamp(scaleY, 1, 1000) / 100.0};
    }

    QByteArray data;

private:
    Blip blip = Blip::kNone;
    bool tooLarge = false;  // past kMaxPictureBytes: not shown
    int highNibble = -1;
    int widthGoal = 0, heightGoal = 0, scaleX = 100, scaleY = 100;
    int width = 0, height = 0;
    bool flipHorizontal = false, flipVertical = false;
};

// The text of a list level's \leveltext: after its length, the characters
// before the first placeholder of a level's number and after the last.
std::pair<QString, QString> LevelTextParts(const QString& text) {
    const QString characters = text.isEmpty() ? QString() : text.mid(1, text[0].unicode());
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (characters[i].unicode() < 9) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return {characters, QString()};
    return {characters.left(first), characters.mid(last + 1)};
}

// The characters of a list level's \leveltext where its number shows the
// numbers of levels above it (placeholders below the level's own), else
// nothing.
QString OutlineLevelText(const QString& text, int level) {
    const QString characters = text.isEmpty() ? QString() : text.mid(1, text[0].unicode());
    bool above = false;
    for (const QChar c : characters) {
        if (c.unicode() < 9 && c.unicode() > level) return {};  // a level below: not a number it can show
        above = above || c.unicode() < level;
    }
    return above ? characters.left(32) : QString();
}

// A list marker's text as a prefix or suffix: no control characters, short.
QString MarkerText(const QString& text) {
    QString clean;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20) clean += c;
    }
    return clean.left(8);
}

// A bullet's style, or its own character, from the text that draws it in
// the given font.
void ReadBullet(const QString& text, const QString& fontName, ListItem& item) {
    item.style = QTextListFormat::ListDisc;
    const QString clean = MarkerText(text).trimmed();
    if (clean.isEmpty()) return;
    const char16_t c = clean[0].unicode();
    const bool symbolic = fontName.contains(QLatin1String("Symbol"), Qt::CaseInsensitive) ||
                          fontName.contains(QLatin1String("Wingdings"), Qt::CaseInsensitive) ||
                          fontName.contains(QLatin1String("Webdings"), Qt::CaseInsensitive) ||
                          (c >= 0xF000 && c <= 0xF0FF);
    if (symbolic) {
        switch (c & 0xFF) {
        case 0xA7:
        case 0x6E: item.style = QTextListFormat::ListSquare; return;
        case 0xFC: item.bullet = QString(QChar(0x2713)); return;  // a check mark
        case 0xD8: item.bullet = QString(QChar(0x27A2)); return;  // an arrowhead
        default: return;
        }
    }
    switch (c) {
    case 0x00B7:
    case 0x2022:
    case 0x25CF: return;
    case u'o':
    case 0x25E6:
    case 0x25CB: item.style = QTextListFormat::ListCircle; return;
    case 0x25AA:
    case 0x25A0: item.style = QTextListFormat::ListSquare; return;
    default: item.bullet = clean.left(QChar::isHighSurrogate(c) && clean.size() > 1 ? 2 : 1); return;
    }
}

// How a list item's marker is drawn: a bullet, or a number with the text
// before and after it.
void ReadMarker(ListKind kind, const QString& before, const QString& after, const QString& fontName, ListItem& item) {
    if (kind == ListKind::kBullet) {
        ReadBullet(before + after, fontName, item);
        return;
    }
    item.style = ListStyle(kind);
    item.before = MarkerText(before);
    item.after = MarkerText(after);
}

// The list table and the list override table: the lists that \ls numbers
// name, and the entry being read.
class ListTables {
public:
    void StartList() {
        list = ListDefinition{};
        listId = 0;
    }

    void StartLevel() {
        if (list.levels.size() < 9) list.levels.emplace_back();
    }

    void SetLevelText(const QString& text) {
        if (!list.levels.empty()) list.levels.back().text = text.left(64);
    }

    void StartOverride() {
        overrideListId = 0;
        overrideNumber = 0;
    }

    void EndList() { definitions[listId] = list; }
    void EndOverride() { overrideToList[overrideNumber] = overrideListId; }

    void Word(Dest dest, Keyword::Kind kind, int parameter) {
        switch (dest) {
        case Dest::kListLevel:
            if (list.levels.empty()) return;
            if (kind == Keyword::kLevelFormat) list.levels.back().kind = ListKindOfLevelFormat(parameter);
            if (kind == Keyword::kLevelStartAt) list.levels.back().start = std::clamp(parameter, 0, 1 << 24);
            if (kind == Keyword::kFont) list.levels.back().font = parameter;
            return;
        case Dest::kList:
            if (kind == Keyword::kListId) listId = parameter;
            return;
        case Dest::kListOverride:
            if (kind == Keyword::kListId) overrideListId = parameter;
            if (kind == Keyword::kListOverrideNumber) overrideNumber = parameter;
            return;
        default: return;
        }
    }

    // A level of the list that \lsN names: none where the tables have no
    // such list, a bullet where the list has no such level.
    std::optional<ListLevel> LevelOf(int listOverride, int listLevel) const {
        const auto id = overrideToList.find(listOverride);
        const auto definition = id == overrideToList.end() ? definitions.end() : definitions.find(id->second);
        if (definition == definitions.end()) return std::nullopt;
        if (static_cast<std::size_t>(listLevel) < definition->second.levels.size()) {
            return definition->second.levels[static_cast<std::size_t>(listLevel)];
        }
        return ListLevel{};
    }

private:
    std::map<int, ListDefinition> definitions;
    std::map<int, int> overrideToList;
    ListDefinition list;
    int listId = 0;
    int overrideListId = 0;
    int overrideNumber = 0;
};

// A paragraph's numbering of the old kind, {\*\pn ...}: read into the
// paragraph state of its group, which hands it to the paragraph on closing.
void StartOldList(ParState& par) {
    par.oldListKind = ListKind::kBullet;
    par.oldListLevel = 1;
    par.oldListStart = 0;
    par.oldListFont = -1;
    par.oldListOutline = false;
    par.oldListLevelled = false;
    par.oldListBefore.clear();
    par.oldListAfter.clear();
}

void OldListWord(ParState& par, Keyword::Kind kind, int parameter) {
    switch (kind) {
    case Keyword::kPnLevelBullet:
        par.oldListKind = ListKind::kBullet;
        par.oldListLevel = 1;
        par.oldListOutline = par.oldListLevelled = false;
        return;
    case Keyword::kPnLevelBody:
        if (par.oldListKind == ListKind::kBullet) par.oldListKind = ListKind::kDecimal;
        par.oldListLevel = 1;
        par.oldListOutline = par.oldListLevelled = false;
        return;
    case Keyword::kPnLevelCont: par.oldListKind = ListKind::kNone; return;
    case Keyword::kPnLevel:
        par.oldListLevel = std::clamp(parameter, 1, 9);
        // A level of an outline: numbered, unless the group names no
        // numbering and gives only the text before the number, which is
        // then the bullet (as word processors of the StarWriter kind write
        // bullets); decided when the group ends.
        if (par.oldListKind == ListKind::kBullet && parameter < 10) par.oldListOutline = true;
        // Each paragraph of an outline level repeats the level's start.
        par.oldListLevelled = parameter < 10;
        return;
    case Keyword::kPnDecimal: par.oldListKind = ListKind::kDecimal; return;
    case Keyword::kPnLowerLetter: par.oldListKind = ListKind::kLowerAlpha; return;
    case Keyword::kPnUpperLetter: par.oldListKind = ListKind::kUpperAlpha; return;
    case Keyword::kPnLowerRoman: par.oldListKind = ListKind::kLowerRoman; return;
    case Keyword::kPnUpperRoman: par.oldListKind = ListKind::kUpperRoman; return;
    case Keyword::kPnStart: par.oldListStart = std::clamp(parameter, 0, 1 << 24); return;
    case Keyword::kPnFont: par.oldListFont = parameter; return;
    default: return;
    }
}

class Reader {
public:
    Reader(std::string_view input, Sink& sink)
        : scanner_(input, *this),
          flow_(*this),
          sink_(sink),
          wantsFormats_(sink.WantsFormats()) {}

    void Run();

private:
    friend class rtf::Scanner<Reader>;
    friend class rtf::TableFlow<Reader>;

    // What the scanner hands over.
    rtf::GroupMode Mode() const;
    void OpenGroup();
    void CloseGroup();
    void Word(std::string_view word, bool hasParameter, int parameter);
    void Text(std::string_view run) { AddBytes(run); }
    void Byte(char byte) { AddByte(byte); }
    void Character(char32_t character) { AddCharacter(static_cast<char16_t>(character)); }
    void HexCharacter(char c) { picture_.HexCharacter(c); }
    void Binary(std::string_view data);
    void Finish();

    // Destinations.
    void Enter(Dest dest);
    bool EnterDestination(Keyword::Kind kind);
    void UnicodeWord(Keyword::Kind kind, bool hasParameter, int parameter);

    // Words of the body: each handler returns whether the word is one of its own.
    void BodyWord(Keyword::Kind kind, bool hasParameter, int parameter);
    bool DocumentWord(Keyword::Kind kind, int parameter);
    bool CharacterWord(Keyword::Kind kind, bool hasParameter, int parameter);
    bool SpecialWord(Keyword::Kind kind);
    bool ParagraphWord(Keyword::Kind kind, bool hasParameter, int parameter);
    bool TableWord(Keyword::Kind kind, int parameter);
    void BorderStyle();
    std::vector<std::uint8_t> RowSides() const;
    void CaptureWord(Keyword::Kind kind, bool hasParameter, int parameter);
    void StartCapture(Capture capture);
    void FlushCapture();
    void EndCapture();
    void FootnoteMark();
    void AppendNotes();

    // Text.
    void AddByte(char byte);
    void AddCharacter(char16_t character);
    void FlushBytes();
    void AddBytes(std::string_view run);
    void FlushText();
    bool Skipping();
    const QTextCharFormat& FormatOf(const CharState& chars);
    int CodePageOfCurrentFont() const;

    // Document structure.
    void PrepareContent(const ParState& par) { flow_.PrepareContent(par.inTable); }
    void EndParagraph() { flow_.EndParagraph(Top().par.inTable, groups_.size()); }
    void ApplyParagraph();
    void InsertPicture();

    // What the table flow asks of the document.
    void InsertBlock() { sink_.InsertBlock(); }
    void InsertTable();
    int Rows() const { return sink_.Rows(); }
    int Columns() const { return sink_.Columns(); }
    void AppendRows(int count) { sink_.AppendRows(count); }
    void AppendColumn() { sink_.AppendColumn(); }
    void MoveToCell(int row, int column) { sink_.MoveToCell(row, column); }
    void RowEnds(int row);
    void TableEnds(int lastRow, bool rowEnded);
    std::optional<ListItem> ListItemOf(const ParState& par) const;
    QString FontName(int font) const;

    Group& Top() { return groups_.back(); }
    const Group& Top() const { return groups_.back(); }

    rtf::Scanner<Reader> scanner_;
    rtf::TableFlow<Reader> flow_;
    Sink& sink_;
    const bool wantsFormats_;

    std::vector<Group> groups_;

    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    FontTable fontTable_;
    ColourTable colourTable_;

    // Text waiting for insertion in one character format.
    std::string bytes_;
    int bytesCodePage_ = 1252;
    QString text_;
    CharState textChars_;
    CodePageDecoder decoder_;
    std::map<CharState, QTextCharFormat> formats_;

    // Paragraphs.
    ParState lastPar_;

    // Tables.
    std::vector<int> cellRights_;
    TableLook look_;  // of the row being defined
    // The lines of the row being defined: the side named last (its style
    // to come), the sides of the cell before the next \\cellx, each cell's
    // so far, and the row's own (trbrdr: CellSide bits and the two inner).
    Keyword::Kind borderSide_ = Keyword::kUnknown;
    std::uint8_t cellSides_ = 0;
    std::vector<std::uint8_t> rowCellSides_;
    std::uint8_t rowSides_ = 0;
    bool rowInside_ = false, rowBetween_ = false;
    bool tableLines_ = false;  // the table being read has lines somewhere
    int rowGap_ = -1;
    int rowPadLeft_ = -1;
    int rowPadUnit_ = 0;
    int cellPadLeft_ = -1;  // the row's first cell's
    int cellPadUnit_ = 0;

    ListTables listTables_;
    Picture picture_;

    // The text of the kCapture group being read.
    Capture capture_ = Capture::kNone;
    std::string captureBytes_;
    QString captureText_;
    QString shapeName_;
    std::vector<QString> footnotes_;
};

void Reader::Run() {
    groups_.reserve(64);
    groups_.push_back(Group{});
    scanner_.Run();
}

rtf::GroupMode Reader::Mode() const {
    switch (Top().dest) {
    case Dest::kPicture: return rtf::GroupMode::kHexData;
    case Dest::kSkip: return rtf::GroupMode::kSkip;
    default: return rtf::GroupMode::kText;
    }
}

// At the document's closing brace (or the end of a document cut off): the
// last paragraph gets its format.
void Reader::Finish() {
    flow_.Finish(Top().par.inTable);
    AppendNotes();
}

// The footnotes, as a numbered list after the text: the marks in the text
// have their numbers.
void Reader::AppendNotes() {
    if (footnotes_.empty()) return;
    FlushText();
    CharState plain;
    plain.font = defaultFont_;
    static const QTextCharFormat kNoFormat;
    ListItem item;
    item.style = QTextListFormat::ListDecimal;
    item.start = 1;
    item.key = std::int64_t{1} << 40;  // a list of its own
    item.footnotes = true;
    for (const QString& note : footnotes_) {
        sink_.InsertBlock();
        if (!note.isEmpty()) sink_.InsertText(note, wantsFormats_ ? FormatOf(plain) : kNoFormat);
        sink_.FormatParagraph(QTextBlockFormat(), &item);
    }
}

void Reader::OpenGroup() {
    groups_.push_back(groups_.back());
    // A font table entry is a group of its own inside the table.
    if (Top().dest == Dest::kFontTable) fontTable_.StartEntry();
}

void Reader::CloseGroup() {
    const Group closing = groups_.back();
    const Dest outer = groups_[groups_.size() - 2].dest;
    if (closing.dest != outer) {
        switch (closing.dest) {
        case Dest::kPicture: InsertPicture(); break;
        case Dest::kList:
            if (outer == Dest::kListTable) listTables_.EndList();
            break;
        case Dest::kListOverride:
            if (outer == Dest::kListOverrideTable) listTables_.EndOverride();
            break;
        case Dest::kOldList: {
            // The numbering it describes belongs to the paragraph.
            ParState& par = groups_[groups_.size() - 2].par;
            par.oldListKind = closing.par.oldListKind;
            par.oldListLevel = closing.par.oldListLevel;
            par.oldListStart = closing.par.oldListStart;
            par.oldListFont = closing.par.oldListFont;
            par.oldListBefore = closing.par.oldListBefore;
            par.oldListAfter = closing.par.oldListAfter;
            if (closing.par.oldListOutline && par.oldListKind == ListKind::kBullet &&
                (par.oldListBefore.isEmpty() || !par.oldListAfter.isEmpty())) {
                par.oldListKind = ListKind::kDecimal;
            }
            par.oldListOutline = false;
            par.oldListLevelled = closing.par.oldListLevelled;
            break;
        }
        case Dest::kCapture: EndCapture(); break;
        default: break;
        }
    }
    FlushBytes();
    groups_.pop_back();
}

void Reader::Binary(std::string_view data) {
    if (Top().dest == Dest::kPicture) picture_.Binary(data);
}

void Reader::Word(std::string_view word, bool hasParameter, int parameter) {
    const Keyword::Kind kind = Classify(word);
    // Destinations first: they apply to the group just opened.
    if (EnterDestination(kind)) return;
    Group& group = Top();
    if (scanner_.DestinationMarked() && group.dest != Dest::kOldList) {
        // "{\*\word": a destination this reader does not know.
        Enter(Dest::kSkip);
        return;
    }
    switch (group.dest) {
    case Dest::kSkip: return;
    case Dest::kFontTable:
        if (!fontTable_.Word(kind, parameter)) UnicodeWord(kind, hasParameter, parameter);
        return;
    case Dest::kColourTable: colourTable_.Word(kind, parameter); return;
    case Dest::kPicture: picture_.Word(kind, parameter); return;
    case Dest::kListTable:
    case Dest::kList:
    case Dest::kListLevel:
    case Dest::kListOverrideTable:
    case Dest::kListOverride: listTables_.Word(group.dest, kind, parameter); return;
    case Dest::kOldList: OldListWord(group.par, kind, parameter); return;
    case Dest::kCapture: CaptureWord(kind, hasParameter, parameter); return;
    case Dest::kPictureProps: return;
    case Dest::kBody: BodyWord(kind, hasParameter, parameter); return;
    }
}

void Reader::Enter(Dest dest) {
    FlushBytes();
    Top().dest = dest;
}

bool Reader::EnterDestination(Keyword::Kind kind) {
    using K = Keyword;
    Group& group = Top();
    switch (kind) {
    case K::kFontTable: Enter(Dest::kFontTable); return true;
    case K::kColourTable:
        Enter(Dest::kColourTable);
        colourTable_.Start();
        return true;
    case K::kStyleSheet:
    case K::kInfo:
    case K::kSkipDest:
    case K::kListText:
    case K::kPnText:
    case K::kNoShapePicture: Enter(Dest::kSkip); return true;
    case K::kPicture:
        if (group.dest == Dest::kSkip) return true;
        Enter(Dest::kPicture);
        picture_.Start();
        return true;
    case K::kListTable: Enter(Dest::kListTable); return true;
    case K::kList:
        if (group.dest == Dest::kListTable) {
            group.dest = Dest::kList;
            listTables_.StartList();
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kListLevel:
        if (group.dest == Dest::kList) {
            group.dest = Dest::kListLevel;
            listTables_.StartLevel();
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kListOverrideTable: Enter(Dest::kListOverrideTable); return true;
    case K::kListOverride:
        if (group.dest == Dest::kListOverrideTable) {
            group.dest = Dest::kListOverride;
            listTables_.StartOverride();
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kOldList:
        if (group.dest == Dest::kBody) {
            group.dest = Dest::kOldList;
            StartOldList(group.par);
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kFootnote:
        if (group.dest == Dest::kBody && capture_ == Capture::kNone) {
            StartCapture(Capture::kFootnote);
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kPnTextBefore:
    case K::kPnTextAfter:
        if (group.dest == Dest::kOldList && capture_ == Capture::kNone) {
            StartCapture(kind == K::kPnTextBefore ? Capture::kMarkerBefore : Capture::kMarkerAfter);
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kLevelText:
        if (group.dest == Dest::kListLevel && capture_ == Capture::kNone) {
            StartCapture(Capture::kLevelText);
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kPictureProps: Enter(group.dest == Dest::kPicture ? Dest::kPictureProps : Dest::kSkip); return true;
    case K::kShapeName:
    case K::kShapeValue:
        if (group.dest == Dest::kPictureProps && capture_ == Capture::kNone) {
            StartCapture(kind == K::kShapeName ? Capture::kShapeName : Capture::kShapeValue);
        } else {
            Enter(Dest::kSkip);
        }
        return true;
    case K::kShapePicture:
    case K::kField: return true;  // their content is read as the body
    default: return false;
    }
}

void Reader::StartCapture(Capture capture) {
    Enter(Dest::kCapture);
    capture_ = capture;
    captureBytes_.clear();
    captureText_.clear();
}

void Reader::FlushCapture() {
    if (captureBytes_.empty()) return;
    // A list's marker in a symbol font (\\pnf) is that font's symbol, not
    // a character of the text's code page: a Japanese text's bytes would
    // make nothing of a check mark's.
    if (capture_ == Capture::kMarkerBefore || capture_ == Capture::kMarkerAfter) {
        const auto font = fontTable_.fonts.find(Top().par.oldListFont);
        if (font != fontTable_.fonts.end() && font->second.symbol) {
            for (const char byte : captureBytes_)
                captureText_ += QChar(char16_t{0xF000} | static_cast<unsigned char>(byte));
            captureBytes_.clear();
            return;
        }
    }
    decoder_.Append(CodePageOfCurrentFont(), captureBytes_, captureText_);
    captureBytes_.clear();
}

// Words inside a kCapture group: characters, and in a footnote the breaks
// as spaces (a note is one item of the notes' list).
void Reader::CaptureWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    using K = Keyword;
    if (kind == K::kUnicode || kind == K::kUnicodeSkip) {
        UnicodeWord(kind, hasParameter, parameter);
        return;
    }
    if (CharacterWord(kind, hasParameter, parameter) || capture_ != Capture::kFootnote) return;
    switch (kind) {
    case K::kPar:
    case K::kSect:
    case K::kLine:
    case K::kCell:
    case K::kNestCell: AddCharacter(u' '); return;
    case K::kFootnoteMark: return;
    default: SpecialWord(kind); return;
    }
}

// The end of a kCapture group: its text goes where its word says.
void Reader::EndCapture() {
    FlushCapture();
    const QString text = std::exchange(captureText_, QString());
    const Capture capture = std::exchange(capture_, Capture::kNone);
    ParState& outer = groups_[groups_.size() - 2].par;
    switch (capture) {
    case Capture::kFootnote: footnotes_.push_back(text.simplified()); return;
    case Capture::kMarkerBefore: outer.oldListBefore = text; return;
    case Capture::kMarkerAfter: outer.oldListAfter = text; return;
    case Capture::kLevelText: listTables_.SetLevelText(text); return;
    case Capture::kShapeName: shapeName_ = text.trimmed(); return;
    case Capture::kShapeValue: picture_.Property(shapeName_, text.trimmed()); return;
    case Capture::kNone: return;
    }
}

// A footnote's automatic mark in the text: the number of the note that
// follows, raised.
void Reader::FootnoteMark() {
    FlushBytes();
    const CharState chars = Top().chars;
    const int note = static_cast<int>(std::min<std::size_t>(footnotes_.size() + 1, INT32_MAX));
    Top().chars.vertical = 1;
    Top().chars.footnote = note;
    for (const QChar c : QString::number(note)) AddCharacter(c.unicode());
    FlushBytes();
    Top().chars = chars;
}

// \u and \uc, read in the body and in a font name.
void Reader::UnicodeWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    const char16_t unit = scanner_.Unicode(kind, hasParameter, parameter, Top().unicodeSkip);
    if (unit != 0) AddCharacter(unit);
}

void Reader::BodyWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    if (DocumentWord(kind, parameter) || CharacterWord(kind, hasParameter, parameter) || SpecialWord(kind) ||
        ParagraphWord(kind, hasParameter, parameter) || TableWord(kind, parameter)) {
        return;
    }
    if (kind == Keyword::kUnicode || kind == Keyword::kUnicodeSkip) UnicodeWord(kind, hasParameter, parameter);
}

// Words about the whole document: its code page and default font.
bool Reader::DocumentWord(Keyword::Kind kind, int parameter) {
    switch (kind) {
    case Keyword::kAnsiCodePage:
        if (parameter > 0) ansiCodePage_ = parameter;
        return true;
    case Keyword::kMacCharset: ansiCodePage_ = 10000; return true;
    case Keyword::kPcCharset: ansiCodePage_ = 437; return true;
    case Keyword::kPcaCharset: ansiCodePage_ = 850; return true;
    case Keyword::kDefaultFont: {
        defaultFont_ = parameter;
        CharState& chars = Top().chars;
        if (groups_.size() <= 2 && chars.font < 0) chars.font = parameter;
        return true;
    }
    default: return false;
    }
}

// Character formatting of the current group.
bool Reader::CharacterWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    using K = Keyword;
    CharState& chars = Top().chars;
    const bool on = !hasParameter || parameter != 0;
    const auto set = [&](auto member, auto value) {
        if (chars.*member != value) {
            FlushBytes();
            chars.*member = value;
        }
    };
    switch (kind) {
    case K::kPlain: {
        CharState plain;
        plain.font = defaultFont_;
        if (!(chars == plain)) {
            FlushBytes();
            chars = plain;
        }
        return true;
    }
    case K::kFont: set(&CharState::font, parameter); return true;
    case K::kFontSize: set(&CharState::halfPoints, hasParameter ? std::clamp(parameter, 2, 3276) : 24); return true;
    case K::kBold: set(&CharState::bold, on); return true;
    case K::kItalic: set(&CharState::italic, on); return true;
    case K::kUnderline: set(&CharState::underline, on); return true;
    case K::kUnderlineNone: set(&CharState::underline, false); return true;
    case K::kStrike: set(&CharState::strike, on); return true;
    case K::kSuper: set(&CharState::vertical, std::int8_t{1}); return true;
    case K::kSub: set(&CharState::vertical, std::int8_t{-1}); return true;
    case K::kNoSuperSub: set(&CharState::vertical, std::int8_t{0}); return true;
    case K::kForeground: set(&CharState::foreground, parameter); return true;
    case K::kHighlight:
    case K::kBackground: set(&CharState::background, parameter); return true;
    case K::kHidden: set(&CharState::hidden, on); return true;
    default: return false;
    }
}

// Words that stand for a character or a break.
bool Reader::SpecialWord(Keyword::Kind kind) {
    using K = Keyword;
    switch (kind) {
    case K::kPar:
    case K::kSect: EndParagraph(); return true;
    case K::kPage: return true;
    case K::kFootnoteMark: FootnoteMark(); return true;
    default: {
        const char16_t character = rtf::CharacterOf(kind);
        if (character != 0) AddCharacter(character);
        return character != 0;
    }
    }
}

// Paragraph formatting of the current group, list membership included.
bool Reader::ParagraphWord(Keyword::Kind kind, bool hasParameter, int parameter) {
    using K = Keyword;
    ParState& par = Top().par;
    switch (kind) {
    case K::kParDefaults:
        // \pard keeps the table state only for the words that follow it
        // in a cell (\pard\intbl); the cell's end sees what is set then.
        par = ParState{};
        return true;
    case K::kAlignLeft: par.alignment = Qt::AlignLeft; return true;
    case K::kAlignCentre: par.alignment = Qt::AlignHCenter; return true;
    case K::kAlignRight: par.alignment = Qt::AlignRight; return true;
    case K::kAlignJustify: par.alignment = Qt::AlignJustify; return true;
    case K::kLeftIndent: par.leftIndent = parameter; return true;
    case K::kRightIndent: par.rightIndent = parameter; return true;
    case K::kFirstIndent: par.firstIndent = parameter; return true;
    case K::kSpaceBefore: par.spaceBefore = parameter; return true;
    case K::kSpaceAfter: par.spaceAfter = parameter; return true;
    case K::kTabRight: par.nextTab = QTextOption::RightTab; return true;
    case K::kTabCentre: par.nextTab = QTextOption::CenterTab; return true;
    case K::kTabDecimal: par.nextTab = QTextOption::DelimiterTab; return true;
    case K::kTabStop:
        // Stops keep their order on the line; a page holds no more than a
        // few dozen.
        if (par.tabs.size() < 64 && parameter > 0 && parameter <= 31680 &&
            (par.tabs.isEmpty() || TwipsToPixels(parameter) > par.tabs.back().position)) {
            par.tabs.append(QTextOption::Tab(TwipsToPixels(parameter), par.nextTab,
                                             par.nextTab == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        }
        par.nextTab = QTextOption::LeftTab;
        return true;
    case K::kInTable: par.inTable = !hasParameter || parameter != 0; return true;
    case K::kListOverrideNumber: par.listOverride = parameter; return true;
    case K::kListLevelNumber: par.listLevel = std::clamp(parameter, 0, 8); return true;
    default: return false;
    }
}

// Rows and cells.
bool Reader::TableWord(Keyword::Kind kind, int parameter) {
    using K = Keyword;
    switch (kind) {
    case K::kRowDefaults:
        cellRights_.clear();
        flow_.StartRow();
        look_ = TableLook{};
        borderSide_ = K::kUnknown;
        cellSides_ = 0;
        rowCellSides_.clear();
        rowSides_ = 0;
        rowInside_ = rowBetween_ = false;
        rowGap_ = rowPadLeft_ = cellPadLeft_ = -1;
        rowPadUnit_ = cellPadUnit_ = 0;
        return true;
    case K::kRowGap: rowGap_ = std::clamp(parameter, 0, 31680); return true;
    case K::kRowPadLeft: rowPadLeft_ = std::clamp(parameter, 0, 31680); return true;
    case K::kRowPadUnitLeft: rowPadUnit_ = parameter; return true;
    case K::kRowPadRight:
    case K::kRowPadUnitRight: return true;
    case K::kCellPadLeft:
        if (cellPadLeft_ < 0) cellPadLeft_ = std::clamp(parameter, 0, 31680);
        return true;
    case K::kCellPadUnitLeft:
        if (cellPadUnit_ == 0) cellPadUnit_ = parameter;
        return true;
    case K::kRowCentre: look_.alignment = Qt::AlignHCenter; return true;
    case K::kRowRight: look_.alignment = Qt::AlignRight; return true;
    case K::kCellBorderTop:
    case K::kCellBorderLeft:
    case K::kCellBorderBottom:
    case K::kCellBorderRight:
    case K::kRowBorderTop:
    case K::kRowBorderLeft:
    case K::kRowBorderBottom:
    case K::kRowBorderRight:
    case K::kRowBorderInside:
    case K::kRowBorderBetween: borderSide_ = kind; return true;
    case K::kBorderStyle: BorderStyle(); return true;
    case K::kBorderNone: borderSide_ = K::kUnknown; return true;
    case K::kCellX:
        if (cellRights_.size() < rtf::kMaxTableColumns) {
            cellRights_.push_back(parameter);
            rowCellSides_.push_back(cellSides_);
        }
        cellSides_ = 0;
        borderSide_ = K::kUnknown;
        return true;
    case K::kCell: flow_.EndCell(Top().par.inTable, groups_.size()); return true;
    case K::kRow: flow_.EndRow(); return true;
    case K::kNestCell:
    case K::kNestRow: EndParagraph(); return true;
    default: return false;
    }
}

void Reader::AddByte(char byte) {
    const Dest dest = Top().dest;
    if (dest == Dest::kFontTable) {
        fontTable_.Byte(byte, decoder_, ansiCodePage_);
        return;
    }
    if (dest == Dest::kColourTable) {
        colourTable_.Byte(byte);
        return;
    }
    if (dest == Dest::kCapture) {
        if (!Top().chars.hidden) captureBytes_ += byte;
        return;
    }
    if (dest != Dest::kBody || Top().chars.hidden) return;
    const int codePage = CodePageOfCurrentFont();
    if (!bytes_.empty() && codePage != bytesCodePage_) FlushBytes();
    if (bytes_.empty() && !(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    if (bytes_.empty() && text_.isEmpty()) PrepareContent(Top().par);
    bytesCodePage_ = codePage;
    bytes_ += byte;
}

void Reader::AddBytes(std::string_view run) {
    if (run.empty()) return;
    if (Top().dest != Dest::kBody) {
        for (const char byte : run) AddByte(byte);
        return;
    }
    if (Top().chars.hidden) return;
    AddByte(run[0]);
    for (run.remove_prefix(1); !run.empty();) {
        const std::size_t take = std::min(run.size(), kTextPiece);
        bytes_.append(run.substr(0, take));
        run.remove_prefix(take);
        if (bytes_.size() < kTextPiece) continue;
        FlushBytes();
        // Not between a CR and its LF: they make one paragraph break.
        if (static_cast<std::size_t>(text_.size()) >= kTextPiece && text_.back() != u'\r') FlushText();
    }
}

void Reader::AddCharacter(char16_t character) {
    const Dest dest = Top().dest;
    if (dest == Dest::kFontTable) {
        fontTable_.Character(character, decoder_, ansiCodePage_);
        return;
    }
    if (dest == Dest::kCapture) {
        if (Top().chars.hidden) return;
        FlushCapture();
        captureText_ += QChar(character);
        return;
    }
    if (dest != Dest::kBody || Top().chars.hidden) return;
    FlushBytes();
    if (!(textChars_ == Top().chars)) {
        FlushText();
        textChars_ = Top().chars;
    }
    if (text_.isEmpty()) PrepareContent(Top().par);
    text_ += QChar(character);
}

void Reader::FlushBytes() {
    if (bytes_.empty()) return;
    decoder_.Append(bytesCodePage_, bytes_, text_);
    if (bytes_.capacity() > 2 * kTextPiece) {
        std::string().swap(bytes_);
    } else {
        bytes_.clear();
    }
}

void Reader::FlushText() {
    FlushBytes();
    if (text_.isEmpty()) return;
    static const QTextCharFormat kNoFormat;
    sink_.InsertText(text_, wantsFormats_ ? FormatOf(textChars_) : kNoFormat);
    text_.clear();
}

int Reader::CodePageOfCurrentFont() const {
    const auto found = fontTable_.fonts.find(Top().chars.font);
    if (found != fontTable_.fonts.end() && found->second.codePage > 0 && found->second.codePage != 1) {
        return found->second.codePage;
    }
    return ansiCodePage_;
}

const QTextCharFormat& Reader::FormatOf(const CharState& chars) {
    const auto found = formats_.find(chars);
    if (found != formats_.end()) return found->second;
    QTextCharFormat format;
    const auto font = fontTable_.fonts.find(chars.font);
    if (font != fontTable_.fonts.end() && !font->second.name.isEmpty()) {
        format.setFontFamilies(QStringList{font->second.name});
        // Qt hashes a format's family list by its type alone, so formats
        // that differ only in the family share one hash and every new one
        // is compared with all before it. The name once more, as a string,
        // tells them apart.
        format.setProperty(kFamilyHashKey, font->second.name);
    }
    format.setFontPointSize(chars.halfPoints / 2.0);
    if (chars.bold) format.setFontWeight(QFont::Bold);
    if (chars.italic) format.setFontItalic(true);
    if (chars.underline) format.setFontUnderline(true);
    if (chars.strike) format.setFontStrikeOut(true);
    if (chars.vertical > 0) format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (chars.vertical < 0) format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (chars.footnote > 0) format.setProperty(kFootnoteMarkProperty, chars.footnote);
    const auto colour = [this](int index) {
        return index > 0 && static_cast<std::size_t>(index) < colourTable_.colours.size()
                   ? colourTable_.colours[static_cast<std::size_t>(index)]
                   : QColor();
    };
    if (const QColor foreground = colour(chars.foreground); foreground.isValid()) {
        format.setForeground(foreground);
    }
    if (const QColor background = colour(chars.background); background.isValid()) {
        format.setBackground(background);
    }
    if (formats_.size() > kMaxCachedFormats) formats_.clear();
    return formats_.emplace(chars, format).first->second;
}

// Called before content goes into the document: a waiting paragraph break
// and the table state of the paragraph decide where it goes.
// Gives the paragraph that ends its format and list.
void Reader::ApplyParagraph() {
    const ParState& par = Top().par;
    QTextBlockFormat format;
    if (par.alignment != Qt::AlignLeft) format.setAlignment(par.alignment);
    const std::optional<ListItem> item = ListItemOf(par);
    if (!item) {
        // The indents of a list item are the list's own. No line starts
        // left of the page's edge, where its first characters would not show.
        const int left = std::max(par.leftIndent, 0);
        const int first = std::max(par.firstIndent, -left);
        if (left != 0) format.setLeftMargin(TwipsToPixels(left));
        if (par.rightIndent > 0) format.setRightMargin(TwipsToPixels(par.rightIndent));
        if (first != 0) format.setTextIndent(TwipsToPixels(first));
    }
    if (par.spaceBefore != 0) format.setTopMargin(TwipsToPixels(par.spaceBefore));
    if (par.spaceAfter != 0) format.setBottomMargin(TwipsToPixels(par.spaceAfter));
    if (!par.tabs.isEmpty()) format.setTabPositions(par.tabs);
    sink_.FormatParagraph(format, item ? &*item : nullptr);
    // A start given with the old kind of numbering is its paragraph's: the
    // paragraphs that take over its format go on counting.
    Top().par.oldListStart = 0;
}

QString Reader::FontName(int font) const {
    const auto found = fontTable_.fonts.find(font);
    return found == fontTable_.fonts.end() ? QString() : found->second.name;
}

// The list a paragraph belongs to: the list table's (\ls) first, else the
// old kind of numbering.
std::optional<ListItem> Reader::ListItemOf(const ParState& par) const {
    ListItem item;
    // An \ls that names no list of the tables leaves the old words, when the
    // paragraph has them, to say what the numbering is.
    std::optional<ListLevel> known =
        par.listOverride > 0 ? listTables_.LevelOf(par.listOverride, par.listLevel) : std::nullopt;
    if (par.listOverride > 0 && !known && par.oldListKind == ListKind::kNone) known = ListLevel{};
    if (known) {
        const ListLevel level = *known;
        if (level.kind == ListKind::kNone) return std::nullopt;
        item.level = par.listLevel + 1;
        item.start = level.start;
        item.key = static_cast<std::int64_t>(par.listOverride) * 16 + par.listLevel;
        const auto [before, after] = LevelTextParts(level.text);
        ReadMarker(level.kind, before, after, FontName(level.font), item);
        if (level.kind != ListKind::kBullet) item.levelText = OutlineLevelText(level.text, par.listLevel);
        return item;
    }
    if (par.oldListKind == ListKind::kNone) return std::nullopt;
    item.level = par.oldListLevel;
    item.start = par.oldListStart > 0 ? par.oldListStart : -1;
    item.goesOn = par.oldListLevelled;
    ReadMarker(par.oldListKind, par.oldListBefore, par.oldListAfter, FontName(par.oldListFont), item);
    return item;
}

// Puts the cursor into the cell that the next content belongs to, making
// the table, its next row or a further column as needed.
// A table of one row, with the columns and look of the row defined.
void Reader::InsertTable() {
    const int columns = std::max<int>(1, static_cast<int>(cellRights_.size()));
    TableLook look = look_;
    // The first cell's padding, else the row's, else half the gap
    // between cells.
    look.padding = cellPadUnit_ == 3 && cellPadLeft_ >= 0 ? cellPadLeft_
                   : rowPadUnit_ == 3 && rowPadLeft_ >= 0 ? rowPadLeft_
                                                          : rowGap_;
    sink_.InsertTable(columns, cellRights_, look);
}

void Reader::RowEnds(int row) {
    const std::vector<std::uint8_t> sides = RowSides();
    tableLines_ = tableLines_ || std::any_of(sides.begin(), sides.end(), [](std::uint8_t s) { return s != 0; });
    if (tableLines_) sink_.SetCellSides(row, sides);
}

// A border's style after the side it is for: that side has a line.
void Reader::BorderStyle() {
    using K = Keyword;
    switch (std::exchange(borderSide_, K::kUnknown)) {
    case K::kCellBorderTop: cellSides_ |= kSideTop; break;
    case K::kCellBorderLeft: cellSides_ |= kSideLeft; break;
    case K::kCellBorderBottom: cellSides_ |= kSideBottom; break;
    case K::kCellBorderRight: cellSides_ |= kSideRight; break;
    case K::kRowBorderTop: rowSides_ |= kSideTop; break;
    case K::kRowBorderLeft: rowSides_ |= kSideLeft; break;
    case K::kRowBorderBottom: rowSides_ |= kSideBottom; break;
    case K::kRowBorderRight: rowSides_ |= kSideRight; break;
    case K::kRowBorderInside: rowInside_ = true; break;
    case K::kRowBorderBetween: rowBetween_ = true; break;
    default: return;
    }
    look_.borders = true;
}

// The lines of each cell of the row defined: the cell's own sides, and the
// row's lines on the sides of the cells they run along.
std::vector<std::uint8_t> Reader::RowSides() const {
    std::vector<std::uint8_t> sides = rowCellSides_;
    const std::size_t count = sides.size();
    for (std::size_t column = 0; column < count; ++column) {
        std::uint8_t& cell = sides[column];
        cell |= rowSides_ & (kSideTop | kSideBottom);
        if (rowInside_) cell |= kSideTop | kSideBottom;
        if ((rowSides_ & kSideLeft) && column == 0) cell |= kSideLeft;
        if ((rowSides_ & kSideRight) && column + 1 == count) cell |= kSideRight;
        if (rowBetween_ && column > 0) cell |= kSideLeft;
        if (rowBetween_ && column + 1 < count) cell |= kSideRight;
    }
    return sides;
}

void Reader::TableEnds(int lastRow, bool rowEnded) {
    if (!rowEnded && tableLines_) sink_.SetCellSides(lastRow, RowSides());  // a last row without \row
    tableLines_ = false;
    sink_.EndTable(lastRow);
}

void Reader::InsertPicture() {
    if (!picture_.Shown() || Top().chars.hidden) return;
    if (groups_.size() < 2) return;
    // The content goes where the group around the picture puts text.
    const Group& outer = groups_[groups_.size() - 2];
    if (outer.dest != Dest::kBody) return;
    FlushText();
    PrepareContent(outer.par);
    const auto [width, height] = picture_.DisplaySize();
    sink_.InsertPicture(sink_.WantsPictures() ? picture_.Data() : QByteArray(), width, height);
    picture_.data.clear();
}

QTextListFormat ListFormatOf(const ListItem& item) {
    QTextListFormat format;
    format.setStyle(item.style);
    format.setIndent(item.level);
    if (!item.bullet.isEmpty()) format.setProperty(kListBulletProperty, item.bullet);
    if (!item.before.isEmpty()) format.setNumberPrefix(item.before);
    if (!item.after.isEmpty() && item.after != QLatin1String(".")) format.setNumberSuffix(item.after);
    if (item.footnotes) format.setProperty(kFootnoteListProperty, true);
    if (!item.levelText.isEmpty()) format.setProperty(kListLevelTextProperty, item.levelText);
    return format;
}

void DocumentSink::FormatParagraph(const QTextBlockFormat& format, const ListItem* item) {
    cursor_.setBlockFormat(format);
    if (item == nullptr) {
        oldList_.list = nullptr;
        return;
    }
    // The marker is drawn in the paragraph's own format, not in the one
    // the paragraph took over from the one before it.
    const QTextBlock block = cursor_.block();
    if (const auto first = block.begin(); !first.atEnd()) {
        if (cursor_.currentTable() != nullptr) {
            cursor_.mergeBlockCharFormat(first.fragment().charFormat());  // a cell keeps its own
        } else {
            cursor_.setBlockCharFormat(first.fragment().charFormat());
        }
    }
    const QTextListFormat listFormat = ListFormatOf(*item);
    const int start = item->start >= 0 ? item->start : 1;
    if (item->key != 0) {
        oldList_.list = nullptr;
        // An item ends the lists of the levels below it: theirs count from
        // their start again.
        const std::int64_t levels = item->key - item->key % 16;
        lists_.erase(lists_.upper_bound(item->key), lists_.lower_bound(levels + 16));
        OpenList& open = lists_[item->key];
        if (open.list != nullptr && open.format == listFormat) {
            AddToList(open);
        } else {
            StartList(open, listFormat, start);
        }
        return;
    }
    // The old kind goes on while paragraphs keep its format, unless one
    // gives a start other than the next number: a list of its own (two
    // lists in a row differ only in that).
    const bool goesOn = oldList_.list != nullptr && oldList_.format == listFormat &&
                        (item->start < 0 || item->start == oldList_.next || item->goesOn);
    if (goesOn) {
        AddToList(oldList_);
    } else {
        StartList(oldList_, listFormat, start);
    }
}

void DocumentSink::StartList(OpenList& open, const QTextListFormat& format, int start) {
    QTextListFormat first = format;
    if (start != 1) first.setProperty(kListStartProperty, start);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    first.setStart(start);
#endif
    open.list = cursor_.createList(first);
    open.format = format;
    open.items = 1;
    open.next = start + 1;
    open.chain = 0;
}

void DocumentSink::AddToList(OpenList& open) {
    if (open.items < kListChunkItems) {
        open.list->add(cursor_.block());
        ++open.items;
        ++open.next;
        return;
    }
    // A further list of the same chain, numbered on.
    if (open.chain == 0) {
        open.chain = ++chains_;
        QTextListFormat first = open.list->format();
        first.setProperty(kListChainProperty, open.chain);
        open.list->setFormat(first);
    }
    QTextListFormat next = open.format;
    next.setProperty(kListChainProperty, open.chain);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    next.setStart(open.next);
#endif
    open.list = cursor_.createList(next);
    open.items = 1;
    ++open.next;
}

void DocumentSink::InsertTable(int columns, const std::vector<int>& cellRights, const TableLook& look) {
    QTextTableFormat format;
    // Lines only where the document draws them, and the room it leaves in
    // a cell on either side of the text.
    format.setBorder(look.borders ? 1 : 0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(look.padding >= 0 ? std::min(TwipsToPixels(look.padding), 100.0) : 2);
    format.setCellSpacing(0);
    if (look.alignment != Qt::AlignLeft) format.setAlignment(look.alignment);
    if (!cellRights.empty()) {
        QList<QTextLength> widths;
        std::int64_t left = 0;
        for (const int right : cellRights) {
            const std::int64_t width = std::clamp<std::int64_t>(right - left, 15, 31680);
            widths.append(QTextLength(QTextLength::FixedLength, TwipsToPixels(static_cast<int>(width))));
            left = right;
        }
        format.setColumnWidthConstraints(widths);
    }
    table_ = cursor_.insertTable(1, columns, format);
    oldList_.list = nullptr;
}

void DocumentSink::SetCellSides(int row, const std::vector<std::uint8_t>& sides) {
    if (row >= table_->rows()) return;
    const int columns = std::min<int>(table_->columns(), static_cast<int>(sides.size()));
    for (int column = 0; column < table_->columns(); ++column) {
        QTextTableCell cell = table_->cellAt(row, column);
        if (cell.row() != row || cell.column() != column) continue;
        const std::uint8_t side = column < columns ? sides[static_cast<std::size_t>(column)] : 0;
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        const auto set = [&](std::uint8_t bit, auto width, auto style) {
            (format.*width)(side & bit ? 1 : 0);
            (format.*style)(side & bit ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        };
        set(kSideTop, &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderStyle);
        set(kSideLeft, &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderStyle);
        set(kSideBottom, &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderStyle);
        set(kSideRight, &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderStyle);
        cell.setFormat(format);
    }
}

void DocumentSink::EndTable(int lastRow) {
    if (table_->rows() > lastRow + 1) {
        // Taking the rows off merges the last cell's paragraph end with
        // them; its format is put back.
        const int lastColumn = table_->columns() - 1;
        const QTextBlockFormat kept = table_->cellAt(lastRow, lastColumn).lastCursorPosition().blockFormat();
        table_->removeRows(lastRow + 1, table_->rows() - lastRow - 1);
        table_->cellAt(lastRow, lastColumn).lastCursorPosition().setBlockFormat(kept);
    }
    cursor_.setPosition(table_->lastPosition() + 1);
    table_ = nullptr;
    oldList_.list = nullptr;
}

void DocumentSink::InsertPicture(const QByteArray& data, qreal width, qreal height) {
    ++pictureCount_;
    const QUrl name(QStringLiteral("rtfimage:%1").arg(pictureCount_));
    document_.addResource(QTextDocument::ImageResource, name, data);
    QTextImageFormat format;
    format.setName(name.toString());
    if (width > 0 && height > 0) {
        format.setWidth(width);
        format.setHeight(height);
    }
    cursor_.insertImage(format);
}

// Splits the text where QTextCursor::insertText starts a new paragraph.
void TextSink::InsertText(const QString& text, const QTextCharFormat&) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator && c != 0xFDD0 && c != 0xFDD1) {
            continue;
        }
        Blocks().back() += QStringView(text).mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        Blocks().emplace_back();
        start = i + 1;
    }
    Blocks().back() += QStringView(text).mid(start);
}

void AppendLine(QString& text, bool& first, const QString& block) {
    if (!first) text += QStringLiteral("\r\n");
    first = false;
    for (const QChar c : block) {
        if (c == QChar::ObjectReplacementCharacter) continue;
        if (c == QChar::LineSeparator) {
            text += QStringLiteral("\r\n");
        } else {
            text += c;
        }
    }
}

QString TextSink::Text() const {
    QString text;
    bool first = true;
    for (const Item& item : flow_) {
        for (const QString& block : item.blocks) AppendLine(text, first, block);
        if (!item.table) continue;
        for (const auto& row : item.table->rows) {
            for (const Cell& cell : row) {
                if (cell.empty()) {
                    AppendLine(text, first, QString());
                    continue;
                }
                for (const QString& block : cell) AppendLine(text, first, block);
            }
        }
    }
    return text;
}

}  // namespace

QString MaxDocumentSizeText() { return QStringLiteral("%1 MB").arg(kMaxDocumentBytes >> 20); }

bool LooksLikeRtf(std::string_view bytes) { return rtf::LooksLikeRtf(bytes); }

void LoadRtf(std::string_view bytes, QTextDocument& document) {
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    if (LooksLikeRtf(bytes)) {
        QTextCursor batch(&document);
        batch.beginEditBlock();
        DocumentSink sink(document);
        Reader(bytes.substr(bytes.find('{')), sink).Run();
        batch.endEditBlock();
    } else {
        QString text;
        text.reserve(static_cast<qsizetype>(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char byte = bytes[i];
            if (byte == '\r') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
                text += QChar::ParagraphSeparator;
            } else if (byte == '\n') {
                text += QChar::ParagraphSeparator;
            } else {
                text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(byte)));
            }
        }
        QTextCursor cursor(&document);
        cursor.insertText(text);
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
}

QString PlainText(const QTextDocument& document) {
    QString text;
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!first) text += QStringLiteral("\r\n");
        first = false;
        QString line = block.text();
        line.remove(QChar::ObjectReplacementCharacter);
        line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        text += line;
    }
    return text;
}

QString RtfToPlainText(std::string_view bytes) {
    if (LooksLikeRtf(bytes)) {
        TextSink sink;
        Reader(bytes.substr(bytes.find('{')), sink).Run();
        return sink.Text();
    }
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            text += QStringLiteral("\r\n");
        } else {
            text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(byte)));
        }
    }
    return text;
}

void BodyPlainText(std::string_view bytes, std::u32string& text) {
    if (!query::PlainBodyText(bytes, text)) text = RtfToPlainText(bytes).toStdU32String();
}

}  // namespace dovrel::richtext
