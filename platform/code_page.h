// Record text is single-byte Windows-1252; windows show it as QString.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace dovrel {

// Maps every byte to one character, so that text read from a diary goes back
// unchanged. The five bytes that Windows-1252 leaves unassigned map to the C1
// controls of the same value.
QString FromCodePage(std::string_view bytes);

// Maps each character back to its byte. A character the code page cannot hold
// (including a surrogate pair) becomes one "?".
std::string ToCodePage(QStringView text);

// Whether the code page holds the character (a surrogate never is).
bool InCodePage(QChar ch);

}  // namespace dovrel
