/*
 * Runs ExportMarkdown on a small diary table built in memory and checks the folders, file names,
 * front matter, body and picture bytes it writes, along with its counts, filter, cancelling and
 * errors. Each test starts from an emptied folder named after the test, under DOVREL_TEST_WORK or
 * else the system temporary folder. TZ is set to UTC, so written dates end in "Z". The converter
 * is a stub, so the expected Markdown depends only on the exporter.
 */
#include "export/markdown/markdown_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "imaging/jpeg.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/tests/record_builder.h"

namespace dovrel::markdown {
namespace {

namespace fs = std::filesystem;
using test::InsertRecord;

// Reads in binary mode, so the comparisons see the exact bytes written, line endings included.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A real 4 by 2 JPEG (three bytes per pixel, all 200), so the exporter accepts it as a picture,
// unlike the "not a jpeg" data in the last test.
std::string SmallJpeg() {
    imaging::RgbImage image;
    image.width = 4;
    image.height = 2;
    image.pixels.assign(4 * 2 * 3, 200);
    return imaging::EncodeJpeg(image, 90);
}

class MarkdownExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* work = std::getenv("DOVREL_TEST_WORK");
        out_ = fs::path(work ? work : fs::temp_directory_path().string()) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(out_);
        setenv("TZ", "UTC", 1);
        CreateDiaryRecords(table_, "Diary", "", DateTimeOf(2020, 1, 1));
        options_.outputFolder = out_;
        // The stub marks its output with "text of " and reports "colours" as dropped only for the
        // body "red", which the counts and front matter below rely on.
        options_.convert = [](std::string_view body) {
            ConvertedText text;
            text.markdown = "text of " + std::string(body);
            if (body == "red") text.dropped = {"colours"};
            return text;
        };
    }

    // Takes data before description, unlike the record's field order, so calls can leave the
    // description out.
    void Add(std::int64_t key, std::int64_t entry, RecordKind type, double date, const std::string& title,
             const std::string& data = {}, const std::string& description = {}) {
        InsertRecord(table_, {key, entry, type, date, title, description, data});
    }

    DiaryTable table_;
    MarkdownExportOptions options_;
    fs::path out_;
};

TEST_F(MarkdownExportTest, WritesAFilePerEntryWithItsAttachmentsAndPictures) {
    const std::string jpeg = SmallJpeg();
    Add(10, 1, rkEntry, DateTimeOf(2019, 3, 4, 8, 15), "Trip: caf\xE9");
    Add(11, 1, rkText, DateTimeOf(2019, 3, 4, 8, 15), "Morning", "red");
    // Its description becomes the image's alt text: each CRLF turns into a backslash line break,
    // so the empty line becomes a lone "\" and cannot end the paragraph, and the asterisks are
    // escaped.
    Add(12, 1, rkImage, DateTimeOf(2019, 3, 4, 8, 15), "Beach", jpeg, "Sand\r\n\r\nand *sea*");
    Add(13, 1, rkText, DateTimeOf(2019, 3, 4, 8, 15), "Evening", "plain");
    // Same day and title: a name of its own. Another year: a folder of its own.
    Add(20, 2, rkEntry, DateTimeOf(2019, 3, 4, 9, 0), "Trip: caf\xE9");
    Add(30, 3, rkEntry, DateTimeOf(2020, 12, 31, 23, 59), "Last");

    const MarkdownExportResult result = ExportMarkdown(table_, options_);
    EXPECT_EQ(result.entries, 3u);
    EXPECT_EQ(result.pictures, 1u);
    EXPECT_EQ(DroppedNote(result.dropped), "colours (1 text)");
    // The year folder, then the date and the title made safe: the colon becomes "_" and the title
    // comes out as UTF-8.
    const fs::path first = out_ / "2019" / "2019-03-04 Trip_ caf\xC3\xA9.md";
    ASSERT_EQ(result.files, (std::vector<fs::path>{first, out_ / "2019" / "2019-03-04 Trip_ caf\xC3\xA9 (2).md",
                                                   out_ / "2020" / "2020-12-31 Last.md"}));
    // Attachments are listed and written in table order; the picture's name is the entry's stem, "
    // - " and its title, linked in angle brackets because the name has spaces.
    EXPECT_EQ(ReadFile(first),
              "---\n"
              "title: \"Trip: caf\xC3\xA9\"\n"
              "date: 2019-03-04T08:15:00Z\n"
              "attachments:\n"
              "  - \"Morning\"\n"
              "  - \"Beach\"\n"
              "  - \"Evening\"\n"
              "dropped:\n"
              "  - \"colours\"\n"
              "---\n"
              "\n"
              "## Morning\n\ntext of red\n\n"
              "## Beach\n\n![Sand\\\n\\\nand \\*sea\\*](<2019-03-04 Trip_ caf\xC3\xA9 - Beach.jpg> \"Beach\")\n\n"
              "## Evening\n\ntext of plain\n\n");
    EXPECT_EQ(ReadFile(out_ / "2019" / "2019-03-04 Trip_ caf\xC3\xA9 - Beach.jpg"), jpeg);
    // An entry without attachments writes no attachments or dropped keys and no body.
    EXPECT_EQ(ReadFile(out_ / "2020" / "2020-12-31 Last.md"),
              "---\ntitle: \"Last\"\ndate: 2020-12-31T23:59:00Z\n---\n");
}

TEST_F(MarkdownExportTest, FollowsTheFilterAndStopsWhenAsked) {
    for (int entry = 1; entry <= 3; ++entry) {
        Add(10 * entry, entry, rkEntry, DateTimeOf(2019, 1, entry), "Day " + std::to_string(entry));
    }
    table_.SetFilter("Title = 'Day 2'");
    table_.SetFiltered(true);
    EXPECT_EQ(ExportMarkdown(table_, options_).files, (std::vector<fs::path>{out_ / "2019" / "2019-01-02 Day 2.md"}));

    table_.SetFiltered(false);
    // Returns false once two entries are reported done, so the export stops there with two
    // counted.
    options_.progress = [](std::size_t done, std::size_t) { return done < 2; };
    const MarkdownExportResult stopped = ExportMarkdown(table_, options_);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.entries, 2u);
}

TEST_F(MarkdownExportTest, RefusesAPictureNoReaderShowsAndAFolderInTheWay) {
    Add(10, 1, rkEntry, DateTimeOf(2019, 1, 1), "Day");
    Add(11, 1, rkImage, DateTimeOf(2019, 1, 1), "Broken", "not a jpeg");
    EXPECT_THROW(ExportMarkdown(table_, options_), MarkdownExportError);

    fs::remove_all(out_);
    fs::create_directories(out_);
    std::ofstream(out_ / "2019") << "a file";
    EXPECT_THROW(ExportMarkdown(table_, options_), MarkdownExportError);
}

}  // namespace
}  // namespace dovrel::markdown
