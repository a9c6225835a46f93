// Unsaved edits kept beside the diary, and telling whether the diary file
// was changed by another program.
#include "store/recovery_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/errors.h"
#include "store/file_identity.h"
#include "store/tests/test_support.h"
#include "vault/vault.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spill(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::shared_ptr<const vault::DiaryKey> Key(const char* password) {
    return std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(password, vault::LowestLimits()));
}

class RecoveryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::TempPath("recovery-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        diary_ = root_ + "/My Diary.brd";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_, diary_;
};

RecoveredEdits TextEdits() {
    RecoveredEdits edits;
    edits.kind = RecoveredEdits::kText;
    edits.key = 42;
    edits.title = "Letter to \xC9milie";
    edits.body = std::string("{\\rtf1\\ansi Dear \\b \xC9milie\\b0 ,\\par}") + std::string(1, '\0') + "tail";
    edits.savedAtMs = 1'765'432'100'123;
    edits.diaryCreated = 45412.75;
    return edits;
}

RecoveredEdits ImageEdits() {
    RecoveredEdits edits;
    edits.kind = RecoveredEdits::kImage;
    edits.key = 7;
    edits.title = "Harbour";
    edits.body = std::string("\xFF\xD8\xFF\xE0") + std::string(100000, '\x55') + "\xFF\xD9";
    edits.description = "Boats\r\nat dusk";
    edits.savedAtMs = 1;
    return edits;
}

// Entries and attachments added since the last save, with a page's edits
// or alone.
RecoveredEdits AddedRecords(RecoveredEdits::Kind kind) {
    RecoveredEdits edits = kind == RecoveredEdits::kText ? TextEdits() : RecoveredEdits();
    edits.kind = kind;
    edits.added = {{40, 9, 1, 45412.5, "Walk by the harbour"}, {41, 9, 2, 0.0, {}}, {42, 9, 3, 0.0, {}}};
    return edits;
}

TEST_F(RecoveryFileTest, KeepsEitherPageWholeBesideTheLock) {
    EXPECT_EQ(RecoveryPathFor(diary_), root_ + "/.My Diary.brd.recovery");
    EXPECT_EQ(RecoveryPathFor("plain.brd"), ".plain.brd.recovery");
    EXPECT_FALSE(ReadRecoveryFile(diary_, nullptr));

    for (const RecoveredEdits& edits :
         {TextEdits(), ImageEdits(), AddedRecords(RecoveredEdits::kText), AddedRecords(RecoveredEdits::kNone)}) {
        WriteRecoveryFile(diary_, edits, nullptr);
        EXPECT_EQ(ReadRecoveryFile(diary_, nullptr), edits);
    }
    // A file of the first version (a page's edits alone) still reads: the
    // version number, and no list of added records.
    std::string first = EncodeRecoveredEdits(ImageEdits());
    first[16] = 1;
    first.resize(first.size() - 4);
    Spill(RecoveryPathFor(diary_), first);
    EXPECT_EQ(ReadRecoveryFile(diary_, nullptr), ImageEdits());
    // A later state replaces the earlier one and leaves nothing else behind.
    WriteRecoveryFile(diary_, TextEdits(), nullptr);
    EXPECT_EQ(ReadRecoveryFile(diary_, nullptr), TextEdits());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) ++files;
    EXPECT_EQ(files, 1u);

    RemoveRecoveryFile(diary_);
    EXPECT_FALSE(fs::exists(RecoveryPathFor(diary_)));
    EXPECT_NO_THROW(RemoveRecoveryFile(diary_));
}

TEST_F(RecoveryFileTest, AnEncryptedDiarysEditsStayEncrypted) {
    const auto key = Key("SECRET");
    WriteRecoveryFile(diary_, TextEdits(), key);
    const std::string onDisk = Slurp(RecoveryPathFor(diary_));
    EXPECT_TRUE(vault::HasSignature(onDisk));
    EXPECT_EQ(onDisk.find("milie"), std::string::npos);
    EXPECT_EQ(onDisk.find("Dear"), std::string::npos);
    EXPECT_EQ(ReadRecoveryFile(diary_, key), TextEdits());

    EXPECT_THROW(ReadRecoveryFile(diary_, nullptr), DiaryError);
    EXPECT_THROW(ReadRecoveryFile(diary_, Key("OTHER")), DiaryError);
    Spill(RecoveryPathFor(diary_), onDisk.substr(0, onDisk.size() - 5));
    EXPECT_THROW(ReadRecoveryFile(diary_, key), DiaryError);
}

TEST_F(RecoveryFileTest, DamagedFilesAreRefusedNotMisread) {
    const std::string whole = EncodeRecoveredEdits(ImageEdits());
    const std::string cases[] = {
        "",
        "not a recovery file at all",
        whole.substr(0, whole.size() - 1),
        whole.substr(0, 40),
        whole + "x",
        // Neither a page's edits nor added records.
        [] {
            RecoveredEdits nothing;
            nothing.kind = RecoveredEdits::kNone;
            return EncodeRecoveredEdits(nothing);
        }(),
        // The body's length says more than the file holds.
        [&] {
            std::string bad = whole;
            bad[16 + 4 + 1 + 8 + 8 + 8 + 8 + ImageEdits().title.size() + 7] = '\x7F';
            return bad;
        }(),
    };
    for (const std::string& bytes : cases) {
        Spill(RecoveryPathFor(diary_), bytes);
        EXPECT_THROW(ReadRecoveryFile(diary_, nullptr), DiaryError) << bytes.size() << " bytes";
    }
}

TEST_F(RecoveryFileTest, AnUnwritableFolderIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ::chmod(root_.c_str(), 0555);
    EXPECT_THROW(WriteRecoveryFile(diary_, TextEdits(), nullptr), DiaryError);
    ::chmod(root_.c_str(), 0755);
}

// What counts as "changed by another program": other bytes, a replaced or
// removed file; a file touched or copied back with the same bytes does not.
TEST_F(RecoveryFileTest, AChangedDiaryIsToldFromATouchedOne) {
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, false},
        {"touched",
         [](const std::string& path) {
             const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         false},
        {"copied back with the same bytes",
         [](const std::string& path) {
             const std::string bytes = Slurp(path);
             Spill(path + ".sync", bytes);
             fs::rename(path + ".sync", path);
         },
         false},
        {"rewritten in place, same size",
         [](const std::string& path) {
             std::string bytes = Slurp(path);
             bytes[3] = 'X';
             Spill(path, bytes);
             // A file's time moves in steps of a few milliseconds: the write
             // may fall in the same step as the one before, which the bytes
             // still tell.
             const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         true},
        {"replaced by another file",
         [](const std::string& path) {
             Spill(path + ".sync", "another diary");
             fs::rename(path + ".sync", path);
         },
         true},
        {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, true},
        {"removed", [](const std::string& path) { fs::remove(path); }, true},
    };
    for (const Case& c : cases) {
        Spill(diary_, "the diary as it was read");
        KnownFile known;
        known.Remember(diary_);
        known.Settle();
        c.change(diary_);
        EXPECT_EQ(known.ChangedSince(), c.changed) << c.what;
    }

    // A diary not on disk yet: its appearing counts as a change.
    fs::remove(diary_);
    KnownFile none;
    none.Remember(diary_);
    EXPECT_FALSE(none.ChangedSince());
    Spill(diary_, "made elsewhere");
    EXPECT_TRUE(none.ChangedSince());
    EXPECT_FALSE(KnownFile().ChangedSince());
}

}  // namespace
}  // namespace dovrel
