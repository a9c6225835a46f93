// Random documents of everything the editor's toolbar makes (fonts, sizes,
// bold, italic, underline, colours, alignment, bullets), plus tables,
// numbered lists and pictures: what the writer writes reads back as the same
// document, and our HTML converter shows the same formatting.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "export/r2hconv/r2hconv.h"
#include "richtext/document_properties.h"
#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

// Families for random character formats; both reading tests compare the family name as a string,
// so a reader must give back exactly these names.
const QStringList kFamilies = {"Verdana", "Arial", "Times New Roman", "Courier New", "Tahoma"};
// Point sizes to pick from. 8 equals the documents' default size, so an explicit 8 and an unset
// size describe the same look.
const int kSizes[] = {8, 9, 10, 12, 14, 18, 24, 36};
// Includes plain black. LookOf records an explicit black as a colour, so it must stay apart from
// the automatic colour.
const QColor kColours[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255), QColor(0, 0, 0),
                           QColor(128, 64, 200)};
// Words that make the writer escape: RTF's own special characters (backslash, braces, tab),
// accented Latin, Greek, Cyrillic and CJK letters, and one character outside the Basic
// Multilingual Plane, which is a surrogate pair in UTF-16. The plain ASCII words give the HTML
// test letters to line up.
const char16_t* const kWords[] = {u"diary",
                                  u"Morgen",
                                  u"K\u00e4se",
                                  u"Stra\u00dfe",
                                  u"\u00fcber",
                                  u"na\u00efve",
                                  u"caf\u00e9",
                                  u"\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
                                  u"\u043f\u0440\u0438\u0432\u0435\u0442",
                                  u"\u20ac5",
                                  u"\u201cquoted\u201d",
                                  u"back\\slash",
                                  u"{braces}",
                                  u"tab\there",
                                  u"\U0001F600",
                                  u"\u65e5\u8a18",
                                  u"x",
                                  u"walk",
                                  u"lake",
                                  u"light"};

// std::mt19937's sequence is fixed by the standard for a given seed, so a failing seed printed by
// a test rebuilds the same document anywhere.
struct Generator {
    explicit Generator(unsigned seed) : random(seed) {}

    std::mt19937 random;
    // Counts pictures so each resource name within one document is distinct.
    int images = 0;

    // Returns 0 to n-1 from the modulo of the next random value; n must be positive.
    int Pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    // Each property is set on its own odds: family and size two times in three, bold and colour
    // one in three, italic and underline one in four. An unset property falls back to the
    // document's default font in LookOf.
    QTextCharFormat RandomFormat() {
        QTextCharFormat format;
        if (Pick(3) > 0) format.setFontFamilies({kFamilies[Pick(kFamilies.size())]});
        if (Pick(3) > 0) format.setFontPointSize(kSizes[Pick(std::size(kSizes))]);
        if (Pick(3) == 0) format.setFontWeight(QFont::Bold);
        if (Pick(4) == 0) format.setFontItalic(true);
        if (Pick(4) == 0) format.setFontUnderline(true);
        if (Pick(3) == 0) format.setForeground(kColours[Pick(std::size(kColours))]);
        return format;
    }

    // One to five words, each separated by a single space.
    QString RandomText() {
        QString text;
        const int words = 1 + Pick(5);
        for (int i = 0; i < words; ++i) {
            if (i > 0) text += u' ';
            text += QString::fromUtf16(kWords[Pick(std::size(kWords))]);
        }
        return text;
    }

    // Zero to maxRuns runs, so empty paragraphs and empty cells occur too. About one run in twelve
    // is a picture instead of text.
    void RandomRuns(QTextCursor& cursor, int maxRuns) {
        const int runs = Pick(maxRuns + 1);
        for (int i = 0; i < runs; ++i) {
            if (Pick(12) == 0) {
                InsertPicture(cursor);
            } else {
                cursor.insertText(RandomText(), RandomFormat());
            }
        }
    }

    // The pixel size (1 to 6 each side) and the shown size (10 to 209 each side) are independent,
    // so a round trip must keep the shown size apart from the image data. Describer compares the
    // picture by a SHA-1 of the resource bytes, so the read document must hold the same encoded
    // bytes.
    void InsertPicture(QTextCursor& cursor) {
        QImage image(1 + Pick(6), 1 + Pick(6), QImage::Format_RGB32);
        // The random 32-bit value is used directly as the fill colour.
        image.fill(QColor::fromRgb(static_cast<QRgb>(random())));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, Pick(2) == 0 ? "PNG" : "JPEG");
        // Names run "generated:1", "generated:2", … in insertion order.
        const QString name = QStringLiteral("generated:%1").arg(++images);
        cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), data);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(10 + Pick(200));
        format.setHeight(10 + Pick(200));
        cursor.insertImage(format);
    }

    // One pick in four leaves the alignment unset; the rest are left, centre or right.
    // setBlockFormat replaces the whole block format.
    void RandomBlockFormat(QTextCursor& cursor) {
        QTextBlockFormat format;
        const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        const int pick = Pick(4);
        if (pick > 0) format.setAlignment(alignments[pick - 1]);
        cursor.setBlockFormat(format);
    }

    // An editor-made document: paragraphs, bullet and numbered lists,
    // tables, pictures in the text.
    void Fill(QTextDocument& document) {
        // The read document gets the same default font, so looks resolved from defaults agree on
        // both sides.
        document.setDefaultFont(QFont("Verdana", 8));
        QTextCursor cursor(&document);
        const int parts = 1 + Pick(12);
        bool fresh = true;  // the cursor's block is still empty and unused
        for (int part = 0; part < parts; ++part) {
            // Five in ten parts are paragraphs, three in ten lists, two in ten tables.
            const int kind = Pick(10);
            // The first part writes into the document's initial empty block. Later parts start a
            // block with empty formats, so no alignment, list or character format carries over.
            const auto nextBlock = [&] {
                if (!fresh) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                fresh = false;
            };
            if (kind < 5) {
                nextBlock();
                RandomBlockFormat(cursor);
                RandomRuns(cursor, 4);
            } else if (kind < 8) {
                // Lists in a row stay apart, nested ones keep their level.
                const QTextListFormat::Style style =
                    Pick(2) == 0 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
                nextBlock();
                RandomBlockFormat(cursor);
                QTextListFormat listFormat;
                listFormat.setStyle(style);
                // The indent is the nesting level Describer prints as level, 1 to 3.
                listFormat.setIndent(1 + Pick(3));
                if (style == QTextListFormat::ListDecimal && Pick(3) == 0) {
                    // Only decimal lists get a start, from 2 to 21. Describer prints intProperty,
                    // which reads 0 where none is set.
                    listFormat.setProperty(kListStartProperty, 2 + Pick(20));
                }
                // The current block becomes the list's first item.
                QTextList* list = cursor.createList(listFormat);
                RandomRuns(cursor, 3);
                const int items = Pick(4);
                for (int i = 0; i < items; ++i) {
                    // The new block's empty format has no list, so it is aligned first and only
                    // then added. Aligning after add() would replace the format and take the block
                    // out of the list.
                    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                    RandomBlockFormat(cursor);
                    list->add(cursor.block());
                    RandomRuns(cursor, 3);
                }
            } else {
                if (!fresh) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                // When the cursor is fresh, this is the first block or the one after a previous
                // table; it is cleared like a newly inserted block.
                cursor.setBlockFormat(QTextBlockFormat());
                const int rows = 1 + Pick(3);
                const int columns = 1 + Pick(3);
                QTextTableFormat tableFormat;
                // Border 0 or 1 and padding 0, 4 or 8. Describer compares these and the alignment;
                // spacing and collapse stay fixed.
                tableFormat.setBorder(Pick(2));
                tableFormat.setCellPadding(Pick(3) * 4);
                tableFormat.setCellSpacing(0);
                tableFormat.setBorderCollapse(true);
                tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (Pick(3) == 0) tableFormat.setAlignment(Qt::AlignHCenter);
                QTextTable* table = cursor.insertTable(rows, columns, tableFormat);
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < columns; ++c) {
                        QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                        RandomBlockFormat(cell);
                        RandomRuns(cell, 2);
                        // One cell in four gets a second paragraph.
                        if (Pick(4) == 0) {
                            cell.insertBlock(QTextBlockFormat(), QTextCharFormat());
                            RandomRuns(cell, 2);
                        }
                    }
                }
                // The position just past the table is in the block Qt keeps after it. Marking it
                // fresh makes the next part write there instead of adding an empty paragraph.
                cursor.setPosition(table->lastPosition() + 1);
                fresh = true;
            }
        }
    }
};

// What a reader sees of a character.
struct Look {
    QString family;
    qreal size = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString colour;  // empty: the automatic colour

    // Two looks are equal only when all six fields match.
    bool operator==(const Look&) const = default;
};

// Resolves unset family and size against the document's default font, so text that names the
// default and text that names nothing compare equal. The colour stays empty without a foreground
// property. Any weight from DemiBold up counts as bold.
Look LookOf(const QTextCharFormat& format, const QTextDocument& document) {
    Look look;
    look.family = format.fontFamilies().toStringList().value(0);
    if (look.family.isEmpty()) look.family = document.defaultFont().family();
    look.size =
        format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : document.defaultFont().pointSizeF();
    look.bold = format.fontWeight() >= QFont::DemiBold;
    look.italic = format.fontItalic();
    look.underline = format.fontUnderline();
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        look.colour = format.foreground().color().name();
    }
    return look;
}

// Example: bold italic red 12-point Arial gives "[Arial 12bi #ff0000]"; automatic colour leaves a
// space before "]".
QString Describe(const Look& look) {
    return QStringLiteral("[%1 %2%3%4%5 %6]")
        .arg(look.family)
        .arg(look.size)
        .arg(look.bold ? "b" : "")
        .arg(look.italic ? "i" : "")
        .arg(look.underline ? "u" : "")
        .arg(look.colour);
}

// The document as a text that names every paragraph's and character's
// format, so two documents compare by it and a difference shows where.
class Describer {
public:
    explicit Describer(const QTextDocument& document) : document_(document) {}

    QString Run() {
        Frame(document_.rootFrame());
        return out_;
    }

private:
    // Frames that are not tables are walked without a marker of their own. Table cells are read
    // row by row, each block in order.
    void Frame(const QTextFrame* frame) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame* child = it.currentFrame()) {
                const auto* table = qobject_cast<const QTextTable*>(child);
                if (table == nullptr) {
                    Frame(child);
                    continue;
                }
                out_ += QStringLiteral("TABLE %1x%2 border=%3 padding=%4 align=%5\n")
                            .arg(table->rows())
                            .arg(table->columns())
                            .arg(table->format().border())
                            .arg(table->format().cellPadding())
                            .arg(int(table->format().alignment() & Qt::AlignHorizontal_Mask));
                for (int r = 0; r < table->rows(); ++r) {
                    for (int c = 0; c < table->columns(); ++c) {
                        out_ += QStringLiteral("CELL %1,%2\n").arg(r).arg(c);
                        const QTextTableCell cell = table->cellAt(r, c);
                        for (auto in = cell.begin(); !in.atEnd(); ++in) Block(in.currentBlock());
                    }
                }
                out_ += "END TABLE\n";
            } else {
                Block(it.currentBlock());
            }
        }
    }

    void Block(const QTextBlock& block) {
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        out_ += QStringLiteral("P align=%1").arg(alignment == Qt::AlignLeft ? 1 : int(alignment));
        if (const QTextList* list = block.textList()) {
            // Lists are numbered by first appearance instead of by pointer. The two documents then
            // describe equally, and two adjacent lists with the same format still show as two.
            if (!lists_.contains(list)) lists_[list] = static_cast<int>(lists_.size()) + 1;
            out_ += QStringLiteral(" list%1 style=%2 level=%3 start=%4 item=%5")
                        .arg(lists_[list])
                        .arg(int(list->format().style()))
                        .arg(list->format().indent())
                        .arg(list->format().intProperty(kListStartProperty))
                        .arg(list->itemText(block));
        }
        out_ += ":";
        // A look is printed only when it changes. Fragments whose formats differ but resolve to
        // the same look do not count as a difference.
        QString lastLook;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                // The picture's name is not compared, only its size and a hash of its data, so a
                // reader may rename resources.
                const QByteArray data =
                    document_.resource(QTextDocument::ImageResource, QUrl(image.name())).toByteArray();
                out_ += QStringLiteral("{image %1x%2 %3}")
                            .arg(image.width())
                            .arg(image.height())
                            .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
                // Clearing the look makes the text after a picture always restate its look.
                lastLook.clear();
                continue;
            }
            const QString look = Describe(LookOf(format, document_));
            if (look != lastLook) out_ += look;
            lastLook = look;
            out_ += fragment.text();
        }
        out_ += "\n";
    }

    const QTextDocument& document_;
    QString out_;
    std::map<const QTextList*, int> lists_;
};

// A fresh Describer for each call, since out_ and lists_ only grow.
QString DescribeDocument(const QTextDocument& document) { return Describer(document).Run(); }

// Seeds run from 1 to this count.
constexpr unsigned kDocuments = 300;

TEST(RtfRoundTrip, RandomDocumentsReadBackTheSame) {
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        QTextDocument original;
        Generator(seed).Fill(original);
        const std::string rtf = WriteRtf(original);
        for (const char c : rtf) {
            // The writer's output must be 7-bit, so every non-ASCII word must come out escaped.
            ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "seed " << seed;
        }
        QTextDocument read;
        read.setDefaultFont(QFont("Verdana", 8));
        LoadRtf(rtf, read);
        // Stops at the first differing seed and prints its RTF.
        ASSERT_EQ(DescribeDocument(read).toStdString(), DescribeDocument(original).toStdString())
            << "seed " << seed << "\n"
            << rtf;
        // Plain text from the read document and plain text straight from the RTF bytes must both
        // match the original.
        EXPECT_EQ(PlainText(read), PlainText(original)) << "seed " << seed;
        EXPECT_EQ(RtfToPlainText(rtf), PlainText(original)) << "seed " << seed;
        // Writing again gives the same bytes: the editor's Save is stable.
        EXPECT_EQ(WriteRtf(read), rtf) << "seed " << seed;
    }
}

// The state of the HTML at each letter of its text.
struct HtmlLook {
    // Counters instead of flags, so nested tags of one kind close in turn. Each counter is clamped
    // at zero against a closing tag without an opening one.
    int bold = 0, italic = 0, underline = 0;
    std::vector<std::string> fonts;  // open FONT tags, innermost last
    int centre = 0, right = 0;
    bool listItem = false;

    // Searches the open FONT tags from the innermost outward and returns what follows the prefix.
    // For {"SIZE=-2", "COLOR=\"#FF0000\""}, Last("SIZE=") is "-2"; it is empty when no tag
    // matches.
    std::string Last(std::string_view prefix) const {
        for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
            if (it->starts_with(prefix)) return it->substr(prefix.size());
        }
        return {};
    }
};

struct HtmlLetter {
    char letter;
    HtmlLook look;
};

// Takes the HTML by value because it removes picture placeholders, 17 characters each, whose
// letters would otherwise count as text.
std::vector<HtmlLetter> LettersOfHtml(std::string html) {
    for (std::size_t at; (at = html.find("[*** picture ***]")) != std::string::npos;) {
        html.erase(at, 17);
    }
    std::vector<HtmlLetter> letters;
    HtmlLook look;
    // Tags change the look, entities are skipped up to their ';', and only ASCII letters are
    // recorded, each with the look in effect.
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t end = html.find('>', i);
            const std::string tag = html.substr(i + 1, end - i - 1);
            // The loop's increment then steps past the '>'.
            i = end;
            if (tag == "B") ++look.bold;
            if (tag == "/B") look.bold = std::max(0, look.bold - 1);
            if (tag == "I") ++look.italic;
            if (tag == "/I") look.italic = std::max(0, look.italic - 1);
            if (tag == "U") ++look.underline;
            if (tag == "/U") look.underline = std::max(0, look.underline - 1);
            if (tag == "CENTER") ++look.centre;
            if (tag == "/CENTER") look.centre = std::max(0, look.centre - 1);
            if (tag == "DIV ALIGN=right") ++look.right;
            if (tag == "/DIV") look.right = std::max(0, look.right - 1);
            // A paragraph's end ends its alignment, closed or not.
            if (tag == "BR" || tag == "/LI") look.centre = look.right = 0;
            if (tag.starts_with("LI")) look.listItem = true;
            if (tag == "/LI" || tag == "/UL") look.listItem = false;
            if (tag.starts_with("FONT ")) look.fonts.push_back(tag.substr(5));
            if (tag == "/FONT" && !look.fonts.empty()) look.fonts.pop_back();
        } else if (c == '&') {
            // An entity adds no letter. The document side skips non-ASCII letters too, so both
            // sequences hold the same letters.
            i = html.find(';', i);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            letters.push_back({c, look});
        }
    }
    return letters;
}

// Truncates to whole points and maps them to a relative HTML size. 12 is checked first because the
// ranges would give it +1. From the generator's sizes: 8→-2, 9 and 10→-1, 14→+1, 18→+2, 24→+3,
// 36→+4.
std::string SizeTagOf(qreal points) {
    const int p = static_cast<int>(points);
    if (p == 12) return "SIZE=+0";
    if (p <= 8) return "SIZE=-2";
    if (p <= 11) return "SIZE=-1";
    if (p <= 15) return "SIZE=+1";
    if (p <= 20) return "SIZE=+2";
    if (p <= 28) return "SIZE=+3";
    return "SIZE=+4";
}

TEST(RtfRoundTrip, HtmlConverterShowsTheWriterFormats) {
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        QTextDocument document;
        Generator(seed).Fill(document);
        const std::string rtf = WriteRtf(document);
        std::string html;
        ASSERT_NO_THROW(html = r2h::RtfToHtml(rtf)) << "seed " << seed << "\n" << rtf;
        const std::vector<HtmlLetter> letters = LettersOfHtml(html);

        // The document's ASCII letters in order, each with its format.
        std::size_t next = 0;
        // Remembers whether the previous block was in a table, to find the first paragraph after
        // one.
        bool lastInTable = false;
        // Blocks inside table cells come in document order as well.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const bool inTable = QTextCursor(block).currentTable() != nullptr;
            const bool afterTable = lastInTable && !inTable;
            lastInTable = inTable;
            const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            const QTextList* list = block.textList();
            // The converter shows a picture as a paragraph of its own, so the
            // alignment of a paragraph with pictures is not compared.
            bool picture = false;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                picture = picture || it.fragment().charFormat().isImageFormat();
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().isImageFormat()) continue;
                const Look look = LookOf(fragment.charFormat(), document);
                // Iterates UTF-16 units, so non-ASCII letters and surrogate halves are skipped.
                for (const QChar qc : fragment.text()) {
                    const char16_t c = qc.unicode();
                    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) continue;
                    ASSERT_LT(next, letters.size()) << "seed " << seed << "\n" << html;
                    const HtmlLetter& h = letters[next++];
                    const std::string where = "seed " + std::to_string(seed) + " letter " + std::to_string(next) +
                                              " '" + char(c) + "'\n" + rtf + "\n" + html;
                    // A wrong letter means the two sequences are out of step, so nothing after it
                    // could be compared.
                    ASSERT_EQ(h.letter, char(c)) << where;
                    EXPECT_EQ(h.look.bold > 0, look.bold) << where;
                    EXPECT_EQ(h.look.italic > 0, look.italic) << where;
                    EXPECT_EQ(h.look.underline > 0, look.underline) << where;
                    EXPECT_EQ(h.look.Last("SIZE="), SizeTagOf(look.size).substr(5)) << where;
                    const std::string colour = h.look.Last("COLOR=");
                    // Automatic colour may show as no colour or as black. An explicit one must
                    // appear as its uppercase name in quotes, e.g. #ff0000 as "#FF0000".
                    if (look.colour.isEmpty()) {
                        EXPECT_TRUE(colour.empty() || colour == "\"black\"") << where;
                    } else {
                        EXPECT_EQ(colour, "\"" + look.colour.toUpper().toStdString() + "\"") << where;
                    }
                    // Nor that of a list item, which it does not align, nor
                    // that of the paragraph that ends a table.
                    if (!inTable && !picture && list == nullptr && !afterTable) {
                        EXPECT_EQ(h.look.centre > 0, alignment == Qt::AlignHCenter) << where;
                        EXPECT_EQ(h.look.right > 0, alignment == Qt::AlignRight) << where;
                    }
                    if (!inTable) {
                        // Only bullet lists outside tables must show as list items; numbered ones
                        // are not checked.
                        if (list != nullptr && list->format().style() == QTextListFormat::ListDisc) {
                            EXPECT_TRUE(h.look.listItem) << where;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(next, letters.size()) << "seed " << seed << "\n" << html;
    }
}

}  // namespace
}  // namespace dovrel::richtext
