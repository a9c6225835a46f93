/*
 * Tests the dump and resave commands on diary files built with DiaryTable, as well as resave's
 * refusal to overwrite a target that changed while it was reading. WriteFixture writes two
 * records, the first with change logging off and the second with it on, so the file carries one
 * pending change. dump prints each record as a line of escaped, tab-separated fields, then
 * "pending N". resave copies a diary, and --merge folds the pending changes in. The overwrite test
 * forks the CLI, watches /proc until the input is open, then rewrites the target underneath it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/tests/cli_runner.h"
#include "store/diary_table.h"
#include "store/file_identity.h"
#include "store/tests/record_builder.h"

namespace dovrel {
namespace {

void WriteFixture(const std::string& path) {
    DiaryTable table;
    table.OpenEmpty();
    // With logging off, record 1 is not a pending change; only record 5 is, so dump ends with
    // "pending 1".
    table.SetChangeLogging(false);
    // The tab, backslash, high byte, CR LF and control bytes test how dump escapes text.
    test::InsertRecord(table, {.key = 1,
                               .type = rkDiary,
                               .date = 37787.5,
                               .title = "Tab\there\\ caf\xE9",
                               .description = "line\r\nnext\x7f\x01"});
    table.SetChangeLogging(true);
    test::InsertRecord(
        table, {.key = 5, .entry = 1, .type = rkImage, .date = 37787.5 + 1.5 / 86400000.0, .title = "", .data = "abc"});
    table.WriteToFile(path);
}

TEST(CliDump, PrintsEveryRecordInTableOrder) {
    const std::string path = Temp("fixture.brd");
    WriteFixture(path);
    const Result dump = RunCli("dump " + path);
    EXPECT_EQ(dump.status, 0);
    // The columns are key, entry or null, date to the millisecond, type (0 for rkDiary, 3 for
    // rkImage), title, description and data. A backslash is doubled, and data prints as its length
    // and a hex digest rather than its bytes.
    EXPECT_EQ(dump.out,
              "1\tnull\t2003-06-15 12:00:00.000\t0\tTab\\there\\\\ caf\\xe9\tline\\r\\nnext\\x7f\\x01\tnull\n"
              "5\t1\t2003-06-15 12:00:00.002\t3\t\tnull\t"
              "3:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
              "pending 1\n");

    const Result filtered = RunCli("dump --filter 'Type = 3' " + path);
    EXPECT_EQ(filtered.status, 0);
    EXPECT_EQ(filtered.out.substr(0, 2), "5\t");
    // Two newlines mean one record line plus the pending line.
    EXPECT_EQ(std::count(filtered.out.begin(), filtered.out.end(), '\n'), 2);
}

TEST(CliDump, ReportsBadFilesAndExpressions) {
    const std::string path = Temp("damaged.brd");
    std::ofstream(path) << "not a diary";
    EXPECT_EQ(RunCli("dump " + path).out, "error: bad file\n");
    EXPECT_EQ(RunCli("dump " + path).status, 1);
    EXPECT_EQ(RunCli("dump " + Temp("missing.brd")).status, 1);

    const std::string good = Temp("good.brd");
    WriteFixture(good);
    // An incomplete expression or an unknown column is a usage error (2), not a bad file (1).
    EXPECT_EQ(RunCli("dump --filter 'Type =' " + good).status, 2);
    EXPECT_EQ(RunCli("dump --filter 'Colour = 1' " + good).status, 2);
    EXPECT_EQ(RunCli("frobnicate").status, 2);
    EXPECT_EQ(RunCli("--help").status, 0);
}

TEST(CliResave, MergesPendingChanges) {
    const std::string in = Temp("in.brd");
    const std::string out = Temp("out.brd");
    WriteFixture(in);
    ASSERT_EQ(RunCli("resave " + in + " " + out).status, 0);
    // A plain resave keeps the pending changes, so both dumps match, including "pending 1".
    EXPECT_EQ(RunCli("dump " + out).out, RunCli("dump " + in).out);
    ASSERT_EQ(RunCli("resave " + in + " " + out + " --merge").status, 0);
    const std::string merged = RunCli("dump " + out).out;
    // After --merge, no changes are left pending.
    EXPECT_NE(merged.find("pending 0\n"), std::string::npos);
    EXPECT_EQ(RunCli("resave " + Temp("missing.brd") + " " + out).out, "error: bad file\n");
    // An output inside a folder that does not exist makes the command fail with 1.
    EXPECT_EQ(RunCli("resave " + in + " " + Temp("no/folder/x.brd")).status, 1);
}

// The path an open file descriptor of the process names, for each of them.
bool HasOpen(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
    }
    return false;
}

// A file written over by another program while resave reads its input is
// not replaced: the command stops with the reason and leaves it as it is.
TEST(CliResave, RefusesToWriteOverAFileChangedMeanwhile) {
    const std::string in = Temp("large.brd");
    const std::string out = Temp("target.brd");
    const std::string err = Temp("resave.err");
    {
        // Large enough that reading it takes a while.
        DiaryTable table;
        table.OpenEmpty();
        table.SetChangeLogging(false);
        test::InsertRecord(table, {.key = 1, .type = rkDiary, .date = 37787.5, .title = "Large"});
        test::InsertRecord(
            table,
            {.key = 5, .entry = 1, .type = rkImage, .date = 37787.5, .data = std::string(std::size_t{24} << 20, 'x')});
        table.WriteToFile(in);
    }
    const auto write = [](const std::string& path, const std::string& bytes) {
        // trunc makes the new bytes replace the old content whole.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    // exec replaces the shell with the CLI, so the forked pid is the CLI's own and its /proc fd
    // list shows the input.
    const std::string command = "exec " + std::string(DOVREL_CLI) + " resave " + in + " " + out + " 2>" + err;
    // The stamp of the target is taken before the input is opened; the
    // change comes while the input is being read. On a busy machine the
    // command may read it all before it is seen doing so: it is run again.
    bool seen = false;
    pid_t pid = -1;
    int status = 0;
    // Each attempt resets the target, so a run that finished unseen has not left a different file
    // behind.
    for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
        write(out, "the file as resave found it");
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Exits with 127 only if execl fails; _exit keeps the child from running the test
            // process's exit handlers.
            _exit(127);
        }
        // Busy-polls up to 200,000 times, stopping early when the child has already ended.
        for (int tries = 0; tries < 200000 && !seen; ++tries) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            seen = HasOpen(pid, in);
        }
        // A child that was never seen reading is reaped before the next attempt.
        if (!seen) waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(seen) << "resave ended before it was seen reading its input";
    // The target is changed after the input was seen open and before resave would write.
    write(out, "written by another program meanwhile");
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream target(out, std::ios::binary);
    // The target still holds what the other program wrote.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "written by another program meanwhile");
    std::ifstream message(err);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(message), {}),
              "dovrel-cli resave: " + out + ": " + kChangedElsewhere + "\n");
    std::filesystem::remove(in);
}

TEST(CliDump, NamedPipeIsABadFile) {
    const std::string pipe = Temp("pipe.brd");
    // The test returns only if the commands do not wait for a writer on the pipe.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const Result dump = RunCli("dump " + pipe);
    EXPECT_EQ(dump.out, "error: bad file\n");
    EXPECT_EQ(dump.status, 1);
    EXPECT_EQ(RunCli("resave " + pipe + " " + Temp("out.brd")).out, "error: bad file\n");
}

}  // namespace
}  // namespace dovrel
