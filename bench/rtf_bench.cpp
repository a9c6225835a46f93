// Converter speed on editor-like documents of 1 MB and 10 MB, side by side
// with the unrtf program ("unrtf --html", Debian package unrtf) on the same
// files, and on documents written as one long line (skipped groups, a font
// table, table rows). Prints a summary: the 10 MB / 1 MB ratios (linear
// time: at most 12) and the comparison with unrtf.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/rtf_document.h"
#include "export/r2hconv/r2hconv.h"

// Declared so that posix_spawn can hand the benchmark's own environment, PATH included, to the
// child.
extern char** environ;

namespace {

// A decimal megabyte, so Arg(1) asks for 1,000,000 bytes and Arg(10) for 10,000,000.
constexpr std::size_t kMegabyte = 1000 * 1000;

// Builds each size once and keeps it in a function-local map. Every later call for that size
// returns the same string: the benchmark loop, DocumentFile, BM_Unrtf's byte count and the
// summary. operator[] inserts an empty string on the first call, and emptiness is the cue to build
// it. The returned reference stays valid because map nodes do not move.
const std::string& Document(std::int64_t megabytes) {
    static std::map<std::int64_t, std::string> documents;
    auto& document = documents[megabytes];
    if (document.empty()) {
        document = dovrel::bench::MakeEditorRtf(static_cast<std::size_t>(megabytes) * kMegabyte);
    }
    return document;
}

using dovrel::bench::LongLineShape;

// The same cache as Document, keyed by the pair of shape and size.
const std::string& LongLineDocument(LongLineShape shape, std::int64_t megabytes) {
    static std::map<std::pair<LongLineShape, std::int64_t>, std::string> documents;
    auto& document = documents[{shape, megabytes}];
    if (document.empty()) {
        document = dovrel::bench::MakeLongLineRtf(shape, static_cast<std::size_t>(megabytes) * kMegabyte);
    }
    return document;
}

// A folder of our own for the documents; unrtf also writes the documents'
// pictures into the folder it runs in.
std::filesystem::path WorkFolder() {
    // The lambda runs once. The process id in the name keeps two runs on one machine apart, and
    // create_directories throws if the folder cannot be made.
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::filesystem::path path =
            std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("dovrel-rtf-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Writes the file only when it is absent, so every Arg and iteration of BM_Unrtf reuses it until
// main removes the folder.
std::string DocumentFile(std::int64_t megabytes) {
    const std::filesystem::path path = WorkFolder() / (std::to_string(megabytes) + "mb.rtf");
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << Document(megabytes);
    }
    return path.string();
}

// Splits PATH at each colon and returns the first executable candidate, or an empty string when
// none is found. Because the loop runs while start <= size, a trailing colon still yields one last
// empty directory. An empty directory gives the bare relative name, checked against the current
// directory.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs the program in `directory` with its output thrown away; true when it
// exits with 0.
bool RunQuietly(const std::string& program, const std::vector<std::string>& args, const std::string& directory) {
    // The file actions run in the child before exec. They send stdout and stderr to /dev/null and
    // then change into directory, so unrtf's picture files land in the work folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // argv points into the caller's strings, which outlive the spawn. argv[0] is the program path,
    // and the closing nullptr is what exec requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // Blocks until the child ends; a child killed by a signal fails WIFEXITED and counts as a
    // failure.
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One converter serves all iterations, but each iteration fills a fresh html string, so output
// allocation is part of the time. SetBytesProcessed turns the time into throughput: for example, 5
// iterations of a 1,000,000-byte document report 5,000,000 bytes.
void ConvertDocument(benchmark::State& state, const std::string& rtf) {
    dovrel::r2h::Converter converter;
    for (auto _ : state) {
        std::string html;
        converter.RtfToHtml(rtf, html, {""});
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rtf.size()));
}

// range(0) is the Arg value, the size in megabytes.
void BM_RtfToHtml(benchmark::State& state) { ConvertDocument(state, Document(state.range(0))); }

void BM_LongLineSkippedGroups(benchmark::State& state) {
    ConvertDocument(state, LongLineDocument(LongLineShape::kSkippedGroups, state.range(0)));
}
void BM_LongLineFontTable(benchmark::State& state) {
    ConvertDocument(state, LongLineDocument(LongLineShape::kFontTable, state.range(0)));
}
void BM_LongLineTableRows(benchmark::State& state) {
    ConvertDocument(state, LongLineDocument(LongLineShape::kTableRows, state.range(0)));
}

// The search of PATH happens once. Without unrtf, the run is skipped with an error that the
// reporter keeps and the summary prints.
void BM_Unrtf(benchmark::State& state) {
    static const std::string unrtf = FindOnPath("unrtf");
    if (unrtf.empty()) {
        state.SkipWithError("unrtf was not found on PATH (apt-get install unrtf)");
        return;
    }
    // The file is written before the loop, and only spawn through wait is timed, so writing the
    // document never counts.
    const std::string file = DocumentFile(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = RunQuietly(unrtf, {"--html", file}, WorkFolder().string());
        const auto stop = std::chrono::steady_clock::now();
        // The first failure stops the loop, and its message reaches the reporter's errors.
        if (!ok) {
            state.SkipWithError("unrtf --html failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    // Counts the in-memory document, which holds the same bytes as the file.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Document(state.range(0)).size()));
}

// Each benchmark runs at 1 and 10 MB for at least 2 s. The names come out as "BM_RtfToHtml/1" and
// "BM_RtfToHtml/10", the keys the summary looks up.
BENCHMARK(BM_RtfToHtml)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LongLineSkippedGroups)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LongLineFontTable)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LongLineTableRows)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// With UseManualTime, the reported time is the one given to SetIterationTime: the child's
// wall-clock time, not this process's.
BENCHMARK(BM_Unrtf)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// Keeps the times (in milliseconds) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}
    // Keys join the function name and its arguments, for example "BM_Unrtf/10". Only plain
    // iteration runs are kept, not aggregates. GetAdjustedRealTime gives time per iteration in the
    // benchmark's unit, milliseconds here. A later run with the same key overwrites the earlier
    // one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            if (run.error_occurred) {
                errors[key] = run.error_message;
            } else if (run.run_type == Run::RT_Iteration) {
                times[key] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, std::string> errors;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colours and other console formatting only when stdout is a terminal.
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The error_code overload does not throw. WorkFolder creates the folder if no benchmark needed
    // it, so it is removed either way.
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);

    // -1 for a benchmark that did not run or failed, which the > 0 checks below drop from the
    // summary.
    const auto time = [&](const std::string& name) {
        const auto found = reporter.times.find(name);
        return found == reporter.times.end() ? -1.0 : found->second;
    };
    const double ours1 = time("BM_RtfToHtml/1");
    const double large = time("BM_RtfToHtml/10");
    const double unrtf1 = time("BM_Unrtf/1");
    const double unrtf10 = time("BM_Unrtf/10");
    // If benchmarks were filtered out, these calls build the documents here, just to print their
    // sizes.
    std::printf("\nSummary (editor-like RTF; documents of %zu and %zu bytes)\n", Document(1).size(),
                Document(10).size());
    if (ours1 > 0 && large > 0) {
        std::printf("  converter       1 MB: %8.1f ms   10 MB: %8.1f ms   ratio %.2f (at most 12)\n", ours1, large,
                    large / ours1);
    }
    const struct {
        const char* name;
        const char* benchmark;
    } longLines[] = {{"one line, skipped groups", "BM_LongLineSkippedGroups"},
                     {"one line, font table", "BM_LongLineFontTable"},
                     {"one line, table rows", "BM_LongLineTableRows"}};
    for (const auto& shape : longLines) {
        const double small = time(std::string(shape.benchmark) + "/1");
        const double big = time(std::string(shape.benchmark) + "/10");
        if (small > 0 && big > 0) {
            std::printf("  %-25s 1 MB: %8.1f ms   10 MB: %8.1f ms   ratio %.2f (at most 12)\n", shape.name, small, big,
                        big / small);
        }
    }
    if (unrtf1 > 0 && unrtf10 > 0) {
        std::printf("  unrtf --html    1 MB: %8.1f ms   10 MB: %8.1f ms\n", unrtf1, unrtf10);
        std::printf("  converter / unrtf time: %.3f at 1 MB, %.3f at 10 MB (at most 1)\n", ours1 / unrtf1,
                    large / unrtf10);
    } else {
        // Shows the first stored error in key order, which may come from a benchmark other than
        // unrtf.
        std::printf("  unrtf: no figures (%s)\n",
                    reporter.errors.empty() ? "not run" : reporter.errors.begin()->second.c_str());
    }
    // The limits in parentheses are only printed; the exit status is 0 whatever the ratios.
    return 0;
}
