// RTF in and out of the editor's document. Qt has no RTF of its own, so the
// text editor, the search window and dovrel-cli read and write it here.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

class QTextDocument;

namespace dovrel::richtext {

// The largest document (RTF or plain text) the editor and dovrel-cli take;
// a document at the limit needs a few times its size in memory.
constexpr std::size_t kMaxDocumentBytes = std::size_t{256} << 20;
// The limit as the messages name it: "256 MB".
QString MaxDocumentSizeText();

// True when the bytes start with "{\rtf" after optional whitespace: the test
// the editor makes before reading a record's body as RTF.
bool LooksLikeRtf(std::string_view bytes);

// Fills the document as the editor loads a record or a file: RTF when the
// bytes start with "{\rtf" (after optional whitespace), else plain text
// (bytes as Windows-1252, CR LF, CR and LF as paragraph breaks). The
// document's default font is kept; its undo history is cleared.
void LoadRtf(std::string_view bytes, QTextDocument& document);

// The document as RTF, shaped as a rich-text control writes it. ASCII only:
// characters outside Windows-1252 are written as "\uN?", so nothing typed is
// lost.
std::string WriteRtf(const QTextDocument& document);

// The document's plain text as the editor shows it: paragraphs (also those
// of table cells, and line breaks) separated by CR LF, pictures left out.
QString PlainText(const QTextDocument& document);

// LoadRtf followed by PlainText, without the caller making a document.
QString RtfToPlainText(std::string_view bytes);

// The same text for the search, into `text` (whose storage is reused): the
// quick plain-text pass where it can read the body, the editor's reader
// where it cannot.
void BodyPlainText(std::string_view bytes, std::u32string& text);

}  // namespace dovrel::richtext
