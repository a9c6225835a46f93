/*
 * Table-driven test of MergeStyleCodes: each case gives base codes, own codes and the expected
 * merged string. The cases show dropped codes such as \widctlpar, \snext0 and \tx720. They also
 * show surviving base codes kept ahead of own ones, and an own code such as \li360 displacing the
 * base's indent codes \li, \fi and \lin.
 */
#include "export/r2hconv/style_codes.h"

#include <gtest/gtest.h>

namespace dovrel::r2h {
namespace {

TEST(MergeStyleCodes, CleansAndMerges) {
    const struct {
        const char* base;
        const char* own;
        const char* merged;
    } cases[] = {
        {"", "\\ql\\li0\\widctlpar\\adjustright\\fs24\\lang1031\\langfe1031\\snext0\\cgrid", "\\ql\\li0\\fs24"},
        {"", "\\sb240\\sa60\\keepn\\outlinelevel0\\b\\kerning28\\sbasedon0\\snext0", "\\b"},
        {"", "\\tx720\\tx7200\\fs20", "\\fs20"},
        {"", "\\nowidctlpar\\widctl\\b", "\\b"},
        {"\\fs24", "\\b\\fs24", "\\b\\fs24"},
        {"\\fs24", "\\b", "\\fs24\\b"},
        {"\\li720\\fi-360\\lin720\\b", "\\li360", "\\b\\li360"},
        {"\\li720\\b", "\\i", "\\li720\\b\\i"},
    };
    // The base and own strings are streamed with each failure so the failing case can be told
    // apart.
    for (const auto& c : cases) {
        EXPECT_EQ(MergeStyleCodes(c.base, c.own), c.merged) << c.base << " + " << c.own;
    }
}

}  // namespace
}  // namespace dovrel::r2h
