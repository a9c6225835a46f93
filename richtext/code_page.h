// Single-byte and multi-byte code pages of RTF text.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <map>
#include <memory>
#include <string_view>

namespace dovrel::richtext {

// Windows-1252, byte for byte: the five unassigned bytes map to the C1
// controls of the same value, so every byte read can be written back.
char16_t Cp1252ToUnicode(unsigned char byte);
// The byte for a character, or -1 when Windows-1252 has none.
int UnicodeToCp1252(char16_t character);

// The code page of a font's \fcharset, or 0 when the charset names none.
int CodePageOfCharset(int charset);

// Decodes bytes of any code page Qt knows; 1252 (and an unknown code page)
// through the table above.
class CodePageDecoder {
public:
    void Append(int codePage, std::string_view bytes, QString& out);

private:
    QStringDecoder* DecoderFor(int codePage);
    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

}  // namespace dovrel::richtext
