// dovrel-cli rtf2html: one conversion, exactly as the export runs it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "export/r2hconv/r2hconv.h"

namespace dovrel::cli {
namespace {

// Printed to standard output for --help and, after the problem, to standard error by UsageError.
const char kRtf2HtmlUsage[] =
    "Usage: dovrel-cli rtf2html [--option NAME]... [FILE|-]\n"
    "Converts one RTF document (FILE, or standard input for '-' or no FILE) to\n"
    "HTML on standard output. Options, none by default (the export passes none):\n"
    "  noFonts          ignore the font table and font changes\n"
    "  optimize         remove redundant pairs of character and font tags\n"
    "  onlyDefiniteOpt  with optimize: skip the font-face merge that is not always safe\n";

// Reads in 64 KiB chunks until end of file, with no size limit. It reports failure only when the
// stream's error flag is set.
bool ReadAll(std::FILE* file, std::string& out) {
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
    return std::ferror(file) == 0;
}

// Returns 2, the exit status for wrong usage.
int UsageError(const char* what) {
    std::fprintf(stderr, "dovrel-cli rtf2html: %s\n\n%s", what, kRtf2HtmlUsage);
    return 2;
}

}  // namespace

// Every option name is passed unchanged to the converter, in the order given and with duplicates
// kept. Which names it knows is up to r2h::Converter.
int RunRtf2Html(int argc, char** argv) {
    std::vector<std::string> options;
    const char* path = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kRtf2HtmlUsage, stdout);
            return 0;
        }
        if (arg == "--option") {
            if (i + 1 >= argc) return UsageError("--option needs a name");
            options.emplace_back(argv[++i]);
        } else if (arg.starts_with("--option=")) {
            // The substring skips the nine characters of "--option=". For example,
            // "--option=noFonts" gives "noFonts", and "--option=" alone gives an empty name.
            options.emplace_back(arg.substr(9));
        } else if (arg.starts_with("-") && arg != "-") {
            return UsageError(("unknown option '" + std::string(arg) + "'").c_str());
        } else if (path != nullptr) {
            return UsageError("more than one input file");
        } else {
            path = argv[i];
        }
    }

    std::string rtf;
    if (path == nullptr || std::string_view(path) == "-") {
        if (!ReadAll(stdin, rtf)) {
            std::fprintf(stderr, "dovrel-cli rtf2html: cannot read standard input: %s\n", std::strerror(errno));
            return 1;
        }
    } else {
        std::FILE* file = std::fopen(path, "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "dovrel-cli rtf2html: cannot open '%s': %s\n", path, std::strerror(errno));
            return 1;
        }
        const bool ok = ReadAll(file, rtf);
        // errno is saved before fclose, which may overwrite it.
        const int error = errno;
        std::fclose(file);
        if (!ok) {
            std::fprintf(stderr, "dovrel-cli rtf2html: cannot read '%s': %s\n", path, std::strerror(error));
            return 1;
        }
    }

    std::string html;
    try {
        r2h::Converter converter;
        // Converts the whole input into html at once, so nothing is printed unless the conversion
        // succeeds.
        converter.RtfToHtml(rtf, html, options);
    } catch (const r2h::ConversionError& error) {
        std::fprintf(stderr, "dovrel-cli rtf2html: %s\n", error.what());
        return 1;
    }
    // A short write or a failed flush, such as a closed pipe, gives 1.
    if (std::fwrite(html.data(), 1, html.size(), stdout) != html.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dovrel-cli rtf2html: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace dovrel::cli
