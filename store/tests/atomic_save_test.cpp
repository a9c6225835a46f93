#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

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
    std::filesystem::remove_all(folder);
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
            // The reason follows on a second line, in the system's words.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file " + path + "\n" + std::strerror(EFBIG) + "\n" + kFileUnchanged);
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

TEST(AtomicSave, FailuresSayWhy) {
    DiaryTable table;
    table.OpenEmpty();
    const std::string path = test::TempPath("no/such/folder/diary.brd");
    try {
        table.WriteToFile(path);
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + path + "\n" + std::strerror(ENOENT) + "\n" + kFileUnchanged);
    }
    const std::string folderPath = test::TempPath("a-folder");
    std::filesystem::create_directories(folderPath);
    try {
        table.WriteToFile(folderPath);
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + folderPath + "\n" + std::strerror(EISDIR) + "\n" + kFileUnchanged);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));
}

// Runs `work` in a child process as an unprivileged user (the superuser
// writes anywhere) and returns its exit status.
int RunAsOtherUser(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(90);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(AtomicSave, ReadOnlyFolderIsNamedAndTheFileKept) {
    // A folder anyone can reach, made read-only after the diary is in it.
    char pattern[] = "/tmp/dovrel-readonly-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/diary.brd";
    DiaryTable table;
    table.OpenEmpty();
    test::AddFixedRecords(table);
    table.WriteToFile(path);
    chmod(path.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    const std::string before = Slurp(path);

    const int status = RunAsOtherUser([&] {
        try {
            table.WriteToFile(path);
            return 1;
        } catch (const DiaryError& e) {
            const std::string expected = "Cannot create file " + path + "\nThe folder " + folder +
                                         " must be writable to save the diary safely.\n" + kFileUnchanged;
            return std::string(e.what()) == expected ? 0 : 2;
        }
    });
    EXPECT_EQ(status, 0);
    // No fallback writes the file in place.
    EXPECT_EQ(Slurp(path), before);
    chmod(folder.c_str(), 0755);
    std::filesystem::remove_all(folder);
}

// Saving through a file name that is a symbolic link writes the file the
// link names; a link whose target is missing gets the target made, a loop of
// links is refused and nothing is written.
TEST(AtomicSave, SymbolicLinksAreWrittenThrough) {
    const std::string folder = test::TempPath("links");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto write = [](const std::string& path, const std::string& bytes) {
        ReplaceFileAtomically(path, [&](OutputSink& sink) { sink.Write(bytes); });
    };
    const std::string dangling = folder + "/dangling.brd";
    std::filesystem::create_symlink("target.brd", dangling);
    write(dangling, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(Slurp(folder + "/target.brd"), "new");

    const std::string loop = folder + "/loop.brd";
    std::filesystem::create_symlink("loop.brd", loop);
    try {
        write(loop, "x");
        FAIL();
    } catch (const DiaryError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + loop + "\n" + std::strerror(ELOOP) + "\n" + kFileUnchanged);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
    std::filesystem::remove_all(folder);
}

// Every save keeps the file it replaces as NAME.bak, so a delete that was a
// mistake can be undone from it; temporaries of saves cut off earlier are
// cleared away.
TEST(AtomicSave, KeepsThePreviousVersionAndClearsStaleTemporaries) {
    const std::string folder = test::TempPath("backup");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/diary.brd";
    DiaryTable table;
    table.OpenEmpty();
    test::AddFixedRecords(table);
    test::Add(table, {4, 1, 37787.5, rkEntry, "Kept in the backup"});
    table.WriteToFile(path);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));  // nothing replaced yet

    std::ofstream(folder + "/.diary.brd.saving-a1B2c3") << "half a save";
    std::ofstream(folder + "/.other.brd.saving-a1B2c3") << "another diary's";
    std::ofstream(folder + "/.diary.brd.backup") << "the user's own";
    table.SetFilter("Key = 4");
    table.SetFiltered(true);
    table.DeleteCurrent();
    table.SetFiltered(false);
    table.MergeChanges();
    table.WriteToFile(path);

    DiaryTable backup;
    backup.ReadFromFile(path + ".bak");
    backup.SetFilter("Key = 4");
    backup.SetFiltered(true);
    EXPECT_EQ(backup.ReadText("Title"), "Kept in the backup");
    DiaryTable saved;
    saved.ReadFromFile(path);
    EXPECT_EQ(saved.RecordCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(folder + "/.diary.brd.saving-a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/.other.brd.saving-a1B2c3"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/.diary.brd.backup"));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dovrel
