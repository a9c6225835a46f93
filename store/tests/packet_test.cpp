/*
 * Pins down the packet format that EncodePacket writes and that DecodePacket, DecodePacketStream
 * and DiaryTable's file readers read. A plain table without change logging writes a 169-byte
 * header with its rows straight after it. With logging on, a CHANGE_LOG attribute holding row
 * triples lengthens the header, and the two bytes at 22 and 23 give the offset where the rows
 * begin. The tests compare worked bytes, round-trip through files with and without pending
 * changes, and patch or cut files to check refusal with BadFileError. They also bound memory for
 * files of empty rows and check that values read stay right after the file, the edits and the
 * table change.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#include "store/errors.h"
#include "store/packet.h"
#include "store/record_view.h"
#include "test_support.h"

namespace dovrel {
namespace {

using test::Bytes;
using test::Hex;

// The first 169 bytes of a diary file without pending changes, with a row
// count of 0.
const std::string kEmptyDiary = Bytes(
    "96 19 E0 BD 01 00 00 00 18 00 00 00 07 00 00 00"
    "00 00 03 00 00 00 A9 00 03 4B 65 79 04 00 01 00"
    "00 00 00 00 04 65 4B 65 79 04 00 01 00 00 00 00"
    "00 04 44 61 74 65 08 00 08 00 00 00 00 00 04 54"
    "79 70 65 02 00 01 00 00 00 00 00 05 54 69 74 6C"
    "65 01 00 49 00 00 00 01 00 05 57 49 44 54 48 02"
    "00 02 00 64 00 0B 44 65 73 63 72 69 70 74 69 6F"
    "6E 02 00 49 00 00 00 01 00 05 57 49 44 54 48 02"
    "00 02 00 00 04 04 44 61 74 61 04 00 4B 00 00 00"
    "01 00 07 53 55 42 54 59 50 45 02 00 49 00 07 00"
    "42 69 6E 61 72 79 00 00 00");

// With change logging off, records are written as plain rows with no change log, so the rows
// follow the 169-byte header directly.
DiaryTable PlainTable() {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    return table;
}

TEST(Packet, EmptyTableIsTheFixedHeader) {
    DiaryTable table = PlainTable();
    // Guards the offset 169 that the later tests use to find the first row.
    ASSERT_EQ(kEmptyDiary.size(), 169u);
    EXPECT_EQ(Hex(EncodePacket(table.Data())), Hex(kEmptyDiary));

    const TableData back = DecodePacket(kEmptyDiary);
    // Column 4 is the title column with a width of 100, and column 5 is the description column
    // with a width of 1024; the width comes from the WIDTH attribute of each text column.
    EXPECT_EQ(back.columns.size(), 7u);
    EXPECT_TRUE(back.order.empty());
    EXPECT_EQ(back.columns[4].width, 100);
    EXPECT_EQ(back.columns[5].width, 1024);
}

// Each case fills a fresh plain table with a single record and compares everything after the
// 169-byte header with the worked row.
TEST(Packet, WorkedRowsAreByteExact) {
    struct Case {
        const char* what;
        std::function<void(DiaryTable&)> store;
        const char* rowHex;
    };
    const std::string longTitle(100, 'T');
    const std::string longDescription(1024, 'D');
    const Case cases[] = {
        {"settings record",
         [](DiaryTable& t) {
             test::Add(t, {3, 0, 37787.5, rkSettings, "100"});
         },
         "00 | 04 14 | 03 00 00 00 | 00 00 9D 54 71 BC CC 42 | FE FF | 03 31 30 30"},
        {"empty password title, date zero",
         [](DiaryTable& t) {
             test::Add(t, {2, 0, 0.0, rkPassword, ""});
         },
         "00 | 04 14 | 02 00 00 00 | 00 00 2C 84 5D 40 CB 42 | FF FF | 01 00"},
        {"null title and a picture",
         [](DiaryTable& t) {
             t.StartInsert();
             t.StoreInt("Key", 5);
             t.StoreInt("eKey", 1);
             t.StoreInt("Type", rkImage);
             t.StoreBytes("Data", std::string("\xFF\xD8\0\xFF", 4));
             t.PostRecord();
         },
         "00 | 10 05 | 05 00 00 00 | 01 00 00 00 | 03 00 | 04 00 00 00 FF D8 00 FF"},
        {"empty data is null",
         [](DiaryTable& t) {
             t.StartInsert();
             t.StoreInt("Key", 6);
             t.StoreBytes("Data", "");
             t.PostRecord();
         },
         "00 | 54 15 | 06 00 00 00"},
    };
    for (const Case& c : cases) {
        DiaryTable table = PlainTable();
        c.store(table);
        const std::string bytes = EncodePacket(table.Data());
        ASSERT_GT(bytes.size(), 169u) << c.what;
        EXPECT_EQ(Hex(bytes.substr(169)), Hex(Bytes(c.rowHex))) << c.what;
        // Byte 14 begins the row count, which must be 1 for a table of one record.
        EXPECT_EQ(bytes[14], 1) << c.what;
    }

    // A record with only Title and Description set: the longest title and description the widths
    // allow.
    DiaryTable table = PlainTable();
    table.StartInsert();
    table.StoreText("Title", longTitle);
    table.StoreText("Description", longDescription);
    table.PostRecord();
    const std::string bytes = EncodePacket(table.Data());
    // state, status (Key, eKey, Date, Type and Data null), title, description
    EXPECT_EQ(Hex(bytes.substr(169, 4)), "00 55 10 64");
    // Byte 169 is the state, 170 and 171 are the null bits, 172 is the title length 0x64 (100),
    // and 173 to 272 are the title. At 273, the description's length follows as two little-endian
    // bytes, 00 04, which is 1024.
    EXPECT_EQ(Hex(bytes.substr(173 + 100, 2)), "00 04");
}

// Compares records by position. Nullness is checked beside each value, so a null field and a
// stored value that reads the same are told apart.
void ExpectSameRecords(DiaryTable& a, DiaryTable& b) {
    ASSERT_EQ(a.RecordCount(), b.RecordCount());
    for (int i = 1; i <= a.RecordCount(); ++i) {
        a.GoToRecord(i);
        b.GoToRecord(i);
        for (const char* field : {"Key", "eKey", "Type"}) {
            EXPECT_EQ(a.IsNull(field), b.IsNull(field)) << field << " of record " << i;
            EXPECT_EQ(a.ReadInt(field), b.ReadInt(field)) << field << " of record " << i;
        }
        EXPECT_EQ(a.ReadDateTime("Date"), b.ReadDateTime("Date"));
        EXPECT_EQ(a.IsNull("Title"), b.IsNull("Title"));
        EXPECT_EQ(a.ReadText("Title"), b.ReadText("Title"));
        EXPECT_EQ(a.ReadText("Description"), b.ReadText("Description"));
        EXPECT_EQ(a.ReadBytes("Data"), b.ReadBytes("Data"));
    }
}

// A mix that the format must keep: a CRLF line break, a byte above 0x7F, binary data with zero
// bytes (hence the explicit length of 12), and a title of exactly the 100-character width.
void FillSample(DiaryTable& table) {
    test::AddFixedRecords(table);
    test::Add(table, {4, 1, 37788.25, rkEntry, "First day"});
    table.StartInsert();
    table.StoreInt("Key", 5);
    table.StoreInt("eKey", 1);
    table.StoreDateTime("Date", 37788.25);
    table.StoreInt("Type", rkImage);
    table.StoreText("Title", "Enter Title");
    table.StoreText("Description", "Line one\r\nLine two \xE9");
    table.StoreBytes("Data", std::string("\0\1\2\3 binary\0", 12));
    table.PostRecord();
    test::Add(table, {6, 2, 37790.999, rkEntry, std::string(100, 'x')});
}

TEST(Packet, RoundTripsWithAndWithoutPendingChanges) {
    // Both the plain file and a file with a change log must read back to the same records and
    // re-encode to the same bytes.
    for (const bool logging : {false, true}) {
        DiaryTable table;
        table.OpenEmpty();
        table.SetChangeLogging(logging);
        FillSample(table);
        // MergeChanges first turns the inserted records into stored ones, so the later edit and
        // deletion are logged as changes to stored records. That gives a pending count of 2.
        if (logging) {
            // A change to a stored record and a deletion, besides insertions.
            table.MergeChanges();
            table.SetFiltered(true);
            table.SetFilter("Key = 4");
            table.StartEdit();
            table.StoreText("Title", "Renamed");
            table.PostRecord();
            table.SetFilter("Key = 6");
            table.DeleteCurrent();
            table.SetFiltered(false);
            EXPECT_EQ(table.PendingChangeCount(), 2);
        }
        // Separate names keep the two runs from reading each other's file.
        const std::string path = test::TempPath(logging ? "pending.brd" : "plain.brd");
        table.WriteToFile(path);

        DiaryTable back;
        back.ReadFromFile(path);
        EXPECT_EQ(back.PendingChangeCount(), table.PendingChangeCount());
        ExpectSameRecords(table, back);
        // Written again, the bytes are the same.
        EXPECT_EQ(EncodePacket(back.Data()), EncodePacket(table.Data()));
    }
}

// The record is added with logging off and logging is switched on afterwards, so the single title
// edit is the only pending change.
TEST(Packet, ModifiedRowsMarkUnchangedColumns) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    test::Add(table, {4, 1, 37788.25, rkEntry, "Old"});
    table.SetChangeLogging(true);
    table.SetFiltered(true);
    table.SetFilter("Key = 4");
    table.StartEdit();
    table.StoreText("Title", "New");
    table.PostRecord();
    table.SetFiltered(false);

    const std::string bytes = EncodePacket(table.Data());
    // One change (row 2, previous row 1, modified): the attribute follows.
    EXPECT_EQ(bytes[0x12], 3);
    // 167 + 21 bytes of attribute header end at 188, and one triple of three 4-byte integers takes
    // 12 more, so the rows begin at 200.
    const std::size_t rows = 188 + 12;
    EXPECT_EQ(Hex(bytes.substr(167, 21 + 12)),
              Hex(Bytes("01 00 0A 43 48 41 4E 47 45 5F 4C 4F 47 04 00 82 00 03 00 00 00"
                        "02 00 00 00 01 00 00 00 08 00 00 00")));
    // Bytes 22 and 23, read little-endian, must give that offset of 200.
    EXPECT_EQ(static_cast<unsigned char>(bytes[22]) | (static_cast<unsigned char>(bytes[23]) << 8), rows);
    // Row 1: the old version, state 1, every value written.
    // Row 2: state 8; Key, eKey, Date and Type unchanged, Description and
    // Data null, the new title written.
    const std::string row2 = Bytes("08 | AA 14 | 03 4E 65 77");
    // The modified row is the last thing in the packet.
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - row2.size())), Hex(row2));

    DiaryTable back;
    // The lambda writes the file first and passes its path to ReadFromFile.
    back.ReadFromFile([&] {
        const std::string path = test::TempPath("modified.brd");
        table.WriteToFile(path);
        return path;
    }());
    // The old and the new version of the edited record read back as a single record with the new
    // title and the unchanged Key and Date.
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.ReadText("Title"), "New");
    EXPECT_EQ(back.ReadInt("Key"), 4);
    EXPECT_EQ(back.ReadDateTime("Date"), 37788.25);
}

TEST(Packet, NewDiaryIsWrittenAsPendingInsertions) {
    // Change logging is left at its default here, and every added record is then written as a
    // pending insertion.
    DiaryTable table;
    table.OpenEmpty();
    test::AddFixedRecords(table);
    const std::string bytes = EncodePacket(table.Data());
    // Count 1, "CHANGE_LOG", nine elements: (1,0,4) (2,0,4) (3,0,4).
    EXPECT_EQ(Hex(bytes.substr(167, 2)), "01 00");
    // Three triples make nine elements, 36 bytes from 188, so the rows begin at 224, which still
    // fits in the single byte compared at 22.
    EXPECT_EQ(Hex(bytes.substr(184, 4)), "09 00 00 00");
    EXPECT_EQ(Hex(bytes.substr(188, 12)), "01 00 00 00 00 00 00 00 04 00 00 00");
    EXPECT_EQ(bytes[22], static_cast<char>(188 + 36));
    EXPECT_EQ(bytes[188 + 36], 4);  // first row: state 4

    DiaryTable back;
    const std::string path = test::TempPath("new.brd");
    table.WriteToFile(path);
    back.ReadFromFile(path);
    EXPECT_EQ(back.PendingChangeCount(), 3);
    EXPECT_EQ(back.RecordCount(), 3);
    // After merging, the header matches the empty diary except bytes 14 to 17, which hold the row
    // count of 3, and the first row's state is 0, as in a plain table.
    back.MergeChanges();
    const std::string merged = EncodePacket(back.Data());
    EXPECT_EQ(merged.substr(0, 14), kEmptyDiary.substr(0, 14));
    EXPECT_EQ(merged.substr(18, 151), kEmptyDiary.substr(18, 151));
    EXPECT_EQ(merged[169], 0);
}

TEST(Packet, LongChangeLogDropsTheMetadataSize) {
    DiaryTable table;
    table.OpenEmpty();
    // 6000 insertions give 18000 elements, or 72000 bytes of triples. The rows would begin at 188
    // + 72000 = 72188, which does not fit in the two bytes at 22 and 23, so those bytes are
    // written as zero. The decoder must still find all 6000 rows and changes.
    for (int key = 1; key <= 6000; ++key) test::Add(table, {key, 1, 37787.5, rkEntry, "e"});
    const std::string bytes = EncodePacket(table.Data());
    EXPECT_EQ(Hex(bytes.substr(18, 6)), "01 00 00 00 00 00");
    const TableData back = DecodePacket(bytes);
    EXPECT_EQ(back.order.size(), 6000u);
    EXPECT_EQ(back.changes.size(), 6000u);
}

TEST(Packet, RejectsDamagedFiles) {
    DiaryTable table = PlainTable();
    FillSample(table);
    const std::string good = EncodePacket(table.Data());
    ASSERT_NO_THROW(DecodePacket(good));

    // Replaces bytes in a copy at a given offset, leaving its length unchanged unless the patch
    // runs past the end.
    const auto patched = [&](std::size_t at, std::string_view bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // A text column whose WIDTH attribute is renamed.
    std::string noWidth = good;
    // The first "WIDTH" in the packet belongs to the title column, so that column loses its width
    // attribute.
    noWidth.replace(noWidth.find("WIDTH"), 5, "WIDTX");
    // A title of 101 characters where 100 are allowed; 100 and a final zero
    // byte are fine.
    const auto titleOf = [&](std::string_view title) {
        DiaryTable t = PlainTable();
        test::Add(t, {1, 0, 1.0, rkDiary, "x"});
        std::string bytes = EncodePacket(t.Data());
        bytes.replace(bytes.size() - 2, 2, std::string(1, static_cast<char>(title.size())) + std::string(title));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    // Major version 3 is still read, but 4 is not. A different signature is accepted with any
    // version, and packet flags must be nonzero. The "data length past the end" case finds the
    // 12-byte data length of FillSample's binary value, followed by its first two bytes, and sets
    // it to 0x7FFFFFFF.
    const Case cases[] = {
        {"empty file", "", false},
        {"wrong signature", patched(0, "\x96\x19\xE0\xBC"), false},
        {"major version 4", patched(4, std::string("\x04\x00", 2)), false},
        {"major version 3", patched(4, std::string("\x03\x00", 2)), true},
        {"other signature, any version", patched(0, std::string("\xCD\xAB\x00\x00\x09\x00", 6)), true},
        {"packet flags 0", patched(18, std::string(4, '\0')), false},
        {"packet flags 1", patched(18, std::string("\x01\0\0\0", 4)), true},
        {"no columns", patched(12, std::string(2, '\0')), false},
        {"header size past the end", patched(8, "\xFF\xFF\xFF\x7F"), false},
        {"row count past the end", patched(14, std::string("\x07\0\0\0", 4)), false},
        {"huge row count", patched(14, "\xFF\xFF\xFF\xFF"), false},
        {"text column without width", noWidth, false},
        {"title of 100 characters", titleOf(std::string(100, 'a')), true},
        {"title of 100 characters and a zero", titleOf(std::string(100, 'a') + '\0'), true},
        {"title of 101 characters", titleOf(std::string(101, 'a')), false},
        {"data length past the end", patched(good.find(std::string("\x0C\0\0\0\0\1", 6)), "\xFF\xFF\xFF\x7F"), false},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(DecodePacket(c.bytes)) << c.what;
        } else {
            EXPECT_THROW(DecodePacket(c.bytes), BadFileError) << c.what;
        }
    }
    // A file cut anywhere before its end is rejected.
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_THROW(DecodePacket(std::string_view(good).substr(0, size)), BadFileError) << "cut at " << size;
    }
}

TEST(Packet, RejectsBadChangeLogs) {
    DiaryTable table;
    table.OpenEmpty();
    test::AddFixedRecords(table);
    // A table with change logging on, so the packet holds a change log with three triples starting
    // at byte 188.
    const std::string good = EncodePacket(table.Data());
    ASSERT_NO_THROW(DecodePacket(good));
    const auto patched = [&](std::size_t at, std::string_view bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    EXPECT_THROW(DecodePacket(patched(188, std::string("\x09\0\0\0", 4))), BadFileError);  // row 9 of 3
    EXPECT_THROW(DecodePacket(patched(188, std::string("\0\0\0\0", 4))), BadFileError);    // row 0
    EXPECT_THROW(DecodePacket(patched(184, std::string("\x02\0\0\0", 4))), BadFileError);  // no triple
    EXPECT_THROW(DecodePacket(patched(180, "\x49")), BadFileError);                        // not integers
}

}  // namespace
}  // namespace dovrel

namespace dovrel {
namespace {

// A file of nothing but empty rows: three bytes each on disk, far more in
// memory. Reading it stays within three times its size plus a little.
TEST(PacketLimits, EmptyRowsCannotMultiplyTheirSizeInMemory) {
    // The title is stored and then set to null, so the posted record has every field null and
    // encodes as a bare 3-byte row.
    DiaryTable one;
    one.OpenEmpty();
    one.SetChangeLogging(false);
    one.StartInsert();
    one.StoreText("Title", "");
    one.StoreNull("Title");
    one.PostRecord();
    std::string file = EncodePacket(one.Data());
    constexpr std::size_t kRowBytes = 3;  // state byte and two bytes of null bits
    const std::string row = file.substr(file.size() - kRowBytes);
    const std::string head = file.substr(0, file.size() - kRowBytes);
    // Writes the wanted row count little-endian into bytes 14 to 17 and appends that many copies
    // of the empty row to the header.
    const auto crafted = [&](std::uint32_t rows) {
        std::string bytes = head;
        for (int i = 0; i < 4; ++i) bytes[14 + i] = static_cast<char>((rows >> (8 * i)) & 0xFF);
        bytes.reserve(bytes.size() + rows * kRowBytes);
        for (std::uint32_t i = 0; i < rows; ++i) bytes += row;
        return bytes;
    };

    DiaryTable small;
    // 200000 rows make 600000 bytes and are accepted.
    small.ReadFromBytes(crafted(200000));
    EXPECT_EQ(small.RecordCount(), 200000);

    // 4000000 rows make 12 MB on disk and must be refused with this message before so many records
    // are built.
    const std::string big = crafted(4000000);
    DiaryTable table;
    try {
        table.ReadFromBytes(big);
        FAIL() << "a file of 4,000,000 empty rows was read";
    } catch (const BadFileError& e) {
        EXPECT_STREQ(e.what(), "Not a valid diary file: the file holds more records than its size allows");
    }
}

}  // namespace
}  // namespace dovrel

namespace dovrel {
namespace {

// Bytes that differ from value to value, so a value read from the wrong
// place shows.
std::string Pattern(std::size_t size, unsigned seed) {
    // Each byte is the top 8 bits of a linear congruential step started from the seed. The same
    // seed always gives the same bytes, so expected values can be rebuilt later.
    std::string out(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return out;
}

// A diary of some 18 MB: many small values between large ones, the large
// ones bigger than a read or a write takes at once.
DiaryTable MixedDiary() {
    DiaryTable table = PlainTable();
    test::AddFixedRecords(table);
    // Sizes on either side of 4096 and of 1 MiB, plus 5 << 19, which is 2.5 MiB.
    const std::size_t large[] = {4095, 4096, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, 5u << 19};
    int key = 4;
    for (unsigned i = 0; i < 3000; ++i) {
        std::optional<std::string> data;
        // i % 500 == 7 holds for i = 7, 507, and so on up to 2507, which gives six large values,
        // one of each size, since i / 500 runs from 0 to 5. Otherwise, every third record gets 1
        // to 200 bytes, and the rest have null data.
        if (i % 500 == 7) data = Pattern(large[(i / 500) % std::size(large)], i);
        else if (i % 3 == 0) data = Pattern(1 + i % 200, i);
        test::InsertRecord(table,
                           {.key = key++,
                            .entry = i / 3 + 1,
                            .type = i % 3 == 0 ? rkEntry : rkText,
                            .date = 38000.0 + i,
                            .title = "Title " + std::to_string(i),
                            .description = i % 7 == 0 ? std::optional<std::string>(Pattern(1024, i)) : std::nullopt,
                            .data = data});
    }
    // Enough for a file read in two halves.
    test::InsertRecord(table, {.key = key, .entry = 1, .type = rkImage, .data = Pattern(12u << 20, 99)});
    return table;
}

// The packet read back from a file, from a stream (as an encrypted diary's
// reader gives it) and from memory is the packet written, value for value.
TEST(PacketStorage, EveryWayOfReadingKeepsEveryValue) {
    DiaryTable table = MixedDiary();
    const std::string path = test::TempPath("mixed.brd");
    table.WriteToFile(path);
    const std::string packet = EncodePacket(table.Data());
    ASSERT_GT(packet.size(), 16u << 20);

    // Feeds the packet through a pipe in pieces of at most 50000 bytes, so DecodePacketStream
    // meets short reads. The writer runs on its own thread because a pipe holds far less than 16
    // MiB, and writing it all first would block. The writer closes its end, and the reader's end
    // is closed after the join.
    const auto fromStream = [&packet] {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        std::thread writer([&packet, fd = ends[1]] {
            std::string_view rest = packet;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd, rest.data(), std::min<std::size_t>(rest.size(), 50000));
                if (n <= 0) break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
        TableData data = DecodePacketStream(ends[0], packet.size());
        writer.join();
        ::close(ends[0]);
        return data;
    };
    const auto fromFile = [&path] {
        DiaryTable back;
        back.ReadFromFile(path);
        return back.Data();
    };
    struct Case {
        const char* what;
        std::function<TableData()> read;
    };
    const Case cases[] = {
        {"file", fromFile},
        {"stream", fromStream},
        {"memory", [&packet] { return DecodePacket(packet); }},
    };
    for (const Case& c : cases) {
        const TableData back = c.read();
        ASSERT_EQ(back.order.size(), table.Data().order.size()) << c.what;
        for (std::size_t i = 0; i < back.order.size(); ++i) {
            // Columns 4 to 6 hold the title, description and data values.
            for (std::size_t column = 4; column < 7; ++column) {
                ASSERT_EQ(back.Bytes(back.order[i], column), table.Data().Bytes(table.Data().order[i], column))
                    << c.what << ": record " << i << ", column " << column;
            }
        }
        // A plain bool check, so a mismatch does not print two 16 MiB strings.
        EXPECT_TRUE(EncodePacket(back) == packet) << c.what;
    }
    std::remove(path.c_str());
}

// Values read from a file stay right whatever happens to the file and the
// table afterwards: the file replaced, records changed, deleted and merged,
// the table's data copied and the table closed.
TEST(PacketStorage, ValuesOutliveTheFileTheEditsAndTheTable) {
    const std::string path = test::TempPath("outlive.brd");
    DiaryTable source = PlainTable();
    test::AddFixedRecords(source);
    for (int i = 0; i < 4; ++i) {
        test::InsertRecord(source, {.key = 4 + i,
                                    .entry = 1,
                                    .type = rkImage,
                                    .title = "Picture " + std::to_string(i),
                                    .data = Pattern(1u << 20, static_cast<unsigned>(i))});
    }
    source.WriteToFile(path);

    // Once the table has read the file, the file is overwritten with another diary and its .bak
    // removed. Any value still tied to the file would then read wrong.
    DiaryTable table;
    table.ReadFromFile(path);
    DiaryTable other = PlainTable();
    test::AddFixedRecords(other);
    other.WriteToFile(path);
    std::remove((path + ".bak").c_str());

    table.SetFiltered(true);
    table.SetFilter("Key = 5");
    table.StartEdit();
    table.StoreBytes("Data", "changed");
    table.PostRecord();
    table.SetFilter("Key = 6");
    table.DeleteCurrent();
    table.SetFiltered(false);
    // Key 5 now holds "changed", key 6 is deleted, and keys 4 and 7 keep their original pictures,
    // rebuilt here from the same seeds.
    table.MergeChanges();

    const std::map<std::int64_t, std::string> expected = {
        {4, Pattern(1u << 20, 0)}, {5, "changed"}, {7, Pattern(1u << 20, 3)}};
    const auto check = [&](const TableData& data, const char* when) {
        // Reads every record in order through RecordView and gathers only the pictures, keyed by
        // their Key.
        const DiaryFields fields = DiaryFields::Of(data);
        std::map<std::int64_t, std::string> found;
        for (const std::uint32_t slot : data.order) {
            const RecordView record(data, fields, slot);
            if (record.Type() == rkImage) found[record.Key()] = std::string(record.Data());
        }
        EXPECT_TRUE(found == expected) << when;
    };
    check(table.Data(), "after the edits");
    // The copy is taken before Close, so its values must stay right after the table is closed.
    const TableData copy = table.Data();
    table.Close();
    check(copy, "in a copy, the table closed");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace dovrel
