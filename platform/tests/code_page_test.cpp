/*
 * Checks the conversion between single bytes and text in both directions. Every byte value
 * survives a round trip, the listed bytes map to their expected characters and back, and
 * characters with no byte become "?".
 */
#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace dovrel {
namespace {

TEST(CodePage, EveryByteComesBackUnchanged) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString text = FromCodePage(all);
    // One character per byte, so no byte is dropped or merged on the way in.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToCodePage(text), all);
}

TEST(CodePage, MapsTheWindowsCharacters) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    // Each case is checked in both directions. The list mixes bytes whose character has a
    // different number, bytes whose character keeps the same number, and an ASCII letter.
    for (const Case c : {Case{0x80, 0x20AC}, Case{0x95, 0x2022}, Case{0x9F, 0x0178}, Case{0x81, 0x0081},
                         Case{0x9D, 0x009D}, Case{0xE9, 0x00E9}, Case{0x41, u'A'}}) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(FromCodePage(byte), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(ToCodePage(QString(QChar(c.unicode))), byte) << int(c.byte);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // A character with no byte in the code page is written as a single "?" and the letters around
    // it are kept.
    EXPECT_EQ(ToCodePage(QStringLiteral("a\u4E2Db")), "a?b");
    // A character outside the basic plane is one "?", not two.
    EXPECT_EQ(ToCodePage(QString::fromUtf8("x\xF0\x9F\x98\x80y")), "x?y");
}

}  // namespace
}  // namespace dovrel
