/*
 * Tests for dovrel-cli add-image and for the lock that every writing command honours, each run as
 * a separate process through RunCli on diaries in TMPDIR. WriteDiary builds a fixture holding an
 * entry at Key 4 and its text at Key 5, at JPEG quality 50; the tests then read records back or
 * compare file bytes to see what the command stored, or that it left the file untouched. Photo
 * makes deterministic JPEGs, and WriteLock writes the lock file that a running Dovrel leaves. The
 * pipe test holds the command in mid-run with a FIFO while another diary replaces the file.
 */
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "cli/tests/cli_runner.h"
#include "imaging/jpeg.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/file_identity.h"
#include "store/tests/record_builder.h"

namespace dovrel {
namespace {

// Records get this date, and every added image is expected to carry it unchanged.
constexpr double kEntryDate = 45500.25;

// A diary at quality 50 with one entry (Key 4, entry number 7) holding a
// text attachment.
void WriteDiary(const std::string& path) {
    DiaryTable table;
    CreateDiaryRecords(table, "Photos", "", 45000.0);
    StoreJpegQuality(table, 50);
    // With change logging off, the records go straight into the table; merging before the write
    // leaves the file with no pending changes.
    table.SetChangeLogging(false);
    test::InsertRecord(table, {.key = 4, .entry = 7, .type = rkEntry, .date = kEntryDate, .title = "Trip"});
    test::InsertRecord(table, {.key = 5, .entry = 7, .type = rkText, .date = kEntryDate, .title = "Notes"});
    table.MergeChanges();
    table.WriteToFile(path);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Photo(int width, int height) {
    imaging::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height * 3);
    // The pattern i * 7 % 251 makes the image deterministic and non-uniform; every value fits in a
    // byte.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 7 % 251);
    return imaging::EncodeJpeg(image, 95);
}

// Single quotes keep a path with spaces as one shell argument.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(CliAddImage, AddsOneAttachmentPerFileAsTheImagePageWould) {
    const std::string diary = Temp("photos.brd");
    WriteDiary(diary);
    const std::string first = Temp("harbour.jpg");
    const std::string second = Temp("Caf\xC3\xA9 \xE2\x82\xAC.view.jpeg");
    // A picture from the test data whose orientation tag requires a turn; the stored image is
    // expected to be upright, with its width equal to the file's height.
    const std::string turned = std::string(IMAGING_TEST_DATA_DIR) + "/orient6.jpg";
    WriteAll(first, Photo(40, 30));
    WriteAll(second, Photo(16, 16));

    // Three files in one call are expected to become Keys 6, 7 and 8 in argument order, after the
    // existing Key 5.
    const Result result = RunCli("add-image " + diary + " 4 " + first + " " + Quoted(second) + " " + turned);
    ASSERT_EQ(result.status, 0) << result.out;

    DiaryTable table;
    table.ReadFromFile(diary);
    EXPECT_EQ(table.PendingChangeCount(), 0);
    const struct {
        std::int64_t key;
        std::string title;
        std::string file;
    } expected[] = {{6, "harbour", first}, {7, "Caf\xE9 \x80.view", second}, {8, "orient6", turned}};
    for (const auto& want : expected) {
        const auto record = ReadRecord(table, want.key);
        ASSERT_TRUE(record) << want.key;
        EXPECT_EQ(record->kind, rkImage);
        EXPECT_EQ(record->entryNumber, 7);
        EXPECT_DOUBLE_EQ(record->date, kEntryDate);
        EXPECT_EQ(record->title, want.title);
        EXPECT_EQ(record->description, kNewImageDescription);
        // The stored data must equal the file re-encoded upright at the diary's quality of 50, not
        // the file as it was given.
        EXPECT_EQ(record->data, imaging::ReencodeUpright(ReadAll(want.file), 50));
    }
    EXPECT_EQ(imaging::ReadExifOrientation(ReadRecord(table, 8)->data), 1);
    const imaging::JpegInfo upright = imaging::ReadJpegHeader(ReadRecord(table, 8)->data);
    const imaging::JpegInfo stored = imaging::ReadJpegHeader(ReadAll(turned));
    EXPECT_EQ(upright.width, stored.height);
    // No ninth record exists, so exactly one record was added per file.
    EXPECT_FALSE(ReadRecord(table, 9));
}

// A diary another program replaces while the command runs (here while it
// waits for a picture from a pipe) is never written over.
TEST(CliAddImage, NeverOverwritesADiaryChangedWhileItRan) {
    const std::string diary = Temp("synced.brd");
    WriteDiary(diary);
    const std::string pipe = Temp("camera.jpg");
    ::unlink(pipe.c_str());
    // A FIFO stands in for the picture, so the command blocks while it reads it and the diary can
    // be replaced in the meantime.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Result result;
    // The command runs in a thread because opening the pipe for writing blocks until the command
    // opens it; standard error is captured instead of standard output.
    std::thread command([&] { result = RunCli("add-image " + diary + " 4 " + pipe, "2>&1 >/dev/null"); });
    {
        // Opening the pipe waits until the command has read the diary and
        // opens it too.
        std::ofstream camera(pipe, std::ios::binary);
        const std::string other = Temp("synced.other");
        WriteDiary(other);
        DiaryTable theirs;
        theirs.ReadFromFile(other);
        StoreJpegQuality(theirs, 80);
        theirs.MergeChanges();
        theirs.WriteToFile(other);
        // The rename replaces the diary with another file whose quality is 80, so the command's
        // stamp no longer matches.
        ASSERT_EQ(std::rename(other.c_str(), diary.c_str()), 0);
        // The picture is written and the stream is closed at the end of the block, which lets the
        // command go on to its check before writing.
        camera << Photo(8, 8);
    }
    command.join();
    const std::string theirs = ReadAll(diary);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(diary + ": " + kChangedElsewhere), std::string::npos) << result.out;
    // The file is expected to be byte for byte the replacement, which still has quality 80 and no
    // Key 6.
    EXPECT_EQ(ReadAll(diary), theirs);
    DiaryTable table;
    table.ReadFromFile(diary);
    EXPECT_FALSE(ReadRecord(table, 6));
    EXPECT_EQ(ReadJpegQuality(table), 80);
    ::unlink(pipe.c_str());

    // Unchanged, the same command goes through.
    WriteAll(pipe, Photo(8, 8));
    EXPECT_EQ(RunCli("add-image " + diary + " 4 " + pipe).status, 0);
}

#ifdef DOVREL_CLI_PICTURES
// Other formats are stored as the Image page stores them: decoded by Qt,
// transparency laid on white, encoded at the diary's quality.
TEST(CliAddImage, TakesEveryPictureFormatQtReads) {
    const std::string diary = Temp("formats.brd");
    WriteDiary(diary);
    const std::string data = IMAGING_TEST_DATA_DIR;
    const std::string files[] = {data + "/not_a_jpeg.jpg", data + "/half_transparent.gif"};
    const Result result = RunCli("add-image " + diary + " 4 " + files[0] + " " + files[1]);
    ASSERT_EQ(result.status, 0) << result.out;
    DiaryTable table;
    table.ReadFromFile(diary);
    const struct {
        std::int64_t key;
        int width, height;
        std::string title;
    } expected[] = {{6, 64, 32, "not_a_jpeg"}, {7, 40, 30, "half_transparent"}};
    for (const auto& want : expected) {
        const auto record = ReadRecord(table, want.key);
        ASSERT_TRUE(record) << want.key;
        EXPECT_EQ(record->title, want.title);
        const imaging::RgbImage picture = imaging::DecodeJpeg(record->data);
        EXPECT_EQ(picture.width, want.width) << want.title;
        EXPECT_EQ(picture.height, want.height) << want.title;
    }
    // The GIF's transparent right half lies on white, its left half is blue.
    const imaging::RgbImage gif = imaging::DecodeJpeg(ReadRecord(table, 7)->data);
    // Pixel offset is (row 15 × width 40 + column) × 3 RGB bytes; column 35 lies in the right half
    // and column 5 in the left. The loose bounds allow for JPEG loss.
    const std::uint8_t* right = &gif.pixels[(15 * 40 + 35) * 3];
    const std::uint8_t* left = &gif.pixels[(15 * 40 + 5) * 3];
    EXPECT_GT(right[0], 240);
    EXPECT_GT(right[2], 240);
    EXPECT_LT(left[0], 80);
    EXPECT_GT(left[2], 150);
}
#endif

TEST(CliAddImage, RefusesAndLeavesTheDiaryUnchanged) {
    const std::string diary = Temp("refused.brd");
    WriteDiary(diary);
    const std::string good = Temp("good.jpg");
    const std::string bad = Temp("bad.jpg");
    WriteAll(good, Photo(8, 8));
    WriteAll(bad, "not a picture");
    const std::string scans = std::string(IMAGING_TEST_DATA_DIR) + "/scans101.jpg";
    const std::string before = ReadAll(diary);
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"4 " + good + " " + bad, "'" + bad + "' is not a picture Dovrel can read."},
        {"4 " + good + " " + scans, "scans101.jpg: Picture refused: the JPEG stream has more than 100 scans"},
        {"99 " + good, "no entry with Key 99"},
        {"5 " + good, "no entry with Key 5"},
        {"4 " + Temp("missing.jpg"), "missing.jpg: cannot be read"},
    };
    // Every refusal must exit with status 1, print its message and leave the diary's bytes exactly
    // as they were.
    for (const auto& c : cases) {
        const Result result = RunCli("add-image " + diary + " " + c.arguments, "2>&1 >/dev/null");
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_EQ(ReadAll(diary), before) << c.arguments;
    }
    // A missing file argument or a key that is not a number is a usage error with status 2.
    EXPECT_EQ(RunCli("add-image " + diary + " 4").status, 2);
    EXPECT_EQ(RunCli("add-image " + diary + " four " + good).status, 2);

    // A folder the diary cannot be written into.
    if (::geteuid() != 0) {
        const std::string folder = Temp("locked");
        ::mkdir(folder.c_str(), 0755);
        const std::string locked = folder + "/d.brd";
        WriteDiary(locked);
        ::chmod(folder.c_str(), 0555);
        const Result result = RunCli("add-image " + locked + " 4 " + good, "2>&1 >/dev/null");
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("d.brd"), std::string::npos) << result.out;
    }
}

// A lock file as a running Dovrel leaves it beside the diary it has open:
// its process number, program and machine, one a line.
void WriteLock(const std::string& diary, long pid) {
    const std::size_t slash = diary.rfind('/');
    // The lock lies beside the diary as a dotted name, so "/tmp/d.brd" gives "/tmp/.d.brd.lock";
    // without a slash, rfind returns npos, npos + 1 wraps to 0 and the lock is ".d.brd.lock".
    const std::string lock = diary.substr(0, slash + 1) + "." + diary.substr(slash + 1) + ".lock";
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    char exe[4096] = {};
    // readlink does not end the name with a null, so the returned length is used; on failure, -1
    // gives an empty program line.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::ofstream(lock, std::ios::trunc) << pid << "\n"
                                         << std::string(exe, length > 0 ? length : 0) << "\n"
                                         << host << "\n";
}

// Every command that writes a diary leaves one that Dovrel has open alone;
// a lock left by a Dovrel that has ended is taken over.
TEST(CliLock, WritingCommandsLeaveADiaryOpenInDovrelAlone) {
    const std::string diary = Temp("locked.brd");
    const std::string jpeg = Temp("locked.jpg");
    WriteDiary(diary);
    WriteAll(jpeg, Photo(16, 16));
    const std::string passphrase = Temp("locked-passphrase");
    std::ofstream(passphrase) << "gulls over the harbour\n";
    const std::string before = ReadAll(diary);
    const auto bytes = [&diary] { return ReadAll(diary); };

    // The test's own process number belongs to a live process, so this lock counts as held.
    WriteLock(diary, ::getpid());
    const struct {
        std::string command;
        std::string arguments;
    } writers[] = {
        {"add-image", diary + " 4 " + jpeg},
        {"resave", diary + " " + diary},
        {"encrypt", diary + " --password-file " + passphrase},
        {"decrypt", diary + " --password-file " + passphrase},
    };
    for (const auto& writer : writers) {
        const Result refused = RunCli(writer.command + " " + writer.arguments, "2>&1");
        EXPECT_EQ(refused.status, 1) << writer.command;
        EXPECT_EQ(refused.out, "dovrel-cli " + writer.command + ": " + diary +
                                   ": the diary is open in Dovrel; close it there first.\n")
            << refused.out;
        // Each refused writer must leave the diary's bytes unchanged.
        EXPECT_EQ(bytes(), before) << writer.command;
    }
    // Reading is fine.
    EXPECT_EQ(RunCli("dump " + diary).status, 0);

    // A Dovrel that has ended leaves no claim.
    WriteLock(diary, 999999999);
    EXPECT_EQ(RunCli("resave " + diary + " " + diary).status, 0);
}

}  // namespace
}  // namespace dovrel
