/*
 * Builds small diary files with DiaryTable and checks the CLI search command, one line per hit
 * with key, day-month-year date and escaped title, tab separated. WriteDiary writes two entries,
 * their text and image records, an attachment whose entry has no record, and records that never
 * appear in any result. Each test runs RunCli with a pattern and options and compares the whole
 * output or only the exit status. The cases cover case-insensitive masks with ? and *, the
 * --field, --kind, --from and --to filters, malformed masks (exit 1), usage errors (exit 2), and
 * search in record bodies, which depends on DOVREL_CLI_READS_BODIES.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/tests/cli_runner.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel {
namespace {

double At(int year, int month, int day, int hour) {
    // Only year to hour are set; the other fields keep their defaults.
    CivilDateTime civil;
    civil.year = year;
    civil.month = month;
    civil.day = day;
    civil.hour = hour;
    return CivilToDateTime(civil);
}

// Two entries a month apart, each with a text and a picture; records out of
// key order, an orphan attachment and a title that needs escaping.
std::string WriteDiary() {
    const std::string path = Temp("search.brd");
    DiaryTable table;
    table.OpenEmpty();
    // Only types at or above rkEntry get an entry number; the diary, password and settings records
    // get none.
    const auto add = [&](int key, int entry, int type, double date, const char* title, const char* description,
                         const char* data) {
        test::InsertRecord(table, {.key = key,
                                   .entry = type >= rkEntry ? std::optional<std::int64_t>(entry) : std::nullopt,
                                   .type = type,
                                   .date = date,
                                   .title = title,
                                   .description = test::UnlessEmpty(description),
                                   .data = test::UnlessEmpty(data)});
    };
    // The diary, password and settings records never appear in results, even though "Holiday
    // diary" would match h?liday.
    add(1, 0, rkDiary, At(2003, 3, 1, 9), "Holiday diary", "", "");
    add(2, 0, rkPassword, At(2003, 3, 1, 9), "", "", "");
    add(3, 0, rkSettings, At(2003, 3, 1, 9), "100", "", "");
    // Key 9 is inserted before key 4, and the expected output lists it first, then 4, 5 and 6,
    // then 10: the order is neither by key nor by date.
    add(9, 2, rkEntry, At(2003, 4, 2, 10), "Back home", "", "");
    add(4, 1, rkEntry, At(2003, 3, 5, 8), "Summer Holiday", "", "");
    add(5, 1, rkText, At(2003, 3, 5, 8), "Holiday\tnotes caf\xe9", "", "{\\rtf1 beach}");
    add(6, 1, rkImage, At(2003, 3, 5, 8), "HOLIDAY PICS", "The beach at noon", "");
    add(10, 2, rkImage, At(2003, 4, 2, 10), "Desk", "A beach ball", "");
    // Entry 7 has no entry record, so this image is never listed, though its title and description
    // match "holiday" and "beach".
    add(11, 7, rkImage, At(2003, 4, 2, 10), "Lost holiday", "beach", "");
    table.WriteToFile(path);
    return path;
}

TEST(CliSearch, PrintsKeyDateAndTitleInTheWindowsOrder) {
    const std::string diary = WriteDiary();
    // An empty pattern lists every searchable record; the tab in a title prints as \t and the code
    // page byte as \xe9.
    const Result all = RunCli("search " + diary + " ''");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out,
              "9\t2 Apr 2003\tBack home\n"
              "4\t5 Mar 2003\tSummer Holiday\n"
              "5\t5 Mar 2003\tHoliday\\tnotes caf\\xe9\n"
              "6\t5 Mar 2003\tHOLIDAY PICS\n"
              "10\t2 Apr 2003\tDesk\n");
    // ? stands for any one character, matching is case-insensitive and may fall anywhere in the
    // title.
    EXPECT_EQ(RunCli("search " + diary + " h?liday").out,
              "4\t5 Mar 2003\tSummer Holiday\n"
              "5\t5 Mar 2003\tHoliday\\tnotes caf\\xe9\n"
              "6\t5 Mar 2003\tHOLIDAY PICS\n");
    // With --field description, the match is "beach" inside "The beach at noon" and "A beach
    // ball".
    EXPECT_EQ(RunCli("search " + diary + " --field description beach").out,
              "6\t5 Mar 2003\tHOLIDAY PICS\n"
              "10\t2 Apr 2003\tDesk\n");
    // Bytes of the title's code page are typed as UTF-8.
    EXPECT_EQ(RunCli("search " + diary + " 'caf\xc3\xa9'").out, "5\t5 Mar 2003\tHoliday\\tnotes caf\\xe9\n");
    EXPECT_EQ(RunCli("search " + diary + " nothing").out, "");
}

TEST(CliSearch, AppliesTheWindowsFilters) {
    const std::string diary = WriteDiary();
    // Images keeps the image records and the entry records, and drops the text record 5.
    EXPECT_EQ(RunCli("search " + diary + " --kind Images ''").out,
              "9\t2 Apr 2003\tBack home\n"
              "4\t5 Mar 2003\tSummer Holiday\n"
              "6\t5 Mar 2003\tHOLIDAY PICS\n"
              "10\t2 Apr 2003\tDesk\n");
    // A range of one day includes records from that day.
    EXPECT_EQ(RunCli("search " + diary + " --kind Entries --from 2003-03-05 --to 2003-03-05 ''").out,
              "4\t5 Mar 2003\tSummer Holiday\n");
    // One end alone: the other is the diary's first or last day.
    EXPECT_EQ(RunCli("search " + diary + " --from 2003-04-02 '*'").out,
              "9\t2 Apr 2003\tBack home\n"
              "10\t2 Apr 2003\tDesk\n");
    // Every record is later than this end date, so nothing is listed.
    EXPECT_EQ(RunCli("search " + diary + " --to 2003-03-04 ''").out, "");
}

TEST(CliSearch, ReportsMalformedPatternsAndUsage) {
    const std::string diary = WriteDiary();
    // The redirects run left to right: stderr joins stdout first, then stdout alone goes to
    // /dev/null, so out holds only the error message.
    const Result bad = RunCli("search " + diary + " '['", "2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "'*[*' is an invalid mask at (4)\n");
    // Checked before any record: also when the field selects none.
    EXPECT_EQ(RunCli("search " + diary + " --kind Entries --field Description 'a[b'", "2>&1 >/dev/null").out,
              "'*a[b*' is an invalid mask at (6)\n");
    // 29 stars are refused and 28 are accepted.
    EXPECT_EQ(RunCli("search " + diary + " '" + std::string(29, '*') + "'").status, 1);
    EXPECT_EQ(RunCli("search " + diary + " '" + std::string(28, '*') + "'").status, 0);

    EXPECT_EQ(RunCli("search " + diary).status, 2);
    EXPECT_EQ(RunCli("search " + diary + " --field Colour x").status, 2);
    EXPECT_EQ(RunCli("search " + diary + " --kind Notes x").status, 2);
    // A day that does not exist and a date not in year-month-day form are both usage errors.
    EXPECT_EQ(RunCli("search " + diary + " --from 2003-02-30 x").status, 2);
    EXPECT_EQ(RunCli("search " + diary + " --from 5/3/2003 x").status, 2);
    // "--" ends the options, so "--kind" is searched as a pattern and the command succeeds.
    EXPECT_EQ(RunCli("search " + diary + " -- --kind").status, 0);
    EXPECT_EQ(RunCli("search " + Temp("missing.brd") + " x").status, 1);
}

TEST(CliSearch, SearchesThePlainTextOfBodies) {
    const std::string path = Temp("bodies.brd");
    DiaryTable table;
    table.OpenEmpty();
    // All records share entry 1 and one date, so the results differ only by body.
    const auto add = [&](int key, int type, const char* title, const std::string& data) {
        test::InsertRecord(table, {.key = key,
                                   .entry = 1,
                                   .type = type,
                                   .date = At(2003, 3, 5, 8),
                                   .title = title,
                                   .data = test::UnlessEmpty(data)});
    };
    add(4, rkEntry, "Entry", "");
    add(5, rkText, "Formatted",
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Walked to the "
        "{\\b lighthouse}\\par Second line with M\\'fchle\\par}");
    add(6, rkText, "Plain", "Type here");
    table.WriteToFile(path);

#ifdef DOVREL_CLI_READS_BODIES
    const std::string body = "search " + path + " --field Body ";
    // "the lighthouse" matches across the bold group, so the search runs over the text and not
    // over the RTF source.
    EXPECT_EQ(RunCli(body + "'the lighthouse'").out, "5\t5 Mar 2003\tFormatted\n");
    // Paragraphs are separated by CR LF; control words and the font table
    // are not text.
    EXPECT_EQ(RunCli(body + "'lighthouse??second'").out, "5\t5 Mar 2003\tFormatted\n");
    EXPECT_EQ(RunCli(body + "'M\xc3\xbchle'").out, "5\t5 Mar 2003\tFormatted\n");
    EXPECT_EQ(RunCli(body + "ansicpg").out, "");
    EXPECT_EQ(RunCli(body + "Arial").out, "");
    // A body that is not RTF is searched as it stands, case-insensitively.
    EXPECT_EQ(RunCli(body + "'type here'").out, "6\t5 Mar 2003\tPlain\n");
    // The empty pattern lists only records with a body: entry 4 has none.
    EXPECT_EQ(RunCli(body + "''").out, "5\t5 Mar 2003\tFormatted\n6\t5 Mar 2003\tPlain\n");
#else
    // A build without the rich-text reader refuses rather than search RTF
    // control words.
    EXPECT_EQ(RunCli("search " + path + " --field Body x").status, 1);
#endif
}

}  // namespace
}  // namespace dovrel
