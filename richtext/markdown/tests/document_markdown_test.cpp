/*
 * Checks the Markdown writer and reader against each other. DocumentToMarkdown is fed documents
 * built by Qt from HTML and compared with exact Markdown, along with the names of the formats it
 * reports as dropped. MarkdownToDocument is checked by writing its document back out and getting
 * the same text, and by the pictures it lists. BodyToMarkdown is checked on a stored RTF body and
 * on plain text.
 */
#include "richtext/markdown/document_markdown.h"
#include "richtext/markdown/markdown_reader.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <QTextList>

#include "richtext/document_properties.h"

namespace dovrel::richtext {
namespace {

// Lets each case state its document as HTML, which Qt's HTML reader turns into text formats.
markdown::ConvertedText FromHtml(const char* html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return DocumentToMarkdown(document);
}

TEST(DocumentToMarkdown, WritesTheEditorsFormats) {
    const struct {
        const char* html;
        const char* markdown;
    } cases[] = {
        {"<p><b>bold</b> <i>italic</i> <u>under</u> <s>gone</s> x<sup>2</sup></p>",
         "**bold** *italic* <u>under</u> <s>gone</s> x<sup>2</sup>"},
        // Delimiters only where CommonMark reads them back; tags elsewhere.
        {"<p>a<b>\"q\"</b>b <b>bo</b><i>th</i> <b><i>both</i></b> <b>sp </b>x</p>",
         "a<strong>\"q\"</strong>b <strong>bo</strong>*th* ***both*** **sp** x"},
        {"<p>1. not a list<br>* nor this</p>", "1\\. not a list\\\n\\* nor this"},
        {"<p>see <a href=\"https://example.org/a b\">the <b>site</b></a></p>",
         "see [the **site**](<https://example.org/a b>)"},
        {"<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul><p>after</p>", "- one\n  - inner\n- two\n\nafter"},
        {"<ol><li>one</li><li>two<ol><li>sub</li></ol></li></ol>", "1. one\n2. two\n   1. sub"},
        {"<ol type=\"a\"><li>x</li></ol>", "1. x"},
        {"<ul><li>a</li></ul><ol><li>b</li></ol>", "- a\n\n1. b"},
        {"<ul><li>a</li></ul><ul style=\"list-style-type:square\"><li>b</li></ul><p>c</p><ul><li>d</li></ul>",
         "- a\n\n* b\n\nc\n\n- d"},
        {"<table><tr><td>h|1</td><td><b>h2</b></td></tr><tr><td>c<br>d</td><td></td></tr></table>",
         "| h\\|1 | **h2** |\n| --- | --- |\n| c<br>d |  |"},
    };
    // The HTML is printed with a failing case so it can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(FromHtml(c.html).markdown, c.markdown) << c.html;
}

// The long 10pt paragraph makes 10pt the body size. Lines at 18pt and 14pt that are all bold
// become ### and ####, while a bold line at body size and a partly bold line stay paragraphs; the
// sizes are reported as dropped fonts.
TEST(DocumentToMarkdown, MakesHeadingsOnlyOfLargeBoldLines) {
    const markdown::ConvertedText text = FromHtml(
        "<p style=\"font-size:18pt\"><b>Big</b></p>"
        "<p style=\"font-size:14pt\"><b>Smaller</b></p>"
        "<p style=\"font-size:10pt\"><b>Same size as the text</b></p>"
        "<p style=\"font-size:12pt\"><b>Large</b> but not all bold</p>"
        "<p style=\"font-size:10pt\">Body text that is the most of the document, by far the most of it.</p>");
    EXPECT_EQ(text.markdown,
              "### Big\n\n#### Smaller\n\n**Same size as the text**\n\n**Large** but not all bold\n\n"
              "Body text that is the most of the document, by far the most of it.");
    EXPECT_EQ(text.dropped, std::vector<std::string>{"fonts"});
}

TEST(DocumentToMarkdown, NamesWhatItLeavesOut) {
    const markdown::ConvertedText text = FromHtml(
        "<p align=\"center\"><span style=\"color:#ff0000; font-family:Courier\">red</span> "
        "<span style=\"font-family:Verdana\">text</span></p>");
    EXPECT_EQ(text.markdown, "red text");
    // Alignment, colour and font family are each named once, in this order.
    EXPECT_EQ(text.dropped, (std::vector<std::string>{"alignment", "colours", "fonts"}));
}

TEST(DocumentToMarkdown, NumbersFromTheListsStart) {
    QTextDocument document;
    document.setHtml(QStringLiteral("<ol><li>three</li><li>four</li></ol>"));
    QTextList* list = document.begin().textList();
    ASSERT_NE(list, nullptr);
    QTextListFormat format = list->format();
    // Sets the start the way the reader stores it, so numbering from 3 is tested without going
    // through the reader.
    format.setProperty(kListStartProperty, 3);
    list->setFormat(format);
    EXPECT_EQ(DocumentToMarkdown(document).markdown, "3. three\n4. four");
}

// What the writer makes, the reader reads back into the same formats.
TEST(MarkdownToDocument, ReadsBackWhatTheWriterWrites) {
    // Each case is already in the writer's form, so an exact round trip shows the reader kept
    // every format, list start and depth, table cell and escape.
    const char* cases[] = {
        "Plain **bold** *italic* ***both*** <u>under</u> <s>gone</s> x<sup>2</sup> H<sub>2</sub>O",
        "### Heading\n\n#### Smaller\n\nText after, long enough to be the body of it all.",
        "- one\n  - inner\n    1. deep\n- two\n\n3. three\n4. four",
        "see [the **site**](<https://example.org/a b>) now",
        "| h\\|1 | **h2** |\n| --- | --- |\n| c<br>d | e |\n\nafter",
        "line one\\\nline two\n\n1\\. not a list \\*nor\\* \\<b\\>",
    };
    for (const char* markdown : cases) {
        QTextDocument document;
        std::vector<LinkedPicture> pictures;
        MarkdownToDocument(markdown, document, pictures);
        EXPECT_EQ(DocumentToMarkdown(document).markdown, markdown);
        EXPECT_TRUE(pictures.empty());
    }
}

TEST(MarkdownToDocument, ListsPicturesApartFromTheText) {
    QTextDocument document;
    std::vector<LinkedPicture> pictures;
    // The alt text has emphasis and a hard break, and the destination is in angle brackets because
    // it contains a space.
    MarkdownToDocument("Before ![A *dot*\\\nbelow](<my dot.png> \"Dot\") after", document, pictures);
    // The picture leaves no text of its own, so the spaces on both sides of it remain.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Before  after"));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].destination, "my dot.png");
    EXPECT_EQ(pictures[0].description, "A dot\r\nbelow");
    EXPECT_EQ(pictures[0].title, "Dot");
}

TEST(BodyToMarkdown, ReadsStoredBodies) {
    // An RTF body is read as rich text. A plain body has its CR LF turned into a paragraph break
    // and its '#' escaped so it is not read as a heading.
    EXPECT_EQ(
        BodyToMarkdown("{\\rtf1\\ansi{\\fonttbl{\\f0 Verdana;}}\\f0\\fs16 Hello {\\b bold}\\par Next\\par}").markdown,
        "Hello **bold**\n\nNext");
    EXPECT_EQ(BodyToMarkdown("plain\r\n# text").markdown, "plain\n\n\\# text");
}

}  // namespace
}  // namespace dovrel::richtext

int main(int argc, char** argv) {
    // QTextDocument and its fonts need a QGuiApplication before any test runs.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
