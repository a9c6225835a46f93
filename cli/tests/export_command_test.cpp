/*
 * Tests the CLI's `export` command by running it as a separate process. Each test writes a small
 * diary file into a scratch folder under TMPDIR and runs the program through a shell, with
 * standard error sent to a file. It then checks the exit status, the output and the files written.
 * The first test also runs the library's site export on the same diary and requires the same tree,
 * file for file and byte for byte. Because SetUp empties the scratch folder before every test,
 * tests can reuse names such as d.brd and out without seeing each other's files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/tests/cli_runner.h"
#include "export/site/site_export.h"
#include "imaging/jpeg.h"
#include "store/diary_table.h"
#include "store/tests/record_builder.h"

namespace dovrel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const fs::path& Work() {
    // Built once, on first use, from TMPDIR; SetUp removes and recreates this folder before each
    // test.
    static const fs::path work = fs::path(std::getenv("TMPDIR")) / "export";
    return work;
}

Result RunProgram(const std::string& program, const std::string& arguments) {
    const fs::path errFile = Work() / "stderr.txt";
    // The redirect truncates the error file on every run, so err holds only this command's
    // messages. The arguments go to the shell as they are, so callers wrap paths with Quote.
    Result result = RunCommand(program + " " + arguments + " 2>'" + errFile.string() + "'");
    result.err = ReadFile(errFile);
    return result;
}

// Runs the CLI whose path the build gives in DOVREL_CLI.
Result RunCli(const std::string& arguments) { return RunProgram(DOVREL_CLI, arguments); }

// Single quotes make the shell pass a path with spaces as one word.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// A diary of one entry with a formatted text and a picture whose data is
// `picture`.
void WriteDiary(const fs::path& path, const std::string& title, const std::string& picture) {
    DiaryTable table;
    table.OpenEmpty();
    table.SetChangeLogging(false);
    // An entry of 0 becomes a null entry link, so the diary, password and settings records belong
    // to no entry. Every record gets the same date.
    const auto add = [&](int key, int entry, int type, const std::string& text, const std::string& data) {
        test::InsertRecord(table, {.key = key,
                                   .entry = entry ? std::optional<std::int64_t>(entry) : std::nullopt,
                                   .type = type,
                                   .date = 37787.75,
                                   .title = text,
                                   .data = test::UnlessEmpty(data)});
    };
    // Keys 1 to 3 are the diary-level records; key 4 is the entry, and keys 5 and 6 are its text
    // and picture, linked to it by entry 1.
    add(1, 0, rkDiary, title, "");
    add(2, 0, rkPassword, "", "");
    add(3, 0, rkSettings, "100", "");
    add(4, 1, rkEntry, "A day & a night", "");
    add(5, 1, rkText, "Notes", "{\\rtf1\\ansi Plain {\\b bold}\\par}");
    // Key 6 reappears in the site's html/image/6.jpg and in the "(key 6)" error message.
    add(6, 1, rkImage, "Picture", picture);
    table.WriteToFile(path.string());
}

// An 8x8 image with every channel at 90, encoded at quality 80. The first test compares the
// exported picture with a second call, so equal images must encode to equal bytes.
std::string SmallJpeg() {
    imaging::RgbImage image;
    image.width = 8;
    image.height = 8;
    image.pixels.assign(8 * 8 * 3, 90);
    return imaging::EncodeJpeg(image, 80);
}

// Keys are paths relative to root, so trees exported to different folders compare with ==. Folders
// themselves are left out; only regular files count.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    }
    return files;
}

class CliExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Removing first means no file from an earlier test or run can make a check pass.
        fs::remove_all(Work());
        fs::create_directories(Work());
    }
};

TEST_F(CliExport, WritesTheSiteTheLibraryWrites) {
    const fs::path diary = Work() / "d.brd";
    WriteDiary(diary, "Travels", SmallJpeg());
    // The site goes into a subfolder named by the diary title, here Travels.
    const Result run = RunCli("export " + Quote(diary) + " " + Quote(Work() / "cli"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard output is only the index path followed by a newline.
    EXPECT_EQ(run.out, (Work() / "cli" / "Travels" / "index.html").string() + "\n");
    EXPECT_EQ(run.err, "");  // no progress when standard error is not a terminal

    // Runs the library on the same file and the same data folder, so any difference between the
    // two trees comes from the command itself.
    DiaryTable table;
    table.ReadFromFile(diary.string());
    site::ExportOptions options;
    options.outputFolder = Work() / "lib";
    options.dataFolder = DOVREL_SITE_DATA_DIR;
    site::ExportSite(table, options);
    const auto cliFiles = Files(Work() / "cli");
    EXPECT_EQ(cliFiles.size(), 9u);  // index, diary and 3 record pages, the picture, 3 icons
    EXPECT_TRUE(cliFiles == Files(Work() / "lib"));
    // The picture is copied without being re-encoded.
    EXPECT_EQ(cliFiles.at("Travels/html/image/6.jpg"), SmallJpeg());
}

TEST_F(CliExport, TemplatesFromAnotherFolder) {
    const fs::path diary = Work() / "d.brd";
    WriteDiary(diary, "Travels", "");
    const fs::path data = Work() / "data";
    fs::create_directories(data / "Templates" / "HTML");
    // Each template holds its own name and the title placeholder, so each page shows which
    // template made it.
    for (const char* name : {"main.html", "diary.html", "entry.html", "text.html", "image.html"}) {
        std::ofstream(data / "Templates" / "HTML" / name) << name << " <#TITLE>";
    }
    // Opening the file again truncates it, replacing the content written by the loop.
    std::ofstream(data / "Templates" / "HTML" / "main.html") << "main <#TITLE> <#SRC>";
    const Result run = RunCli("export " + Quote(diary) + " " + Quote(Work() / "out") + " --templates " + Quote(data));
    ASSERT_EQ(run.status, 0) << run.err;
    // <#TITLE> becomes the diary title and <#SRC> becomes the path of the first page, written with
    // a backslash; the page ends with CRLF.
    EXPECT_EQ(ReadFile(Work() / "out/Travels/index.html"), "main Travels html\\1.html\r\n");
    // The first page of the site is made from diary.html.
    EXPECT_EQ(ReadFile(Work() / "out/Travels/html/1.html"), "diary.html Travels\r\n");
}

// A record before the diary record whose Type is null does not name the site
// folder, nor give the pages their diary title.
TEST_F(CliExport, ARecordWithNullTypeIsNotTheDiaryRecord) {
    const fs::path diary = Work() / "d.brd";
    {
        DiaryTable table;
        table.OpenEmpty();
        table.SetChangeLogging(false);
        test::InsertRecord(table, {.key = 9, .title = "Damaged"});
        test::InsertRecord(table, {.key = 1, .type = rkDiary, .title = "Travels"});
        table.WriteToFile(diary.string());
    }
    const fs::path data = Work() / "data";
    // The folders are spelled in lower case here but as Templates/HTML in the previous test; both
    // layouts must work.
    fs::create_directories(data / "templates" / "html");
    for (const char* name : {"main.html", "diary.html", "entry.html", "text.html", "image.html"}) {
        std::ofstream(data / "templates" / "html" / name) << "<#TITLE>";
    }
    std::ofstream(data / "templates" / "html" / "main.html") << "<#TITLE> <#SRC>";
    const Result run = RunCli("export " + Quote(diary) + " " + Quote(Work() / "out") + " --templates " + Quote(data));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (Work() / "out" / "Travels" / "index.html").string() + "\n");
    // The record with no type is not used to name the site folder.
    EXPECT_FALSE(fs::exists(Work() / "out" / "Damaged"));
    EXPECT_EQ(ReadFile(Work() / "out/Travels/index.html"), "Travels html\\1.html\r\n");
}

TEST_F(CliExport, FailuresExitWithOneAndTheReason) {
    const fs::path diary = Work() / "d.brd";
    const fs::path out = Work() / "out";

    // A missing diary exits with 1, and the message names the file.
    Result run = RunCli("export " + Quote(Work() / "missing.brd") + " " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.brd"), std::string::npos) << run.err;

    // A title of ".." is refused before anything is written; the output folder is never created.
    WriteDiary(diary, "..", "");
    run = RunCli("export " + Quote(diary) + " " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("The diary title \"..\" cannot name the site folder"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));

    // The picture's data is not a JPEG the decoder accepts. The message names the record by title
    // and key.
    WriteDiary(diary, "Broken", "\xFF\xD8 not really");
    run = RunCli("export " + Quote(diary) + " " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"Picture\" (key 6) is not a readable JPEG picture"), std::string::npos) << run.err;

    // Leaving out the output folder is a usage error, which exits with 2 rather than 1.
    run = RunCli("export " + Quote(diary));
    EXPECT_EQ(run.status, 2);

    // A copy of the program with no templates beside it or in ../share/dovrel.
    fs::create_directories(Work() / "bin");
    // The copy has no templates beside it, so the command must fail and point at the --templates
    // option.
    fs::copy_file(DOVREL_CLI, Work() / "bin" / "dovrel-cli");
    WriteDiary(diary, "Fine", "");
    run = RunProgram(Quote(Work() / "bin" / "dovrel-cli"), "export " + Quote(diary) + " " + Quote(out));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--templates"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace dovrel
