/*
 * Converts line endings between CR LF text, a lone CR included, and the LF lines of the editor.
 */
#include "richtext/editor_text.h"

#include <QTextDocument>

namespace dovrel::richtext {

QString ToEditorLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

QString PlainTextWithCrLf(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(u'\n', QChar::ParagraphSeparator);
    // Every kind of line break is first folded into the paragraph separator, so one replacement
    // turns each into CR LF. Object replacement characters are dropped.
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

}  // namespace dovrel::richtext
