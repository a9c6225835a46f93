/*
 * Checks that PageTemplate replaces each well-formed "<#NAME ...>" tag with what the handler
 * appends and copies every other byte, that it parses a tag's parameters in order, and that each
 * Produce call runs the handler again rather than reusing an earlier page.
 */
#include "export/site/page_template.h"

#include <gtest/gtest.h>

namespace dovrel::site {
namespace {

// Knows TITLE and DATE_2; any other name yields nothing.
std::string Produce(const std::string& text) {
    // The handler appends for two names only, so an unknown tag is still consumed and leaves
    // nothing in its place.
    return PageTemplate(text).Produce([](const TemplateTag& tag, std::string& out) {
        if (tag.upperName == "TITLE") out += "[title]";
        if (tag.upperName == "DATE_2") out += "[date]";
    });
}

TEST(PageTemplate, ReplacesTagsAndKeepsTheRest) {
    // The cases show that a name must follow "<#" directly, that a '>' inside quotes does not
    // close a tag, that line breaks may separate parameters, that an unclosed tag stays as text,
    // that names match without regard to letter case, that the name stops at '-', and that bytes
    // above 0x7F pass through.
    struct Case {
        const char* text;
        const char* page;
    } cases[] = {
        {"", ""},
        {"no tags at all\r\n<b>x</b>", "no tags at all\r\n<b>x</b>"},
        {"<#TITLE>", "[title]"},
        {"a<#title>b<#Title>c", "a[title]b[title]c"},
        {"<#date_2><#TITLE>", "[date][title]"},
        {"<#TITLE Name=Value Other=\"x > y\">!", "[title]!"},
        {"<#TITLE\r\n  Width=3>!", "[title]!"},
        {"before <#UNKNOWN a=b> after", "before  after"},
        {"<#>", "<#>"},
        {"<# TITLE>", "<# TITLE>"},
        {"x <#TITLE", "x <#TITLE"},
        {"<#TITLE x=\"never closed>", "<#TITLE x=\"never closed>"},
        {"<<#TITLE>>", "<[title]>"},
        {"<#<#TITLE>", "<#[title]"},
        {"<#TITLE-x>", "[title]"},
        {"\xE9<#TITLE>\xFF", "\xE9[title]\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Produce(c.text), c.page) << "template: " << c.text;
}

TEST(PageTemplate, CollectsParametersInOrder) {
    const PageTemplate page("<#ImageList a=1 b=\"two words\" flag c=>");
    const auto tags = page.Tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->name, "ImageList");
    EXPECT_EQ(tags[0]->upperName, "IMAGELIST");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"a", "1"}, {"b", "two words"}, {"flag", ""}, {"c", ""}};
    EXPECT_EQ(tags[0]->params, expected);
}

TEST(PageTemplate, ProducesTheSamePageEachTime) {
    const PageTemplate page("<p><#TITLE></p>");
    int calls = 0;
    const TagHandler handler = [&](const TemplateTag&, std::string& out) { out += std::to_string(++calls); };
    EXPECT_EQ(page.Produce(handler), "<p>1</p>");
    EXPECT_EQ(page.Produce(handler), "<p>2</p>");
}

}  // namespace
}  // namespace dovrel::site
