// dovrel-cli export-md: the diary as Markdown files, as the window's "Export
// as Markdown..." writes them.
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/gui_session.h"
#include "export/markdown/markdown_export.h"
#include "richtext/markdown/document_markdown.h"
#include "store/diary_table.h"
#include "store/errors.h"

namespace dovrel::cli {
namespace {

// Printed to standard output for --help and, after the problem, to standard error by UsageError.
const char kExportMdUsage[] =
    "Usage: dovrel-cli export-md DIARY OUTDIR [--filter EXPR]\n"
    "Writes every entry of the diary file DIARY (with --filter, those the\n"
    "selection expression EXPR selects) as OUTDIR/<year>/<YYYY-MM-DD Title>.md:\n"
    "YAML front matter (title, date, the attachments' titles), the text\n"
    "attachments as CommonMark, the pictures as JPEG files beside it.\n";

// Returns 2, the exit status for wrong usage.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "dovrel-cli export-md: %s\n\n%s", what.c_str(), kExportMdUsage);
    return 2;
}

}  // namespace

// --filter may be given more than once; the last expression wins. filtered records that one was
// given, so an empty expression still goes to ApplyFilter.
int RunExportMarkdown(int argc, char** argv) {
    std::vector<std::string> paths;
    std::string filter;
    bool filtered = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kExportMdUsage, stdout);
            return 0;
        }
        if (arg == "--filter") {
            if (i + 1 >= argc) return UsageError("--filter needs an expression");
            filter = argv[++i];
            filtered = true;
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            paths.emplace_back(arg);
        }
    }
    // Exactly two paths: the diary, then the output folder.
    if (paths.size() != 2) return UsageError("expected a diary file and an output folder");

    // Started before loading, so a session exists while BodyToMarkdown converts the bodies.
    const std::unique_ptr<QGuiApplication> session = StartGuiSession();
    DiaryTable table;
    if (!LoadDiary(table, paths[0])) return 1;
    // An expression ApplyFilter rejects gives 2, the same status as wrong usage.
    if (filtered && !ApplyFilter(table, filter)) return 2;

    markdown::MarkdownExportOptions options;
    options.outputFolder = paths[1];
    // Every text attachment's body goes through this conversion.
    options.convert = [](std::string_view body) { return richtext::BodyToMarkdown(body); };
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    if (showProgress) {
        options.progress = [](std::size_t done, std::size_t total) {
            // Updates the same line, by its leading carriage return, at every 64th entry and at
            // the last one. The callback always returns true.
            if (done % 64 == 0 || done == total) {
                std::fprintf(stderr, "\rExporting: %zu of %zu entries", done, total);
                std::fflush(stderr);
            }
            return true;
        };
    }
    try {
        const markdown::MarkdownExportResult result = markdown::ExportMarkdown(table, options);
        // Ends the progress line only when entries were written, so the summary and the note start
        // on a fresh line.
        if (showProgress && result.entries > 0) std::fputc('\n', stderr);
        std::printf("%zu entries, %zu pictures written to %s\n", result.entries, result.pictures, paths[1].c_str());
        // Printed only when DroppedNote returns a non-empty text. Dropped content still leaves the
        // exit status at 0.
        if (const std::string note = markdown::DroppedNote(result.dropped); !note.empty()) {
            std::fprintf(stderr, "note: Markdown cannot hold, so left out: %s\n", note.c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        // Ends a possibly unfinished progress line before the error message.
        if (showProgress) std::fputc('\n', stderr);
        std::fprintf(stderr, "dovrel-cli export-md: %s\n", e.what());
        return 1;
    }
}

}  // namespace dovrel::cli
