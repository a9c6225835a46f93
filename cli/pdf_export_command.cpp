// dovrel-cli export-pdf: the diary as a PDF book, as the window's "Export as
// PDF..." writes it.
#include <unistd.h>
#include <QGuiApplication>
#include <QLocale>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/gui_session.h"
#include "richtext/pdf/pdf_book.h"
#include "store/diary_table.h"

namespace dovrel::cli {
namespace {

// Printed to standard output for --help and, after the problem, to standard error by UsageError.
const char kExportPdfUsage[] =
    "Usage: dovrel-cli export-pdf DIARY OUT.pdf [--filter EXPR] [--page-size A4|Letter]\n"
    "Writes the diary file DIARY (with --filter, the entries the selection\n"
    "expression EXPR selects) as a PDF book: a title page, the contents, then\n"
    "every entry with its texts and pictures. The page size follows the\n"
    "locale (Letter in the United States, else A4) unless --page-size names it.\n";

// Returns 2, the exit status for wrong usage.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "dovrel-cli export-pdf: %s\n\n%s", what.c_str(), kExportPdfUsage);
    return 2;
}

}  // namespace

// --filter and --page-size both take the next argument, and the conditional picks which string
// receives it. Only --filter sets filtered, so an empty expression is still applied. When an
// option repeats, its last value wins.
int RunExportPdf(int argc, char** argv) {
    std::vector<std::string> paths;
    std::string filter, pageSize;
    bool filtered = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kExportPdfUsage, stdout);
            return 0;
        }
        if (arg == "--filter" || arg == "--page-size") {
            if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a value");
            (arg == "--filter" ? filter : pageSize) = argv[++i];
            filtered = filtered || arg == "--filter";
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option '" + std::string(arg) + "'");
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.size() != 2) return UsageError("expected a diary file and the PDF file to write");
    // Checked before any session starts or file is read. The match is case-sensitive, so "a4" is
    // refused.
    if (!pageSize.empty() && pageSize != "A4" && pageSize != "Letter") {
        return UsageError("--page-size is A4 or Letter, not '" + pageSize + "'");
    }

    const std::unique_ptr<QGuiApplication> session = StartGuiSession();
    DiaryTable table;
    if (!LoadDiary(table, paths[0])) return 1;
    // An expression ApplyFilter rejects gives 2, as for wrong usage.
    if (filtered && !ApplyFilter(table, filter)) return 2;
    richtext::PdfBookOptions options;
    // The output path is converted from the local 8-bit encoding, as a command-line path arrives.
    options.path = QString::fromLocal8Bit(paths[1].c_str());
    // Without --page-size, BookPageSize chooses from the system locale. Otherwise the name maps
    // directly to the Qt page size.
    options.pageSize = pageSize.empty()   ? richtext::BookPageSize(QLocale::system())
                       : pageSize == "A4" ? QPageSize(QPageSize::A4)
                                          : QPageSize(QPageSize::Letter);
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    if (showProgress) {
        options.progress = [](std::size_t done, std::size_t total) {
            // Updates the same line at every 16th step and at the last one. The callback always
            // returns true.
            if (done % 16 == 0 || done == total) {
                std::fprintf(stderr, "\rWriting the book: %zu of %zu steps", done, total);
                std::fflush(stderr);
            }
            return true;
        };
    }
    try {
        const richtext::PdfBookResult result = richtext::WritePdfBook(table, options);
        // Ends the progress line whenever progress is shown, even for a book with no entries.
        if (showProgress) std::fputc('\n', stderr);
        // The page count is an int, hence %d, while the entry and picture counts are size_t.
        std::printf("%d pages, %zu entries, %zu pictures written to %s\n", result.pages, result.entries,
                    result.pictures, paths[1].c_str());
        return 0;
    } catch (const std::exception& e) {
        if (showProgress) std::fputc('\n', stderr);
        std::fprintf(stderr, "dovrel-cli export-pdf: %s\n", e.what());
        return 1;
    }
}

}  // namespace dovrel::cli
