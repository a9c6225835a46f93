/*
 * Exports a diary table as Markdown files. The constructor groups the walked records into entries,
 * each with the attachment steps that follow it. Run then creates the output folder and writes one
 * file per entry into a folder named after the entry's year. Each file holds front matter, a
 * level-2 heading per attachment, the converted text bodies and links to JPEG pictures written
 * beside it. Names are made unique per year folder through one UniqueNames per year, and any
 * failure throws MarkdownExportError.
 */
#include "export/markdown/markdown_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>

#include "export/markdown/markdown_text.h"
#include "export/site/page_text.h"
#include "export/site/site_walk.h"
#include "imaging/jpeg.h"
#include "store/date_time.h"
#include "store/record_view.h"

namespace dovrel::markdown {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

void WriteWholeFile(const fs::path& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw MarkdownExportError("Cannot create the file " + Quoted(path) + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved before fclose, which may overwrite it; a failed write reports its own error,
    // otherwise the error from closing is shown.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        throw MarkdownExportError("Cannot write the file " + Quoted(path) + ": " +
                                  std::strerror(written ? errno : writeError));
    }
}

void CreateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The is_directory check catches a path left as something other than a folder, and the message
    // then names a file in the way.
    if (error || !fs::is_directory(folder)) {
        throw MarkdownExportError("Cannot create the folder " + Quoted(folder) + ": " +
                                  (error ? error.message() : std::string("a file of that name is in the way")));
    }
}

// Line breaks of a description kept as hard breaks, so the alt text reads
// back as it was; a blank line would end the paragraph.
std::string AltText(std::string_view description) {
    std::string text(description);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::string out;
    std::size_t start = 0;
    // Each line between CR, LF or CRLF breaks is escaped on its own, and the lines are joined by
    // backslash-newline hard breaks. The <= bound lets an empty text pass once and give an empty
    // result.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (start > 0) out += "\\\n";
        out += EscapeInline(std::string_view(text).substr(start, end - start));
        if (end == text.size()) break;
        // A CRLF pair counts as one break, so it leaves no empty line between the two lines.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return out;
}

// A link title in double quotes.
std::string LinkTitle(std::string_view title) {
    std::string out = "\"";
    for (const char c : title) {
        if (c == '"' || c == '\\') out += '\\';
        // Control characters other than tab are dropped; quotes and backslashes get a backslash so
        // the title stays inside its quotes.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
    return out + "\"";
}

// An entry record's slot and the attachment walk steps that follow it up to the next entry.
struct EntryParts {
    std::uint32_t entry = 0;
    std::vector<site::WalkStep> attachments;
};

class MarkdownWriter {
public:
    MarkdownWriter(DiaryTable& table, const MarkdownExportOptions& options)
        : data_(table.Data()),
          fields_(DiaryFields::Of(table.Data())),
          options_(options) {
        // A filtered table exports only its selected slots; otherwise every record is exported in
        // the data's order.
        const auto& records = table.Filtered() ? table.SelectedSlots() : table.Data().order;
        for (const site::WalkStep& step : site::WalkEntries(data_, fields_, records)) {
            // Steps before the first entry have no entry to belong to and are skipped.
            if (step.type == rkEntry) entries_.push_back({step.slot, {}});
            else if (!entries_.empty()) entries_.back().attachments.push_back(step);
        }
    }

    MarkdownExportResult Run() {
        if (options_.outputFolder.empty()) throw MarkdownExportError("No output folder was chosen.");
        CreateFolder(options_.outputFolder);
        for (const EntryParts& entry : entries_) {
            WriteEntry(entry);
            ++result_.entries;
            // The callback runs after each entry's files are written, so a cancel keeps them, and
            // the count passed includes that entry.
            if (options_.progress && !options_.progress(result_.entries, entries_.size())) {
                result_.cancelled = true;
                break;
            }
        }
        return result_;
    }

private:
    void WriteEntry(const EntryParts& parts) {
        const RecordView entry(data_, fields_, parts.entry);
        const double date = entry.DateTimeOrZero();
        const auto civil = TimestampToCivil(entry.DateStamp());
        // An entry whose date stamp gives no civil date is named and filed with the year of a
        // default CivilDateTime.
        const CivilDateTime day = civil.value_or(CivilDateTime{});
        char dayText[16];
        std::snprintf(dayText, sizeof dayText, "%04d-%02d-%02d", day.year, day.month, day.day);
        const std::string yearName = std::to_string(day.year);
        const fs::path folder = options_.outputFolder / yearName;
        // Each year folder is created only once; the set remembers the year names already made.
        if (createdFolders_.insert(yearName).second) CreateFolder(folder);
        UniqueNames& names = names_[yearName];
        const std::string title = site::Cp1252ToUtf8(entry.Title());
        const std::string stem = SafeFileStem(std::string(dayText) + " " + title);
        // The entry file and its pictures draw on the same year's UniqueNames, so a picture name
        // never matches an entry file name either.
        const std::string fileName = names.Take(stem, ".md");

        FrontMatter matter;
        matter.title = title;
        if (const std::string iso = IsoDateTime(date); !iso.empty()) matter.date = iso;
        // Kinds of look dropped in this entry; the set makes each kind count at most once per
        // entry in result_.dropped.
        std::set<std::string> dropped;
        std::string body;
        for (const site::WalkStep& step : parts.attachments) {
            const RecordView record(data_, fields_, step.slot);
            const std::string attachmentTitle = site::Cp1252ToUtf8(record.Title());
            matter.attachments.push_back(attachmentTitle);
            body += "## " + EscapeInline(attachmentTitle) + "\n\n";
            if (step.type == rkText) {
                ConvertedText text = options_.convert(record.Data());
                for (const std::string& what : text.dropped) {
                    if (dropped.insert(what).second) ++result_.dropped[what];
                }
                // A body ending in a newline gets one more and any other body two, so the next
                // heading follows a blank line.
                if (!text.markdown.empty()) body += text.markdown + (text.markdown.ends_with('\n') ? "\n" : "\n\n");
            } else if (!record.Data().empty()) {
                // Named after the entry's stem and the attachment title cut to 80 bytes, e.g.
                // "2020-05-01 Walk - Bridge.jpg".
                const std::string pictureName = names.Take(stem + " - " + SafeFileStem(attachmentTitle, 80), ".jpg");
                WritePicture(record, attachmentTitle, folder / pictureName);
                // Angle brackets around the picture name keep a name with spaces in it as one link
                // target.
                body += "![" + AltText(site::Cp1252ToUtf8(record.Description())) + "](<" + pictureName + "> " +
                        LinkTitle(attachmentTitle) + ")\n\n";
            }
        }
        matter.dropped.assign(dropped.begin(), dropped.end());
        const fs::path path = folder / fileName;
        // A blank line separates the front matter from a non-empty body.
        WriteWholeFile(path, WriteFrontMatter(matter) + (body.empty() ? "" : "\n") + body);
        result_.files.push_back(path);
    }

    // A picture is written as stored once its JPEG header reads, so the
    // link never points at a file no reader shows.
    void WritePicture(const RecordView& record, const std::string& title, const fs::path& path) {
        try {
            // The header is read only to check the picture; the bytes written are the stored ones
            // unchanged.
            imaging::ReadJpegHeader(record.Data());
        } catch (const imaging::JpegError& e) {
            throw MarkdownExportError("The picture of the image attachment \"" + title + "\" (key " +
                                      std::to_string(record.Key()) + ") is not a readable JPEG picture: " + e.what());
        }
        WriteWholeFile(path, record.Data());
        ++result_.pictures;
    }

    const TableData& data_;
    const DiaryFields fields_;
    const MarkdownExportOptions& options_;
    std::vector<EntryParts> entries_;
    std::set<std::string> createdFolders_;
    std::map<std::string, UniqueNames> names_;
    MarkdownExportResult result_;
};

}  // namespace

MarkdownExportResult ExportMarkdown(DiaryTable& table, const MarkdownExportOptions& options) {
    // The converter is checked before any folder or file is made.
    if (!options.convert) throw MarkdownExportError("No converter for text attachments was given.");
    return MarkdownWriter(table, options).Run();
}

std::string DroppedNote(const std::map<std::string, std::size_t>& dropped) {
    std::string note;
    for (const auto& [what, texts] : dropped) {
        if (!note.empty()) note += ", ";
        // Items follow the map's key order and are separated by commas; a count of one takes the
        // singular.
        note += what + " (" + std::to_string(texts) + (texts == 1 ? " text)" : " texts)");
    }
    return note;
}

}  // namespace dovrel::markdown
