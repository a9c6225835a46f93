// What real documents are made of beyond runs of text: lists (levels,
// restarts, starts, bullets), footnotes, the look of tables and pictures. Each
// is read as the document means it and comes back the same from a save.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "richtext/document_properties.h"
#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

// A table's alignment across the page; left where none is set.
Qt::Alignment AlignmentOf(const QTextTable& table) {
    const Qt::Alignment alignment = table.format().alignment() & Qt::AlignHorizontal_Mask;
    return alignment == Qt::Alignment() ? Qt::AlignLeft : alignment;
}

std::string Resave(const std::string& rtf) {
    QTextDocument document;
    LoadRtf(rtf, document);
    return WriteRtf(document);
}

QTextBlock BlockWith(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() == text) return block;
    }
    ADD_FAILURE() << "no paragraph " << text.toStdString();
    return {};
}

// The marker the writer gives each list paragraph ("{\pntext\f0 MARKER\tab}"),
// in order.
std::vector<std::string> WrittenMarkers(const std::string& rtf) {
    std::vector<std::string> markers;
    for (std::size_t at = 0; (at = rtf.find("{\\pntext\\f0 ", at)) != std::string::npos;) {
        at += 12;
        markers.push_back(rtf.substr(at, rtf.find("\\tab}", at) - at));
    }
    return markers;
}

// Each paragraph as "text: marker", the marker as the writer numbers it.
std::vector<std::string> ItemsAsWritten(const std::string& rtf) {
    QTextDocument document;
    LoadRtf(rtf, document);
    const std::vector<std::string> markers = WrittenMarkers(WriteRtf(document));
    std::vector<std::string> items;
    std::size_t next = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        std::string item = block.text().toStdString();
        if (block.textList() != nullptr && next < markers.size()) item += ": " + markers[next++];
        items.push_back(item);
    }
    return items;
}

std::string Rtf(const std::string& body) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Wingdings;}}" + body + "}";
}

// A list table of two lists: a decimal list with a lower-alpha second level,
// and one level of the given bullet text in font 0 or 1.
std::string ListTable(const std::string& bulletText, int bulletFont = 0) {
    return "{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}"
           "{\\listlevel\\levelnfc4\\levelstartat1{\\leveltext\\'02\\'01);}}\\listid10}"
           "{\\list{\\listlevel\\levelnfc23\\f" +
           std::to_string(bulletFont) + "{\\leveltext\\'01" + bulletText +
           ";}}\\listid20}}"
           "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}}";
}

struct ListCase {
    const char* name;
    std::string rtf;
    std::vector<std::string> items;  // "text: marker" as written back
};

// Lists as documents give them, numbered as the document numbers them, and
// numbered the same after a save and reopening.
TEST(RtfStructure, ListsKeepTheirNumbers) {
    const std::string pn = "{\\*\\pn\\pnlvlbody\\pndec{\\pntxta.}}";
    const ListCase cases[] = {
        {"sub-items restart under each item",
         Rtf(ListTable("\\'b7") + "\\pard\\ls1 A\\par\\pard\\ls1\\ilvl1 a1\\par\\pard\\ls1\\ilvl1 a2\\par"
                                  "\\pard\\ls1 B\\par\\pard\\ls1\\ilvl1 b1\\par\\pard\\ls1\\ilvl1 b2\\par"),
         {"A: 1.", "a1: a)", "a2: b)", "B: 2.", "b1: a)", "b2: b)"}},
        {"a list goes on past a paragraph outside it",
         Rtf(ListTable("\\'b7") + "\\pard\\ls1 one\\par\\pard between\\par\\pard\\ls1 two\\par"),
         {"one: 1.", "between", "two: 2."}},
        {"start numbers of the old words",
         Rtf("\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart5{\\pntxta)}}five\\par six\\par"),
         {"five: 5)", "six: 6)"}},
        {"the old words start again at a start of their own",
         Rtf("\\pard" + pn + "x1\\par x2\\par\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}y1\\par"),
         {"x1: 1.", "x2: 2.", "y1: 1."}},
        {"the old words go on where the start is the next number",
         Rtf("\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta.}}p1\\par"
             "\\pard\\qc{\\*\\pn\\pnlvlbody\\pndec\\pnstart2{\\pntxta.}}p2\\par"),
         {"p1: 1.", "p2: 2."}},
        {"a level's start",
         Rtf("{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'03(\\'00);}}\\listid1}}"
             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls7}}\\pard\\ls7 c\\par\\pard\\ls7 d\\par"),
         {"c: (3)", "d: (4)"}},
        {"the old words where \\ls names no list of the tables",
         Rtf("\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta.}}\\ls1 n1\\par n2\\par"),
         {"n1: 1.", "n2: 2."}},
        {"a numbering Qt lacks is decimal",
         Rtf("{\\*\\listtable{\\list{\\listlevel\\levelnfc22{\\leveltext\\'02\\'00.;}}\\listid1}}"
             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 z1\\par\\pard\\ls1 z2\\par"),
         {"z1: 1.", "z2: 2."}},
        {"a dash bullet", Rtf(ListTable("\\'96") + "\\pard\\ls2 dash\\par"), {"dash: \\'96"}},
        {"a bullet given as \\u", Rtf(ListTable("\\u10003 ?") + "\\pard\\ls2 tick\\par"), {"tick: \\u10003?"}},
        {"a symbol font's bullet", Rtf(ListTable("\\'b7", 1) + "\\pard\\ls2 dot\\par"), {"dot: \\'b7"}},
        {"an outline level without a number is no list item",
         Rtf("{\\*\\listtable{\\list{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid1}}"
             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 Heading\\par"),
         {"Heading"}},
        // A Japanese text's lists of the old words, as word processors of
        // the StarWriter kind write them: the marker's byte is the symbol
        // font's, not the text's code page's; a level that names no
        // numbering and gives only the text before is a bullet.
        {"a symbol font's check mark in a Japanese text",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset2 Wingdings;}}\\f0 "
         "\\pard{\\*\\pn\\pnlvlblt\\pnf1\\pnindent283{\\pntxtb\\'fc}}\\'8a\\'6d\\par}",
         {"\xe7\xa2\xba: \\u10003?"}},
        {"an outline level's bullet",
         "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset2 Wingdings;}}\\f0 "
         "\\pard{\\*\\pn\\pnlvl1\\pnf1\\pnindent283\\pnhang{\\pntxtb \\'fc}}tick\\par"
         "\\pard{\\*\\pn\\pnlvl1\\pnf0{\\pntxtb \\u9702\\'81\\'9b}}ring\\par"
         "\\pard{\\*\\pn\\pnlvl1\\pndec\\pnf0\\pnstart1{\\pntxta \\'81\\'44}}one\\par"
         "\\pard{\\*\\pn\\pnlvl1\\pndec\\pnf0\\pnstart1{\\pntxta \\'81\\'44}}one more\\par"
         "\\pard{\\*\\pn\\pnlvl1\\pnf0{\\pntxtb (}{\\pntxta )}}two\\par}",
         {"tick: \\u10003?", "ring: o", "one: 1\\u-242?", "one more: 2\\u-242?", "two: (1)"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ItemsAsWritten(c.rtf), c.items);
        EXPECT_EQ(ItemsAsWritten(Resave(c.rtf)), c.items);
    }
}

// Lists made in the editor come back from a save as the same lists: two
// lists in a row stay two, levels, starts, bullets and number text stay.
TEST(RtfStructure, EditorListsComeBackTheSame) {
    QTextDocument document;
    QTextCursor cursor(&document);
    const auto list = [&](QTextListFormat format, const QStringList& items, bool first = false) {
        if (!first) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextList* made = cursor.createList(format);
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0) {
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                made->add(cursor.block());
            }
            cursor.insertText(items[i]);
        }
    };
    QTextListFormat decimal;
    decimal.setStyle(QTextListFormat::ListDecimal);
    list(decimal, {"first 1", "first 2"}, true);
    list(decimal, {"second 1"});
    QTextListFormat started = decimal;
    started.setProperty(kListStartProperty, 7);
    started.setNumberPrefix(QStringLiteral("("));
    started.setNumberSuffix(QStringLiteral(")"));
    list(started, {"seven", "eight"});
    QTextListFormat nested;
    nested.setStyle(QTextListFormat::ListUpperRoman);
    nested.setIndent(3);
    list(nested, {"deep"});
    QTextListFormat dash;
    dash.setStyle(QTextListFormat::ListDisc);
    dash.setProperty(kListBulletProperty, QString(QChar(0x2013)));
    list(dash, {"dash"});
    QTextListFormat circle;
    circle.setStyle(QTextListFormat::ListCircle);
    list(circle, {"circle"});
    QTextListFormat square;
    square.setStyle(QTextListFormat::ListSquare);
    list(square, {"square"});

    const std::string rtf = WriteRtf(document);
    EXPECT_EQ(WrittenMarkers(rtf),
              (std::vector<std::string>{"1.", "2.", "1.", "(7)", "(8)", "I.", "\\'96", "o", "\\u9632?"}));
    QTextDocument read;
    LoadRtf(rtf, read);
    const QTextList* first = BlockWith(read, "first 2").textList();
    const QTextList* second = BlockWith(read, "second 1").textList();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(BlockWith(read, "seven").textList()->format().intProperty(kListStartProperty), 7);
    EXPECT_EQ(BlockWith(read, "seven").textList()->format().numberPrefix(), "(");
    EXPECT_EQ(BlockWith(read, "deep").textList()->format().indent(), 3);
    EXPECT_EQ(BlockWith(read, "deep").textList()->format().style(), QTextListFormat::ListUpperRoman);
    EXPECT_EQ(BlockWith(read, "dash").textList()->format().stringProperty(kListBulletProperty), QString(QChar(0x2013)));
    EXPECT_EQ(BlockWith(read, "circle").textList()->format().style(), QTextListFormat::ListCircle);
    EXPECT_EQ(BlockWith(read, "square").textList()->format().style(), QTextListFormat::ListSquare);
    EXPECT_EQ(WriteRtf(read), rtf);
    // A list item that starts with what is not written (a picture that
    // cannot be found) has its number in the format of its first text.
    QTextDocument odd;
    QTextCursor at(&odd);
    at.createList(decimal);
    QTextImageFormat missing;
    missing.setName(QStringLiteral("nowhere:1"));
    at.insertImage(missing);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    at.insertText(QStringLiteral("text"), bold);
    const std::string oddOnce = WriteRtf(odd);
    EXPECT_EQ(Resave(oddOnce), oddOnce);
    // Readers of the list table see the levels.
    EXPECT_NE(rtf.find("\\ls4\\ilvl2"), std::string::npos) << rtf;
}

// A list's marker is drawn in its paragraph's size, not in that of a
// heading before it; no paragraph starts left of the page's edge.
TEST(RtfStructure, MarkersAndIndentsStayOnThePage) {
    QTextDocument document;
    LoadRtf(Rtf("\\fs48 Heading\\par\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fs20 item\\par"
                "\\pard\\fi-400 hanging\\par\\pard\\li-300 outside\\par\\pard\\li600\\fi-300 inside\\par"),
            document);
    EXPECT_EQ(BlockWith(document, "item").charFormat().fontPointSize(), 10);
    const QTextBlockFormat hanging = BlockWith(document, "hanging").blockFormat();
    EXPECT_EQ(hanging.leftMargin() + hanging.textIndent(), 0);
    EXPECT_GE(hanging.textIndent(), 0);
    EXPECT_EQ(BlockWith(document, "outside").blockFormat().leftMargin(), 0);
    EXPECT_EQ(BlockWith(document, "inside").blockFormat().leftMargin(), 40);
    EXPECT_EQ(BlockWith(document, "inside").blockFormat().textIndent(), -20);
}

// A footnote's text is kept: its mark is its number, raised, and the notes
// follow the text as a numbered list, which a save writes as ordinary text.
TEST(RtfStructure, FootnotesAreKept) {
    const std::string rtf =
        Rtf("Body text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First \\i note\\i0 .\\par second line}"
            " and more{\\up6\\chftn}{\\*\\footnote\\pard\\plain\\chftn\\tab Second {\\'e9}t\\u233?.}.\\par End.\\par");
    QTextDocument document;
    LoadRtf(rtf, document);
    const QString text = PlainText(document);
    EXPECT_EQ(text, QString::fromUtf8(
                        "Body text1 and more2.\r\nEnd.\r\nFirst note. second line\r\nSecond \xc3\xa9t\xc3\xa9."));
    EXPECT_EQ(RtfToPlainText(rtf), text);
    QTextCursor mark = document.find("1");
    EXPECT_EQ(mark.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    const QTextList* notes = BlockWith(document, "First note. second line").textList();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(notes->count(), 2);
    EXPECT_EQ(BlockWith(document, "End.").textList(), nullptr);

    // Written back as footnotes at their marks, not as a list of the text.
    const std::string once = WriteRtf(document);
    EXPECT_NE(once.find("Body text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} First note. second line}"),
              std::string::npos)
        << once;
    EXPECT_NE(once.find("and more{\\super\\chftn}{\\footnote"), std::string::npos) << once;
    EXPECT_EQ(once.find("listtable"), std::string::npos);
    EXPECT_EQ(RtfToPlainText(once), text);
    EXPECT_EQ(Resave(once), once);
}

// Word processors take the old list words that follow \\ls over the list
// table, and a paragraph that ends raised for a note's, joining it to the
// next: the writer gives the old words before \\ls and raised text in a
// group of its own.
TEST(RtfStructure, WrittenAsWordProcessorsReadIt) {
    const std::string written = Resave(
        Rtf(ListTable("\\'b7") + "\\pard\\ls1 one\\par\\pard\\ls2 dot\\par\\pard x\\super 2\\par\\pard next\\par"));
    for (const char* item : {"one", "dot"}) {
        SCOPED_TRACE(item);
        const std::size_t end = written.find(std::string("\\tab}") + item);
        const std::size_t start = written.rfind("\\pard", end);
        ASSERT_NE(end, std::string::npos);
        const std::string paragraph = written.substr(start, end - start);
        EXPECT_LT(paragraph.find("{\\*\\pn"), paragraph.find("\\ls")) << paragraph;
        EXPECT_EQ(paragraph.find("\\ls", paragraph.find("\\ls") + 1), std::string::npos) << paragraph;
    }
    EXPECT_NE(written.find("x{\\super 2}\\par"), std::string::npos) << written;
}

// Shapes of notes and raised text whose save must read back as the same
// text and save the same again: a note without a mark of its own keeps all
// notes in the list after the text, in their order; a mark without a note
// and raised text beside it are one run of raised text.
TEST(RtfStructure, NotesAndRaisedTextSaveTheSameTwice) {
    const struct {
        const char* name;
        std::string rtf;
        bool footnotes;  // written back as footnote groups
    } cases[] = {
        {"marks in order", Rtf("a{\\super\\chftn}{\\footnote n1}b{\\super\\chftn}{\\footnote n2}\\par"), true},
        {"a note without its mark", Rtf("a{\\footnote n1}b{\\super\\chftn}{\\footnote n2}\\par"), false},
        {"a mark without its note", Rtf("a\\chftn{\\super 2}\\par"), false},
        {"raised runs side by side", Rtf("a{\\super 2}\\chftn\\par"), false},
        {"a mark in a cell", Rtf("\\trowd\\cellx100\\intbl{\\super\\chftn}{\\footnote n}\\cell\\row"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = Resave(c.rtf);
        EXPECT_EQ(Resave(once), once);
        EXPECT_EQ(RtfToPlainText(once), RtfToPlainText(c.rtf));
        EXPECT_EQ(once.find("\\footnote") != std::string::npos, c.footnotes) << once;
    }
}

// A paragraph's tab stops, of each kind, stay where the document sets them:
// text after a tab lines up as it did.
TEST(RtfStructure, TabStopsStay) {
    const std::string rtf =
        Rtf("\\pard\\tx2000\\tqr\\tx6000\\tqc\\tx7000 Ex_num_robot_1 :\\tab a\\tab b\\par\\pard c\\tab d\\par");
    const std::string once = Resave(rtf);
    for (const std::string& version : {rtf, once}) {
        QTextDocument document;
        LoadRtf(version, document);
        const QList<QTextOption::Tab> tabs = BlockWith(document, "Ex_num_robot_1 :\ta\tb").blockFormat().tabPositions();
        ASSERT_EQ(tabs.size(), 3);
        EXPECT_NEAR(tabs[0].position, 2000 / 15.0, 0.01);
        EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
        EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
        EXPECT_EQ(tabs[2].type, QTextOption::CenterTab);
        EXPECT_TRUE(BlockWith(document, "c\td").blockFormat().tabPositions().isEmpty());
    }
    EXPECT_NE(once.find("\\tx2000\\tqr\\tx6000\\tqc\\tx7000"), std::string::npos) << once;
    EXPECT_EQ(Resave(once), once);
}

struct TableLookCase {
    const char* name;
    std::string row;  // the row's definition
    int border;
    qreal padding;
    Qt::Alignment alignment;
    const char* sides;  // the lines of the row's cells, "tlbr" each, "|" between
};

// The sides of a row's cells that have lines, as TableLookCase::sides: the
// sides the cell's format names, else all four where the table has lines.
std::string CellSides(const QTextTable& table, int row) {
    std::string sides;
    const bool all = table.format().border() > 0;
    for (int column = 0; column < table.columns(); ++column) {
        if (column > 0) sides += '|';
        const QTextTableCellFormat cell = table.cellAt(row, column).format().toTableCellFormat();
        const auto line = [&](int property, qreal width) { return cell.hasProperty(property) ? width > 0 : all; };
        if (line(QTextFormat::TableCellTopBorder, cell.topBorder())) sides += 't';
        if (line(QTextFormat::TableCellLeftBorder, cell.leftBorder())) sides += 'l';
        if (line(QTextFormat::TableCellBottomBorder, cell.bottomBorder())) sides += 'b';
        if (line(QTextFormat::TableCellRightBorder, cell.rightBorder())) sides += 'r';
    }
    return sides;
}

// A table has lines only where the document draws them, the room it leaves
// beside a cell's text, and its alignment; a save keeps each.
TEST(RtfStructure, TablesLookAsTheDocumentSays) {
    const TableLookCase cases[] = {
        {"no borders", "\\trowd\\trgaph108\\cellx2000\\cellx4000", 0, 7.2, Qt::AlignLeft, "|"},
        {"cell borders", "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\clbrdrt\\brdrs\\cellx4000", 1, 7.2,
         Qt::AlignLeft, "t|t"},
        {"borders named none", "\\trowd\\clbrdrt\\brdrnone\\clbrdrl\\brdrnil\\cellx2000\\cellx4000", 0, 2,
         Qt::AlignLeft, "|"},
        {"row borders, centred", "\\trowd\\trqc\\trbrdrt\\brdrs\\cellx2000\\cellx4000", 1, 2, Qt::AlignHCenter, "t|t"},
        {"right", "\\trowd\\trqr\\cellx2000\\cellx4000", 0, 2, Qt::AlignRight, "|"},
        {"cell padding", "\\trowd\\trgaph108\\clpadfl3\\clpadl60\\cellx2000\\cellx4000", 0, 4, Qt::AlignLeft, "|"},
        {"row padding", "\\trowd\\trgaph108\\trpaddfl3\\trpaddl30\\cellx2000\\cellx4000", 0, 2, Qt::AlignLeft, "|"},
        {"a paragraph's border is not the table's", "\\trowd\\brdrt\\brdrs\\cellx2000\\cellx4000", 0, 2, Qt::AlignLeft,
         "|"},
        {"only the sides named", "\\trowd\\clbrdrb\\brdrs\\cellx2000\\clbrdrl\\brdrs\\clbrdrr\\brdrdb\\cellx4000", 1, 2,
         Qt::AlignLeft, "b|lr"},
        {"the row's outer and inner lines",
         "\\trowd\\trbrdrl\\brdrs\\trbrdrr\\brdrs\\trbrdrv\\brdrs\\cellx2000\\cellx4000", 1, 2, Qt::AlignLeft, "lr|lr"},
    };
    for (const TableLookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rtf = Rtf(c.row + "\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par");
        for (const std::string& version : {rtf, Resave(rtf)}) {
            QTextDocument document;
            LoadRtf(version, document);
            const QTextTable* table = QTextCursor(BlockWith(document, "a")).currentTable();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->format().border(), c.border);
            EXPECT_NEAR(table->format().cellPadding(), c.padding, 0.1);
            EXPECT_EQ(AlignmentOf(*table), c.alignment);
            EXPECT_EQ(CellSides(*table, 0), c.sides);
        }
    }
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(RICHTEXT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table whose header row alone has a line under it (as pandoc writes
// one), each cell's paragraph in a group of its own ending in \par: the
// other rows get no lines and no cell an empty paragraph, before and after
// a save.
TEST(RtfStructure, TableCellsKeepTheirOwnLinesAndParagraphs) {
    const std::string rtf = ReadFixture("structure-pandoc.rtf");
    const std::string saved = Resave(rtf);
    for (const std::string& version : {rtf, saved}) {
        QTextDocument document;
        LoadRtf(version, document);
        const QTextTable* table = QTextCursor(BlockWith(document, "Name")).currentTable();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rows(), 3);
        EXPECT_EQ(CellSides(*table, 0), "b|b");
        EXPECT_EQ(CellSides(*table, 1), "|");
        EXPECT_EQ(CellSides(*table, 2), "|");
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 2; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                EXPECT_EQ(cell.lastPosition() - cell.firstPosition(), cell.firstCursorPosition().block().length() - 1)
                    << row << "," << column << ": one paragraph";
            }
        }
    }
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = saved.find("\\clbrdr", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 2u) << saved;
}

QByteArray Png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QImage PictureOf(const QTextDocument& document, QSizeF* size = nullptr) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QTextImageFormat image = format.toImageFormat();
            if (size != nullptr) *size = QSizeF(image.width(), image.height());
            return QImage::fromData(document.resource(QTextDocument::ImageResource, QUrl(image.name())).toByteArray());
        }
    }
    return {};
}

// A picture keeps the size the document gives it and the turn of its shape.
TEST(RtfStructure, PicturesKeepTheirSizeAndTurn) {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));  // red at the top left
    const QString hex = QString::fromLatin1(Png(image).toHex());
    const auto picture = [&](const std::string& words) {
        return Rtf("{\\pict\\pngblip\\picw4\\pich2" + words + " " + hex.toStdString() + "}\\par");
    };
    struct Case {
        const char* name;
        std::string words;
        QSizeF size;
        QPoint red;
    };
    const Case cases[] = {
        {"goal size", "\\picwgoal600\\pichgoal300", {40, 20}, {0, 0}},
        {"goal and scale", "\\picwgoal600\\pichgoal300\\picscalex50\\picscaley200", {20, 40}, {0, 0}},
        {"scale without a goal", "\\picscalex200\\picscaley200", {8, 4}, {0, 0}},
        {"one side of the goal", "\\picwgoal1200", {80, 40}, {0, 0}},
        {"turned across", "{\\*\\picprop{\\sp{\\sn fFlipH}{\\sv 1}}}", {0, 0}, {3, 0}},
        {"turned over", "{\\*\\picprop{\\sp{\\sn fFlipV}{\\sv 1}}{\\sp{\\sn fFlipH}{\\sv 0}}}", {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rtf = picture(c.words);
        for (const std::string& version : {rtf, Resave(rtf)}) {
            QTextDocument document;
            LoadRtf(version, document);
            QSizeF size;
            const QImage read = PictureOf(document, &size);
            ASSERT_FALSE(read.isNull());
            if (!c.size.isEmpty()) {
                EXPECT_NEAR(size.width(), c.size.width(), 0.1);
                EXPECT_NEAR(size.height(), c.size.height(), 0.1);
            }
            EXPECT_EQ(read.pixel(c.red), qRgb(255, 0, 0));
        }
    }
}

// Random documents of what the reader keeps: nested, restarted and adjacent
// lists of both kinds, footnotes, tables with and without borders.
std::string RandomDocument(unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* words[] = {"lake", "walk", "K\\'e4se", "\\u955?", "tab\\tab", "\\{brace\\}", "light"};
    const auto text = [&] {
        std::string out;
        for (int i = 0, n = 1 + pick(4); i < n; ++i) {
            out += std::string(i ? " " : "") + (pick(4) == 0 ? "\\b " : "") + words[pick(7)];
            if (pick(5) == 0)
                out += "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note " + std::string(words[pick(7)]) +
                       "}";
            out += "\\b0 ";
        }
        return out;
    };
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + ListTable(pick(2) ? "\\'b7" : "\\'96") +
                      "{\\*\\listtable{\\list{\\listlevel\\levelnfc3\\levelstartat4{\\leveltext\\'02\\'00.;}}"
                      "{\\listlevel\\levelnfc2{\\leveltext\\'02\\'01.;}}\\listid30}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid30\\ls3}}";
    for (int part = 0, parts = 2 + pick(10); part < parts; ++part) {
        switch (pick(5)) {
        case 0: rtf += "\\pard " + text() + "\\par\r\n"; break;
        case 1:
            for (int i = 0, n = 1 + pick(4); i < n; ++i) {
                const int ls = 1 + pick(3);
                rtf += "\\pard\\ls" + std::to_string(ls) + "\\ilvl" + std::to_string(ls == 2 ? 0 : pick(2)) + " " +
                       text() + "\\par\r\n";
            }
            break;
        case 2:
            rtf += "\\pard{\\*\\pn\\pnlvlbody" + std::string(pick(2) ? "\\pndec" : "\\pnlcrm") +
                   (pick(2) ? "\\pnstart" + std::to_string(1 + pick(9)) : std::string()) + "{\\pntxta.}}" + text() +
                   "\\par " + text() + "\\par\r\n";
            break;
        case 3: rtf += "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}" + text() + "\\par\r\n"; break;
        default: {
            const bool borders = pick(2) == 0;
            const int columns = 1 + pick(3);
            for (int row = 0, rows = 1 + pick(3); row < rows; ++row) {
                rtf += "\\trowd\\trgaph" + std::to_string(pick(200)) + (pick(3) == 0 ? "\\trqc" : "");
                for (int c = 0; c < columns; ++c) {
                    if (borders) rtf += "\\clbrdrt\\brdrs\\clbrdrb\\brdrs";
                    rtf += "\\cellx" + std::to_string(1500 * (c + 1));
                }
                for (int c = 0; c < columns; ++c) rtf += "\\pard\\intbl " + text() + "\\cell ";
                rtf += "\\row\r\n";
            }
            break;
        }
        }
    }
    return rtf + "\\pard end\\par}";
}

// After one save, saving again changes nothing: the real documents of the
// fixtures and random documents of lists, footnotes and tables.
TEST(RtfStructure, ASecondSaveWritesWhatTheFirstWrote) {
    std::vector<std::pair<std::string, std::string>> documents;
    for (const char* name : {"libreoffice", "abiword", "pandoc", "structure-libreoffice", "structure-docx",
                             "structure-pandoc", "structure-abiword", "tables-libreoffice"}) {
        documents.emplace_back(name, ReadFixture(std::string(name) + ".rtf"));
    }
    // Font names with a tab, a control character and spaces at their ends,
    // which the table does not read back, and one that then is another's.
    documents.emplace_back("font names",
                           "{\\rtf1{\\fonttbl{\\f0 Hel\tvet\\'01ica;}{\\f1 Helvetica;}{\\f2 \\'09;}}"
                           "\\f0 x\\f1 y\\f2 z\\par}");
    for (unsigned seed = 1; seed <= 200; ++seed)
        documents.emplace_back("seed " + std::to_string(seed), RandomDocument(seed));
    for (const auto& [name, rtf] : documents) {
        SCOPED_TRACE(name);
        const std::string once = Resave(rtf);
        const std::string twice = Resave(once);
        ASSERT_EQ(twice, once) << rtf;
        EXPECT_EQ(RtfToPlainText(twice), RtfToPlainText(once));
        EXPECT_EQ(RtfToPlainText(once), RtfToPlainText(rtf)) << rtf;
    }
}

}  // namespace
}  // namespace dovrel::richtext
