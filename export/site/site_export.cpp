/*
 * Writes a static HTML site for an open diary. ExportSite checks its inputs, derives the site
 * folder from the diary title and runs one SiteWriter. The writer creates html/image, copies the
 * icon JPEGs and then produces the start page from main.html, whose tags write the other pages as
 * they are met. SRC writes the diary page and ATTACHMENT_LIST writes one page per walk step, so
 * index.html is written last. Templates are read lazily and cached, and every page written updates
 * the shared result and progress counters.
 */
#include "export/site/site_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "export/r2hconv/r2hconv.h"
#include "export/site/data_folder.h"
#include "export/site/page_template.h"
#include "export/site/page_text.h"
#include "export/site/site_walk.h"
#include "imaging/jpeg.h"
#include "store/diary_records.h"

namespace dovrel::site {

namespace fs = std::filesystem;

namespace {

// Indexes both kTemplateNames and templates_, so its order must match the five names.
enum class Page { kMain, kDiary, kEntry, kText, kImage };

constexpr const char* kTemplateNames[] = {"main.html", "diary.html", "entry.html", "text.html", "image.html"};

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string ReadWholeFile(const fs::path& path) {
    // The unique_ptr with fclose closes the file on every exit, including both throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        throw ExportError("Cannot open the page template " + Quoted(path) + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
    if (std::ferror(file.get())) {
        throw ExportError("Cannot read the page template " + Quoted(path) + ": " + std::strerror(errno));
    }
    return text;
}

void WriteWholeFile(const fs::path& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw ExportError("Cannot create the file " + Quoted(path) + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved before fclose can change it; the message uses the write's errno when the
    // write failed, otherwise the close's.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        throw ExportError("Cannot write the file " + Quoted(path) + ": " + std::strerror(written ? errno : writeError));
    }
}

// The diary record's title, found whatever the selection, as the program
// finds its fixed records.
std::string StoredDiaryTitle(const TableData& data, const DiaryFields& fields) {
    // Reads the data directly, leaving the table's filter and current record alone, unlike
    // SelectDiaryRecord.
    return std::string(RecordView(data, fields, FindFixedRecord(data, rkDiary)).Title());
}

// Holds the state of one export: the table, whose filter and current record it changes, the
// options, the resolved folders, the template cache, the converter and the counters. ExportSite
// creates one per export and calls Run once.
class SiteWriter {
public:
    // Members are initialised in declaration order, which lets htmlFolder_ and imageFolder_ build
    // on siteRoot_.
    SiteWriter(DiaryTable& table, const ExportOptions& options, fs::path siteRoot)
        : table_(table),
          options_(options),
          fields_(DiaryFields::Of(table.Data())),
          siteRoot_(std::move(siteRoot)),
          htmlFolder_(siteRoot_ / "html"),
          imageFolder_(htmlFolder_ / "image") {
        // A converter passed in the options is borrowed; otherwise the writer owns one for its
        // lifetime.
        if (options_.converter == nullptr) ownConverter_ = std::make_unique<r2h::Converter>();
        converter_ = options_.converter ? options_.converter : ownConverter_.get();
        // Empty when no templates/html exists in any case of letters; Template then falls back to
        // a literal path.
        templateFolder_ = FindIgnoringCase(options_.dataFolder, {"templates", "html"});
    }

    // Folders and icons come before any page. The total is estimated before production so progress
    // has a denominator, and index.html is written after its tags have written every other page.
    ExportResult Run() {
        CreateFolders();
        CopyIcons();
        const PageTemplate& main = Template(Page::kMain);
        progress_.pagesTotal = ExpectedPages(main);
        const std::string start = main.Produce([this](const TemplateTag& tag, std::string& out) { MainTag(tag, out); });
        result_.siteRoot = siteRoot_;
        result_.startPage = siteRoot_ / "index.html";
        WritePage(result_.startPage, start);
        return result_;
    }

private:
    void CreateFolders() {
        std::error_code error;
        fs::create_directories(imageFolder_, error);
        if (error || !fs::is_directory(imageFolder_)) {
            throw ExportError("Cannot create the folder " + Quoted(imageFolder_) + ": " +
                              (error ? error.message() : std::string("a file of that name is in the way")));
        }
    }

    // The list icons go first, so the pages find them; an icon that is
    // already there is the user's and is kept. A failed copy is skipped.
    void CopyIcons() {
        const auto icons = FindIgnoringCase(options_.dataFolder, {"Templates", "image"});
        if (!icons) return;
        for (const fs::path& source : ListJpegFiles(*icons)) {
            std::error_code error;
            if (fs::copy_file(source, imageFolder_ / source.filename(), fs::copy_options::skip_existing, error)) {
                ++result_.iconsCopied;
            }
        }
    }

    const PageTemplate& Template(Page page) {
        // A template is read on first use and kept for the rest of the export.
        std::optional<PageTemplate>& cached = templates_[static_cast<int>(page)];
        if (!cached) {
            const char* name = kTemplateNames[static_cast<int>(page)];
            std::optional<fs::path> path;
            if (templateFolder_) path = FindIgnoringCase(*templateFolder_, {name});
            // Without a case-insensitive match, the expected path is built anyway, so
            // ReadWholeFile's error names a concrete file.
            if (!path) path = (templateFolder_ ? *templateFolder_ : options_.dataFolder / "templates" / "html") / name;
            cached.emplace(ReadWholeFile(*path));
        }
        return *cached;
    }

    // The pages the start page's tags will write, counted the way they run:
    // the list follows the table's filter until TITLE or SRC switch it off.
    std::size_t ExpectedPages(const PageTemplate& main) {
        // Starts at 1 for index.html itself. E.g. SRC followed by ATTACHMENT_LIST over three walk
        // steps gives 5. The estimate can fall short, and WritePage then raises it.
        std::size_t pages = 1;
        bool filtered = table_.Filtered();
        for (const TemplateTag* tag : main.Tags()) {
            // Both tags call SelectDiaryRecord, which leaves filtering off for the tags that
            // follow.
            if (tag->upperName == "TITLE" || tag->upperName == "SRC") {
                if (tag->upperName == "SRC") ++pages;
                filtered = false;
            } else if (tag->upperName == "ATTACHMENT_LIST") {
                const auto& records = filtered ? table_.SelectedSlots() : table_.Data().order;
                pages += WalkEntries(table_.Data(), fields_, records).size();
            }
        }
        return pages;
    }

    // Selects the diary record as the window's export does and leaves the
    // table unfiltered. Empty when the table holds no diary record.
    std::optional<std::uint32_t> SelectDiaryRecord() {
        // Sets the kind filter but switches filtering off, which ExpectedPages relies on when it
        // counts the tags that follow.
        table_.SetFilter(KindExpression(rkDiary));
        table_.SetFiltered(false);
        return FindFixedRecord(table_.Data(), rkDiary);
    }

    void MainTag(const TemplateTag& tag, std::string& out) {
        const std::string& name = tag.upperName;
        if (name == "TITLE") {
            AppendEscapedHtml(out, RecordView(table_.Data(), fields_, SelectDiaryRecord()).Title());
        } else if (name == "SRC") {
            const auto slot = SelectDiaryRecord();
            const RecordView diary(table_.Data(), fields_, slot);
            // The page is named after the record key, e.g. key 17 gives html/17.html, linked from
            // the start page as html\17.html.
            const std::string address = std::to_string(diary.Key()) + ".html";
            // The diary page is written while the start page is still being produced.
            WriteRecordPage(Page::kDiary, slot, htmlFolder_ / address);
            out += "html\\" + address;
        } else if (name == "ATTACHMENT_LIST") {
            out += AttachmentList();
        }
    }

    std::string AttachmentList() {
        const TableData& data = table_.Data();
        // Uses the table's current selection, which an earlier TITLE or SRC tag may have left
        // unfiltered.
        const std::vector<std::uint32_t>& records = table_.SelectedSlots();
        const std::vector<WalkStep> steps = WalkEntries(data, fields_, records);
        std::string list;
        for (const WalkStep& step : steps) {
            const RecordView record(data, fields_, step.slot);
            const std::string key = std::to_string(record.Key());
            const fs::path pagePath = htmlFolder_ / (key + ".html");
            // Entries get a folder icon and a bold heading; text and image records are indented
            // beneath them by five non-breaking spaces.
            if (step.type == rkEntry) {
                WriteRecordPage(Page::kEntry, step.slot, pagePath);
                list += "<Img Src = \"html\\image\\dir.jpg\" border=\"0\" align=\"absmiddle\">&nbsp;<a href=\"html\\";
                list += key;
                list += ".html\" target=\"main\" ><b><span class=\"ListHead\">";
                AppendEscapedHtml(list, record.Title());
                list += "</span></b></a> <BR>\r\n";
            } else if (step.type == rkText) {
                WriteRecordPage(Page::kText, step.slot, pagePath);
                list +=
                    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<Img Src = \"html\\image\\text.jpg\" border=\"0\" "
                    "align=\"absmiddle\">&nbsp;<a href=\"html\\";
                list += key;
                list += ".html\" target=\"main\" ><span class=\"List\">";
                AppendEscapedHtml(list, record.Title());
                list += "</span></a> <BR>\r\n";
            } else {
                // Every step that is neither an entry nor a text record is written as an image
                // page.
                WriteRecordPage(Page::kImage, step.slot, pagePath);
                // A record without picture data still gets its page, but no .jpg file is written.
                if (!record.Data().empty()) WritePicture(record, imageFolder_ / (key + ".jpg"));
                list +=
                    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<Img Src = \"html\\image\\image.jpg\" border=\"0\" "
                    "align=\"absmiddle\"> <a href=\"html\\";
                list += key;
                list += ".html\" target=\"main\"><span class=\"List\">";
                AppendEscapedHtml(list, record.Title());
                list += "</span></a> <BR>\r\n";
            }
        }
        // The walk leaves the last record it visited current.
        if (!records.empty()) table_.GoToRecord(static_cast<int>(records.size()));
        return list;
    }

    void WriteRecordPage(Page page, std::optional<std::uint32_t> slot, const fs::path& path) {
        const RecordView record(table_.Data(), fields_, slot);
        const std::string text = Template(page).Produce(
            [&](const TemplateTag& tag, std::string& out) { RecordTag(page, record, tag, out); });
        WritePage(path, text);
    }

    // A tag that a page type does not support, e.g. BODY on an entry page, appends nothing and so
    // vanishes. DATE and TIME format the record's stamp with the options' locale.
    void RecordTag(Page page, const RecordView& record, const TemplateTag& tag, std::string& out) {
        const std::string& name = tag.upperName;
        if (name == "TITLE") {
            AppendEscapedHtml(out, record.Title());
        } else if (name == "DATE") {
            out += LongDate(record.DateStamp(), options_.locale);
        } else if (name == "TIME") {
            out += ShortTime(record.DateStamp(), options_.locale);
        } else if (name == "BODY" && page == Page::kText) {
            out += ConvertText(record);
        } else if (name == "IMAGE" && page == Page::kImage) {
            // The link is relative to html/, where the record page lies, and names the file that
            // WritePicture writes.
            out += "<Img Src = \"image\\" + std::to_string(record.Key()) + ".jpg\"></Img>";
        } else if (name == "DESCRIPTION" && page == Page::kImage) {
            AppendEscapedHtml(out, record.Description());
        }
    }

    std::string ConvertText(const RecordView& record) {
        std::string html;
        try {
            // A conversion failure becomes an ExportError naming the record; the Windows-1252
            // title is converted to UTF-8 for the message.
            converter_->RtfToHtml(record.Data(), html, {std::string()});
        } catch (const r2h::ConversionError& e) {
            throw ExportError("The text attachment \"" + Cp1252ToUtf8(record.Title()) + "\" (key " +
                              std::to_string(record.Key()) + ") cannot be converted to HTML: " + e.what());
        }
        return html;
    }

    // A picture is written as stored once its JPEG header reads: the site
    // never holds a picture the browser cannot show.
    void WritePicture(const RecordView& record, const fs::path& path) {
        try {
            // Only the header is checked; the bytes written below are the stored data unchanged.
            imaging::ReadJpegHeader(record.Data());
        } catch (const imaging::JpegError& e) {
            throw ExportError("The picture of the image attachment \"" + Cp1252ToUtf8(record.Title()) + "\" (key " +
                              std::to_string(record.Key()) + ") is not a readable JPEG picture: " + e.what());
        }
        WriteWholeFile(path, record.Data());
        ++result_.picturesWritten;
    }

    void WritePage(const fs::path& path, std::string_view page) {
        // Every page is normalised to CR LF lines before it is written.
        WriteWholeFile(path, WithCrLfLines(page));
        ++result_.pagesWritten;
        progress_.pagesWritten = result_.pagesWritten;
        // The estimate can fall short, so the total is raised to keep written at or below total.
        if (progress_.pagesTotal < progress_.pagesWritten) progress_.pagesTotal = progress_.pagesWritten;
        // The callback receives the counts after each page; without one, progress is only tracked.
        if (options_.progress) options_.progress(progress_);
    }

    DiaryTable& table_;
    const ExportOptions& options_;
    DiaryFields fields_;
    fs::path siteRoot_;
    fs::path htmlFolder_;
    fs::path imageFolder_;
    std::optional<fs::path> templateFolder_;
    std::optional<PageTemplate> templates_[5];
    std::unique_ptr<r2h::Converter> ownConverter_;
    // Points at the options' converter or at ownConverter_.
    r2h::Converter* converter_ = nullptr;
    ExportProgress progress_;
    ExportResult result_;
};

}  // namespace

std::string SiteFolderName(const std::string& diaryTitle) {
    // Refuses titles that would name no folder or leave the output folder: empty, ".", ".." or any
    // title holding "/".
    if (diaryTitle.empty() || diaryTitle == "." || diaryTitle == ".." || diaryTitle.find('/') != std::string::npos) {
        throw ExportError("The diary title \"" + Cp1252ToUtf8(diaryTitle) +
                          "\" cannot name the site folder: give the diary a title that is not empty, "
                          "not \".\" or \"..\", and holds no \"/\".");
    }
    // The folder name is the title in UTF-8, e.g. the Windows-1252 byte 0xE9 (é) becomes the two
    // bytes C3 A9.
    return Cp1252ToUtf8(diaryTitle);
}

ExportResult ExportSite(DiaryTable& table, const ExportOptions& options) {
    if (options.outputFolder.empty()) {
        throw ExportError("No output folder is chosen: choose the folder that receives the site first.");
    }
    if (!table.IsOpen()) throw ExportError("No diary is open.");
    try {
        const DiaryFields fields = DiaryFields::Of(table.Data());
        // A title given in the options takes precedence over the stored one.
        const std::string title = options.diaryTitle ? *options.diaryTitle : StoredDiaryTitle(table.Data(), fields);
        const fs::path siteRoot = options.outputFolder / SiteFolderName(title);
        SiteWriter writer(table, options, siteRoot);
        return writer.Run();
    } catch (const ExportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ExportError(e.what());
    }
}

}  // namespace dovrel::site
