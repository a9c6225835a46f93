// The editor's document as CommonMark, for the Markdown export.
#pragma once

#include <string_view>

#include "export/markdown/markdown_export.h"

class QTextDocument;

namespace dovrel::richtext {

// Paragraphs, bold, italic, underline (as <u>), strike-out, super- and
// subscript (as HTML), links, lists with their numbering and nesting, and
// tables as pipe tables (the first row as the header). A paragraph that is
// bold, on one line and larger than the text around it becomes a heading
// from `firstHeadingLevel` on, the largest first. What Markdown cannot hold
// is named in `dropped`: "colours", "fonts", "alignment", "list numbering
// styles", "pictures inside the text".
markdown::ConvertedText DocumentToMarkdown(const QTextDocument& document, int firstHeadingLevel = 3);

// A stored body (RTF, or plain Windows-1252 text) read as the editor reads
// it, as CommonMark.
markdown::ConvertedText BodyToMarkdown(std::string_view body, int firstHeadingLevel = 3);

}  // namespace dovrel::richtext
