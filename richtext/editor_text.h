// Plain text between the record fields (lines ended by CR LF) and the text
// boxes (lines ended by LF).
#pragma once

#include <QString>

class QTextDocument;

namespace dovrel::richtext {

// CR LF (and a lone CR) become LF.
QString ToEditorLines(const QString& text);
// The document's plain text with CR LF between lines; characters such as the
// no-break space are kept as they are.
QString PlainTextWithCrLf(const QTextDocument& document);

}  // namespace dovrel::richtext
