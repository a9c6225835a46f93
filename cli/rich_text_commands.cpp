// dovrel-cli rtf2text and rtf-resave: a text attachment's body read as the
// editor reads it, shown as plain text or written back as the editor's Save
// writes it. Only rtf-resave needs Qt Gui (the rich-text document).
#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <QTextDocument>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/gui_session.h"
#include "richtext/rtf.h"

namespace dovrel::cli {
namespace {

// Reads to the end, or to one byte past the largest document.
bool ReadAll(std::FILE* file, std::string& out) {
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        out.reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), richtext::kMaxDocumentBytes + 1));
    }
    char buffer[1 << 16];
    std::size_t got = 0;
    while (out.size() <= richtext::kMaxDocumentBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.append(buffer, got);
    }
    return std::ferror(file) == 0;
}

// Prints the refusal of a document past the limit and returns true.
bool TooLarge(const char* command, const char* name, const std::string& bytes) {
    if (bytes.size() <= richtext::kMaxDocumentBytes) return false;
    std::fprintf(stderr, "dovrel-cli %s: %s is larger than %s, the largest document Dovrel reads\n", command, name,
                 richtext::MaxDocumentSizeText().toUtf8().constData());
    return true;
}

// Reads FILE, or standard input for "-" or no FILE. Prints the error and
// returns the exit status when it fails, else -1.
int ReadInput(const char* command, int argc, char** argv, std::string& bytes) {
    const char* path = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("-") && arg != "-") {
            std::fprintf(stderr, "dovrel-cli %s: unknown option '%s'\n\nUsage: dovrel-cli %s [FILE|-]\n", command,
                         argv[i], command);
            return 2;
        }
        if (path != nullptr) {
            std::fprintf(stderr, "dovrel-cli %s: more than one input file\n\nUsage: dovrel-cli %s [FILE|-]\n", command,
                         command);
            return 2;
        }
        path = argv[i];
    }
    if (path == nullptr || std::string_view(path) == "-") {
        if (!ReadAll(stdin, bytes)) {
            std::fprintf(stderr, "dovrel-cli %s: cannot read standard input: %s\n", command, std::strerror(errno));
            return 1;
        }
        return TooLarge(command, "standard input", bytes) ? 1 : -1;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "dovrel-cli %s: cannot open '%s': %s\n", command, path, std::strerror(errno));
        return 1;
    }
    const bool ok = ReadAll(file, bytes);
    const int error = errno;
    std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "dovrel-cli %s: cannot read '%s': %s\n", command, path, std::strerror(error));
        return 1;
    }
    return TooLarge(command, ("'" + std::string(path) + "'").c_str(), bytes) ? 1 : -1;
}

int Write(const char* command, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dovrel-cli %s: cannot write the output: %s\n", command, std::strerror(errno));
        return 1;
    }
    return 0;
}

int RunRichText(const char* command, int argc, char** argv, bool resave) {
    std::string bytes;
    if (const int status = ReadInput(command, argc, argv, bytes); status >= 0) return status;
    if (!resave) {
        // The text alone needs no document and so no application.
        const QByteArray text = richtext::RtfToPlainText(bytes).toUtf8();
        return Write(command, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    const auto application = StartGuiSession();
    QTextDocument document;
    // The editor's default font, as the diary's opening sets it.
    document.setDefaultFont(QFont(QStringLiteral("Verdana"), 8));
    richtext::LoadRtf(bytes, document);
    return Write(command, richtext::WriteRtf(document));
}

}  // namespace

int RunRtf2Text(int argc, char** argv) { return RunRichText("rtf2text", argc, argv, false); }

int RunRtfResave(int argc, char** argv) { return RunRichText("rtf-resave", argc, argv, true); }

}  // namespace dovrel::cli
