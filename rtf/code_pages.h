// The code-page facts every reader of RTF shares: Windows-1252 byte for byte,
// and the code page a font's \fcharset names. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace dovrel::rtf {

// Windows-1252's bytes 0x80 to 0x9F; the five it leaves unassigned map to the
// C1 controls of the same value, so every byte read can be written back.
inline constexpr std::array<char16_t, 32> kCp1252HighBytes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252HighBytes[byte - 0x80] : static_cast<char16_t>(byte);
}

// What the five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) are when a character is written as a byte.
enum class Cp1252Unassigned {
    // The C1 controls of the same value: text read from a record writes back
    // byte for byte.
    kC1Controls,
    // No character: a C1 control has no byte. For text that comes from
    // outside the diary (a file's name), where such a control is no text.
    kNone,
};

// The Windows-1252 byte for a character, or -1 when the code page has none.
constexpr int Cp1252ByteOf(char32_t c, Cp1252Unassigned unassigned = Cp1252Unassigned::kC1Controls) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (std::size_t i = 0; i < kCp1252HighBytes.size(); ++i) {
        if (kCp1252HighBytes[i] != c) continue;
        if (unassigned == Cp1252Unassigned::kNone && c == 0x80 + i) return -1;
        return static_cast<int>(0x80 + i);
    }
    return -1;
}

// The code page of a font's \fcharset, or 0 when the charset names none.
constexpr int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

// Appends a character as UTF-8; a value past U+10FFFF becomes U+FFFD.
inline void AppendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace dovrel::rtf
