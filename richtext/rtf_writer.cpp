// Writes a QTextDocument as RTF in the shape a rich-text control gives it:
// a font and a colour table, then paragraphs with only the changes of
// character format written before each run.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "richtext/code_page.h"
#include "richtext/document_properties.h"
#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

struct RunState {
    int font = 0;
    int halfPoints = 24;
    int foreground = 0;
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;

    bool operator==(const RunState&) const = default;
};

struct ParagraphState {
    int alignment = 0;  // 0 left, 1 centre, 2 right, 3 justify
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    bool inTable = false;
    const QTextList* list = nullptr;
    QList<QTextOption::Tab> tabs;

    bool operator==(const ParagraphState&) const = default;
};

int PixelsToTwips(qreal pixels) { return static_cast<int>(std::lround(std::clamp(pixels * 15.0, -1e9, 1e9))); }

void AppendNumber(std::string& out, long long value) { out += std::to_string(value); }

void AppendHexByte(std::string& out, int value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += kHex[(value >> 4) & 15];
    out += kHex[value & 15];
}

void AppendWord(std::string& out, std::string_view word, long long value) {
    out += '\\';
    out += word;
    AppendNumber(out, value);
}

bool IsJpeg(const QByteArray& data) {
    return data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
           static_cast<unsigned char>(data[1]) == 0xD8;
}

bool IsPng(const QByteArray& data) { return data.startsWith("\x89PNG\r\n\x1a\n"); }

QString Roman(int number, bool upper) {
    static constexpr std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
    };
    QString text;
    for (const auto& [value, digits] : kDigits) {
        for (; number >= value; number -= value) text += QLatin1String(digits);
    }
    return upper ? text.toUpper() : text;
}

// QTextList::itemText for the item with the given number (from 1), which Qt
// finds by looking the paragraph up in the list: that made writing a long
// list quadratic.
// The number alone, in the list's numbering; empty for a numbering that
// has no such text.
QString NumberText(const QTextListFormat& format, int number) {
    QString text;
    switch (format.style()) {
    case QTextListFormat::ListDecimal: text = QString::number(number); break;
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha: {
        const char16_t first = format.style() == QTextListFormat::ListUpperAlpha ? u'A' : u'a';
        for (int rest = number; rest > 0; rest /= 26) {
            --rest;
            text.prepend(QChar(static_cast<char16_t>(first + rest % 26)));
        }
        break;
    }
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        text = number < 5000 ? Roman(number, format.style() == QTextListFormat::ListUpperRoman) : QStringLiteral("?");
        break;
    default: break;
    }
    return text;
}

QString ItemText(const QTextList& list, const QTextBlock& block, int number) {
    const QTextListFormat format = list.format();
    const QString text = NumberText(format, number);
    if (text.isEmpty()) return list.itemText(block);
    const QString prefix = format.hasProperty(QTextFormat::ListNumberPrefix) ? format.numberPrefix() : QString();
    const QString suffix =
        format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
    return block.textDirection() == Qt::RightToLeft ? suffix + text + prefix : prefix + text + suffix;
}

// Whether WriteText writes anything of the text: not for an object without
// a picture or a stray paragraph break alone.
bool WritesText(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c != QChar::ObjectReplacementCharacter && c != QChar::ParagraphSeparator;
    });
}

// The character that draws a bullet list's marker.
QString BulletText(const QTextListFormat& format) {
    const QString own = format.stringProperty(kListBulletProperty);
    if (!own.isEmpty()) return own;
    if (format.style() == QTextListFormat::ListCircle) return QStringLiteral("o");
    if (format.style() == QTextListFormat::ListSquare) return QString(QChar(0x25A0));
    return QString(QChar(0x00B7));
}

class Writer {
public:
    explicit Writer(const QTextDocument& document) : document_(document) {
        const QFont font = document.defaultFont();
        defaultFamily_ = font.family();
        defaultHalfPoints_ = font.pointSizeF() > 0 ? static_cast<int>(std::lround(font.pointSizeF() * 2)) : 24;
        FontIndex(defaultFamily_);
    }

    std::string Write();

private:
    void WriteFrame(const QTextFrame* frame, bool inTable);
    void WriteTable(const QTextTable* table);
    void WriteBlock(const QTextBlock& block, bool inTable, std::string_view end);
    void WriteParagraphStart(const QTextBlock& block, bool inTable);
    const RunState& StateOf(const QTextFragment& fragment);
    RunState StateOf(const QTextCharFormat& format);
    void WriteRun(const RunState& state);
    void WriteText(QStringView text);
    void WritePicture(const QTextImageFormat& format);
    int FontIndex(const QString& family);
    int ColourIndex(const QColor& colour);
    int ItemIndex(const QTextList* list, const QTextBlock& block);
    int ItemNumber(const QTextList* list, const QTextBlock& block);
    int NestedEntry(const QTextListFormat& format, int start);
    QString MarkerText(const QTextList& list, const QTextBlock& block, int number);
    void WriteListTables(std::string& rtf);
    void AppendEscapedName(std::string& out, const QString& text);
    void AppendText(std::string& out, QStringView text);
    void WriteGroupText(std::string_view word, const QString& text);
    void FindFootnotes();
    int NoteOf(const QTextFragment& fragment, const QTextCharFormat& format) const;
    void WriteFootnote(const QTextFragment& fragment, int note);

    const QTextDocument& document_;
    std::string body_;
    QString defaultFamily_;
    int defaultHalfPoints_ = 24;
    std::vector<QString> fonts_;
    std::unordered_map<QString, int> fontIndex_;
    std::vector<QRgb> colours_;
    std::map<QRgb, int> colourIndex_;
    // How many paragraphs of each list were written.
    std::unordered_map<const QTextList*, int> listItems_;
    // The lists of the list table, one for each list of the document (the
    // lists one long list is held as are one, and a list whose numbers show
    // those of the list it is nested in is a level of that one); their \ls
    // is their place + 1.
    struct ListLevel {
        QTextListFormat format;
        int start = 1;
        bool set = false;  // else a decimal level above the lists'
    };
    struct ListEntry {
        std::array<ListLevel, 9> levels;
        int deepest = 1;
        // The number a reader of the table has reached at each level: its
        // level's numbers start again after an item of a level above.
        std::array<int, 9> counters{};
    };
    std::vector<ListEntry> listEntries_;
    struct ListRun {
        int ls = 0;    // the list table's entry
        int base = 1;  // the number of the list's first item
    };
    std::unordered_map<const QTextList*, ListRun> listRuns_;
    std::unordered_map<int, std::pair<int, int>> chains_;  // chain: its entry and next number
    int lastEntry_ = 0;                                    // the entry of the paragraph before, when a list item
    std::array<QString, 9> numberAt_;                      // the last number written at each level
    // The items of the footnotes' list, by note number from 1, and whether
    // each was written as a footnote at its mark.
    std::vector<QTextBlock> notes_;
    std::vector<bool> notesWritten_;
    std::unordered_map<int, int> noteOfBlock_;  // by block number
    RunState run_;
    std::vector<std::optional<RunState>> runStates_;  // by the document's format index
    RunState scratch_;
    ParagraphState paragraph_;
    bool paragraphWritten_ = false;
    bool inCell_ = false;  // the paragraph being written is a table cell's
    bool afterWord_ = false;
    bool restate_ = false;
    bool afterTable_ = false;  // the last thing written is a table  // the next run writes its whole format  // the
                               // body ends in a control word that text must not continue
};

// About the size of the RTF of the document's text: the body grows into it
// without being copied on the way.
std::size_t EstimatedSize(const QTextDocument& document) {
    std::size_t size = 4096;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        size += 64;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            size += 32;
            for (const QChar c : it.fragment().text()) {
                const char16_t u = c.unicode();
                size += u >= 0x20 && u < 0x7F ? 1 : UnicodeToCp1252(u) >= 0 ? 4 : 8;
            }
        }
    }
    return size + size / 16;
}

std::string Writer::Write() {
    body_.reserve(EstimatedSize(document_));
    FindFootnotes();
    WriteFrame(document_.rootFrame(), false);

    // The tables before the body, which names their entries.
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
        rtf += "{\\f";
        AppendNumber(rtf, static_cast<long long>(i));
        rtf += "\\fnil\\fcharset0 ";
        AppendEscapedName(rtf, fonts_[i]);
        rtf += ";}";
    }
    rtf += "}\r\n";
    if (!colours_.empty()) {
        // The space before the first ";" marks the empty first entry as the
        // automatic colour, not a colour of its own.
        rtf += "{\\colortbl ;";
        for (const QRgb colour : colours_) {
            AppendWord(rtf, "red", qRed(colour));
            AppendWord(rtf, "green", qGreen(colour));
            AppendWord(rtf, "blue", qBlue(colour));
            rtf += ';';
        }
        rtf += "}\r\n";
    }
    WriteListTables(rtf);
    rtf += "\\viewkind4\\uc1";
    body_.insert(0, rtf);
    body_ += "}\r\n";
    return std::move(body_);
}

void Writer::WriteFrame(const QTextFrame* frame, bool inTable) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            const auto* table = qobject_cast<const QTextTable*>(child);
            if (table != nullptr && !inTable) {
                WriteTable(table);
            } else {
                WriteFrame(child, inTable);  // other frames: their paragraphs in place
            }
        } else {
            const QTextBlock block = it.currentBlock();
            const auto note = noteOfBlock_.find(block.blockNumber());
            if (note != noteOfBlock_.end() && notesWritten_[static_cast<std::size_t>(note->second)]) continue;
            WriteBlock(block, inTable, "\\par\r\n");
        }
    }
}

void Writer::WriteTable(const QTextTable* table) {
    lastEntry_ = 0;
    const int rows = table->rows();
    const int columns = table->columns();
    const QTextTableFormat format = table->format();
    const QList<QTextLength> widths = format.columnWidthConstraints();
    // The room beside a cell's text, the table's place across the page, and
    // its lines where it has them.
    const int gap = std::clamp(PixelsToTwips(format.cellPadding()), 0, 1500);
    std::string definition = "\\trowd";
    AppendWord(definition, "trgaph", gap);
    AppendWord(definition, "trleft", -gap);
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter) definition += "\\trqc";
    if (alignment & Qt::AlignRight) definition += "\\trqr";
    const bool borders = format.border() > 0 && format.borderStyle() != QTextFrameFormat::BorderStyle_None;
    std::vector<int> rights;
    int right = 0;
    for (int column = 0; column < columns; ++column) {
        const bool fixed = column < widths.size() && widths[column].type() == QTextLength::FixedLength;
        // Widths beyond a page's (22 inches) are written as that.
        right += fixed ? std::clamp(PixelsToTwips(std::min<qreal>(widths[column].rawValue(), 2112)), 15, 31680)
                       : 9000 / columns;
        rights.push_back(right);
    }
    for (int row = 0; row < rows; ++row) {
        // Each cell's lines: the sides its own format names, else all four
        // where the table has lines.
        std::string cells;
        for (int column = 0; column < columns; ++column) {
            const QTextTableCellFormat cell = table->cellAt(row, column).format().toTableCellFormat();
            const auto side = [&](std::string_view word, int width, int style,
                                  qreal (QTextTableCellFormat::*own)() const,
                                  QTextFrameFormat::BorderStyle (QTextTableCellFormat::*ownStyle)() const) {
                const bool line = cell.hasProperty(width)
                                      ? (cell.*own)() > 0 && (!cell.hasProperty(style) ||
                                                              (cell.*ownStyle)() != QTextFrameFormat::BorderStyle_None)
                                      : borders;
                if (!line) return;
                cells += '\\';
                cells += word;
                cells += "\\brdrs\\brdrw10";
            };
            side("clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
                 &QTextTableCellFormat::topBorder, &QTextTableCellFormat::topBorderStyle);
            side("clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
                 &QTextTableCellFormat::leftBorder, &QTextTableCellFormat::leftBorderStyle);
            side("clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
                 &QTextTableCellFormat::bottomBorder, &QTextTableCellFormat::bottomBorderStyle);
            side("clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
                 &QTextTableCellFormat::rightBorder, &QTextTableCellFormat::rightBorderStyle);
            AppendWord(cells, "cellx", rights[static_cast<std::size_t>(column)]);
        }
        body_ += definition;
        body_ += cells;
        paragraphWritten_ = false;  // every row starts with \pard\intbl
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column) {
                // Covered by a merged cell: an empty cell keeps the grid.
                if (!paragraphWritten_ || !paragraph_.inTable) {
                    body_ += "\\pard\\intbl";
                    paragraph_ = ParagraphState{};
                    paragraph_.inTable = true;
                    paragraphWritten_ = true;
                }
                body_ += "\\cell ";
                continue;
            }
            // The cell's paragraphs; the last one ends with \cell.
            std::vector<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (it.currentFrame() == nullptr) blocks.push_back(it.currentBlock());
            }
            if (blocks.empty()) {
                body_ += "\\pard\\intbl\\cell ";
                paragraph_ = ParagraphState{};
                paragraph_.inTable = true;
                paragraphWritten_ = true;
                continue;
            }
            restate_ = true;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                WriteBlock(blocks[i], true, i + 1 == blocks.size() ? "\\cell " : "\\par\r\n");
            }
        }
        body_ += "\\row\r\n";
    }
    afterTable_ = true;
}

void Writer::WriteParagraphStart(const QTextBlock& block, bool inTable) {
    const QTextBlockFormat format = block.blockFormat();
    ParagraphState state;
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter) {
        state.alignment = 1;
    } else if (alignment & (Qt::AlignRight)) {
        state.alignment = 2;
    } else if (alignment & Qt::AlignJustify) {
        state.alignment = 3;
    }
    state.inTable = inTable;
    inCell_ = inTable;
    state.list = block.textList();
    if (state.list == nullptr) {
        lastEntry_ = 0;
        state.leftIndent = PixelsToTwips(format.leftMargin());
        state.rightIndent = PixelsToTwips(format.rightMargin());
        state.firstIndent = PixelsToTwips(format.textIndent());
    }
    state.spaceBefore = PixelsToTwips(format.topMargin());
    state.spaceAfter = PixelsToTwips(format.bottomMargin());
    if (format.hasProperty(QTextFormat::TabPositions)) state.tabs = format.tabPositions();

    const bool sameList = paragraphWritten_ && state == paragraph_;
    if (!sameList) {
        restate_ = true;
        // Readers that find a table's end by looking ahead for a second
        // \\pard (our HTML converter) then know it before the next paragraph.
        if (afterTable_) body_ += "\\pard";
        body_ += "\\pard";
        if (inTable) body_ += "\\intbl";
        // Alignment before the list number, so a reader that shows the
        // number first aligns it with its paragraph.
        if (state.alignment == 1) body_ += "\\qc";
        if (state.alignment == 2) body_ += "\\qr";
        if (state.alignment == 3) body_ += "\\qj";
    }
    if (state.list != nullptr) {
        // At the list's start the list in the old words and as an entry of
        // the list table, then the number or bullet as text for readers
        // without lists.
        const QTextListFormat format = state.list->format();
        const QTextListFormat::Style style = format.style();
        const int number = ItemNumber(state.list, block);
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                            style == QTextListFormat::ListSquare;
        const int level = std::clamp(format.indent(), 1, 9);
        if (!sameList) {
            // The level's indent first: a reader that nests by indent (our
            // HTML converter) then has the item's level before its number.
            AppendWord(body_, "fi", -360);
            AppendWord(body_, "li", 360 * level);
            // The list in the old words before \\ls: word processors take
            // the list table's entry then, as they do in their own files.
            if (bullet) {
                body_ += "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0";
                WriteGroupText("pntxtb", BulletText(format));
                body_ += '}';
            } else {
                std::string_view kind = "\\pndec";
                if (style == QTextListFormat::ListLowerAlpha) kind = "\\pnlcltr";
                if (style == QTextListFormat::ListUpperAlpha) kind = "\\pnucltr";
                if (style == QTextListFormat::ListLowerRoman) kind = "\\pnlcrm";
                if (style == QTextListFormat::ListUpperRoman) kind = "\\pnucrm";
                // Body level, style, then the start number: the order in
                // which our HTML converter reads the start.
                body_ += "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0";
                body_ += kind;
                // A list that goes on after a change of paragraph format
                // starts at the item's own number.
                AppendWord(body_, "pnstart", number);
                if (format.hasProperty(QTextFormat::ListNumberPrefix)) WriteGroupText("pntxtb", format.numberPrefix());
                WriteGroupText("pntxta", format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                                           : QStringLiteral("."));
                body_ += '}';
            }
            AppendWord(body_, "ls", listRuns_[state.list].ls);
            AppendWord(body_, "ilvl", level - 1);
        }
        // The number in the format of the item's text, not in the one the
        // paragraph before ended with.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat() || !WritesText(fragment.text())) continue;
            WriteRun(StateOf(fragment));
            break;
        }
        body_ += "{\\pntext\\f0 ";
        if (bullet) {
            WriteText(BulletText(format));
        } else {
            WriteText(MarkerText(*state.list, block, number));
        }
        body_ += "\\tab}";
    }
    if (!sameList) {
        if (state.leftIndent != 0) AppendWord(body_, "li", state.leftIndent);
        if (state.rightIndent != 0) AppendWord(body_, "ri", state.rightIndent);
        if (state.firstIndent != 0) AppendWord(body_, "fi", state.firstIndent);
        if (state.spaceBefore != 0) AppendWord(body_, "sb", state.spaceBefore);
        if (state.spaceAfter != 0) AppendWord(body_, "sa", state.spaceAfter);
        for (const QTextOption::Tab& tab : state.tabs) {
            if (tab.type == QTextOption::RightTab) body_ += "\\tqr";
            if (tab.type == QTextOption::CenterTab) body_ += "\\tqc";
            if (tab.type == QTextOption::DelimiterTab) body_ += "\\tqdec";
            AppendWord(body_, "tx", std::max(PixelsToTwips(tab.position), 1));
        }
    }
    paragraph_ = state;
    paragraphWritten_ = true;
    afterTable_ = false;
    const char last = body_.empty() ? ' ' : body_.back();
    afterWord_ = (last >= 'a' && last <= 'z') || (last >= '0' && last <= '9');
}

void Writer::WriteBlock(const QTextBlock& block, bool inTable, std::string_view end) {
    WriteParagraphStart(block, inTable);
    // Raised and lowered text goes in a group of its own (readers that know
    // no \\nosupersub, or take a paragraph that ends raised for a note's and
    // join it to the next, then read it as meant); runs of one format in a
    // row share the group, as a reader joins them.
    std::optional<RunState> raised;
    const auto closeRaised = [&] {
        if (!raised) return;
        body_ += '}';
        run_ = *raised;
        run_.vertical = 0;
        afterWord_ = false;
        raised.reset();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid()) continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            closeRaised();
            const QTextImageFormat image = format.toImageFormat();
            for (int i = 0; i < fragment.length(); ++i) WritePicture(image);
            continue;
        }
        const QString text = fragment.text();
        if (!WritesText(text)) continue;  // its format would have no text to go with
        const int note = NoteOf(fragment, format);
        if (note >= 0) {
            closeRaised();
            WriteFootnote(fragment, note);
            continue;
        }
        const RunState& state = StateOf(fragment);
        if (raised && *raised == state) {
            WriteText(text);
            continue;
        }
        closeRaised();
        if (state.vertical == 0) {
            WriteRun(state);
            WriteText(text);
            continue;
        }
        RunState outside = state;
        outside.vertical = 0;
        WriteRun(outside);
        body_ += '{';
        WriteRun(state);
        WriteText(text);
        raised = state;
    }
    closeRaised();
    body_ += end;
}

// The run state of a fragment's format, worked out once for each format of
// the document.
const RunState& Writer::StateOf(const QTextFragment& fragment) {
    const int index = fragment.charFormatIndex();
    if (index < 0) {
        scratch_ = StateOf(fragment.charFormat());
        return scratch_;
    }
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= runStates_.size()) runStates_.resize(slot + 1);
    if (!runStates_[slot]) runStates_[slot] = StateOf(fragment.charFormat());
    return *runStates_[slot];
}

RunState Writer::StateOf(const QTextCharFormat& format) {
    RunState state;
    QString family = format.fontFamilies().toStringList().value(0);
    if (family.isEmpty()) family = format.property(QTextFormat::FontFamily).toString();
    if (family.isEmpty()) family = defaultFamily_;
    state.font = FontIndex(family);
    state.halfPoints = format.hasProperty(QTextFormat::FontPointSize)
                           ? static_cast<int>(std::lround(format.fontPointSize() * 2))
                           : defaultHalfPoints_;
    state.halfPoints = std::max(state.halfPoints, 2);
    state.bold = format.fontWeight() >= QFont::DemiBold;
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    state.strike = format.fontStrikeOut();
    state.vertical = format.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                     : format.verticalAlignment() == QTextCharFormat::AlignSubScript ? -1
                                                                                     : 0;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
        state.foreground = ColourIndex(format.foreground().color());
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush) {
        state.background = ColourIndex(format.background().color());
    }
    return state;
}

void Writer::WriteRun(const RunState& state) {
    // After \\pard and at a cell's start the whole format is written again
    // from \\plain: readers that take table cells apart, or go back to the
    // format from before a table (our HTML converter), then agree.
    const bool all = restate_;
    restate_ = false;
    const std::size_t before = body_.size();
    if (all) {
        // In a cell \\intbl again: some readers take \\plain for the end
        // of the table as well.
        body_ += inCell_ ? "\\plain\\intbl" : "\\plain";
        run_ = RunState{};
    }
    if (all || state.font != run_.font) AppendWord(body_, "f", state.font);
    if (all || state.halfPoints != run_.halfPoints) AppendWord(body_, "fs", state.halfPoints);
    if (all || state.foreground != run_.foreground) AppendWord(body_, "cf", state.foreground);
    if (state.background != run_.background || (all && state.background != 0)) {
        AppendWord(body_, "highlight", state.background);
    }
    if (state.bold != run_.bold || (all && state.bold)) body_ += state.bold ? "\\b" : "\\b0";
    if (state.italic != run_.italic || (all && state.italic)) body_ += state.italic ? "\\i" : "\\i0";
    if (state.underline != run_.underline || (all && state.underline)) {
        body_ += state.underline ? "\\ul" : "\\ulnone";
    }
    if (state.strike != run_.strike || (all && state.strike)) body_ += state.strike ? "\\strike" : "\\strike0";
    if (state.vertical != run_.vertical || (all && state.vertical != 0)) {
        body_ += state.vertical > 0 ? "\\super" : state.vertical < 0 ? "\\sub" : "\\nosupersub";
    }
    run_ = state;
    // A control word before text ends with a space.
    if (body_.size() != before || afterWord_) body_ += ' ';
    afterWord_ = false;
}

void Writer::WriteText(QStringView text) {
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\' || c == '{' || c == '}') body_ += '\\';
            body_ += static_cast<char>(c);
            continue;
        }
        if (c == u'\t') {
            body_ += "\\tab ";
        } else if (c == QChar::LineSeparator) {
            body_ += "\\line ";
        } else if (c == QChar::ObjectReplacementCharacter || c == QChar::ParagraphSeparator) {
            // Not text: an object without a picture, or a stray break.
        } else if (const int byte = UnicodeToCp1252(c); byte >= 0) {
            static constexpr char kHex[] = "0123456789abcdef";
            body_ += "\\'";
            body_ += kHex[byte >> 4];
            body_ += kHex[byte & 15];
        } else {
            AppendWord(body_, "u", static_cast<std::int16_t>(c));
            body_ += '?';
        }
    }
}

void Writer::WritePicture(const QTextImageFormat& format) {
    const QVariant resource = document_.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QByteArray data;
    QImage image;
    if (resource.userType() == QMetaType::QByteArray) {
        data = resource.toByteArray();
    } else if (resource.userType() == QMetaType::QImage) {
        image = resource.value<QImage>();
    } else if (resource.userType() == QMetaType::QPixmap) {
        image = resource.value<QPixmap>().toImage();
    } else {
        return;  // nothing to write: a picture that cannot be found
    }
    QSize size;
    if (!data.isEmpty() && (IsJpeg(data) || IsPng(data))) {
        QBuffer buffer(&data);
        QImageReader reader(&buffer);
        size = reader.size();
    } else {
        if (image.isNull() && !data.isEmpty()) image.loadFromData(data);
        if (image.isNull()) return;
        data.clear();
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        size = image.size();
    }
    if (data.isEmpty()) return;
    const qreal width = format.width() > 0 ? format.width() : size.width();
    const qreal height = format.height() > 0 ? format.height() : size.height();
    body_ += IsJpeg(data) ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
    AppendWord(body_, "picw", std::max(size.width(), 1));
    AppendWord(body_, "pich", std::max(size.height(), 1));
    AppendWord(body_, "picwgoal", std::max(PixelsToTwips(width), 1));
    AppendWord(body_, "pichgoal", std::max(PixelsToTwips(height), 1));
    body_ += "\r\n";
    static constexpr char kHex[] = "0123456789abcdef";
    body_.reserve(body_.size() + static_cast<std::size_t>(data.size()) * 2 + data.size() / 64 * 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        body_ += kHex[byte >> 4];
        body_ += kHex[byte & 15];
        if (i % 64 == 63) body_ += "\r\n";
    }
    body_ += "}";
    afterWord_ = false;
}

// A family's entry in the font table, by the name the table can hold: ";",
// braces, backslashes and control characters (a tab would be a word the
// table does not read) are left out, and the ends trimmed, as a reader of
// the table finds it. Families that come to the same name are one font.
int Writer::FontIndex(const QString& family) {
    const auto found = fontIndex_.find(family);
    if (found != fontIndex_.end()) return found->second;
    QString name;
    for (const QChar c : family) {
        if (c != u';' && c != u'{' && c != u'}' && c != u'\\' && c.unicode() >= 0x20) name += c;
    }
    name = name.trimmed();
    if (name.isEmpty() && !fonts_.empty()) name = fonts_.front();  // the default family, entry 0
    int index = static_cast<int>(fonts_.size());
    if (const auto same = fontIndex_.find(name); same != fontIndex_.end()) {
        index = same->second;
    } else {
        fonts_.push_back(name);
        fontIndex_.emplace(name, index);
    }
    fontIndex_.emplace(family, index);
    return index;
}

// An item's number as text, with the numbers of the levels above where its
// list shows them; each item's number is kept for the levels below.
QString Writer::MarkerText(const QTextList& list, const QTextBlock& block, int number) {
    const QTextListFormat format = list.format();
    const auto level = static_cast<std::size_t>(std::clamp(format.indent(), 1, 9) - 1);
    numberAt_[level] = NumberText(format, number);
    std::fill(numberAt_.begin() + static_cast<std::ptrdiff_t>(level) + 1, numberAt_.end(), QString());
    const QString outline = format.stringProperty(kListLevelTextProperty);
    if (outline.isEmpty() || numberAt_[level].isEmpty()) return ItemText(list, block, number);
    QString text;
    for (const QChar c : outline) {
        if (c.unicode() >= 9) {
            text += c;
        } else {
            const QString& above = numberAt_[c.unicode()];
            text += above.isEmpty() ? QStringLiteral("1") : above;
        }
    }
    return text;
}

// The paragraph's place in its list: paragraphs are written in the order of
// the document, which is the list's order.
int Writer::ItemIndex(const QTextList* list, const QTextBlock& block) {
    int& written = listItems_[list];
    const int index = written < list->count() && list->item(written) == block ? written : list->itemNumber(block);
    written = index + 1;
    return index;
}

// The item's number: lists go on from their start, and the lists one long
// list is held as from the one before.
int Writer::ItemNumber(const QTextList* list, const QTextBlock& block) {
    const QTextListFormat format = list->format();
    const int chain = format.intProperty(kListChainProperty);
    auto run = listRuns_.find(list);
    const int index = ItemIndex(list, block);
    if (run == listRuns_.end()) {
        ListRun fresh;
        const auto known = chain > 0 ? chains_.find(chain) : chains_.end();
        if (known != chains_.end()) {
            fresh.ls = known->second.first;
            fresh.base = known->second.second;
        } else {
            fresh.base = format.hasProperty(kListStartProperty) ? format.intProperty(kListStartProperty) : 1;
            QTextListFormat entry = format;
            entry.clearProperty(kListChainProperty);
            // The list's entry starts at the first item written (the items
            // of the footnotes' list written as footnotes are left out).
            const int first = fresh.base + index;
            fresh.ls = NestedEntry(entry, first);
            if (fresh.ls == 0) {
                ListEntry added;
                const int level = std::clamp(entry.indent(), 1, 9);
                added.levels[static_cast<std::size_t>(level - 1)] = {entry, first, true};
                added.deepest = level;
                listEntries_.push_back(added);
                fresh.ls = static_cast<int>(listEntries_.size());
            }
        }
        run = listRuns_.emplace(list, fresh).first;
    }
    const int number = run->second.base + index;
    if (chain > 0) chains_[chain] = {run->second.ls, number + 1};
    const auto level = static_cast<std::size_t>(std::clamp(format.indent(), 1, 9) - 1);
    std::array<int, 9>& counters = listEntries_[static_cast<std::size_t>(run->second.ls - 1)].counters;
    counters[level] = number;
    std::fill(counters.begin() + static_cast<std::ptrdiff_t>(level) + 1, counters.end(), 0);
    lastEntry_ = run->second.ls;
    return number;
}

// The entry a list whose numbers show those of the levels above it joins:
// that of the list item before it, when that entry has the level above and
// a reader of the table numbers the list's first item as the list does;
// else 0.
int Writer::NestedEntry(const QTextListFormat& format, int start) {
    const int level = std::clamp(format.indent(), 1, 9);
    if (!format.hasProperty(kListLevelTextProperty) || level < 2 || lastEntry_ == 0) return 0;
    ListEntry& entry = listEntries_[static_cast<std::size_t>(lastEntry_ - 1)];
    ListLevel& slot = entry.levels[static_cast<std::size_t>(level - 1)];
    if (!entry.levels[static_cast<std::size_t>(level - 2)].set) return 0;
    if (slot.set && (slot.format != format || slot.start != start)) return 0;
    const int reached = entry.counters[static_cast<std::size_t>(level - 1)];
    if ((reached == 0 ? start : reached + 1) != start) return 0;
    slot = {format, start, true};
    entry.deepest = std::max(entry.deepest, level);
    return lastEntry_;
}

// The list table and its overrides: one list for each of the document's,
// with levels down to its own, so readers of \\ls and \\ilvl see the nesting.
void Writer::WriteListTables(std::string& rtf) {
    if (listEntries_.empty()) return;
    rtf += "{\\*\\listtable";
    for (std::size_t i = 0; i < listEntries_.size(); ++i) {
        const ListEntry& entry = listEntries_[i];
        const int id = static_cast<int>(i) + 1;
        rtf += "\r\n{\\list\\listtemplateid";
        AppendNumber(rtf, id);
        rtf += "\\listhybrid";
        for (int level = 1; level <= entry.deepest; ++level) {
            const ListLevel& own = entry.levels[static_cast<std::size_t>(level - 1)];
            const QTextListFormat& format = own.format;
            const QTextListFormat::Style style = own.set ? format.style() : QTextListFormat::ListDecimal;
            int nfc = 0;
            if (style == QTextListFormat::ListUpperRoman) nfc = 1;
            if (style == QTextListFormat::ListLowerRoman) nfc = 2;
            if (style == QTextListFormat::ListUpperAlpha) nfc = 3;
            if (style == QTextListFormat::ListLowerAlpha) nfc = 4;
            const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                                style == QTextListFormat::ListSquare;
            if (bullet) nfc = 23;
            rtf += "{\\listlevel";
            AppendWord(rtf, "levelnfc", nfc);
            rtf += "\\leveljc0\\levelfollow0";
            AppendWord(rtf, "levelstartat", own.set ? own.start : 1);
            rtf += "{\\leveltext";
            const QString outline = own.set ? format.stringProperty(kListLevelTextProperty) : QString();
            if (bullet) {
                const QString text = BulletText(format);
                rtf += "\\'";
                AppendHexByte(rtf, static_cast<int>(text.size()));
                AppendText(rtf, text);
                rtf += ";}{\\levelnumbers;}";
            } else if (!outline.isEmpty()) {
                // The numbers of the levels above, as the level's own text.
                std::string numbers;
                rtf += "\\'";
                AppendHexByte(rtf, static_cast<int>(outline.size()));
                for (qsizetype at = 0; at < outline.size(); ++at) {
                    const char16_t c = outline[at].unicode();
                    if (c < 9) {
                        rtf += "\\'";
                        AppendHexByte(rtf, c);
                        numbers += "\\'";
                        AppendHexByte(numbers, static_cast<int>(at) + 1);
                    } else {
                        AppendText(rtf, outline.mid(at, 1));
                    }
                }
                rtf += ";}{\\levelnumbers" + numbers + ";}";
            } else {
                const QString before =
                    own.set && format.hasProperty(QTextFormat::ListNumberPrefix) ? format.numberPrefix() : QString();
                const QString after = own.set && format.hasProperty(QTextFormat::ListNumberSuffix)
                                          ? format.numberSuffix()
                                          : QStringLiteral(".");
                rtf += "\\'";
                AppendHexByte(rtf, static_cast<int>(before.size() + 1 + after.size()));
                AppendText(rtf, before);
                rtf += "\\'";
                AppendHexByte(rtf, level - 1);
                AppendText(rtf, after);
                rtf += ";}{\\levelnumbers\\'";
                AppendHexByte(rtf, static_cast<int>(before.size() + 1));
                rtf += ";}";
            }
            AppendWord(rtf, "fi", -360);
            AppendWord(rtf, "li", 360 * level);
            rtf += '}';
        }
        AppendWord(rtf, "listid", id);
        rtf += '}';
    }
    rtf += "}\r\n{\\*\\listoverridetable";
    for (std::size_t i = 0; i < listEntries_.size(); ++i) {
        rtf += "{\\listoverride";
        AppendWord(rtf, "listid", static_cast<long long>(i) + 1);
        rtf += "\\listoverridecount0";
        AppendWord(rtf, "ls", static_cast<long long>(i) + 1);
        rtf += '}';
    }
    rtf += "}\r\n";
}

int Writer::ColourIndex(const QColor& colour) {
    const QRgb rgb = colour.rgb() | 0xFF000000u;
    const auto found = colourIndex_.find(rgb);
    if (found != colourIndex_.end()) return found->second;
    colours_.push_back(rgb);
    const int index = static_cast<int>(colours_.size());
    colourIndex_.emplace(rgb, index);
    return index;
}

// A font name of the table (FontIndex has made it one the table holds).
void Writer::AppendEscapedName(std::string& out, const QString& text) { AppendText(out, text); }

// A group of a word and its text, "{\\word text}": the word's delimiting
// space only where the text would run on from it.
void Writer::WriteGroupText(std::string_view word, const QString& text) {
    body_ += "{\\";
    body_ += word;
    const char16_t first = text.isEmpty() ? u' ' : text[0].unicode();
    if ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') || (first >= u'0' && first <= u'9') ||
        first == u' ' || first == u'-') {
        body_ += ' ';
    }
    WriteText(text);
    body_ += '}';
}

// The footnotes the reader put after the text, the items of a list of
// their own.
void Writer::FindFootnotes() {
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        if (list == nullptr || !list->format().boolProperty(kFootnoteListProperty)) continue;
        noteOfBlock_.emplace(block.blockNumber(), static_cast<int>(notes_.size()));
        notes_.push_back(block);
    }
    // Only when the text holds each note's mark once, in order, before
    // them: a note without its mark stays with the others in the list, so
    // the notes read back in the order they were in.
    int next = 1;
    bool inOrder = true;
    const int notesStart = notes_.empty() ? 0 : notes_.front().position();
    for (QTextBlock block = document_.begin(); inOrder && block.isValid() && block.position() < notesStart;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int number = it.fragment().charFormat().intProperty(kFootnoteMarkProperty);
            if (number == 0) continue;
            inOrder = number == next && it.fragment().text() == QString::number(number);
            if (!inOrder) break;
            ++next;
        }
    }
    if (!inOrder || static_cast<std::size_t>(next - 1) != notes_.size()) {
        notes_.clear();
        noteOfBlock_.clear();
    }
    notesWritten_.assign(notes_.size(), false);
}

// The note (from 0) a fragment is the mark of and that is written at it:
// one not yet written and still after the mark; else -1.
int Writer::NoteOf(const QTextFragment& fragment, const QTextCharFormat& format) const {
    if (notes_.empty()) return -1;
    const int number = format.intProperty(kFootnoteMarkProperty);
    if (number <= 0 || static_cast<std::size_t>(number) > notes_.size()) return -1;
    const auto index = static_cast<std::size_t>(number - 1);
    if (notesWritten_[index] || fragment.text() != QString::number(number) ||
        notes_[index].position() < fragment.position()) {
        return -1;
    }
    return number - 1;
}

// A footnote's mark, followed by its note as a footnote group (the text
// alone, as a reader keeps it). Other readers then show it as a note, not
// as a list item of the text.
void Writer::WriteFootnote(const QTextFragment& fragment, int note) {
    const auto index = static_cast<std::size_t>(note);
    notesWritten_[index] = true;
    RunState outside = StateOf(fragment);
    outside.vertical = 0;
    WriteRun(outside);
    body_ += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} ";
    QString text = notes_[index].text();
    text.remove(QChar::ObjectReplacementCharacter);
    WriteText(text);
    body_ += '}';
    afterWord_ = false;
}

// Text written as into the body, into another string.
void Writer::AppendText(std::string& out, QStringView text) {
    std::swap(out, body_);
    WriteText(text);
    std::swap(out, body_);
}

}  // namespace

std::string WriteRtf(const QTextDocument& document) { return Writer(document).Write(); }

}  // namespace dovrel::richtext
