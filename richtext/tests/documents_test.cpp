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
#include <string>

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

}  // namespace
}  // namespace dovrel::richtext
