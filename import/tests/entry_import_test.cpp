/*
 * Tests how FindImportFiles lists the files of folders and files given to it, and how
 * AddImportedEntries stores each entry and its attachments as records. Both tests check exact
 * results: the listing's order and the records' titles, dates, keys and data.
 */
#include "import/entry_import.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "store/date_time.h"
#include "store/diary_records.h"

namespace dovrel::importer {
namespace {

namespace fs = std::filesystem;

TEST(FindImportFiles, TakesTextFilesOfFoldersInPathOrderAndFilesAsGiven) {
    const char* work = std::getenv("DOVREL_TEST_WORK");
    // The work folder comes from DOVREL_TEST_WORK when that is set, else the system temp folder;
    // removing it first keeps files from an earlier run out of the listing.
    const fs::path root = fs::path(work ? work : fs::temp_directory_path().string()) / "find";
    fs::remove_all(root);
    fs::create_directories(root / "b");
    for (const char* name : {"b/2.TXT", "a.md", "c.markdown", "d.html", "e.jpg", "b/1.md"}) std::ofstream(root / name);
    std::ofstream(root / "given.html");
    // Inside a folder only .md, .markdown and .TXT files count, upper case included, ordered by
    // path so b/1.md comes before b/2.TXT; the html and jpg are skipped, yet given.html, named
    // directly, is kept at the end.
    EXPECT_EQ(FindImportFiles({root, root / "given.html"}),
              (std::vector<fs::path>{root / "a.md", root / "b/1.md", root / "b/2.TXT", root / "c.markdown",
                                     root / "given.html"}));
    // A path that does not exist is an error rather than an empty list.
    EXPECT_THROW(FindImportFiles({root / "nothing"}), ImportError);
}

TEST(AddImportedEntries, AddsEntriesWithTheirAttachmentsAndDates) {
    DiaryTable table;
    CreateDiaryRecords(table, "Diary", "", DateTimeOf(2020, 1, 1));
    ImportedEntry entry;
    entry.date = DateTimeOf(2019, 3, 4, 8, 15);
    entry.title = "Trip";
    entry.attachments = {{rkText, "Text", "{\\rtf1 x}", {}, {}}, {rkImage, "Pic", {}, "jpeg bytes", "desc"}};
    AddImportedEntries(table, {entry, entry});
    table.MergeChanges();
    // The filter leaves six records: each of the two entries followed by its two attachments.
    table.SetFilter("Type > 0");
    table.SetFiltered(true);
    ASSERT_EQ(table.CountSelected(), 6);
    const char* titles[] = {"Trip", "Text", "Pic", "Trip", "Text", "Pic"};
    for (int i = 0; i < 6; ++i) {
        table.GoToRecord(i + 1);
        EXPECT_EQ(table.ReadText("Title"), titles[i]);
        EXPECT_EQ(table.ReadDateTime("Date"), entry.date);
        // Attachments take their entry's date and eKey: the first entry's three records get 1 and
        // the second's get 2.
        EXPECT_EQ(table.ReadInt("eKey"), i < 3 ? 1 : 2);
    }
    // After the loop the current record is the sixth, the second entry's picture.
    EXPECT_EQ(table.ReadBytes("Data"), "jpeg bytes");
    EXPECT_EQ(table.ReadText("Description"), "desc");
}

}  // namespace
}  // namespace dovrel::importer
