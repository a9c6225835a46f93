// export-md run on real diary files: the files, their front matter, and
// pandoc reading every one of them without a warning.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/tests/cli_runner.h"
#include "imaging/jpeg.h"
#include "richtext/rtf.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string EditorRtf(const char* html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return richtext::WriteRtf(document);
}

std::string Picture(int width, int height) {
    imaging::RgbImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) {
        image.pixels.push_back(static_cast<unsigned char>(i * 7));
        image.pixels.push_back(static_cast<unsigned char>(i * 3));
        image.pixels.push_back(90);
    }
    return imaging::EncodeJpeg(image, 90);
}

// A diary with every kind of content the editor makes.
void WriteRichDiary(const std::string& path) {
    DiaryTable table;
    CreateDiaryRecords(table, "Everything", "notes", DateTimeOf(2020, 1, 1));
    const std::string text = EditorRtf(
        "<p style=\"font-size:16pt\"><b>A heading</b></p>"
        "<p>Plain, <b>bold</b>, <i>italic</i>, <u>underlined</u>, <s>struck</s>, <span style=\"color:red\">red</span>, "
        "x<sup>2</sup> and *stars*, [brackets], 1 &lt; 2 &amp; $5 | pipes.</p>"
        "<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>"
        "<ol><li>first</li><li>second</li></ol>"
        "<table border=\"1\"><tr><td>Name</td><td>Count</td></tr><tr><td>apples</td><td><b>3</b></td></tr></table>"
        "<p>The end.</p>");
    const double day = DateTimeOf(2019, 3, 4, 8, 15);
    test::InsertRecord(table, {10, 1, rkEntry, day, "Caf\xE9 & \"friends\"", {}, {}});
    test::InsertRecord(table, {11, 1, rkText, day, "All of it", {}, text});
    test::InsertRecord(table, {12, 1, rkImage, day, "A picture", "Seen from\r\n\r\nthe *hill*", Picture(16, 8)});
    test::InsertRecord(table, {20, 2, rkEntry, DateTimeOf(2020, 7, 1), "Plain", {}, {}});
    test::InsertRecord(table, {21, 2, rkText, DateTimeOf(2020, 7, 1), "Typed", {}, "# not a heading\r\n- nor a list"});
    table.MergeChanges();
    table.WriteToFile(path);
}

bool HavePandoc() { return RunCommand("command -v pandoc >/dev/null 2>&1").status == 0; }

TEST(ExportMarkdownCommand, WritesFilesPandocReadsWithoutWarnings) {
    const std::string diary = Temp("rich.brd");
    const std::string out = Temp("md");
    WriteRichDiary(diary);
    const Result run = RunCli("export-md '" + diary + "' '" + out + "'", "2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("2 entries, 1 pictures written"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("left out: colours (1 text)"), std::string::npos) << run.out;

    const fs::path first = fs::path(out) / "2019" / "2019-03-04 Caf\xC3\xA9 & _friends_.md";
    const std::string markdown = ReadFile(first);
    EXPECT_TRUE(markdown.starts_with("---\ntitle: \"Caf\xC3\xA9 & \\\"friends\\\"\"\ndate: 2019-03-04T08:15:00"))
        << markdown;
    for (const char* expected :
         {"## All of it\n\n### A heading\n\n", "**bold**", "*italic*", "<u>underlined</u>", "\\*stars\\*",
          "- one\n  - inner\n- two\n\n1. first\n2. second", "| Name | Count |\n| --- | --- |\n| apples | **3** |",
          "![Seen from\\\n\\\nthe \\*hill\\*](<2019-03-04 Caf\xC3\xA9 & _friends_ - A picture.jpg> \"A picture\")"}) {
        EXPECT_NE(markdown.find(expected), std::string::npos) << expected << "\n---\n" << markdown;
    }
    EXPECT_TRUE(fs::exists(fs::path(out) / "2019" / "2019-03-04 Caf\xC3\xA9 & _friends_ - A picture.jpg"));
    EXPECT_NE(ReadFile(fs::path(out) / "2020" / "2020-07-01 Plain.md").find("\\# not a heading\n\n\\- nor a list"),
              std::string::npos);

    if (!HavePandoc()) GTEST_SKIP() << "pandoc is not installed";
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (entry.path().extension() != ".md") continue;
        const Result read =
            RunCommand("pandoc -f commonmark_x -t html --fail-if-warnings '" + entry.path().string() + "' 2>&1");
        EXPECT_EQ(read.status, 0) << entry.path() << "\n" << read.out;
        if (entry.path() == first) {
            for (const char* html : {"<h3", "<strong>bold</strong>", "<u>underlined</u>", "<table>", "<ol",
                                     "alt=\"Seen from", "*stars*"}) {
                EXPECT_NE(read.out.find(html), std::string::npos) << html << "\n" << read.out;
            }
        }
    }
}

TEST(ExportMarkdownCommand, RefusesAnEncryptedDiaryWithoutItsPasswordAndBadUsage) {
    const std::string diary = Temp("locked.brd");
    WriteRichDiary(diary);
    std::ofstream(Temp("password")) << "TULIP7\n";
    ASSERT_EQ(RunCli("encrypt '" + diary + "' --password-file '" + Temp("password") + "'").status, 0);
    const Result refused = RunCli("export-md '" + diary + "' '" + Temp("locked-md") + "'", "2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("give its password with --password-file"), std::string::npos);
    EXPECT_FALSE(fs::exists(Temp("locked-md")));
    EXPECT_EQ(RunCli("export-md '" + diary + "' '" + Temp("locked-md") + "' --password-file '" + Temp("password") + "'")
                  .status,
              0);
    EXPECT_TRUE(fs::exists(fs::path(Temp("locked-md")) / "2020" / "2020-07-01 Plain.md"));

    EXPECT_EQ(RunCli("export-md '" + diary + "'").status, 2);
    EXPECT_EQ(
        RunCli("export-md '" + diary + "' x --filter 'Title = ' --password-file '" + Temp("password") + "'").status, 2);
}

}  // namespace
}  // namespace dovrel

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
