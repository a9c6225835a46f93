/*
 * Converts between Windows-1252 bytes and UTF-16 characters, and decodes RTF byte runs of other
 * code pages into a QString. CodePageDecoder keeps one Qt decoder per code page, made on first use
 * and then reused. A code page Qt rejects is stored as null, so the name is tried only once. Code
 * page 1252, zero, negative and rejected code pages all decode through the byte table.
 */
#include "richtext/code_page.h"

#include <array>
#include <string>

#include "rtf/code_pages.h"

namespace dovrel::richtext {

char16_t Cp1252ToUnicode(unsigned char byte) { return rtf::Cp1252ToUnicode(byte); }

int UnicodeToCp1252(char16_t character) {
    // ASCII and A0 to FF hold the same values in Windows-1252 and Unicode, so such a character is
    // its own byte. For example, U+00E9 gives 0xE9.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return character;
    // Bytes 80 to 9F are found by searching their characters; table index i stands for byte 0x80 +
    // i.
    for (std::size_t i = 0; i < rtf::kCp1252HighBytes.size(); ++i) {
        if (rtf::kCp1252HighBytes[i] == character) return static_cast<int>(0x80 + i);
    }
    return -1;
}

int CodePageOfCharset(int charset) { return rtf::CodePageOfCharset(charset); }

QStringDecoder* CodePageDecoder::DecoderFor(int codePage) {
    auto found = decoders_.find(codePage);
    if (found != decoders_.end()) return found->second.get();
    std::string name;
    switch (codePage) {
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "windows-949"; break;
    case 950: name = "Big5"; break;
    case 437: name = "IBM437"; break;
    case 10000: name = "macintosh"; break;
    case 65001: name = "UTF-8"; break;
    // Other code pages go by Qt's windows- names; for example, 1251 becomes "windows-1251".
    default: name = "windows-" + std::to_string(codePage); break;
    }
    auto decoder = std::make_unique<QStringDecoder>(name.c_str(), QStringDecoder::Flag::Stateless);
    // The null entry is kept, so later calls for this code page return null at once and Append
    // falls back to the table.
    if (!decoder->isValid()) decoder.reset();
    return decoders_.emplace(codePage, std::move(decoder)).first->second.get();
}

void CodePageDecoder::Append(int codePage, std::string_view bytes, QString& out) {
    if (bytes.empty()) return;
    QStringDecoder* decoder = codePage == 1252 || codePage <= 0 ? nullptr : DecoderFor(codePage);
    if (decoder == nullptr) {
        const qsizetype start = out.size();
        // Each byte becomes exactly one UTF-16 unit, so the string grows by the byte count and is
        // filled in place.
        out.resize(start + static_cast<qsizetype>(bytes.size()));
        QChar* data = out.data() + start;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            data[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])));
        }
        return;
    }
    // Clears any state left by an earlier call, so each call decodes its bytes on their own.
    decoder->resetState();
    out += decoder->decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace dovrel::richtext
