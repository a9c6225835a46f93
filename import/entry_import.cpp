/*
 * Turns import arguments into a list of files and adds entries that have already been read to a
 * DiaryTable. FindImportFiles expands folders recursively, filtering by extension and sorting
 * within each folder, and throws ImportError when a folder cannot be read or a path does not
 * exist. AddImportedEntries adds one record per entry and then one per attachment, storing each
 * attachment as text or as a picture.
 */
#include "import/entry_import.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "store/diary_records.h"

namespace dovrel::importer {

namespace fs = std::filesystem;

namespace {

bool IsImportFile(const fs::path& path) {
    std::string extension = path.extension().string();
    // Lower-cases the extension byte by byte, so ".MD" and ".Txt" also qualify.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return extension == ".md" || extension == ".markdown" || extension == ".txt";
}

}  // namespace

std::vector<fs::path> FindImportFiles(const std::vector<fs::path>& arguments) {
    std::vector<fs::path> files;
    for (const fs::path& argument : arguments) {
        std::error_code error;
        // A single error_code serves the directory test, the iterator and every step, so the first
        // failure ends the walk and is reported below. Folders that deny access are skipped rather
        // than reported.
        if (fs::is_directory(argument, error)) {
            std::vector<fs::path> found;
            for (fs::recursive_directory_iterator it(argument, fs::directory_options::skip_permission_denied, error),
                 end;
                 !error && it != end; it.increment(error)) {
                if (it->is_regular_file(error) && IsImportFile(it->path())) found.push_back(it->path());
            }
            if (error) throw ImportError("Cannot read the folder \"" + argument.string() + "\": " + error.message());
            // Sorting is done per folder, so the files of a later argument always come after those
            // of an earlier one, whatever their names.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(argument, error)) {
            files.push_back(argument);
        } else {
            throw ImportError("\"" + argument.string() + "\" does not exist.");
        }
    }
    return files;
}

void AddImportedEntries(DiaryTable& table, const std::vector<ImportedEntry>& entries) {
    for (const ImportedEntry& imported : entries) {
        const NewEntry entry = AddEntryRecord(table, imported.title, imported.date);
        for (const ImportedAttachment& attachment : imported.attachments) {
            // Every attachment is attached to the entry record that was just added, through its
            // entryNumber.
            const auto added = AddAttachmentRecord(table, entry.entryNumber, attachment.kind);
            // A failed AddAttachmentRecord skips the store call. Any kind other than rkText is
            // stored as a picture with its description and JPEG bytes.
            const bool stored =
                added &&
                (attachment.kind == rkText ? StoreTextAttachment(table, added->key, attachment.title, attachment.body)
                                           : StoreImageAttachment(table, added->key, attachment.title,
                                                                  attachment.description, attachment.jpeg));
            // The throw comes after the entry record, and any earlier attachments of the same
            // entry, have been added.
            if (!stored) throw ImportError("The entry \"" + imported.source.string() + "\" could not be added.");
        }
    }
}

}  // namespace dovrel::importer
