// dovrel-cli rtf2text and rtf-resave, run as built.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/tests/cli_runner.h"

namespace dovrel {
namespace {

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before any command reads it; binary mode keeps CR LF and high bytes as given.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool without a display or platform set: it must choose one itself.
Result RunTool(const std::string& arguments, const std::string& input = {}) {
    // Standard input and error go through files, so the tool always reads from a file, an empty
    // one when no input is given, and its error text can be compared whole.
    const std::string in = Temp("stdin"), err = Temp("stderr");
    WriteFile(in, input);
    // The command line is parsed by the shell, so the paths and arguments spliced in must hold no
    // spaces or shell characters; env -u clears the three variables for this run only.
    Result result = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(DOVREL_CLI) + " " +
                               arguments + " <" + in + " 2>" + err);
    // The error text is taken from the redirect file after the command has ended.
    result.err = ReadFile(err);
    return result;
}

const char kRtf[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello \\b bold\\b0  "
    "K\\'e4se \\u954?\\u945?\\par Second line\\par}";

TEST(CliRichText, Rtf2TextPrintsTheEditorsPlainText) {
    const std::string path = Temp("a.rtf");
    WriteFile(path, kRtf);
    const Result fromFile = RunTool("rtf2text " + path);
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, "Hello bold K\xc3\xa4se \xce\xba\xce\xb1\r\nSecond line");
    // "-" and no file argument both read standard input and must give the same bytes.
    EXPECT_EQ(RunTool("rtf2text -", kRtf).out, fromFile.out);
    EXPECT_EQ(RunTool("rtf2text", kRtf).out, fromFile.out);
    // Not RTF: plain text in Windows-1252, line breaks as CR LF.
    EXPECT_EQ(RunTool("rtf2text -", "Type here\nK\xe4se\r").out, "Type here\r\nK\xc3\xa4se\r\n");
}

TEST(CliRichText, RtfResavePrintsWhatSaveStores) {
    const Result resaved = RunTool("rtf-resave -", kRtf);
    ASSERT_EQ(resaved.status, 0) << resaved.err;
    EXPECT_TRUE(resaved.out.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << resaved.out;
    EXPECT_NE(resaved.out.find("\\b bold"), std::string::npos) << resaved.out;
    // Resaving keeps the text: both versions give the same plain text.
    EXPECT_EQ(RunTool("rtf2text -", resaved.out).out, RunTool("rtf2text -", kRtf).out);
    // Saving what was saved changes nothing.
    EXPECT_EQ(RunTool("rtf-resave -", resaved.out).out, resaved.out);
    // Plain text becomes RTF at the first save.
    const Result plain = RunTool("rtf-resave -", "Type here");
    EXPECT_TRUE(plain.out.starts_with("{\\rtf1")) << plain.out;
    EXPECT_NE(plain.out.find("Type here"), std::string::npos) << plain.out;
}

// A document past 256 MB is refused with the limit named; one at it is read.
TEST(CliRichText, DocumentsPastTheLimitAreRefused) {
    // 256 << 20 is 268,435,456 bytes.
    constexpr std::size_t kLimit = std::size_t{256} << 20;
    // The filler goes inside a \* group, which readers skip, so the document's only text is "ok".
    const std::string head = "{\\rtf1 ok{\\*\\skipped ", tail = "}}";
    // The filler length is chosen so that the document is exactly kLimit bytes.
    std::string document = head + std::string(kLimit - head.size() - tail.size(), 'a') + tail;
    const std::string atLimit = Temp("at-limit.rtf");
    WriteFile(atLimit, document);
    EXPECT_EQ(RunTool("rtf2text " + atLimit).out, "ok");
    const Result resaved = RunTool("rtf-resave " + atLimit);
    EXPECT_EQ(resaved.status, 0) << resaved.err;
    EXPECT_NE(resaved.out.find(" ok\\par"), std::string::npos) << resaved.out;

    // One more byte, inside the skipped group, makes the document kLimit + 1 bytes while it stays
    // valid RTF, so only its size can cause the refusal.
    document.insert(head.size(), "b");
    const std::string past = Temp("past-limit.rtf");
    WriteFile(past, document);
    for (const char* command : {"rtf2text", "rtf-resave"}) {
        const Result fromFile = RunTool(std::string(command) + " " + past);
        EXPECT_EQ(fromFile.status, 1) << command;
        EXPECT_TRUE(fromFile.out.empty()) << command;
        EXPECT_EQ(fromFile.err, "dovrel-cli " + std::string(command) + ": '" + past +
                                    "' is larger than 256 MB, the largest document Dovrel reads\n");
    }
    // The same limit holds for standard input, where the message names standard input instead of a
    // path.
    const Result fromInput = RunTool("rtf2text -", document);
    EXPECT_EQ(fromInput.status, 1);
    EXPECT_EQ(fromInput.err,
              "dovrel-cli rtf2text: standard input is larger than 256 MB, the largest document Dovrel reads\n");
    std::remove(atLimit.c_str());
    std::remove(past.c_str());
}

TEST(CliRichText, UnreadableFileAndWrongUsage) {
    for (const char* command : {"rtf2text", "rtf-resave"}) {
        const Result missing = RunTool(std::string(command) + " " + Temp("missing.rtf"));
        EXPECT_EQ(missing.status, 1) << command;
        EXPECT_TRUE(missing.out.empty()) << command;
        EXPECT_NE(missing.err.find("missing.rtf"), std::string::npos) << missing.err;
        // Usage errors exit with 2 and unreadable input with 1.
        EXPECT_EQ(RunTool(std::string(command) + " a b").status, 2) << command;
        EXPECT_EQ(RunTool(std::string(command) + " --bogus").status, 2) << command;
    }
    const Result help = RunTool("--help");
    EXPECT_NE(help.out.find("\n  rtf2text [FILE|-]\n"), std::string::npos);
    EXPECT_NE(help.out.find("\n  rtf-resave [FILE|-]\n"), std::string::npos);
}

}  // namespace
}  // namespace dovrel
