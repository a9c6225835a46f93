// export-md run on real diary files: the files, their front matter, and
// pandoc reading every one of them without a warning.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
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

// Makes RTF the way the editor does: the HTML goes into a QTextDocument, which is then written
// with richtext::WriteRtf. main creates the QGuiApplication that QTextDocument needs before any
// test runs.
std::string EditorRtf(const char* html) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return richtext::WriteRtf(document);
}

// The channels vary with the pixel index, wrapping within a byte, so the picture is not one flat
// colour. Each pixel adds three bytes, so Picture(16, 8) holds 384.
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
    // The HTML covers a large bold line, the inline styles, colour, superscript, the characters
    // Markdown treats as syntax, a nested list, a numbered list and a table.
    const std::string text = EditorRtf(
        "<p style=\"font-size:16pt\"><b>A heading</b></p>"
        "<p>Plain, <b>bold</b>, <i>italic</i>, <u>underlined</u>, <s>struck</s>, <span style=\"color:red\">red</span>, "
        "x<sup>2</sup> and *stars*, [brackets], 1 &lt; 2 &amp; $5 | pipes.</p>"
        "<ul><li>one<ul><li>inner</li></ul></li><li>two</li></ul>"
        "<ol><li>first</li><li>second</li></ol>"
        "<table border=\"1\"><tr><td>Name</td><td>Count</td></tr><tr><td>apples</td><td><b>3</b></td></tr></table>"
        "<p>The end.</p>");
    const double day = DateTimeOf(2019, 3, 4, 8, 15);
    // The fields are key, entry, type, date, title, description and data. The title's double
    // quotes must not reach the file name.
    test::InsertRecord(table, {10, 1, rkEntry, day, "Caf\xE9 & \"friends\"", {}, {}});
    test::InsertRecord(table, {11, 1, rkText, day, "All of it", {}, text});
    // The description has a blank line and asterisks; it becomes the image's alt text.
    test::InsertRecord(table, {12, 1, rkImage, day, "A picture", "Seen from\r\n\r\nthe *hill*", Picture(16, 8)});
    test::InsertRecord(table, {20, 2, rkEntry, DateTimeOf(2020, 7, 1), "Plain", {}, {}});
    // Plain text rather than RTF, with lines that Markdown would read as a heading and a list item
    // unless they are escaped.
    test::InsertRecord(table, {21, 2, rkText, DateTimeOf(2020, 7, 1), "Typed", {}, "# not a heading\r\n- nor a list"});
    table.MergeChanges();
    table.WriteToFile(path);
}

// `command -v` succeeds only when pandoc is found on PATH.
bool HavePandoc() { return RunCommand("command -v pandoc >/dev/null 2>&1").status == 0; }

TEST(ExportMarkdownCommand, WritesFilesPandocReadsWithoutWarnings) {
    const std::string diary = Temp("rich.brd");
    const std::string out = Temp("md");
    WriteRichDiary(diary);
    // "2>&1" merges standard error into out, so the summary can be matched whichever stream it
    // goes to.
    const Result run = RunCli("export-md '" + diary + "' '" + out + "'", "2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("2 entries, 1 pictures written"), std::string::npos) << run.out;
    // The summary reports formatting Markdown cannot carry; the red text in one text record is the
    // only colour.
    EXPECT_NE(run.out.find("left out: colours (1 text)"), std::string::npos) << run.out;

    // Files go into a folder per year. The name is the date and the title, with the double quotes
    // turned into underscores.
    const fs::path first = fs::path(out) / "2019" / "2019-03-04 Caf\xC3\xA9 & _friends_.md";
    const std::string markdown = ReadFile(first);
    // The front matter keeps the title in double quotes, escaping the inner quotes with
    // backslashes, and gives the date and time in ISO form.
    EXPECT_TRUE(markdown.starts_with("---\ntitle: \"Caf\xC3\xA9 & \\\"friends\\\"\"\ndate: 2019-03-04T08:15:00"))
        << markdown;
    // In order, the fragments cover: the text record's title as a level-2 heading and the large
    // bold line as level 3; underline kept as HTML; literal asterisks escaped; the inner list
    // indented by two spaces; a pipe table; and the picture. For the picture, each CRLF in the
    // description becomes a backslash line break, the target sits in angle brackets because it has
    // spaces, and the record title becomes the image title.
    for (const char* expected :
         {"## All of it\n\n### A heading\n\n", "**bold**", "*italic*", "<u>underlined</u>", "\\*stars\\*",
          "- one\n  - inner\n- two\n\n1. first\n2. second", "| Name | Count |\n| --- | --- |\n| apples | **3** |",
          "![Seen from\\\n\\\nthe \\*hill\\*](<2019-03-04 Caf\xC3\xA9 & _friends_ - A picture.jpg> \"A picture\")"}) {
        EXPECT_NE(markdown.find(expected), std::string::npos) << expected << "\n---\n" << markdown;
    }
    // The picture is written beside the Markdown file, named after it plus " - " and the picture's
    // title.
    EXPECT_TRUE(fs::exists(fs::path(out) / "2019" / "2019-03-04 Caf\xC3\xA9 & _friends_ - A picture.jpg"));
    // The plain text's "#" and "-" are escaped, and each of its lines becomes its own paragraph.
    EXPECT_NE(ReadFile(fs::path(out) / "2020" / "2020-07-01 Plain.md").find("\\# not a heading\n\n\\- nor a list"),
              std::string::npos);

    // Everything above runs without pandoc; only the parsing checks below are skipped.
    if (!HavePandoc()) GTEST_SKIP() << "pandoc is not installed";
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (entry.path().extension() != ".md") continue;
        const Result read =
            RunCommand("pandoc -f commonmark_x -t html --fail-if-warnings '" + entry.path().string() + "' 2>&1");
        EXPECT_EQ(read.status, 0) << entry.path() << "\n" << read.out;
        // For the rich entry, the HTML shows the structures survived parsing; "*stars*" appearing
        // as literal text shows the escapes worked.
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
    std::ofstream(Temp("password")) << "tulips in the rain\n";
    ASSERT_EQ(RunCli("encrypt '" + diary + "' --password-file '" + Temp("password") + "'").status, 0);
    // Without a password the encrypted diary is refused with 1, and the output folder is never
    // created.
    const Result refused = RunCli("export-md '" + diary + "' '" + Temp("locked-md") + "'", "2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("give its password with --password-file"), std::string::npos);
    EXPECT_FALSE(fs::exists(Temp("locked-md")));
    EXPECT_EQ(RunCli("export-md '" + diary + "' '" + Temp("locked-md") + "' --password-file '" + Temp("password") + "'")
                  .status,
              0);
    EXPECT_TRUE(fs::exists(fs::path(Temp("locked-md")) / "2020" / "2020-07-01 Plain.md"));

    // A missing output folder is a usage error (2).
    EXPECT_EQ(RunCli("export-md '" + diary + "'").status, 2);
    // An incomplete filter expression is also a usage error (2), even when the password is given.
    EXPECT_EQ(
        RunCli("export-md '" + diary + "' x --filter 'Title = ' --password-file '" + Temp("password") + "'").status, 2);
}

// The entries of a diary as the round trip keeps them: date, title, and
// each attachment's kind, title, plain text or picture size.
std::vector<std::string> Entries(const std::string& path) {
    DiaryTable table;
    table.ReadFromFile(path);
    std::vector<std::string> lines;
    // The filter keeps the entry, text and picture records, whose types are 1, 2 and 3 in the
    // lines below, and drops the diary-level records. The round trip's count of 5 depends on this.
    table.SetFilter("Type > 0");
    table.SetFiltered(true);
    // Records are numbered from 1 among the selected ones.
    for (int i = 1; i <= table.CountSelected(); ++i) {
        table.GoToRecord(i);
        const auto type = table.ReadInt("Type");
        // std::to_string writes the date with six decimals, so dates compare to that precision.
        std::string line = std::to_string(type) + " " + std::to_string(table.ReadDateTime("Date")) + " " +
                           table.ReadText("Title") + " | ";
        if (type == rkText) {
            // Texts compare as plain text with runs of whitespace collapsed, so differences in
            // formatting codes do not count.
            line += richtext::RtfToPlainText(table.ReadBytes("Data")).simplified().toStdString();
        } else if (type == rkImage) {
            // Pictures compare by decoded size and description, not by their bytes.
            const imaging::RgbImage image = imaging::DecodeJpeg(table.ReadBytes("Data"));
            line +=
                std::to_string(image.width) + "x" + std::to_string(image.height) + " " + table.ReadText("Description");
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(ImportCommand, ExportedFilesComeBackAsTheSameEntries) {
    const std::string diary = Temp("round.brd");
    const std::string copy = Temp("copy.brd");
    WriteRichDiary(diary);
    {
        DiaryTable empty;
        // The target diary holds only diary-level records, so Entries on it starts out empty.
        CreateDiaryRecords(empty, "Copy", "", DateTimeOf(2021, 1, 1));
        empty.MergeChanges();
        empty.WriteToFile(copy);
    }
    ASSERT_EQ(RunCli("export-md '" + diary + "' '" + Temp("round-md") + "'").status, 0);
    // The dry run prints what it would import but leaves the file unchanged, as the empty Entries
    // below shows.
    const Result dry = RunCli("import '" + copy + "' --dry-run '" + Temp("round-md") + "'");
    EXPECT_EQ(dry.status, 0);
    EXPECT_NE(dry.out.find("2019-03-04T08:15:00"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("would import 2 entries with 1 pictures"), std::string::npos) << dry.out;
    EXPECT_EQ(Entries(copy), std::vector<std::string>{});

    ASSERT_EQ(RunCli("import '" + copy + "' '" + Temp("round-md") + "'").status, 0);
    const std::vector<std::string> original = Entries(diary), imported = Entries(copy);
    // The import must rebuild the same dates, titles, texts and picture sizes that export-md wrote
    // out.
    EXPECT_EQ(imported, original);
    EXPECT_EQ(imported.size(), 5u);
}

TEST(ImportCommand, DatesAndTitlesFromWhatEachFileHasAndSkipsWhatCannotBeRead) {
    const fs::path in = Temp("in");
    fs::create_directories(in / "sub");
    // The title and date come from the front matter, not from the "# Ignored" heading.
    std::ofstream(in / "front.md") << "---\ntitle: \"Gr\u00fc\u00dfe\"\ndate: 2018-02-03T10:20:00\n---\n# Ignored\n";
    // The date and time come from the name's "2019-05-06 08.15". The first heading becomes the
    // title, and the picture is found beside the file.
    std::ofstream(in / "2019-05-06 08.15 morning.md") << "# Caf\u00e9 \u20ac\n\nSome *text*.\n\n![A dot](dot.jpg)\n";
    // A .txt file in a subfolder, dated by the compact date in its name; its title is the file
    // name without the extension.
    std::ofstream(in / "sub" / "20200101 day.txt") << "plain\nlines\n";
    std::ofstream(in / "undated.md") << "no heading\n";
    // The picture it points at does not exist, so the whole file is skipped and the command exits
    // with 1.
    std::ofstream(in / "broken.md") << "![gone](missing.png)\n";
    std::ofstream(in / "dot.jpg", std::ios::binary) << Picture(3, 2);
    // Only the .md and .txt files are taken.
    std::ofstream(in / "ignored.html") << "<p>not taken</p>";
    const std::string diary = Temp("into.brd");
    {
        DiaryTable empty;
        CreateDiaryRecords(empty, "Into", "", DateTimeOf(2021, 1, 1));
        empty.MergeChanges();
        empty.WriteToFile(diary);
    }
    const Result run = RunCli("import '" + diary + "' '" + in.string() + "'", "2>&1");
    EXPECT_EQ(run.status, 1);  // one file was skipped
    EXPECT_NE(run.out.find("skipped: \"" + (in / "broken.md").string() + "\": the picture \"missing.png\""),
              std::string::npos)
        << run.out;
    // Four entries: the 2019 file, front.md, the .txt file and undated.md.
    EXPECT_NE(run.out.find("4 entries with 1 pictures imported, 1 files skipped"), std::string::npos) << run.out;
    const std::vector<std::string> entries = Entries(diary);
    // Nine records: four entries, four texts and one picture. They come in the order of the sorted
    // paths, which is why the 2019 entry comes before the 2018 one.
    ASSERT_EQ(entries.size(), 9u) << ::testing::PrintToString(entries);
    const auto day = [](int y, int m, int d, int h = 0, int min = 0) {
        return std::to_string(DateTimeOf(y, m, d, h, min));
    };
    EXPECT_EQ(entries[0], "1 " + day(2019, 5, 6, 8, 15) + " Caf\xe9 \x80 | ");
    // The heading is both the entry title and the first line of the text; emphasis markers are
    // gone from the plain text.
    EXPECT_EQ(entries[1], "2 " + day(2019, 5, 6, 8, 15) + " Caf\xe9 \x80 | Caf\xc3\xa9 \xe2\x82\xac Some text.");
    // The picture's title is the image file name without the extension, and its description is the
    // alt text.
    EXPECT_EQ(entries[2], "3 " + day(2019, 5, 6, 8, 15) + " dot | 3x2 A dot");
    EXPECT_EQ(entries[3], "1 " + day(2018, 2, 3, 10, 20) +
                              " Gr\xfc\xdf"
                              "e | ");
    // In the order of their paths: sub/ before undated.md.
    EXPECT_EQ(entries[5], "1 " + day(2020, 1, 1) + " 20200101 day | ");
    EXPECT_EQ(entries[6], "2 " + day(2020, 1, 1) + " 20200101 day | plain lines");
    EXPECT_NE(entries[7].find(" undated | "), std::string::npos);  // dated by the file's time
    EXPECT_NE(entries[8].find(" undated | no heading"), std::string::npos);

    // A folder that is not there changes nothing.
    const std::string sum = RunCommand("sha256sum < '" + diary + "'").out;
    EXPECT_EQ(RunCli("import '" + diary + "' '" + Temp("nowhere") + "'").status, 1);
    EXPECT_EQ(RunCommand("sha256sum < '" + diary + "'").out, sum);
}

TEST(ImportCommand, TakesRedNotebookAndZimFolders) {
    // The CLI started below inherits this environment, so its day boundaries do not depend on the
    // machine's time zone.
    setenv("TZ", "UTC", 1);
    const std::string diary = Temp("journals.brd");
    {
        DiaryTable empty;
        CreateDiaryRecords(empty, "Journals", "", DateTimeOf(2021, 1, 1));
        empty.MergeChanges();
        empty.WriteToFile(diary);
    }
    const std::string data = JOURNAL_TEST_DATA_DIR;
    // Two folders in one run; the counts below cover both.
    const Result run = RunCli("import '" + diary + "' '" + data + "/rednotebook' '" + data + "/zim'", "2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("7 entries with 0 pictures imported"), std::string::npos) << run.out;
    const std::vector<std::string> entries = Entries(diary);
    const auto day = [](int y, int m, int d) { return std::to_string(DateTimeOf(y, m, d)); };
    // Checked with find rather than by position, so the order the two folders come in does not
    // matter.
    for (const std::string& expected :
         {"1 " + day(2026, 11, 3) + " Plain: with colon # and hash | ",
          "2 " + day(2026, 11, 3) +
              " Plain: with colon # and hash | Plain: with colon # and hash Title one two with "
              "struck and under",
          "1 " + day(2026, 12, 11) + " Walked to the harbour. Bold and italic words, caf\xe9. | ",
          "1 " + day(2026, 12, 4) + " 04 | ", "2 " + day(2026, 12, 4) + " 04 | Journal day text, marked and struck"}) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end())
            << expected << "\n"
            << ::testing::PrintToString(entries);
    }
}

}  // namespace
}  // namespace dovrel

int main(int argc, char** argv) {
    // Created before the tests because EditorRtf uses QTextDocument.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
