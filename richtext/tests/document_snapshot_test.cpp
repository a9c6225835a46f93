// The quick copy of an editor's document writes the same RTF as the
// document itself, on whichever thread it is written.
#include "richtext/document_snapshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <string>
#include <thread>

#include "richtext/rtf.h"

namespace dovrel::richtext {
namespace {

std::string Fixture(const QString& name) {
    QFile file(QStringLiteral(RICHTEXT_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

// What a user makes in the editor without tables: lists of several kinds,
// nested, two in a row, one broken by a paragraph and going on after it, a
// long one, runs of several formats, a picture, a soft line break and an
// empty bold paragraph. Written out and read back, as the editor holds it.
std::string EditorDocument(int longList) {
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setFontFamilies({QStringLiteral("Courier New")});
    red.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Plain "));
    cursor.insertText(QStringLiteral("bold"), bold);
    cursor.insertText(QStringLiteral(" and red") + QChar::LineSeparator + QStringLiteral("next line"), red);
    const auto item = [&](const QString& text) {
        cursor.insertBlock();
        cursor.insertText(text, QTextCharFormat());
    };
    const auto list = [&](QTextListFormat::Style style, int indent) {
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(indent);
        return cursor.createList(format);
    };
    item(QStringLiteral("disc one"));
    list(QTextListFormat::ListDisc, 1);
    item(QStringLiteral("disc two"));
    item(QStringLiteral("nested"));
    list(QTextListFormat::ListLowerAlpha, 2);
    item(QStringLiteral("decimal right after"));
    QTextList* resumed = list(QTextListFormat::ListDecimal, 1);
    item(QStringLiteral("a paragraph between"));
    resumed->remove(cursor.block());
    cursor.setBlockFormat(QTextBlockFormat());
    item(QStringLiteral("the decimal list goes on"));
    resumed->add(cursor.block());
    item(QString());
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(bold);
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("dot")), dot);
    item(QStringLiteral("a picture: "));
    QTextImageFormat picture;
    picture.setName(QStringLiteral("dot"));
    cursor.insertImage(picture);
    for (int i = 0; i < longList; ++i) {
        item(QStringLiteral("item %1").arg(i));
        if (i == 0) list(QTextListFormat::ListUpperRoman, 1);
    }
    item(QStringLiteral("the end"));
    cursor.setBlockFormat(QTextBlockFormat());
    return WriteRtf(document);
}

TEST(DocumentSnapshot, WritesWhatTheDocumentWrites) {
    std::vector<std::pair<QString, std::string>> documents;
    for (const QString& name : QDir(QStringLiteral(RICHTEXT_TEST_DATA_DIR)).entryList({QStringLiteral("*.rtf")})) {
        documents.emplace_back(name, Fixture(name));
    }
    ASSERT_GE(documents.size(), 5u);
    documents.emplace_back(QStringLiteral("editor document"), EditorDocument(3));
    // Longer than one list of the editor holds.
    documents.emplace_back(QStringLiteral("long list"), EditorDocument(1500));
    documents.emplace_back(QStringLiteral("line breaks and an empty bold paragraph"),
                           "{\\rtf1\\ansi one\\line two\\par\\b\\par\\b0\\tab three\\par}");
    documents.emplace_back(QStringLiteral("a picture"),
                           "{\\rtf1\\ansi before {\\pict\\pngblip\\picw1\\pich1 "
                           "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763"
                           "f8cfc0000003010100c9fe92ef0000000049454e44ae426082} after\\par}");
    documents.emplace_back(QStringLiteral("empty"), "");

    for (const auto& [name, rtf] : documents) {
        QTextDocument document;
        LoadRtf(rtf, document);
        const std::string expected = WriteRtf(document);
        DocumentSnapshot snapshot = DocumentSnapshot::Take(document);
        // Later edits of the document are not in the copy.
        QTextCursor(&document).insertText(QStringLiteral("typed after"));
        std::string written;
        std::thread([&] { written = snapshot.ToRtf(); }).join();
        EXPECT_EQ(written, expected) << name.toStdString();
    }
}

}  // namespace
}  // namespace dovrel::richtext
