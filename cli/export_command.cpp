// dovrel-cli export: writes a diary's HTML site exactly as the window's
// export does.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "export/site/data_folder.h"
#include "export/site/site_export.h"
#include "store/diary_table.h"
#include "store/errors.h"

namespace dovrel::cli {
namespace {

namespace fs = std::filesystem;

const char kExportUsage[] =
    "Usage: dovrel-cli export DIARY OUTDIR [--templates DIR]\n"
    "Writes the HTML site of the diary file DIARY into OUTDIR/<diary title>/:\n"
    "index.html, html/<key>.html for every page, html/image/ with the pictures\n"
    "and the list icons. DIR is the data folder that holds templates/html and\n"
    "Templates/image; by default the one installed with dovrel-cli.\n";

// Prints the reason, a blank line and the full usage on standard error. Status 2 marks a usage
// error, as in the other commands.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "dovrel-cli export: %s\n\n%s", what.c_str(), kExportUsage);
    return 2;
}

// The folder that holds this executable.
std::optional<fs::path> ProgramFolder(const char* argv0) {
    std::error_code error;
    // /proc/self/exe names the running executable even when it was started through PATH or a
    // symlink. When it cannot be read, argv0 made absolute against the current folder is used
    // instead.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = fs::absolute(argv0, error);
    if (error) return std::nullopt;
    return self.parent_path();
}

}  // namespace

int RunExport(int argc, char** argv, const char* argv0) {
    std::vector<std::string> paths;
    std::optional<fs::path> dataFolder;
    // --help stops at once, even after other arguments. Options may stand anywhere among the two
    // paths, and both "--templates DIR" and "--templates=DIR" are accepted; substr(12) skips the
    // 12 characters of "--templates=".
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kExportUsage, stdout);
            return 0;
        }
        if (arg == "--templates") {
            if (i + 1 >= argc) return UsageError("--templates needs a folder");
            dataFolder = fs::path(argv[++i]);
        } else if (arg.starts_with("--templates=")) {
            dataFolder = fs::path(arg.substr(12));
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.size() != 2) return UsageError("expected a diary file and an output folder");

    if (!dataFolder) {
        // The data folder is searched for from the executable's own folder. If that folder cannot
        // be found, or FindDataFolder finds nothing, the command stops before reading the diary.
        if (const auto program = ProgramFolder(argv0)) dataFolder = site::FindDataFolder(*program);
        if (!dataFolder) {
            std::fputs(
                "dovrel-cli export: the page templates are not installed beside dovrel-cli; "
                "name their folder with --templates DIR\n",
                stderr);
            return 1;
        }
    }

    DiaryTable table;
    try {
        // Unlike LoadDiary, this catches the errors itself, so a damaged file gives no "error: bad
        // file" line on standard output. A missing password still gets kPasswordNeeded.
        ReadDiary(table, paths[0]);
    } catch (const PasswordNeededError&) {
        std::fprintf(stderr, "%s\n", kPasswordNeeded);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dovrel-cli export: %s: %s\n", paths[0].c_str(), e.what());
        return 1;
    }

    site::ExportOptions options;
    options.outputFolder = paths[1];
    options.dataFolder = *dataFolder;
    // Progress goes to standard error only when it is a terminal, so redirected output holds no
    // carriage returns.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    if (showProgress) {
        options.progress = [](const site::ExportProgress& progress) {
            // The line is redrawn in place, each time starting with a carriage return, at every
            // 64th page and at the last. With 130 pages it shows at 64, 128 and 130.
            if (progress.pagesWritten % 64 == 0 || progress.pagesWritten == progress.pagesTotal) {
                std::fprintf(stderr, "\rExporting: %zu of %zu pages", progress.pagesWritten, progress.pagesTotal);
                std::fflush(stderr);
            }
        };
    }
    try {
        const site::ExportResult result = site::ExportSite(table, options);
        // The newline ends the progress line, so the next message starts on a line of its own.
        if (showProgress) std::fputc('\n', stderr);
        // Only the start page's path goes to standard output, so a script can capture it.
        std::printf("%s\n", result.startPage.string().c_str());
        return 0;
    } catch (const site::ExportError& e) {
        if (showProgress) std::fputc('\n', stderr);
        std::fprintf(stderr, "dovrel-cli export: %s\n", e.what());
        return 1;
    }
}

}  // namespace dovrel::cli
