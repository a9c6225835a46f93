#include "store/diary_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "store/record_selection.h"
#include "store/tests/test_support.h"

namespace dovrel {
namespace {

constexpr double kNow = 45000.25;

DiaryTable NewDiary() {
    DiaryTable table;
    CreateDiaryRecords(table, "My Diary", "Notes", kNow);
    return table;
}

TEST(DiaryRecords, NewDiaryHoldsItsThreeFixedRecords) {
    DiaryTable table = NewDiary();
    const auto diary = ReadFixedRecord(table, rkDiary);
    ASSERT_TRUE(diary);
    EXPECT_EQ(diary->key, 1);
    EXPECT_EQ(diary->title, "My Diary");
    EXPECT_EQ(diary->description, "Notes");
    EXPECT_DOUBLE_EQ(diary->date, kNow);
    EXPECT_EQ(ReadFixedRecord(table, rkPassword)->key, 2);
    EXPECT_EQ(ReadPasswordDigest(table), "");
    EXPECT_EQ(ReadFixedRecord(table, rkSettings)->title, "100");
    EXPECT_EQ(ReadJpegQuality(table), 100);
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST(DiaryRecords, NewDiaryStartsFromOwnFieldsAfterADamagedOne) {
    // A loaded file whose column names are damaged must not leak into the
    // next new diary.
    DiaryTable damaged;
    damaged.OpenEmpty();
    damaged.SetChangeLogging(false);
    test::AddFixedRecords(damaged);
    std::string packet;
    {
        const std::string path = ::testing::TempDir() + "/damaged.brd";
        damaged.WriteToFile(path);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) packet.append(buffer, got);
        std::fclose(file);
    }
    const auto at = packet.find("Type");
    ASSERT_NE(at, std::string::npos);
    packet.replace(at, 4, "Tipe");
    DiaryTable table;
    table.ReadFromBytes(packet);
    ASSERT_FALSE(table.HasField("Type"));

    CreateDiaryRecords(table, "Fresh", "", kNow);
    EXPECT_TRUE(table.HasField("Type"));
    EXPECT_EQ(ReadFixedRecord(table, rkDiary)->title, "Fresh");
}

TEST(DiaryRecords, EntriesAndAttachmentsGetTheirDefaults) {
    DiaryTable table = NewDiary();
    const NewEntry first = AddEntryRecord(table, "Monday", kNow + 1);
    EXPECT_EQ(first.key, 4);
    EXPECT_EQ(first.entryNumber, 1);
    EXPECT_FALSE(table.ChangeLogging());

    const auto text = AddAttachmentRecord(table, first.entryNumber, rkText);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->key, 5);
    EXPECT_EQ(text->entryKey, 4);
    const auto image = AddAttachmentRecord(table, first.entryNumber, rkImage);
    ASSERT_TRUE(image);

    const auto textRecord = ReadRecord(table, text->key);
    EXPECT_EQ(textRecord->kind, rkText);
    EXPECT_EQ(textRecord->entryNumber, 1);
    EXPECT_EQ(textRecord->title, "Enter Title");
    EXPECT_EQ(textRecord->data, "Type here");
    EXPECT_DOUBLE_EQ(textRecord->date, kNow + 1);  // the entry's date
    const auto imageRecord = ReadRecord(table, image->key);
    EXPECT_EQ(imageRecord->description, kNewImageDescription);
    EXPECT_EQ(imageRecord->data, "");

    EXPECT_FALSE(AddAttachmentRecord(table, 99, rkText));
    EXPECT_EQ(AddEntryRecord(table, "Tuesday", kNow).entryNumber, 2);
}

TEST(DiaryRecords, DeletingAnEntryTakesItsAttachments) {
    DiaryTable table = NewDiary();
    const NewEntry one = AddEntryRecord(table, "One", kNow);
    AddAttachmentRecord(table, one.entryNumber, rkText);
    const NewEntry two = AddEntryRecord(table, "Two", kNow);
    const auto kept = AddAttachmentRecord(table, two.entryNumber, rkImage);

    DeleteEntryRecords(table, one.entryNumber);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_FALSE(ReadRecord(table, one.key));
    EXPECT_TRUE(DeleteRecord(table, kept->key));
    EXPECT_FALSE(DeleteRecord(table, kept->key));
    EXPECT_EQ(table.RecordCount(), 4);
}

TEST(DiaryRecords, StoresOnlyIntoRecordsThatExist) {
    DiaryTable table = NewDiary();
    const NewEntry entry = AddEntryRecord(table, "Old", kNow);
    const auto image = AddAttachmentRecord(table, entry.entryNumber, rkImage);
    EXPECT_TRUE(StoreRecordTitle(table, entry.key, "New"));
    EXPECT_EQ(ReadRecord(table, entry.key)->title, "New");
    EXPECT_TRUE(StoreImageAttachment(table, image->key, "Pic", "Seen", std::string("\xFF\xD8\0x", 4)));
    EXPECT_EQ(ReadRecord(table, image->key)->data, std::string("\xFF\xD8\0x", 4));
    EXPECT_FALSE(StoreRecordTitle(table, 77, "x"));
    EXPECT_FALSE(StoreTextAttachment(table, 77, "x", "y"));
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST(DiaryRecords, ReadingByKeyFindsWhatSelectingTheKeyFinds) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    test::AddFixedRecords(table);
    test::Add(table, {7, 1, 40000.5, rkEntry, "First seven"});
    test::Add(table, {7, 1, 40001.5, rkEntry, "Second seven"});
    table.StartInsert();  // no key at all
    table.StoreInt("Type", rkEntry);
    table.StoreText("Title", "Keyless");
    table.PostRecord();

    // The first in table order wins; a null key is not key 0.
    EXPECT_EQ(ReadRecord(table, 7)->title, "First seven");
    EXPECT_DOUBLE_EQ(ReadRecord(table, 7)->date, 40000.5);
    EXPECT_FALSE(ReadRecord(table, 0));

    // A filter in force does not hide the record, and stays in force.
    table.SetFilter("Key = 1");
    table.SetFiltered(true);
    EXPECT_EQ(ReadRecord(table, 7)->title, "First seven");
    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(table.CountSelected(), 1);

    // A record being inserted is stored first, then found.
    table.StartInsert();
    table.StoreInt("Key", 8);
    table.StoreText("Title", "Pending");
    EXPECT_EQ(ReadRecord(table, 8)->title, "Pending");
    EXPECT_EQ(table.State(), EditState::Browsing);
    EXPECT_EQ(table.RecordCount(), 7);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes the table and compares the file with the fixture of that name, which
// holds the bytes these same steps wrote when the records were still found by
// selection expressions.
void ExpectWrittenAsFixture(DiaryTable& table, const std::string& name) {
    const std::string path = test::TempPath(name);
    table.WriteToFile(path);
    const std::string expected = ReadWhole(std::string(DOVREL_STORE_TEST_DATA) + "/" + name);
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(ReadWhole(path) == expected) << name << " differs from the fixture; written to " << path;
}

// Every write of the diary's own rules, over records in each state the change
// log knows (ordinary, inserted, modified, a previous version, deleted), with
// logging on and off, a filter in force, a record left mid-edit, duplicate and
// null keys: the file written, pending changes included, stays byte for byte
// what it was.
TEST(DiaryRecords, ScriptedWritesKeepTheFileByteForByte) {
    DiaryTable table;
    CreateDiaryRecords(table, "Golden", "Notes", kNow);
    StoreJpegQuality(table, 80);
    StorePasswordDigest(table, "DIGEST", kNow + 1);
    StoreDiaryDetails(table, "Golden diary", "More notes");
    const NewEntry monday = AddEntryRecord(table, "Monday", kNow + 2);  // logging off from here
    const auto mondayText = AddAttachmentRecord(table, monday.entryNumber, rkText);
    const auto mondayImage = AddAttachmentRecord(table, monday.entryNumber, rkImage);
    ASSERT_TRUE(StoreTextAttachment(table, mondayText->key, "Notes", "{\\rtf1 Monday}"));
    ASSERT_TRUE(StoreImageAttachment(table, mondayImage->key, "Pic", "Seen", std::string("\xFF\xD8\0x", 4)));
    const NewEntry tuesday = AddEntryRecord(table, "Tuesday", kNow + 3);
    AddAttachmentRecord(table, tuesday.entryNumber, rkText);
    const NewEntry wednesday = AddEntryRecord(table, "Wednesday", kNow + 4);
    const auto wednesdayText = AddAttachmentRecord(table, wednesday.entryNumber, rkText);
    AddAttachmentRecord(table, wednesday.entryNumber, rkImage);
    table.MergeChanges();
    table.SetChangeLogging(true);

    ASSERT_TRUE(StoreRecordTitle(table, monday.key, "Monday, edited"));  // a new version beside the old
    ASSERT_TRUE(StoreRecordTitle(table, monday.key, "Monday, again"));   // the new version changed in place
    ASSERT_TRUE(StoreRecordTitle(table, tuesday.key, "Tuesday"));        // no change, nothing logged
    ASSERT_TRUE(DeleteRecord(table, mondayText->key));
    const auto inserted = AddAttachmentRecord(table, tuesday.entryNumber, rkImage);
    ASSERT_TRUE(StoreImageAttachment(table, inserted->key, "New", "Fresh", "jpeg"));
    const auto dropped = AddAttachmentRecord(table, tuesday.entryNumber, rkText);
    ASSERT_TRUE(DeleteRecord(table, dropped->key));  // an insert deleted again
    DeleteEntryRecords(table, monday.entryNumber);   // a modified entry and an ordinary picture
    table.StartInsert();                             // left mid-insert: stored before the delete
    table.StoreInt("Key", 99);
    table.StoreText("Title", "Pending");
    ASSERT_TRUE(DeleteRecord(table, 99));
    table.StartInsert();  // left mid-insert: stored before the edit
    table.StoreInt("Key", 98);
    table.StoreInt("eKey", wednesday.entryNumber);
    table.StoreText("Title", "Left behind");
    ASSERT_TRUE(StoreTextAttachment(table, wednesdayText->key, "Edited", "{\\rtf1 Wednesday}"));
    ASSERT_TRUE(ClearPassword(table));
    EXPECT_FALSE(DeleteRecord(table, 12345));
    EXPECT_FALSE(AddAttachmentRecord(table, 999, rkText));
    EXPECT_FALSE(StoreRecordTitle(table, 777, "x"));
    ExpectWrittenAsFixture(table, "records_logged.brd");

    // Read back with its pending changes, writes under a filter that hides
    // the records written, and two records sharing a key.
    DiaryTable reread;
    reread.ReadFromFile(test::TempPath("records_logged.brd"));
    reread.SetFilter("Type = 1");
    reread.SetFiltered(true);
    ASSERT_TRUE(StoreImageAttachment(reread, inserted->key, "Renamed", "Again", "jpeg2"));
    EXPECT_FALSE(reread.Filtered());  // a write leaves the table unfiltered, as it always has
    test::InsertRecord(
        reread,
        {.key = wednesday.key, .entry = wednesday.entryNumber, .type = rkText, .date = kNow + 5, .title = "Same key"});
    reread.StartInsert();  // a null key is no key 0
    reread.StoreText("Title", "Keyless");
    reread.PostRecord();
    ASSERT_TRUE(StoreRecordTitle(reread, wednesday.key, "First of two"));
    ASSERT_TRUE(DeleteRecord(reread, wednesday.key));
    ASSERT_TRUE(StoreRecordTitle(reread, wednesday.key, "Second of two"));
    EXPECT_FALSE(DeleteRecord(reread, 0));
    StorePasswordDigest(reread, "SECOND", kNow + 6);
    const auto late = AddAttachmentRecord(reread, tuesday.entryNumber, rkImage);
    ASSERT_TRUE(late);
    DeleteEntryRecords(reread, tuesday.entryNumber);
    ExpectWrittenAsFixture(reread, "records_reread.brd");

    // Logging off with nothing pending: each delete compacts the table.
    reread.MergeChanges();
    reread.SetChangeLogging(false);
    DeleteEntryRecords(reread, wednesday.entryNumber);
    ASSERT_TRUE(DeleteRecord(reread, 2));  // the password record, made anew below
    StorePasswordDigest(reread, "THIRD", kNow + 7);
    ASSERT_TRUE(StoreRecordTitle(reread, 1, "Last title"));
    ExpectWrittenAsFixture(reread, "records_compacted.brd");
}

TEST(DiaryRecords, QualityIsReadAsANumberWithinTheSlidersRange) {
    const struct {
        const char* stored;
        int quality;
    } cases[] = {{"100", 100}, {"30", 30},   {" 45 ", 45},   {"+7", 7},           {"0", 1}, {"-5", 1}, {"500", 100},
                 {"", 100},    {"abc", 100}, {"12abc", 100}, {"99999999999", 100}};
    for (const auto& c : cases) {
        DiaryTable table = NewDiary();
        {
            RecordSelection record(table, KindExpression(rkSettings));
            table.StartEdit();
            table.StoreText("Title", c.stored);
            table.PostRecord();
        }
        EXPECT_EQ(ReadJpegQuality(table), c.quality) << '"' << c.stored << '"';
    }
    DiaryTable table = NewDiary();
    StoreJpegQuality(table, 30);
    EXPECT_EQ(ReadJpegQuality(table), 30);
}

// A record whose Type is null is never the diary record, though a null Type
// reads as 0; the first Type 0 record in table order is.
TEST(DiaryRecords, DiaryRecordIsTheFirstWithTypeZeroNeverANullType) {
    DiaryTable table;
    table.OpenEmpty();
    table.StartInsert();
    table.StoreInt("Key", 7);
    table.StoreText("Title", "No type");
    table.PostRecord();
    test::Add(table, {8, 0, kNow, rkEntry, "An entry"});
    test::Add(table, {9, 0, kNow, rkDiary, "The diary"});
    test::Add(table, {10, 0, kNow, rkDiary, "A second diary record"});

    const auto slot = FindFixedRecord(table.Data(), rkDiary);
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, table.Data().order[2]);
    EXPECT_EQ(ReadFixedRecord(table, rkDiary)->title, "The diary");  // the window's reading agrees
    EXPECT_FALSE(table.Filtered());

    DiaryTable damaged;
    damaged.OpenEmpty();
    damaged.StartInsert();
    damaged.StoreInt("Key", 1);
    damaged.StoreText("Title", "No type");
    damaged.PostRecord();
    EXPECT_FALSE(FindFixedRecord(damaged.Data(), rkDiary));
    EXPECT_FALSE(ReadFixedRecord(damaged, rkDiary));
}

TEST(DiaryRecords, MissingFixedRecordsAreMadeWhole) {
    DiaryTable table;
    table.OpenEmpty();
    test::Add(table, {1, 0, kNow, rkDiary, "Only"});
    StoreJpegQuality(table, 55);
    StorePasswordDigest(table, "DIGEST", kNow);
    StoreDiaryDetails(table, "Renamed", "n");
    const auto settings = ReadFixedRecord(table, rkSettings);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->key, 2);
    EXPECT_EQ(settings->title, "55");
    EXPECT_EQ(ReadFixedRecord(table, rkPassword)->key, 3);
    EXPECT_EQ(ReadPasswordDigest(table), "DIGEST");
    EXPECT_EQ(ReadFixedRecord(table, rkDiary)->title, "Renamed");
    EXPECT_EQ(table.RecordCount(), 3);

    EXPECT_TRUE(ClearPassword(table));
    EXPECT_EQ(ReadPasswordDigest(table), "");
    DiaryTable bare;
    bare.OpenEmpty();
    EXPECT_FALSE(ClearPassword(bare));
    EXPECT_EQ(ReadJpegQuality(bare), 100);
}

}  // namespace
}  // namespace dovrel
