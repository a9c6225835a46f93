/*
 * Converts text between byte strings and strings of UTF-32 code points. Windows-1252 bytes map one
 * to one through the code-page table. UTF-8 is decoded sequence by sequence, and any byte that
 * does not begin a well-formed sequence falls back to that table. Code points are encoded to UTF-8
 * in two passes: one measures the output, the other writes it.
 */
#include "query/text_points.h"

#include "rtf/code_pages.h"

namespace dovrel::query {
namespace {

// Only the top two bits are kept, so exactly the bytes 0x80 to 0xBF pass.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::u32string FromWindows1252(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        out += rtf::Cp1252ToUnicode(static_cast<unsigned char>(ch));
    }
    return out;
}

std::u32string FromUtf8(std::string_view bytes) {
    std::u32string out;
    // The byte count is an upper bound on the number of code points, because every decoded point
    // consumes at least one byte.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t point = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        }
        // A lead byte that matches no pattern (a stray continuation byte, or 0xF8 and above)
        // leaves length 0. A sequence cut off by the end of the input also fails here, before any
        // byte past the end is read.
        bool wellFormed = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            wellFormed = IsContinuation(next);
            point = (point << 6) | (next & 0x3F);
        }
        // This rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80
        // decodes to 0, which is below least 0x80. So C0 becomes one Windows-1252 character, and
        // 80 is tried again as a lead of its own.
        wellFormed = wellFormed && point >= least && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        if (wellFormed) {
            out += point;
            i += length;
        } else {
            // Only the lead is consumed on failure, so each following byte gets its own chance to
            // start a sequence.
            out += rtf::Cp1252ToUnicode(lead);
            ++i;
        }
    }
    return out;
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    ToUtf8(text, out);
    return out;
}

void ToUtf8(std::u32string_view text, std::string& out) {
    // Surrogates and values past U+10FFFF have no valid UTF-8 form. Both passes map them to U+FFFD
    // through this same lambda, so the measured length and the written bytes agree.
    const auto valid = [](char32_t point) {
        return point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ? char32_t{0xFFFD} : point;
    };
    // Measured first, so the text is written once into its final place.
    std::size_t length = 0;
    for (const char32_t c : text) {
        const char32_t point = valid(c);
        // For example, U+00E9 counts 2 bytes, U+20AC counts 3 and U+1F600 counts 4.
        length += point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    }
    out.clear();
    // The second loop writes exactly the counted bytes, so `at` finishes at out.data() + length
    // with no bytes left unset.
    out.resize(length);
    char* at = out.data();
    for (const char32_t c : text) {
        const char32_t point = valid(c);
        if (point < 0x80) {
            *at++ = static_cast<char>(point);
        } else if (point < 0x800) {
            *at++ = static_cast<char>(0xC0 | (point >> 6));
            *at++ = static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (point >> 12));
            *at++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (point >> 18));
            *at++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (point & 0x3F));
        }
    }
}

}  // namespace dovrel::query
