#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "store/atomic_file.h"
#include "store/errors.h"
#include "test_support.h"

namespace dovrel {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t FilesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

DiaryTable BigDiary() {
    DiaryTable table;
    table.OpenEmpty();
    test::AddFixedRecords(table);
    table.StartInsert();
    table.StoreInt("Key", 4);
    table.StoreBytes("Data", std::string(256 * 1024, 'p'));
    table.PostRecord();
    return table;
}

// Lowers the file size limit for one scope, so that a write fails part-way
// exactly as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(AtomicSave, FailedWriteLeavesTheOldFileUntouched) {
    const std::string folder = test::TempPath("save");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/diary.brd";
    DiaryTable small;
    small.OpenEmpty();
    test::AddFixedRecords(small);
    small.WriteToFile(path);
    chmod(path.c_str(), 0640);
    const std::string before = Slurp(path);

    DiaryTable big = BigDiary();
    {
        FileSizeLimit limit(64 * 1024);
        try {
            big.WriteToFile(path);
            FAIL() << "the write should fail";
        } catch (const DiaryError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
        }
    }
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(FilesIn(folder), 1u) << "no temporary file is left behind";
    EXPECT_EQ(big.RecordCount(), 4) << "the table keeps its content";

    // The same save succeeds once there is room, keeping the permissions.
    big.WriteToFile(path);
    DiaryTable back;
    back.ReadFromFile(path);
    EXPECT_EQ(back.RecordCount(), 4);
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicSave, MissingFolderIsReported) {
    DiaryTable table;
    table.OpenEmpty();
    const std::string path = test::TempPath("no/such/folder/diary.brd");
    try {
        table.WriteToFile(path);
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
    const std::string folderPath = test::TempPath("a-folder");
    std::filesystem::create_directories(folderPath);
    EXPECT_THROW(table.WriteToFile(folderPath), DiaryError);
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));
}

}  // namespace
}  // namespace dovrel
