/*
 * Converts between Windows-1252 bytes and QString one unit at a time, using the code page tables
 * of the rtf module. Reading turns every byte into a character, while writing puts "?" for each
 * character that has no byte.
 */
#include "platform/code_page.h"

#include "rtf/code_pages.h"

namespace dovrel {
namespace {

// A negative result from the table means no byte holds the unit, so it becomes "?".
char ByteFor(char16_t unit) {
    const int byte = rtf::Cp1252ByteOf(unit);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

QString FromCodePage(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        text.append(QChar(rtf::Cp1252ToUnicode(static_cast<unsigned char>(c))));
    }
    return text;
}

std::string ToCodePage(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // A surrogate pair is a single character outside the code page, so its two units give one
        // "?" rather than two.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(ByteFor(ch.unicode()));
    }
    return bytes;
}

// A real "?" is tested on its own, since ByteFor also returns "?" for any character it cannot map.
bool InCodePage(QChar ch) { return ch == u'?' || ByteFor(ch.unicode()) != '?'; }

}  // namespace dovrel
