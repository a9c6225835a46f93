// export-pdf run on a diary with every kind of content, the book read back
// with Poppler's tools: pages, details, bookmarks and text.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTextDocument>
#include <filesystem>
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

// A flat 400x300 picture at quality 85.
std::string Picture(int width, int height) {
    imaging::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width * height * 3), 120);
    return imaging::EncodeJpeg(image, 85);
}

// Takes a QString here because the HTML is filled in with QString::arg.
std::string EditorRtf(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return richtext::WriteRtf(document);
}

void WriteDiary(const std::string& path, int entries) {
    DiaryTable table;
    CreateDiaryRecords(table, "Book of Days", "Kept by the sea.", DateTimeOf(2018, 12, 1));
    std::int64_t key = 10;
    for (int i = 0; i < entries; ++i) {
        // Six entries per year, in odd months, at 9:30. For example, i = 0 gives 5 January 2018
        // and i = 7 gives 12 March 2019, so 12 entries span 2018 and 2019.
        const double date = DateTimeOf(2018 + i / 6, 1 + (i % 6) * 2, 5 + i % 20, 9, 30);
        // Keys count up from 10; each entry, its text and its picture share the entry number i +
        // 1.
        test::InsertRecord(table, {key++, i + 1, rkEntry, date, "Day " + std::to_string(i + 1), {}, {}});
        test::InsertRecord(
            table, {key++,
                    i + 1,
                    rkText,
                    date,
                    "Notes",
                    {},
                    EditorRtf(QStringLiteral("<p>Entry %1 with <b>bold</b>, <span style=\"color:blue\">blue</span>:</p>"
                                             "<ul><li>a list</li></ul><table border=1><tr><td>cell %1</td></tr></table>"
                                             "<p>%2</p>")
                                  .arg(i + 1)
                                  .arg(QString(QStringLiteral("Long text. ")).repeated(150)))
                        .c_str()});
        // Only i = 0, 3, 6 and 9 get a picture, which is why the summary says 4 pictures for 12
        // entries.
        if (i % 3 == 0) {
            test::InsertRecord(table, {key++, i + 1, rkImage, date, "Picture",
                                       "Caption of day " + std::to_string(i + 1), Picture(400, 300)});
        }
    }
    table.MergeChanges();
    table.WriteToFile(path);
}

bool HavePoppler() {
    return RunCommand("command -v pdfinfo >/dev/null && command -v pdftohtml >/dev/null").status == 0;
}

TEST(ExportPdfCommand, WritesABookWithContentsBookmarksAndText) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
    const std::string diary = Temp("book.brd"), pdf = Temp("book.pdf");
    WriteDiary(diary, 12);
    // Letter is checked below as "(letter)" in the pdfinfo output.
    const Result run = RunCli("export-pdf '" + diary + "' '" + pdf + "' --page-size Letter");
    ASSERT_EQ(run.status, 0);
    const Result info = RunCommand("pdfinfo '" + pdf + "'");
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Title:           Book of Days"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("(letter)"), std::string::npos) << info.out;
    // The page count is the number that follows "Pages:" in the pdfinfo output.
    const int pages = std::stoi(info.out.substr(info.out.find("Pages:") + 6));
    EXPECT_GT(pages, 4);
    EXPECT_NE(run.out.find(std::to_string(pages) + " pages, 12 entries, 4 pictures"), std::string::npos) << run.out;

    // Bookmarks: two years, their months, the twelve entries, each on the
    // page its line of the contents gives.
    const Result xml = RunCommand("pdftohtml -xml -stdout -i -q '" + pdf + "'");
    const std::string& outline = xml.out;
    ASSERT_NE(outline.find("<outline>"), std::string::npos);
    EXPECT_NE(outline.find(">2018</item>"), std::string::npos);
    EXPECT_NE(outline.find(">2019</item>"), std::string::npos);
    EXPECT_NE(outline.find(">March</item>"), std::string::npos);
    for (int day = 1; day <= 12; ++day) {
        EXPECT_NE(outline.find(">Day " + std::to_string(day) + "</item>"), std::string::npos) << day;
    }
    // Page 2 holds the contents; -layout keeps each title on one line with its page number.
    const Result contents = RunCommand("pdftotext -layout -f 2 -l 2 '" + pdf + "' -");
    const Result dests = RunCommand("pdfinfo -dests '" + pdf + "'");
    const std::size_t line = contents.out.find("Day 12");
    ASSERT_NE(line, std::string::npos) << contents.out;
    // Skips the six characters of "Day 12" and takes the text from the first digit to the end of
    // the line, which is that line's page number.
    const std::string number =
        contents.out.substr(contents.out.find_first_of("0123456789", line + 6),
                            contents.out.find('\n', line) - contents.out.find_first_of("0123456789", line + 6));
    const std::size_t dest = dests.out.find("\"entry-");
    ASSERT_NE(dest, std::string::npos) << dests.out;
    // The last entry's destination is on the page the contents name.
    std::string lastEntryPage;
    // Each row of the -dests listing starts with a page number before '['. The highest page among
    // the entry destinations belongs to Day 12, the latest entry.
    for (std::size_t at = 0; (at = dests.out.find('\n', at)) != std::string::npos; ++at) {
        const std::string row = dests.out.substr(at + 1, dests.out.find('\n', at + 1) - at - 1);
        if (row.find("\"entry-") != std::string::npos) {
            const std::string page = row.substr(0, row.find('['));
            if (std::stoi(page) > (lastEntryPage.empty() ? 0 : std::stoi(lastEntryPage))) lastEntryPage = page;
        }
    }
    EXPECT_EQ(std::stoi(number), std::stoi(lastEntryPage));

    // The title page, an entry's text, a table cell and a caption come out as
    // text, and a paragraph that runs over a page's end only once.
    const Result text = RunCommand("pdftotext '" + pdf + "' -");
    std::size_t sentences = 0;
    // 12 texts of 150 sentences each; a paragraph printed twice at a page break would raise the
    // count.
    for (std::size_t at = 0; (at = text.out.find("Long text.", at)) != std::string::npos; at += 10) ++sentences;
    EXPECT_EQ(sentences, 12u * 150u);
    for (const char* expected : {"Book of Days", "Kept by the sea.", "Entries from", "Contents", "Entry 7 with bold",
                                 "cell 7", "Caption of day 10", "Friday 5 January 2018, 9:30 am"}) {
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected;
    }
}

TEST(ExportPdfCommand, FollowsTheFilterAndLeavesNoFileOnFailure) {
    const std::string diary = Temp("filter.brd"), pdf = Temp("filter.pdf");
    WriteDiary(diary, 4);
    // The filter keeps only entry 2's records, so only its text shows up in the book.
    ASSERT_EQ(RunCli("export-pdf '" + diary + "' '" + pdf + "' --filter 'eKey = 2'").status, 0);
    if (HavePoppler()) {
        const Result text = RunCommand("pdftotext '" + pdf + "' -");
        EXPECT_NE(text.out.find("Entry 2 with"), std::string::npos);
        EXPECT_EQ(text.out.find("Entry 3 with"), std::string::npos);
    }
    // Writing into a folder that does not exist exits with 1 and does not create the folder.
    EXPECT_EQ(RunCli("export-pdf '" + diary + "' '" + Temp("nowhere/x.pdf") + "'").status, 1);
    EXPECT_FALSE(fs::exists(Temp("nowhere")));
    // A3 is not an accepted page size, so the command stops with the usage status 2.
    EXPECT_EQ(RunCli("export-pdf '" + diary + "' x.pdf --page-size A3").status, 2);
}

}  // namespace
}  // namespace dovrel

int main(int argc, char** argv) {
    // Created before the tests because EditorRtf uses QTextDocument.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
