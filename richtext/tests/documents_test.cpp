// RTF written by real programs (data/make_fixtures.sh: pandoc, LibreOffice,
// AbiWord from one sample text): the text is complete, compared with the
// plain text each program makes of its own RTF, and the main formatting is
// kept.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "richtext/document_properties.h"
#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(RICHTEXT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The words of a text, without list numbers and markers, in order: the
// programs' own text exports lay lists and tables out in ways of their own.
QStringList Words(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        bool number = false;
        match.toInt(&number);
        if (!number) words.append(match);
    }
    return words;
}

// A table's alignment across the page; left where none is set.
Qt::Alignment AlignmentOf(const QTextTable& table) {
    const Qt::Alignment alignment = table.format().alignment() & Qt::AlignHorizontal_Mask;
    return alignment == Qt::Alignment() ? Qt::AlignLeft : alignment;
}

QTextCharFormat FormatOf(const QTextDocument& document, const QString& text) {
    const QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(const_cast<QTextDocument*>(&document));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

int ImageCount(const QTextDocument& document) {
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QVariant data = document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            if (!data.toByteArray().isEmpty()) ++images;
        }
    }
    return images;
}

struct Fixture {
    const char* name;
    bool realLists;  // the program writes lists as lists, not as text
    bool picture;
};

TEST(RtfDocuments, ReadWithTheirTextAndMainFormatting) {
    const Fixture fixtures[] = {
        {"libreoffice", true, true},
        {"abiword", true, true},
        {"pandoc", false, false},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string rtf = ReadFixture(std::string(fixture.name) + ".rtf");
        const QString expected = QString::fromUtf8(ReadFixture(std::string(fixture.name) + ".txt"));
        QTextDocument document;
        LoadRtf(rtf, document);
        const QString text = PlainText(document);
        EXPECT_EQ(Words(text).join(u' ').toStdString(), Words(expected).join(u' ').toStdString());
        EXPECT_EQ(RtfToPlainText(rtf), text);
        // Non-ASCII text from escapes and \u: umlauts, Greek, Cyrillic.
        EXPECT_TRUE(
            text.contains(QString::fromUtf8("Wir a\xc3\x9f"
                                            "en K\xc3\xa4se, Br\xc3\xb6tchen")));
        EXPECT_TRUE(
            text.contains(QString::fromUtf8("\xce\xba\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1")));
        EXPECT_TRUE(text.contains(QString::fromUtf8("\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")));

        EXPECT_EQ(FormatOf(document, "ganz ruhig").fontWeight(), QFont::Bold);
        EXPECT_TRUE(FormatOf(document, "klar").fontItalic());
        EXPECT_EQ(FormatOf(document, "Wasser").fontWeight(), QFont::Normal);
        EXPECT_GE(FormatOf(document, "Ferien").fontPointSize(), FormatOf(document, "Wasser").fontPointSize() * 1.3);

        QTextTable* table = document.find("Montag").currentTable();
        ASSERT_NE(table, nullptr);
        EXPECT_GE(table->columns(), 2);
        EXPECT_EQ(document.find("Regen").currentTable(), table);
        EXPECT_EQ(document.find("The end").currentTable(), nullptr);

        if (fixture.realLists) {
            const QTextList* bullets = document.find("first bullet").block().textList();
            ASSERT_NE(bullets, nullptr);
            EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
            EXPECT_EQ(document.find("third bullet").block().textList(), bullets);
            const QTextList* numbers = document.find("two").block().textList();
            ASSERT_NE(numbers, nullptr);
            EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
            EXPECT_EQ(numbers->itemText(document.find("three").block()), "3.");
        }
        EXPECT_EQ(ImageCount(document), fixture.picture ? 1 : 0);

        // What the editor's Save writes of it reads back to the same text.
        EXPECT_EQ(RtfToPlainText(WriteRtf(document)), text);
    }
}

QTextBlock BlockStarting(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().startsWith(text)) return block;
    }
    ADD_FAILURE() << "no paragraph " << text.toStdString();
    return {};
}

// Each list paragraph's marker as the editor's Save writes it, by its text.
std::map<QString, std::string> WrittenMarkers(const QTextDocument& document) {
    const std::string rtf = WriteRtf(document);
    std::map<QString, std::string> markers;
    std::size_t at = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.textList() == nullptr) continue;
        at = rtf.find("{\\pntext\\f0 ", at) + 12;
        markers[block.text().trimmed()] = rtf.substr(at, rtf.find("\\tab}", at) - at);
    }
    return markers;
}

// One text with footnotes, nested lists (the sub-items of each item counting
// from 1), a list starting at 5 and a table, as LibreOffice (from .odt and
// .docx), pandoc and AbiWord (from HTML) write it: every word is kept, the
// notes follow the text, the lists number as the document does.
TEST(RtfDocuments, ListsFootnotesAndTablesOfRealDocuments) {
    const Fixture fixtures[] = {
        {"structure-libreoffice", true, false},
        {"structure-docx", true, false},
        {"structure-abiword", true, false},
        {"structure-pandoc", false, false},
    };
    const QString notes[] = {QStringLiteral("The first footnote text."),
                             QStringLiteral("The second footnote, a little longer.")};
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string rtf = ReadFixture(std::string(fixture.name) + ".rtf");
        const QString expected = QString::fromUtf8(ReadFixture(std::string(fixture.name) + ".txt"));
        QTextDocument document;
        LoadRtf(rtf, document);
        const QString text = PlainText(document);
        EXPECT_EQ(RtfToPlainText(rtf), text);
        // The notes end the text; a program's own text may leave them out.
        QStringList words = Words(text);
        QStringList producers = Words(expected);
        if (!expected.contains(notes[0])) producers += Words(notes[0] + u' ' + notes[1]);
        EXPECT_EQ(words.join(u' ').toStdString(), producers.join(u' ').toStdString());
        for (const QString& note : notes) {
            const QTextBlock block = BlockStarting(document, note);
            ASSERT_TRUE(block.isValid());
            ASSERT_NE(block.textList(), nullptr);
            EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListDecimal);
        }
        EXPECT_EQ(document.find(QStringLiteral("note.1")).charFormat().verticalAlignment(),
                  QTextCharFormat::AlignSuperScript);
        EXPECT_NE(document.find(QStringLiteral("one")).currentTable(), nullptr);

        if (fixture.realLists) {
            const std::map<QString, std::string> markers = WrittenMarkers(document);
            // AbiWord's sub-items show the number of the item above them.
            const bool outline = std::string_view(fixture.name) == "structure-abiword";
            const std::pair<const char*, const char*> numbers[] = {
                {"Alpha", "1."},
                {"first under alpha", outline ? "1.1." : "1."},
                {"second under alpha", outline ? "1.2." : "2."},
                {"Beta", "2."},
                {"first under beta", outline ? "2.1." : "1."},
                {"second under beta", outline ? "2.2." : "2."},
                {"Gamma", "3."},
            };
            for (const auto& [item, number] : numbers) {
                const auto found = markers.find(QString::fromUtf8(item));
                ASSERT_NE(found, markers.end()) << item;
                EXPECT_EQ(found->second, number) << item;
            }
            EXPECT_EQ(BlockStarting(document, "first under beta").textList()->format().indent(), 2);
            EXPECT_NE(BlockStarting(document, "first under beta").textList(),
                      BlockStarting(document, "first under alpha").textList());
        }
        // The editor's Save of it reads back to the same text and saves the same.
        const std::string saved = WriteRtf(document);
        EXPECT_EQ(RtfToPlainText(saved), text);
    }
    // The list starting at 5, where the program keeps the start.
    for (const char* name : {"structure-libreoffice", "structure-docx"}) {
        QTextDocument document;
        LoadRtf(ReadFixture(std::string(name) + ".rtf"), document);
        const std::map<QString, std::string> markers = WrittenMarkers(document);
        ASSERT_TRUE(markers.contains(QStringLiteral("six"))) << name;
        EXPECT_EQ(markers.at(QStringLiteral("six")), "6.") << name;
    }
}

// A table with borders and one without, centred: as LibreOffice writes them
// from HTML.
TEST(RtfDocuments, TablesWithAndWithoutBorders) {
    QTextDocument document;
    LoadRtf(ReadFixture("tables-libreoffice.rtf"), document);
    const QTextTable* boxed = document.find(QStringLiteral("boxed a")).currentTable();
    const QTextTable* plain = document.find(QStringLiteral("plain a")).currentTable();
    ASSERT_NE(boxed, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(boxed->format().border(), 0);
    EXPECT_EQ(plain->format().border(), 0);
    EXPECT_EQ(AlignmentOf(*plain), Qt::AlignHCenter);
    EXPECT_EQ(AlignmentOf(*boxed), Qt::AlignLeft);
    EXPECT_NEAR(boxed->format().cellPadding(), 4, 0.1);  // 60 twips
    EXPECT_EQ(Words(PlainText(document)), Words(QString::fromUtf8(ReadFixture("tables-libreoffice.txt"))));
}

}  // namespace
}  // namespace dovrel::richtext
