// A save that is cut off (the process killed, the disk full) must leave the
// diary either as it was or as it was to become, never torn.
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "store/atomic_file.h"
#include "store/diary_table.h"
#include "store/errors.h"
#include "test_support.h"

namespace dovrel {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Temporaries(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".diary.brd.", 0) == 0) ++count;
    }
    return count;
}

// A diary of `attachments` pictures of `size` bytes each, filled from `seed`.
DiaryTable Diary(int attachments, std::size_t size, unsigned seed) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    test::AddFixedRecords(table);
    std::mt19937 random(seed);
    for (int i = 0; i < attachments; ++i) {
        std::string data(size, '\0');
        for (char& c : data) c = static_cast<char>(random());
        table.StartInsert();
        table.StoreInt("Key", 4 + i);
        table.StoreInt("eKey", 1);
        table.StoreInt("Type", rkImage);
        table.StoreText("Title", "Picture " + std::to_string(i));
        table.StoreBytes("Data", data);
        table.PostRecord();
    }
    return table;
}

TEST(CrashSafety, KilledSavesLeaveTheOldOrTheNewFile) {
    const std::string folder = test::TempPath("killed");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/diary.brd";
    DiaryTable oldDiary = Diary(4, 2 << 20, 1);
    DiaryTable newDiary = Diary(5, 2 << 20, 2);
    newDiary.WriteToFile(folder + "/new.brd");
    const std::string newBytes = Slurp(folder + "/new.brd");
    std::filesystem::remove(folder + "/new.brd");
    oldDiary.WriteToFile(path);
    const std::string oldBytes = Slurp(path);

    // How long a save in a child process takes here, from the fork to its
    // end, so the kills spread over all of it.
    const auto saveInChild = [&] {
        const pid_t child = fork();
        if (child == 0) {
            try {
                newDiary.WriteToFile(path);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        return child;
    };
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(saveInChild(), &status, 0);
    const auto saveTime = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(Slurp(path), newBytes);

    constexpr int kRuns = 30;
    int old = 0, fresh = 0, torn = 0;
    for (int run = 0; run < kRuns; ++run) {
        if (Slurp(path) != oldBytes) oldDiary.WriteToFile(path);
        const pid_t child = saveInChild();
        ASSERT_GT(child, 0);
        // From the very start of the save to a little after its end.
        std::this_thread::sleep_for(saveTime * 13 / 10 * run / kRuns);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        const std::string now = Slurp(path);
        if (now == oldBytes) {
            ++old;
        } else if (now == newBytes) {
            ++fresh;
        } else {
            ++torn;
        }
    }
    std::printf("killed saves: %d runs, %d old, %d new, %d torn\n", kRuns, old, fresh, torn);
    RecordProperty("old", old);
    RecordProperty("new", fresh);
    EXPECT_EQ(torn, 0);
    EXPECT_GT(old + fresh, 0);

    // The temporaries the killed saves left go with the next good save.
    newDiary.WriteToFile(path);
    EXPECT_EQ(Slurp(path), newBytes);
    EXPECT_EQ(Temporaries(folder), 0);
    std::filesystem::remove_all(folder);
}

// A small file system of its own, filled up by the save.
TEST(CrashSafety, FullDiskLeavesTheOldFileAndSaysSo) {
    const std::string folder = test::TempPath("full");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the full-disk case is not tried";
    }
    const std::string path = folder + "/diary.brd";
    Diary(1, 100 << 10, 3).WriteToFile(path);
    const std::string before = Slurp(path);
    try {
        Diary(3, 1 << 20, 4).WriteToFile(path);
        ADD_FAILURE() << "a save larger than the disk succeeded";
    } catch (const DiaryError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + path + "\n" + std::strerror(ENOSPC) + "\n" + kFileUnchanged);
    }
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(Temporaries(folder), 0);
    umount2(folder.c_str(), MNT_DETACH);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dovrel
