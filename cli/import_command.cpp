// dovrel-cli import: entries from Markdown and plain-text files and from
// RedNotebook and Zim folders, as the window's "Import entries..." adds them.
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/gui_session.h"
#include "export/markdown/markdown_text.h"
#include "export/site/page_text.h"
#include "imaging/picture_file.h"
#include "import/entry_import.h"
#include "richtext/markdown/markdown_reader.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/file_identity.h"

namespace dovrel::cli {
namespace {

namespace fs = std::filesystem;

// Printed to standard output for --help and, after the problem, to standard error by UsageError.
const char kImportUsage[] =
    "Usage: dovrel-cli import DIARY [--dry-run] FOLDER-OR-FILE...\n"
    "Adds one entry per .md, .markdown or .txt file (a folder's files are\n"
    "taken with those of its sub-folders), one per day of a RedNotebook month\n"
    "file and one per Zim page. With --dry-run, lists what would be made and\n"
    "leaves the diary as it is.\n";

// Prints the problem, then the usage, on standard error and returns 2, the exit status for wrong
// usage.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "dovrel-cli import: %s\n\n%s", what.c_str(), kImportUsage);
    return 2;
}

// Reads the file whole and passes its bytes to imaging::ImportPicture at the diary's JPEG quality,
// with the full path as the name and the extension without its dot as the suffix. For example,
// "a/b.JPG" gives the suffix "JPG". A file that cannot be opened throws.
std::string ReadPictureFile(const fs::path& path, int quality) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no such file");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const QString name = QString::fromStdString(path.string());
    const QString suffix = QString::fromStdString(path.extension().string()).mid(1);
    return imaging::ImportPicture(bytes, name, suffix, quality);
}

}  // namespace

// argv starts after the command name. Every argument not starting with "--" is a path: the first
// is the diary, the rest are what to import. --dry-run may stand anywhere among them.
int RunImport(int argc, char** argv) {
    std::vector<std::string> paths;
    bool dryRun = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kImportUsage, stdout);
            return 0;
        }
        // Any other "--" argument is refused. A lone "-" or "-x" is taken as a path.
        if (arg == "--dry-run") dryRun = true;
        else if (arg.starts_with("--")) return UsageError("unknown option '" + std::string(arg) + "'");
        else paths.emplace_back(arg);
    }
    // Fewer than two paths means either the diary or anything to import is missing.
    if (paths.size() < 2) return UsageError("expected a diary file and the files or folders to import");

    // Null when an application already runs. Otherwise it lives until the function returns, so it
    // covers the rich-text reading below.
    const std::unique_ptr<QGuiApplication> session = StartGuiSession();
    const std::string diary = paths[0];
    // A diary open in Dovrel is not written behind its back (a dry run
    // writes nothing and may look at it).
    WriteLock lock;
    // A lock held elsewhere ends the command with 1 before the diary is read. A dry run never
    // takes the lock.
    if (!dryRun && !lock.Acquire(diary, "import")) return 1;
    // The diary must still be what was read when the entries are in.
    const FileStamp before = FileStamp::Of(diary);
    DiaryTable table;
    // A diary that cannot be loaded ends the command with 1.
    if (!LoadDiary(table, diary)) return 1;
    try {
        // Folders become their files here. An exception from this step, or from any later step in
        // this block that is not caught per file, prints its message and gives 1.
        const std::vector<fs::path> files = importer::FindImportFiles({paths.begin() + 1, paths.end()});
        // The quality is read once and captured by value. Every picture that an imported file
        // links is read through this reader.
        const int quality = ReadJpegQuality(table);
        const richtext::PictureReader readPicture = [quality](const fs::path& path) {
            return ReadPictureFile(path, quality);
        };
        // Every file is read whole before the table changes: one that fails
        // adds nothing.
        std::vector<importer::ImportedEntry> entries;
        // Counts the files whose reading threw. Their entries never reach entries, because read is
        // moved in only after ReadImportFile returns.
        std::size_t skipped = 0;
        for (const fs::path& file : files) {
            try {
                std::vector<importer::ImportedEntry> read = richtext::ReadImportFile(file, readPicture);
                std::move(read.begin(), read.end(), std::back_inserter(entries));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "dovrel-cli import: skipped: %s\n", e.what());
                ++skipped;
            }
        }
        std::size_t pictures = 0;
        for (const importer::ImportedEntry& entry : entries) {
            std::size_t texts = 0, images = 0;
            for (const importer::ImportedAttachment& attachment : entry.attachments) {
                // Every attachment that is not rkText counts as a picture.
                ++(attachment.kind == rkText ? texts : images);
            }
            pictures += images;
            if (dryRun) {
                // One tab-separated line per entry: ISO date and time, title converted from CP1252
                // to UTF-8, the two counts and the source.
                std::printf("%s\t%s\t%zu text, %zu pictures\t%s\n", markdown::IsoDateTime(entry.date).c_str(),
                            site::Cp1252ToUtf8(entry.title).c_str(), texts, images, entry.source.c_str());
            }
        }
        // With no entries the diary file is not written, even without --dry-run.
        if (!dryRun && !entries.empty()) {
            importer::AddImportedEntries(table, entries);
            // The pending changes, the new entries included, are merged into plain records before
            // the stamp check and the write.
            table.MergeChanges();
            // If the file on disk no longer matches the stamp taken before loading, nothing is
            // written and the command ends with 1.
            if (!(FileStamp::Of(diary) == before)) {
                std::fprintf(stderr, "dovrel-cli import: %s: %s\n", diary.c_str(), kChangedElsewhere);
                return 1;
            }
            table.WriteToFile(diary);
        }
        // For example, "would import 3 entries with 2 pictures, 0 files skipped" for a dry run, or
        // "3 entries with 2 pictures imported, 1 files skipped" otherwise.
        std::printf("%s%zu entries with %zu pictures%s, %zu files skipped\n", dryRun ? "would import " : "",
                    entries.size(), pictures, dryRun ? "" : " imported", skipped);
        // A single skipped file makes the exit status 1, even though the others were added.
        return skipped == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        // Reached before anything is written, since WriteToFile is the last step that can throw.
        std::fprintf(stderr, "dovrel-cli import: %s\n", e.what());
        return 1;
    }
}

}  // namespace dovrel::cli
