// The RTF reader on small hand-made documents: text, code pages, formats,
// lists, tables, pictures and damaged input.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <string>
#include <vector>

#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// The character format at the first occurrence of `text`.
QTextCharFormat FormatAt(const QTextDocument& document, const QString& text) {
    QTextCursor cursor = document.find(text);
    // A missing text is reported with the text searched for, and the function still returns a
    // format, so the caller's own checks fail too.
    EXPECT_FALSE(cursor.isNull()) << Utf8(text);
    // QTextCursor takes a non-const document; this cursor only moves and reads a format.
    QTextCursor at(const_cast<QTextDocument*>(&document));
    // A cursor's charFormat is the format of the character before its position, so one past the
    // match's start reads the match's first character; at selectionStart itself it would read the
    // character before the match.
    at.setPosition(cursor.selectionStart() + 1);
    return at.charFormat();
}

QTextBlock BlockWith(const QTextDocument& document, const QString& text) { return document.find(text).block(); }

// One reading case: the input bytes and the plain text both readers must give for them.
struct TextCase {
    const char* name;
    // A std::string, so inputs can hold raw bytes such as \x80, and inputs that are not RTF at
    // all.
    std::string input;
    const char* text;  // UTF-8, paragraphs separated by CR LF
};

TEST(RtfReader, PlainTextAsTheEditorShowsIt) {
    const std::vector<TextCase> cases = {
        {"plain text, CR LF", "Type here\r\nsecond", "Type here\r\nsecond"},
        {"plain text, lone CR and LF", "a\rb\nc", "a\r\nb\r\nc"},
        {"plain text bytes are Windows-1252", "K\xe4se \x80", "K\xc3\xa4se \xe2\x82\xac"},
        {"not RTF: {\\rtf after other text", "x{\\rtf1 y}", "x{\\rtf1 y}"},
        {"leading whitespace before {\\rtf", " \r\n{\\rtf1 Hello\\par}", "Hello"},
        {"the last \\par makes no empty paragraph", "{\\rtf1 a\\par b\\par}", "a\r\nb"},
        {"two \\par at the end: one empty paragraph", "{\\rtf1 a\\par\\par}", "a\r\n"},
        {"\\line and \\tab", "{\\rtf1 a\\line b\\tab c}", "a\r\nb\tc"},
        {"escaped specials", "{\\rtf1 \\\\ \\{x\\} \\~y}", "\\ {x} \xc2\xa0y"},
        {"hex escapes in 1252", "{\\rtf1\\ansi\\ansicpg1252 Stra\\'dfe \\'80\\'93q\\'94}",
         "Stra\xc3\x9f"
         "e \xe2\x82\xac\xe2\x80\x9cq\xe2\x80\x9d"},
        {"\\u with the \\uc1 fallback skipped", "{\\rtf1\\uc1 \\u954?\\u945?\\u955?\\u8364\\'80 \\u-3913?}",
         "\xce\xba\xce\xb1\xce\xbb\xe2\x82\xac \xef\x82\xb7"},
        {"\\uc2 skips two, \\uc0 none", "{\\rtf1{\\uc2\\u1044\\'3f\\'3fa}{\\uc0\\u1044 b}}",
         "\xd0\x94"
         "a\xd0\x94"
         "b"},
        {"the fallback ends with the group", "{\\rtf1{\\uc3\\u1044}xyz}", "\xd0\x94xyz"},
        {"\\u without a number or of zero", "{\\rtf1 a\\u b\\u0?c}", "abc"},
        {"Cyrillic through \\ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cc\\'e8\\'f0}", "\xd0\x9c\xd0\xb8\xd1\x80"},
        {"the Macintosh and PC character sets", "{\\rtf1\\mac \\'8a{\\rtf1\\pc \\'84}}", "\xc3\xa4\xc3\xa4"},
        {"a font's charset selects its code page",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Greek;}}\\f1\\'e1\\'e2\\f0\\'e1}",
         "\xce\xb1\xce\xb2\xc3\xa1"},
        {"\\* and unknown destinations, info, stylesheet skipped",
         "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s1 Heading;}}{\\*\\generator G;}"
         "{\\*\\unknown {nested} x}A{\\*\\bkmkstart b}B}",
         "AB"},
        {"hidden text dropped", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd"},
        {"field result shown, instruction skipped", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}",
         "link"},
        {"list number texts are not text",
         "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}one\\par"
         "{\\listtext 2.\\tab}two}",
         "one\r\ntwo"},
        {"binary data skipped in an unknown destination", "{\\rtf1{\\*\\blob\\bin3 }}{}x}", "x"},
        {"unbalanced: cut off inside groups", "{\\rtf1 a{\\b b{\\i c", "abc"},
        {"text after the document's end is not read", "{\\rtf1 a}}}b}", "a"},
        {"cut off in a control word and an escape", "{\\rtf1 a\\'e", "a"},
        {"empty RTF", "{\\rtf1}", ""},
        {"escaped line breaks and separators are paragraph breaks", "{\\rtf1 a\\'0d\\'0ab\\'0dc\\u8233?d\\u8232?e}",
         "a\r\nb\r\nc\r\nd\r\ne"},
        {"empty input", "", ""},
        {"table cells and the paragraph after",
         "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row"
         "\\pard after\\par}",
         "before\r\nA\r\nB\r\nafter"},
    };
    for (const TextCase& c : cases) {
        // RtfToPlainText, the text-only reading, must give the expected UTF-8 bytes for each case.
        EXPECT_EQ(Utf8(RtfToPlainText(c.input)), c.text) << c.name;
        // The text-only reading agrees with the document's text.
        QTextDocument document;
        LoadRtf(c.input, document);
        EXPECT_EQ(Utf8(PlainText(document)), c.text) << c.name;
    }
}

// \fs counts half points: \fs20 is 10 points and \fs36 is 18. Colour table entry 0 is the empty
// one before the first ';', so \cf1 is red and \highlight2 is blue.
TEST(RtfReader, CharacterFormats) {
    QTextDocument document;
    LoadRtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\pard\\f0\\fs20 normal {\\b bold}{\\i italic}{\\ul under}{\\strike gone}"
        "{\\super up}{\\sub down}{\\f1\\fs36 big}{\\cf1 red}{\\highlight2 marked}\\b b2\\b0  end}",
        document);
    const QTextCharFormat normal = FormatAt(document, "normal");
    EXPECT_EQ(normal.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(normal.fontPointSize(), 10);
    EXPECT_EQ(normal.fontWeight(), QFont::Normal);
    // "normal" has no \cf, so no foreground is set at all, rather than black.
    EXPECT_FALSE(normal.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(FormatAt(document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(document, "italic").fontItalic());
    EXPECT_TRUE(FormatAt(document, "under").fontUnderline());
    EXPECT_TRUE(FormatAt(document, "gone").fontStrikeOut());
    EXPECT_EQ(FormatAt(document, "up").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FormatAt(document, "down").verticalAlignment(), QTextCharFormat::AlignSubScript);
    const QTextCharFormat big = FormatAt(document, "big");
    EXPECT_EQ(big.fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(big.fontPointSize(), 18);
    EXPECT_EQ(FormatAt(document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatAt(document, "marked").background().color(), QColor(0, 0, 255));
    // A \b outside a group stays on until \b0, so "b2" is bold and "end" is not.
    EXPECT_EQ(FormatAt(document, "b2").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(document, "end").fontWeight(), QFont::Normal);
    // Group ends restore the format: "red" did not colour the rest.
    EXPECT_FALSE(FormatAt(document, "end").hasProperty(QTextFormat::ForegroundBrush));
}

TEST(RtfReader, PlainResetsCharactersAndPardResetsParagraphs) {
    QTextDocument document;
    LoadRtf(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}\\f1\\b\\fs40 x\\plain y\\par"
        "\\qc\\li720\\ri360\\fi-180\\sb120\\sa240 centred\\par\\pard left\\par"
        "\\qr right\\par\\qj just}",
        document);
    // \plain returns to font 0 (Arial) and 12 points and clears bold, with no \deff given.
    const QTextCharFormat y = FormatAt(document, "y");
    EXPECT_EQ(y.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(y.fontPointSize(), 12);
    EXPECT_EQ(y.fontWeight(), QFont::Normal);
    const QTextBlockFormat centred = BlockWith(document, "centred").blockFormat();
    EXPECT_EQ(centred.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Margins come out as twips divided by 15, which is 96 per inch: \li720 is 48, \ri360 is 24,
    // \fi-180 is -12, \sb120 is 8 and \sa240 is 16.
    EXPECT_EQ(centred.leftMargin(), 48);
    EXPECT_EQ(centred.rightMargin(), 24);
    EXPECT_EQ(centred.textIndent(), -12);
    EXPECT_EQ(centred.topMargin(), 8);
    EXPECT_EQ(centred.bottomMargin(), 16);
    // \pard drops the centring and margins, so later paragraphs start from left alignment and zero
    // margins.
    const QTextBlockFormat left = BlockWith(document, "left").blockFormat();
    EXPECT_EQ(left.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(left.leftMargin(), 0);
    EXPECT_EQ(BlockWith(document, "right").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(BlockWith(document, "just").blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

// \pntext holds only the shown number or bullet and is not text. The \pn group decides the list:
// \pnlvlblt gives bullets and \pnlvlbody with \pndec gives decimal numbers.
TEST(RtfReader, OldStyleListsBecomeLists) {
    QTextDocument document;
    LoadRtf(
        "{\\rtf1 intro\\par"
        "{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
        "\\fi-200\\li200 b1\\par{\\pntext\\f0\\'b7\\tab}b2\\par"
        "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec"
        "{\\pntxta.}}\\fi-200\\li200 n1\\par{\\pntext\\f0 2.\\tab}n2\\par\\pard after\\par}",
        document);
    QTextList* bullets = BlockWith(document, "b1").textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(BlockWith(document, "b2").textList(), bullets);
    EXPECT_EQ(BlockWith(document, "b1").blockFormat().leftMargin(), 0);  // the list indents
    QTextList* numbers = BlockWith(document, "n1").textList();
    ASSERT_NE(numbers, nullptr);
    // After \pard, a new \pn group begins a second list rather than going on with the bullets.
    EXPECT_NE(numbers, bullets);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(BlockWith(document, "n2").textList(), numbers);
    // Qt numbers the second item "2.", so both paragraphs sit in one list and its numbering counts
    // them.
    EXPECT_EQ(numbers->itemText(BlockWith(document, "n2")), "2.");
    EXPECT_EQ(BlockWith(document, "intro").textList(), nullptr);
    EXPECT_EQ(BlockWith(document, "after").textList(), nullptr);
}

// \ls1 and \ls2 point through the override table to lists 100 and 200. In list 100, level 0 has
// \levelnfc23, a bullet. In list 200, level 0 is \levelnfc0 (decimal) and level 1 is \levelnfc4
// (lower letters).
TEST(RtfReader, ListTableNumberingBecomesLists) {
    QTextDocument document;
    LoadRtf(
        "{\\rtf1{\\*\\listtable"
        "{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
        "{\\levelnumbers;}}\\listid100}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}}\\listid200}}"
        "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid200\\listoverridecount0\\ls2}}"
        "{\\listtext\\'95\\tab}\\pard\\ls1 dot1\\par{\\listtext\\'95\\tab}dot2\\par"
        "\\pard\\ls2 num1\\par\\pard\\ls2\\ilvl1 sub1\\par\\pard plain\\par"
        "\\pard\\ls2 num2\\par}",
        document);
    QTextList* dots = BlockWith(document, "dot1").textList();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(BlockWith(document, "dot2").textList(), dots);
    QTextList* numbers = BlockWith(document, "num1").textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    // The same list goes on after a paragraph outside it: numbering continues.
    EXPECT_EQ(BlockWith(document, "num2").textList(), numbers);
    EXPECT_EQ(numbers->itemText(BlockWith(document, "num2")), "2.");
    QTextList* sub = BlockWith(document, "sub1").textList();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->format().style(), QTextListFormat::ListLowerAlpha);
    // \ilvl1 is the second level, which Qt counts from 1 as indent 2.
    EXPECT_EQ(sub->format().indent(), 2);
    EXPECT_EQ(BlockWith(document, "plain").textList(), nullptr);
}

TEST(RtfReader, TablesBecomeTables) {
    QTextDocument document;
    LoadRtf(
        "{\\rtf1 before\\par"
        "\\trowd\\trgaph108\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl a1\\cell "
        "a2\\par second line\\cell a3\\cell\\row"
        "\\trowd\\trgaph108\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl b1\\cell\\cell "
        "{\\b b3}\\cell\\row\\pard after\\par}",
        document);
    // No empty paragraph is put ahead of the document's first text.
    EXPECT_EQ(BlockWith(document, "before").previous().isValid(), false);
    QTextCursor cursor = document.find("a1");
    QTextTable* table = cursor.currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    // Column 1 runs from \cellx1500 to \cellx3000, 1500 twips, which is 1500 / 15 = 100.
    EXPECT_EQ(table->format().columnWidthConstraints().value(1).rawValue(), 100);
    const auto cellText = [&](int row, int column) {
        QTextCursor c = table->cellAt(row, column).firstCursorPosition();
        c.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
        return Utf8(c.selectedText());
    };
    EXPECT_EQ(cellText(0, 0), "a1");
    // selectedText gives U+2029 for each paragraph break, so "\par" inside the cell made two
    // paragraphs in one cell.
    EXPECT_EQ(cellText(0, 1), "a2\xe2\x80\xa9second line");  // two paragraphs
    // "\cell\cell" leaves the middle cell of the second row empty.
    EXPECT_EQ(cellText(1, 1), "");
    EXPECT_EQ(cellText(1, 2), "b3");
    EXPECT_EQ(document.find("after").currentTable(), nullptr);
    // The plain text puts each cell paragraph on a line of its own, the empty cell as an empty
    // line, in row order.
    EXPECT_EQ(Utf8(PlainText(document)), "before\r\na1\r\na2\r\nsecond line\r\na3\r\nb1\r\n\r\nb3\r\nafter");
}

TEST(RtfReader, TableWhoseCellsResetTheParagraph) {
    // Some converters put each cell's paragraph in a group of its own that
    // starts with \pard; the row is still one table row.
    QTextDocument document;
    LoadRtf(
        "{\\rtf1{\\trowd\\cellx4320\\cellx8640\\trkeep\\intbl"
        "{{\\intbl{\\pard\\ql \\b Head\\par}\\cell}{\\intbl{\\pard\\ql Col\\par}\\cell}}"
        "\\intbl\\row}{\\pard after\\par}}",
        document);
    QTextTable* table = document.find("Head").currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), 2);
    // Both cells' groups belong to the one table despite each starting with \pard.
    EXPECT_EQ(document.find("Col").currentTable(), table);
    EXPECT_EQ(document.find("after").currentTable(), nullptr);
}

// A 3 by 2 PNG, the size \picw3\pich2 gives below, used as picture data in both hex and \bin form.
QByteArray PngBytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// The \shppict picture is read and its \nonshppict alternative is not. The \wmetafile8 picture
// gives no image, so two images are expected: the hex one and the binary one.
TEST(RtfReader, PicturesAsImagesHexAndBinary) {
    const QByteArray png = PngBytes();
    std::string hex = png.toHex().toStdString();
    // A line break inside the hex digits must be ignored while decoding.
    hex.insert(10, "\r\n");
    std::string rtf =
        "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop x}\\pngblip\\picw3\\pich2"
        "\\picwgoal900\\pichgoal600 " +
        hex +
        "}}{\\nonshppict{\\pict\\wmetafile8 00}}"
        "b{\\pict\\pngblip\\bin" +
        std::to_string(png.size()) + " " + png.toStdString() + "}c{\\pict\\wmetafile8 0102}d}";
    QTextDocument document;
    LoadRtf(rtf, document);
    std::vector<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                images.push_back(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    ASSERT_EQ(images.size(), 2u);
    // \picwgoal900 and \pichgoal600 in twips give 60 by 40 at 15 twips per unit.
    EXPECT_EQ(images[0].width(), 60);
    EXPECT_EQ(images[0].height(), 40);
    for (const QTextImageFormat& image : images) {
        // Each image's resource, found under its format's name, holds the original PNG bytes,
        // whether they came as hex or as \bin.
        EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl(image.name())).toByteArray(), png);
    }
    // Pictures add no characters to the plain text.
    EXPECT_EQ(Utf8(PlainText(document)), "abcd");
}

TEST(RtfReader, TextAloneLeavesTurnedPicturesUndecoded) {
    // A turned picture is decoded only for a document: the text alone needs
    // neither the time nor the decoder's complaints about a broken one.
    const std::string broken = QByteArray(PngBytes().left(40)).toHex().toStdString() + "00ff00ff";
    const std::string rtf =
        "{\\rtf1 a{\\pict{\\*\\picprop{\\sp{\\sn fFlipH}{\\sv 1}}}\\pngblip " + broken + "}b\\par c}";
    // Anything the image decoder printed would show up in the captured stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utf8(RtfToPlainText(rtf)), "ab\r\nc");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RtfReader, HostileInputIsBounded) {
    // Deep nesting, a huge binary count, a wide table and many rows: read
    // quickly, without a crash, keeping the text.
    std::string deep = "{\\rtf1 start";
    // 100000 nested groups, each with a \b that its own closing brace undoes.
    for (int i = 0; i < 100000; ++i) deep += "{\\b";
    deep += " inner";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += " end}";
    // The space after each \b ends the control word and is not text, while the space after the
    // last brace is. That gives "start", "inner" and " end" with no space between the first two.
    EXPECT_EQ(Utf8(RtfToPlainText(deep)), "startinner end");

    // The \bin count runs past the input's end, so everything after it, "b" included, is taken as
    // binary data and only "a" is left.
    EXPECT_EQ(Utf8(RtfToPlainText("{\\rtf1 a{\\pict\\pngblip\\bin99999999999 xyz}b}")), "a");

    std::string wide = "{\\rtf1\\trowd";
    // One row definition with 5000 column edges.
    for (int i = 0; i < 5000; ++i) wide += "\\cellx" + std::to_string(i * 10 + 10);
    wide += "\\intbl x\\cell";
    for (int r = 0; r < 20000; ++r) wide += "\\row\\intbl y\\cell";
    wide += "}";
    QTextDocument document;
    LoadRtf(wide, document);
    const QString text = PlainText(document);
    // Every one of the 20000 rows' "y" is kept in the text.
    EXPECT_EQ(text.count(u'y'), 20000);
}

// A long list in each numbering style: its numbers run on through the
// lists it is held in, written as Qt shows a list that long; many fonts:
// each paragraph keeps its own.
TEST(RtfReader, LongListsAndManyFontsKeepNumbersAndFamilies) {
    // 1200 items, far past 26, so the letter and roman styles must also number long lists the way
    // Qt does.
    constexpr int kItems = 1200;
    const std::pair<const char*, QTextListFormat::Style> styles[] = {
        {"\\pndec", QTextListFormat::ListDecimal},      {"\\pnlcltr", QTextListFormat::ListLowerAlpha},
        {"\\pnucltr", QTextListFormat::ListUpperAlpha}, {"\\pnlcrm", QTextListFormat::ListLowerRoman},
        {"\\pnucrm", QTextListFormat::ListUpperRoman},
    };
    for (const auto& [style, qtStyle] : styles) {
        SCOPED_TRACE(style);
        // Qt's own numbers for one list of that length.
        QTextDocument reference;
        QTextCursor cursor(&reference);
        QTextListFormat format;
        format.setStyle(qtStyle);
        // createList makes the first block item 1, and the loop adds 1199 more, giving one list of
        // kItems items.
        QTextList* one = cursor.createList(format);
        for (int i = 1; i < kItems; ++i) {
            cursor.insertBlock();
            one->add(cursor.block());
        }

        std::string rtf = "{\\rtf1";
        for (int i = 0; i < kItems; ++i) {
            // Every second item is centred, so the paragraph format changes at each item, and the
            // writer is expected to put a \pnstart before each one.
            rtf += std::string("\\pard{\\*\\pn\\pnlvlbody") + style + "}" + (i % 2 ? "\\qc" : "") + " item\\par";
        }
        rtf += "\\pard after}";
        QTextDocument document;
        LoadRtf(rtf, document);
        int items = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            items += block.textList() != nullptr && block.textList()->format().style() == qtStyle;
        }
        EXPECT_EQ(items, kItems);
        // The number before each item, and the start written where the
        // paragraph format changes.
        const std::string written = WriteRtf(document);
        std::size_t at = 0;
        for (int i = 0; i < kItems; ++i) {
            // 8 skips the characters of "\pnstart", leaving the start number. The search starts
            // from the previous item's number text, so this must find the \pnstart belonging to
            // item i.
            const std::size_t start = written.find("\\pnstart", at) + 8;
            // 12 is the length of "{\pntext\f0 ", after which the item's number text runs up to
            // "\tab}".
            at = written.find("{\\pntext\\f0 ", at);
            ASSERT_NE(at, std::string::npos);
            // The start number must be written before this item's number text.
            ASSERT_LT(start, at);
            ASSERT_EQ(std::stoi(written.substr(start, 6)), i + 1);
            at += 12;
            const std::string number = written.substr(at, written.find("\\tab}", at) - at);
            // The written number text must match what Qt shows for the same item in the reference
            // list.
            ASSERT_EQ(number, Utf8(one->itemText(one->item(i)))) << i;
        }
        QTextDocument again;
        LoadRtf(written, again);
        // EXPECT_TRUE instead of EXPECT_EQ keeps gtest from printing both long documents on a
        // failure.
        EXPECT_TRUE(WriteRtf(again) == written);
    }

    constexpr int kFonts = 3000;
    std::string rtf = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < kFonts; ++i) rtf += "{\\f" + std::to_string(i) + " Family " + std::to_string(i) + ";}";
    rtf += "}";
    for (int i = 0; i < kFonts; ++i) rtf += "\\f" + std::to_string(i) + " x\\par";
    rtf += "}";
    QTextDocument document;
    LoadRtf(rtf, document);
    int i = 0;
    // Each of the 3000 paragraphs must keep its own family, "Family i" for font i.
    for (QTextBlock block = document.begin(); block.isValid() && i < kFonts; block = block.next(), ++i) {
        ASSERT_EQ(block.begin().fragment().charFormat().fontFamilies().toStringList(),
                  QStringList{QStringLiteral("Family %1").arg(i)});
    }
    EXPECT_EQ(i, kFonts);
    const std::string written = WriteRtf(document);
    // The writer numbers fonts itself: Family 2998, read as \f2998, is written as \f2999.
    EXPECT_NE(written.find("{\\f2999\\fnil\\fcharset0 Family 2998;}"), std::string::npos);
}

std::string Resave(const std::string& rtf) {
    QTextDocument document;
    LoadRtf(rtf, document);
    return WriteRtf(document);
}

// Only direct children of the root frame are searched, so a table nested in another frame is not
// found.
QTextTable* FirstTable(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    }
    return nullptr;
}

// A table cut at the cell limit keeps whole rows and a picture past the byte
// limit is left out: saving again writes the same document.
TEST(RtfReader, WhatALimitCutsGoesWhole) {
    // No \trowd or \cellx here: the row's columns come from its 64 \cell words, and each "x"
    // follows a \row.
    std::string oneCellRows = "{\\rtf1\\ansi \\intbl";
    for (int i = 0; i < 64; ++i) oneCellRows += "\\cell";
    for (int i = 0; i < 768; ++i) oneCellRows += "\\row x";
    oneCellRows += "}";
    std::string fullRows = "{\\rtf1\\trowd\\cellx100\\cellx200\\cellx300";
    for (int i = 0; i < 20000; ++i) fullRows += "\\intbl a\\cell b\\cell c\\cell\\row";
    fullRows += "\\pard after}";
    // A column past the limit: paragraphs of the row's last cell.
    std::string wideLate = "{\\rtf1";
    for (int i = 0; i < 25000; ++i) wideLate += "\\intbl r\\cell\\row";
    wideLate += "\\intbl p\\cell q\\cell s\\cell\\row}";
    struct Case {
        const char* name;
        std::string rtf;
        int columns;
        int characters;  // the text read, all of it kept
    };
    // With three cells, 20000 rows would make 60000 cells, past the 50000 checked below, yet every
    // letter plus the 5 of "after" is expected in the text. For the late wide row, three columns
    // over 25001 rows would make 75003 cells, so the table stays at one column with all 25003
    // letters kept.
    const std::vector<Case> cases = {
        {"rows of one filled cell in 64", oneCellRows, 64, 768},
        {"rows of three cells", fullRows, 3, 60000 + 5},
        {"a column past the limit", wideLate, 1, 25003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        LoadRtf(c.rtf, document);
        QTextTable* table = FirstTable(document);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->columns(), c.columns);
        // The cell limit the reader keeps to: rows times columns at most 50000.
        EXPECT_LE(table->rows() * table->columns(), 50000);
        QString text = PlainText(document);
        text.remove(QStringLiteral("\r\n"));
        EXPECT_EQ(text.size(), c.characters);
        const std::string first = WriteRtf(document);
        const std::string second = Resave(first);
        // The sizes are compared first so that a failure reports the lengths, and EXPECT_TRUE on
        // the whole strings does not print them.
        EXPECT_EQ(second.size(), first.size());
        EXPECT_TRUE(second == first);
    }

    const QByteArray png = PngBytes();
    // 64 << 20 is 67108864 zero bytes, starting with the PNG's bytes.
    std::string huge(std::size_t{64} << 20, '\0');
    huge.replace(0, static_cast<std::size_t>(png.size()), png.toStdString());
    for (const std::string& picture :
         {"\\bin" + std::to_string(huge.size() + 1) + " " + huge + "x", std::string(huge.size() * 2 + 3, '7')}) {
        const std::string rtf = "{\\rtf1 a{\\pict\\pngblip " + picture + "}b}";
        QTextDocument document;
        LoadRtf(rtf, document);
        // Only "a", "b" and the paragraph end remain: the oversized picture is dropped whole.
        EXPECT_EQ(document.characterCount(), 3);  // "ab" and the end of the paragraph
        const std::string first = WriteRtf(document);
        // No picture at all is written, so saving again gives the same text.
        EXPECT_EQ(first.find("pict"), std::string::npos);
        EXPECT_TRUE(Resave(first) == first);
    }
    // At the limit the picture is kept.
    const std::string atLimit = "{\\rtf1 a{\\pict\\pngblip\\bin" + std::to_string(huge.size()) + " " + huge + "}b}";
    QTextDocument document;
    LoadRtf(atLimit, document);
    // "a", "b", the paragraph end and one character for the kept picture make 4: exactly 67108864
    // bytes stays within the limit.
    EXPECT_EQ(document.characterCount(), 4);
}

}  // namespace
}  // namespace dovrel::richtext
