/*
 * Checks the readers of RedNotebook and Zim stores against sample files: how a file's kind is
 * told, the days and markup of a month file, the title, date and text of a Zim page, and the
 * Markdown that the shared wiki markup becomes.
 */
#include "import/journal_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "import/entry_import.h"
#include "store/date_time.h"

namespace dovrel::importer {
namespace {

namespace fs = std::filesystem;

// The sample folder is given to the build as JOURNAL_TEST_DATA_DIR.
const fs::path kData = JOURNAL_TEST_DATA_DIR;

// Reads the whole file in binary mode, so its line ends and UTF-8 bytes reach the readers
// unchanged.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KindOfFile, TellsTheStoresApartByNameAndContent) {
    EXPECT_EQ(KindOfFile("a/2026-12.txt", ReadFile(kData / "rednotebook/2026-12.txt")), FileKind::kRedNotebookMonth);
    EXPECT_EQ(KindOfFile("Home.txt", ReadFile(kData / "zim/Home.txt")), FileKind::kZimPage);
    // Neither a month-like name nor day-like content is enough alone: these two are plain text,
    // and a .md file stays Markdown whatever it holds.
    EXPECT_EQ(KindOfFile("2026-12.txt", "Shopping: milk\n"), FileKind::kPlainText);
    EXPECT_EQ(KindOfFile("notes.TXT", "4:\n"), FileKind::kPlainText);
    EXPECT_EQ(KindOfFile("2026-12.md", "4:\n"), FileKind::kMarkdown);
}

TEST(ReadRedNotebookMonth, ReadsEveryDayAndItsMarkup) {
    // As RedNotebook wrote it.
    const std::vector<JournalEntry> december =
        ReadRedNotebookMonth(ReadFile(kData / "rednotebook/2026-12.txt"), 2026, 12);
    ASSERT_EQ(december.size(), 2u);
    EXPECT_EQ(december[0].date, DateTimeOf(2026, 12, 4));
    // Markdown's special characters from the diary are escaped with backslashes, while quotes are
    // kept as they are.
    EXPECT_EQ(december[0].markdown, "Rain all day, \"quotes\" \\& \\<angles\\>.");
    EXPECT_EQ(december[1].date, DateTimeOf(2026, 12, 11));
    EXPECT_EQ(december[1].markdown,
              "Walked to the harbour. <strong>Bold</strong> and <em>italic</em> words, caf\xC3\xA9.\n\n"
              "- first point\n- second: 10:30");
    // The other forms it writes: headings, numbered lists, plain and flow scalars.
    const std::vector<JournalEntry> november =
        ReadRedNotebookMonth(ReadFile(kData / "rednotebook/2026-11.txt"), 2026, 11);
    ASSERT_EQ(november.size(), 3u);
    EXPECT_EQ(november[0].markdown,
              "Plain: with colon # and hash\n\n### Title\n\n1. one\n1. two with <s>struck</s> and <u>under</u>");
    EXPECT_EQ(november[1].markdown, "It's short");
    EXPECT_EQ(november[2].markdown, "Flow style, it's folded");
    // Text without a day key, and day 31 in a February, are both rejected with ImportError.
    EXPECT_THROW(ReadRedNotebookMonth("not: a day\n", 2026, 1), ImportError);
    EXPECT_THROW(ReadRedNotebookMonth("31:\n  text: x\n", 2026, 2), ImportError);
}

TEST(ReadZimPage, TakesTitleDateAndTextOfAPage) {
    // Pins the process time zone to UTC, so converting the Creation-Date gives the same time on
    // any machine.
    setenv("TZ", "UTC", 1);
    tzset();
    const JournalEntry home = ReadZimPage(ReadFile(kData / "zim/Home.txt"), kData / "zim/Home.txt");
    EXPECT_EQ(home.title, "Home");
    EXPECT_EQ(home.date, DateTimeOf(2026, 12, 11, 10, 43, 59));  // its Creation-Date
    EXPECT_EQ(home.markdown,
              "First line of home, caf\xC3\xA9. <strong>bold part</strong> then <em>italic</em>\n\n"
              "- bullet one\n- bullet two");
    const fs::path day = kData / "zim/Journal/2026/12/04.txt";
    const JournalEntry journal = ReadZimPage(ReadFile(day), day);
    EXPECT_EQ(journal.date, DateTimeOf(2026, 12, 4));  // the journal's day, not when it was written
    EXPECT_EQ(journal.markdown, "Journal day text, <u>marked</u> and <s>struck</s>");
}

TEST(WikiToMarkdown, KeepsLinesPicturesAndNesting) {
    // Single line breaks become backslash line ends, a list is set off by blank lines, and each
    // tab of nesting becomes four spaces.
    EXPECT_EQ(WikiToMarkdown("one\ntwo\n\n* a\n\t* b\n\t\t1. c\nend", true),
              "one\\\ntwo\n\n- a\n    - b\n        1. c\n\nend");
    EXPECT_EQ(
        WikiToMarkdown("See {{./pic.png?width=200}} and [[https://x.org/|the site]] or [[Other Page]]", true, "Home"),
        "See ![](<Home/pic.png>) and [the site](<https://x.org/>) or Other Page");
    // The RedNotebook picture keeps the spaces of its path inside angle brackets, and the // in a
    // bare address is not taken as italic.
    EXPECT_EQ(WikiToMarkdown("[\"\"/photos/a b\"\".jpg] at http://x.org/a//b", false),
              "![](</photos/a b.jpg>) at http://x.org/a//b");
    // Stars that do not pair up as markup are escaped, single stars included.
    EXPECT_EQ(WikiToMarkdown("unpaired ** and *stars*", false), "unpaired \\*\\* and \\*stars\\*");
}

}  // namespace
}  // namespace dovrel::importer
