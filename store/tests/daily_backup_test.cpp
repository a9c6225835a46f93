// The day's backup before a save: once a day, the file as it is on disk,
// the days past the limit removed.
#include "store/daily_backup.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/errors.h"
#include "store/tests/test_support.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

class DailyBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::TempPath("daily-backup-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        diary_ = root_ + "/My Diary.brd";
        folder_ = root_ + "/Backups/My Diary";
    }
    void TearDown() override { fs::remove_all(root_); }
    void WriteDiary(const std::string& bytes) { std::ofstream(diary_, std::ios::binary) << bytes; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const std::string& path : DailyBackups(diary_, folder_)) names.push_back(fs::path(path).filename());
        return names;
    }

    std::string root_, diary_, folder_;
};

// Saves on the days of a test's clock: the first save of each day keeps the
// file as it was, later saves that day keep nothing, and days past the
// limit go.
TEST_F(DailyBackupTest, OncePerDayAndPrunedPastTheLimit) {
    struct Save {
        const char* today;
        const char* content;  // the file before this save
        bool kept;
        std::vector<std::string> backups;  // after it
    };
    const Save saves[] = {
        {"2026-12-01", "one", true, {"My Diary 2026-12-01.brd"}},
        {"2026-12-01", "two", false, {"My Diary 2026-12-01.brd"}},
        {"2026-12-02", "three", true, {"My Diary 2026-12-01.brd", "My Diary 2026-12-02.brd"}},
        {"2026-12-03", "four", true, {"My Diary 2026-12-01.brd", "My Diary 2026-12-02.brd", "My Diary 2026-12-03.brd"}},
        // Three days kept: the fourth day's save removes the first day's.
        {"2026-12-04", "five", true, {"My Diary 2026-12-02.brd", "My Diary 2026-12-03.brd", "My Diary 2026-12-04.brd"}},
        // A week later only that day is within the last three.
        {"2026-12-11", "six", true, {"My Diary 2026-12-11.brd"}},
        // Across a year's end.
        {"2027-01-01", "seven", true, {"My Diary 2027-01-01.brd"}},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.today);
        WriteDiary(save.content);
        const auto kept = KeepDailyBackup(diary_, folder_, save.today, 3);
        EXPECT_EQ(kept.has_value(), save.kept);
        if (kept) {
            EXPECT_EQ(Read(*kept), save.content);
        }
        EXPECT_EQ(Names(), save.backups);
    }
    // The first backup of a day is the one kept: the day's later saves do
    // not replace it.
    EXPECT_EQ(Read(folder_ + "/My Diary 2027-01-01.brd"), "seven");
    EXPECT_EQ(Read(diary_), "seven");  // the diary itself is never touched
}

TEST_F(DailyBackupTest, OffNewAndOtherFiles) {
    // 0 days: no backups at all.
    WriteDiary("bytes");
    EXPECT_FALSE(KeepDailyBackup(diary_, folder_, "2026-12-01", 0));
    EXPECT_FALSE(fs::exists(folder_));
    // A diary not yet on disk has nothing to keep.
    EXPECT_FALSE(KeepDailyBackup(root_ + "/New.brd", folder_, "2026-12-01", 14));
    // Other files in the folder, and another diary's backups, are left alone.
    fs::create_directories(folder_);
    for (const char* other : {"notes.txt", "My Diary 2020-01-01.brd.bak", "My Diary old.brd", "Other 2020-01-01.brd"}) {
        std::ofstream(folder_ + "/" + other) << "x";
    }
    std::ofstream(folder_ + "/My Diary 2020-01-01.brd") << "old";
    ASSERT_TRUE(KeepDailyBackup(diary_, folder_, "2026-12-01", 14));
    EXPECT_EQ(Names(), std::vector<std::string>{"My Diary 2026-12-01.brd"});
    for (const char* other : {"notes.txt", "My Diary 2020-01-01.brd.bak", "My Diary old.brd", "Other 2020-01-01.brd"}) {
        EXPECT_TRUE(fs::exists(folder_ + "/" + other)) << other;
    }
}

TEST_F(DailyBackupTest, AFolderThatCannotBeMadeIsReported) {
    WriteDiary("bytes");
    std::ofstream(root_ + "/Backups") << "a file where the folder would be";
    EXPECT_THROW(KeepDailyBackup(diary_, folder_, "2026-12-01", 14), DiaryError);
    EXPECT_EQ(Read(diary_), "bytes");
}

}  // namespace
}  // namespace dovrel
