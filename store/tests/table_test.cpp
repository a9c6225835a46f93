/*
 * Tests DiaryTable's editing, selection, key allocation and error reporting on tables built in
 * memory. NewDiary, AddEntry and AddAttachment build a diary the way the workspace does, so keys
 * and dates follow the same rules the app relies on. Each test makes its own table, and many run
 * twice, with change logging on and off, because both modes must give the same answers to queries.
 * A table must be opened with OpenEmpty or ReadFromFile before records are added, and a record is
 * written between StartInsert or StartEdit and PostRecord.
 */
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "store/errors.h"
#include "test_support.h"

namespace dovrel {
namespace {

// Returns a diary holding the three fixed records, which the tests below count on: the first entry
// added after them gets key 4 and entry number 1.
DiaryTable NewDiary(bool logging) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(logging);
    test::AddFixedRecords(table);
    return table;
}

// Adds an entry or attachment the way the workspace does.
int AddEntry(DiaryTable& table, const std::string& title, double date = 37788.0) {
    // Both numbers are one above the highest over the whole table, so the three fixed records push
    // the first entry's key to 4 while its eKey starts at 1. The entry number is returned, not the
    // key.
    const auto key = table.GetMaxValue("Key") + 1;
    const auto entry = table.GetMaxValue("eKey") + 1;
    test::Add(table, {static_cast<int>(key), static_cast<int>(entry), date, rkEntry, title});
    return static_cast<int>(entry);
}

// Returns the new record's key, not its entry number. The attachment shares its entry's eKey and
// date.
int AddAttachment(DiaryTable& table, int entry, RecordKind kind) {
    table.SetFiltered(true);
    // Type 1 is the entry record itself, so the date read next is the entry's own.
    table.SetFilter("(eKey = " + std::to_string(entry) + ") AND (Type = 1)");
    const double date = table.ReadDateTime("Date");
    // The selection is dropped before the key is taken, so the new key comes from every record.
    table.SetFiltered(false);
    const auto key = table.GetMaxValue("Key") + 1;
    test::Add(table, {static_cast<int>(key), entry, date, kind, "Enter Title"});
    return static_cast<int>(key);
}

TEST(DiaryTable, StoringTextCutsAndTrims) {
    struct Case {
        std::string stored;
        std::string read;
    };
    // Trailing spaces and anything after a NUL are dropped, leading spaces stay, and a title is
    // cut to 100 characters before trimming. For example, 99 x's, two spaces and y are cut to 99
    // x's and a space, which trims to 99 x's.
    const Case cases[] = {
        {"word  ", "word"},
        {"   ", ""},
        {std::string("abc\0def", 7), "abc"},
        {std::string(120, 'x'), std::string(100, 'x')},
        {std::string(99, 'x') + "  y", std::string(99, 'x')},
        {"  lead", "  lead"},
    };
    for (const Case& c : cases) {
        DiaryTable table;
        table.OpenEmpty();
        table.StartInsert();
        // Stored under a lower-case name and read under "Title", so field names match without
        // regard to case.
        table.StoreText("title", c.stored);
        table.PostRecord();
        EXPECT_EQ(table.ReadText("Title"), c.read);
        // Text trimmed to nothing is still stored, so the field is not null.
        EXPECT_FALSE(table.IsNull("Title"));
    }
    DiaryTable table;
    table.OpenEmpty();
    table.StartInsert();
    table.StoreText("Description", std::string(1030, 'd'));
    table.PostRecord();
    // Descriptions are cut at 1024 characters, not 100.
    EXPECT_EQ(table.ReadText("Description").size(), 1024u);
}

TEST(DiaryTable, NullFieldsReadAsEmptyValues) {
    DiaryTable table;
    table.OpenEmpty();
    table.StartInsert();
    table.PostRecord();
    EXPECT_TRUE(table.IsNull("Key"));
    EXPECT_EQ(table.ReadInt("Key"), 0);
    EXPECT_EQ(table.ReadInt("Type"), 0);
    EXPECT_EQ(table.ReadDateTime("Date"), 0.0);
    EXPECT_EQ(table.ReadText("Title"), "");
    EXPECT_EQ(table.ReadBytes("Data"), "");
    // With nothing selected every field reads as null.
    table.SetFiltered(true);
    // No record has Type -2, so the selection is empty.
    table.SetFilter("Type = -2");
    EXPECT_EQ(table.CountSelected(), 0);
    EXPECT_EQ(table.ReadText("Title"), "");
}

TEST(DiaryTable, AllocatesKeysOverAllRecords) {
    for (const bool logging : {true, false}) {
        DiaryTable table = NewDiary(logging);
        EXPECT_EQ(table.RecordCount(), 3);
        const int first = AddEntry(table, "One");
        EXPECT_EQ(first, 1);
        table.SetFiltered(true);
        table.SetFilter("eKey = 1");
        // The entry took key 4, after the three fixed records.
        EXPECT_EQ(table.ReadInt("Key"), 4);
        table.SetFiltered(false);
        EXPECT_EQ(AddAttachment(table, first, rkText), 5);

        // A selection does not hide records from key allocation.
        table.SetFiltered(true);
        table.SetFilter("Type = 0");
        // Type 0 selects neither added record, yet both maxima still count them.
        EXPECT_EQ(table.GetMaxValue("Key"), 5);
        EXPECT_EQ(table.GetMaxValue("eKey"), 1);
        table.SetFiltered(false);

        // Deleting the highest key frees it again.
        table.SetFiltered(true);
        table.SetFilter("Key = 5");
        table.DeleteCurrent();
        table.SetFiltered(false);
        // With key 5 gone, the next record added would take 5 again.
        EXPECT_EQ(table.GetMaxValue("Key"), 4);
    }
}

TEST(DiaryTable, AttachmentsTakeTheirEntrysDate) {
    DiaryTable table = NewDiary(false);
    const double yesterday = 37787.75;
    const int entry = AddEntry(table, "Yesterday", yesterday);
    const int key = AddAttachment(table, entry, rkImage);
    table.SetFiltered(true);
    table.SetFilter("Key = " + std::to_string(key));
    EXPECT_EQ(table.ReadDateTime("Date"), yesterday);
    EXPECT_EQ(table.ReadInt("eKey"), entry);
}

TEST(DiaryTable, DeletesAGroupAndMovesToTheNextRecord) {
    for (const bool logging : {true, false}) {
        DiaryTable table = NewDiary(logging);
        const int one = AddEntry(table, "One");
        AddAttachment(table, one, rkText);
        AddAttachment(table, one, rkImage);
        const int two = AddEntry(table, "Two");
        AddAttachment(table, two, rkText);
        table.MergeChanges();
        // Logging is set again after the merge, so the deletes below are logged in the first pass.
        table.SetChangeLogging(logging);

        table.SetFiltered(true);
        table.SetFilter("eKey = " + std::to_string(one));
        EXPECT_EQ(table.CountSelected(), 3);
        while (table.CountSelected() > 0) table.DeleteCurrent();
        table.SetFiltered(false);
        // The three fixed records plus entry Two and its text attachment.
        EXPECT_EQ(table.RecordCount(), 3 + 2);
        table.SetFiltered(true);
        table.SetFilter("eKey = " + std::to_string(two));
        EXPECT_EQ(table.CountSelected(), 2);
    }
}

TEST(DiaryTable, DeleteSelectsTheNextRecord) {
    DiaryTable table = NewDiary(true);
    // Places are counted from 1, and the fixed records hold keys 1 to 3 in order.
    table.GoToRecord(2);
    table.DeleteCurrent();
    EXPECT_EQ(table.ReadInt("Key"), 3);
    table.DeleteCurrent();
    EXPECT_EQ(table.ReadInt("Key"), 1);  // the last one went: the one before
}

// Writes by slot go round the selection: it stays in force, and the current
// record moves only when it is the one deleted.
TEST(DiaryTable, EditsAndDeletesBySlotLeaveTheSelectionAlone) {
    for (const bool logging : {true, false}) {
        DiaryTable table = NewDiary(logging);
        const int one = AddEntry(table, "One");
        AddAttachment(table, one, rkText);
        table.MergeChanges();
        table.SetFilter("Type = 1");
        table.SetFiltered(true);
        ASSERT_EQ(table.ReadText("Title"), "One");

        // FindFirst returns a slot, not a move of the current record. The selection (Type = 1)
        // would hide this text record.
        const auto text = table.FindFirst({{"eKey", one}, {"Type", rkText}});
        ASSERT_TRUE(text);
        EXPECT_EQ(table.ReadInt(*text, "Key"), 5);
        table.StartEditAt(*text);
        table.StoreText("Title", "Renamed");
        table.PostRecord();
        const auto renamed = table.FindFirst({{"Key", 5}});
        EXPECT_EQ(table.ReadText(renamed, "Title"), "Renamed");
        // With logging on the edit is a new version: the old slot is no record.
        if (logging) {
            // With logging on, the edit writes a new version, so the old slot no longer names a
            // record.
            EXPECT_THROW(table.StartEditAt(*text), DiaryError);
        }
        EXPECT_EQ(table.Filter(), "Type = 1");
        EXPECT_TRUE(table.Filtered());
        EXPECT_EQ(table.CountSelected(), 1);

        table.GoToRecord(1);
        // Deleting a record that is not current leaves the current record where it was.
        table.DeleteAt(*table.FindFirst({{"Key", 2}}));
        EXPECT_EQ(table.ReadText("Title"), "One");
        table.DeleteAt(*table.FindFirst({{"Key", 4}}));
        // Key 4 was the only record selected, so deleting it leaves nothing current.
        EXPECT_FALSE(table.HasCurrent());
        EXPECT_FALSE(table.FindFirst({{"Key", 4}}));
        EXPECT_EQ(table.ReadText(std::nullopt, "Title"), "");
        EXPECT_THROW(table.FindFirst({{"Nope", 1}}), DiaryError);
        table.SetFiltered(false);
        EXPECT_EQ(table.RecordCount(), 3);
        // One edit and two deletes are logged. Without logging they are applied at once.
        EXPECT_EQ(table.PendingChangeCount(), logging ? 3 : 0);
    }
}

TEST(DiaryTable, StartEditWithoutASelectedRecordInserts) {
    DiaryTable table = NewDiary(false);
    table.SetFiltered(true);
    table.SetFilter("Type = -2");
    // The record count below stays at three, so this delete removed one record and the insert
    // added one.
    table.DeleteCurrent();
    table.StartEdit();
    // With nothing selected, StartEdit starts an insert instead of failing.
    EXPECT_EQ(table.State(), EditState::Inserting);
    table.StoreText("Title", "80");
    table.PostRecord();
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 3);
    table.GoToRecord(3);
    EXPECT_EQ(table.ReadText("Title"), "80");
    // Fields the insert never stored stay null.
    EXPECT_TRUE(table.IsNull("Type"));
}

TEST(DiaryTable, ChangeLoggingDoesNotChangeWhatQueriesSee) {
    DiaryTable logged = NewDiary(true);
    DiaryTable direct = NewDiary(false);
    for (DiaryTable* table : {&logged, &direct}) {
        const int one = AddEntry(*table, "One");
        AddAttachment(*table, one, rkText);
        AddEntry(*table, "Two");
        table->SetFiltered(true);
        table->SetFilter("Key = 4");
        table->StartEdit();
        table->StoreText("Title", "Changed");
        table->PostRecord();
        table->SetFilter("Key = 5");
        table->StartEdit();
        table->StoreText("Title", "Text");
        table->PostRecord();
        table->SetFilter("Key = 6");
        table->DeleteCurrent();
        table->SetFiltered(false);
    }
    EXPECT_GT(logged.PendingChangeCount(), 0);
    EXPECT_EQ(direct.PendingChangeCount(), 0);
    ASSERT_EQ(logged.RecordCount(), direct.RecordCount());
    // The logged table must show, place by place, the same keys and titles as the table changed
    // directly.
    for (int i = 1; i <= logged.RecordCount(); ++i) {
        logged.GoToRecord(i);
        direct.GoToRecord(i);
        EXPECT_EQ(logged.ReadInt("Key"), direct.ReadInt("Key"));
        EXPECT_EQ(logged.ReadText("Title"), direct.ReadText("Title"));
    }
    logged.MergeChanges();
    EXPECT_EQ(logged.PendingChangeCount(), 0);
    // Three fixed records plus three added, less the one deleted.
    EXPECT_EQ(logged.RecordCount(), 5);
}

TEST(DiaryTable, ReportsMisuseWithItsMessages) {
    DiaryTable table;
    // A table that was never opened refuses even a count.
    EXPECT_THROW(table.CountSelected(), DiaryError);
    table.OpenEmpty();
    try {
        table.PostRecord();
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
    }
    try {
        table.DeleteCurrent();
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an empty dataset");
    }
    try {
        table.ReadText("Colour");
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_STREQ(e.what(), "Field 'Colour' not found");
    }
    EXPECT_THROW(table.StoreText("Title", "x"), DiaryError);  // not editing
    // The table has seven fields, placed 0 to 6, so place 7 is out of range.
    EXPECT_THROW(table.ReadTextAt(7), DiaryError);            // seven fields: 0 to 6
    try {
        table.ReadFromFile(test::TempPath("missing.brd"));
        FAIL();
    } catch (const BadFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + test::TempPath("missing.brd"));
    }
    // A failed read leaves the table closed.
    EXPECT_FALSE(table.IsOpen());
}

TEST(DiaryTable, ReadsFieldsByPlaceAsByName) {
    DiaryTable table;
    table.OpenEmpty();
    test::Add(table, {5, 2, 37787.5, rkText, "Walk"});
    table.GoToRecord(1);
    // A value, or the error reading it raises.
    const auto outcome = [](auto read) {
        try {
            return std::to_string(read());
        } catch (const DiaryError& e) {
            return std::string(e.what());
        }
    };
    for (std::size_t column = 0; column < table.Data().columns.size(); ++column) {
        const std::string& name = table.Data().columns[column].name;
        EXPECT_EQ(table.ReadTextAt(column), table.ReadText(name)) << name;
        EXPECT_EQ(outcome([&] { return table.ReadIntAt(column); }), outcome([&] { return table.ReadInt(name); }));
        EXPECT_EQ(outcome([&] { return table.ReadDateTimeAt(column); }),
                  outcome([&] { return table.ReadDateTime(name); }));
    }
}

TEST(DiaryTable, RemoveAllKeepsTheTableOpen) {
    DiaryTable table = NewDiary(true);
    // Clears the records and any logged changes but leaves the table open. The highest key falls
    // to 0, so the next key is 1.
    table.RemoveAll();
    EXPECT_TRUE(table.IsOpen());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.PendingChangeCount(), 0);
    EXPECT_EQ(table.GetMaxValue("Key"), 0);
}

// A named pipe given as the diary is refused before anything waits on it.
// The read runs in a child process, so a read that blocks fails the test
// instead of hanging it.
TEST(DiaryTable, NamedPipeIsRefusedWithoutWaiting) {
    const std::string pipe = test::TempPath("pipe.brd");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t child = fork();
    // The child process reports by exit code: 0 if it was refused and the table stayed closed, 2
    // if it was refused but left open, and 1 if the read returned.
    if (child == 0) {
        DiaryTable table;
        try {
            table.ReadFromFile(pipe);
        } catch (const BadFileError&) {
            // _exit skips exit handlers and buffer flushes, so the forked copy of the test process
            // cannot run the parent's cleanup or write its output twice.
            _exit(table.IsOpen() ? 2 : 0);
        }
        _exit(1);
    }
    int status = 0;
    pid_t done = 0;
    // Polls for up to 500 times 10 ms, about five seconds, before treating the child as blocked.
    for (int tries = 0; tries < 500 && done == 0; ++tries) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
        // Kills the blocked child and reaps it before failing, so no stray process is left waiting
        // on the pipe.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "reading a named pipe blocked";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(pipe.c_str());
}

}  // namespace
}  // namespace dovrel
