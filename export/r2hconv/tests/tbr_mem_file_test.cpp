/*
 * Tests TbrMemFile's line reading, where text is given to Load and NextLine is called until AtEnd
 * reports true. The cases pin down that CR LF, lone CR and lone LF each end one line and that a
 * trailing break adds no empty line. They also show that nothing from an embedded NUL byte on is
 * read, and that AtEnd turns true as soon as the last line is returned.
 */
#include "export/r2hconv/tbr_mem_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovrel::r2h {
namespace {

// Collects every line in read order; the loop ends because AtEnd turns true right after the last
// line.
std::vector<std::string> ReadAll(TbrMemFile& file) {
    std::vector<std::string> lines;
    while (!file.AtEnd()) lines.emplace_back(file.NextLine());
    return lines;
}

TEST(TbrMemFile, SplitsAtEveryKindOfLineBreak) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\r\n", {"", ""}},
        {"one line", {"one line"}},
        {std::string("ab\0cd\nef", 8), {"ab"}},
    };
    for (const auto& c : cases) {
        TbrMemFile file;
        file.Load(c.text);
        EXPECT_EQ(ReadAll(file), c.lines) << c.text;
    }
}

TEST(TbrMemFile, EndsAsSoonAsTheLastLineIsRead) {
    TbrMemFile file;
    file.Load("first\nlast");
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.NextLine(), "first");
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(file.NextLine(), "last");
    EXPECT_TRUE(file.AtEnd());
    // After both lines are read, LineNumber reports 2.
    EXPECT_EQ(file.LineNumber(), 2);
    // Reading past the end returns an empty string and leaves AtEnd true.
    EXPECT_EQ(file.NextLine(), "");
    EXPECT_TRUE(file.AtEnd());
}

TEST(TbrMemFile, EmptyTextYieldsOneEmptyLineAndEnds) {
    TbrMemFile file;
    file.Load("");
    EXPECT_FALSE(file.AtEnd());
    // Empty text still yields one empty line before AtEnd turns true.
    EXPECT_EQ(file.NextLine(), "");
    EXPECT_TRUE(file.AtEnd());
}

}  // namespace
}  // namespace dovrel::r2h
