/*
 * Runs ExportSite end to end against a small diary written into a fresh work folder: byte-exact
 * pages and start page, the filter rules of the start page's tags, the locale's time form, what a
 * second export overwrites and keeps, site folder names from titles, and the error text of each
 * kind of failure. The fixture writes its own templates and icons under folder names in other
 * letter cases, so the case-blind lookup is exercised; one case uses the shipped data folder
 * instead. A last test covers FindDataFolder and FindIgnoringCase.
 */
#include "export/site/site_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "export/r2hconv/r2hconv.h"
#include "export/site/data_folder.h"
#include "export/site/page_text.h"
#include "imaging/jpeg.h"
#include "store/date_time.h"
#include "store/tests/record_builder.h"

namespace dovrel::site {
namespace {

namespace fs = std::filesystem;

// Reads in binary so CR LF line ends are compared byte for byte.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders first, and writes in binary so the bytes land exactly as given.
void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A real 4 by 3 JPEG at quality 90, so the export's picture check accepts it.
std::string SmallJpeg() {
    imaging::RgbImage image;
    image.width = 4;
    image.height = 3;
    image.pixels.assign(4 * 3 * 3, 200);
    return imaging::EncodeJpeg(image, 90);
}

// Record dates are doubles, built here from a civil time with zero seconds.
double When(int year, int month, int day, int hour, int minute) {
    return CivilToDateTime({year, month, day, hour, minute, 0, 0});
}

// RTF with one bold group and two paragraphs; page 5 is compared against the converter's own
// output for it.
const char kRtf[] = "{\\rtf1\\ansi Hello {\\b bold} world\\par second line\\par}";

class SiteExportTest : public ::testing::Test {
protected:
    // Each test gets its own folder under DOVREL_TEST_WORK, or the temp folder, named after the
    // test and emptied first so output from an earlier run cannot satisfy a check.
    void SetUp() override {
        const char* work = std::getenv("DOVREL_TEST_WORK");
        root_ = fs::path(work ? work : fs::temp_directory_path().string()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        out_ = root_ / "out";
        fs::create_directories(out_);
        // Template and icon folders written in other cases of letters than
        // the export asks for.
        data_ = root_ / "data";
        // Spelled TEMPLATES/Html and TEMPLATES/Image while the export asks for templates/html and
        // Templates/image, so finding them proves the lookup ignores case.
        const fs::path html = data_ / "TEMPLATES" / "Html";
        WriteFile(html / "main.html",
                  "<html><title><#TITLE></title>\n<frame src=\"<#SRC>\">\n<#ATTACHMENT_LIST></html>\n");
        WriteFile(html / "diary.html", "D:<#TITLE>|<#DATE>|<#TIME>");
        WriteFile(html / "entry.html", "E:<#title>|<#DATE>|<#TIME>\n");
        WriteFile(html / "text.html", "T:<#TITLE>\n<#BODY>|<#IMAGE>");
        WriteFile(html / "image.html", "I:<#TITLE>|<#IMAGE>|<#DESCRIPTION>|<#BODY>");
        const fs::path icons = data_ / "TEMPLATES" / "Image";
        WriteFile(icons / "dir.jpg", "dir icon");
        WriteFile(icons / "TEXT.JPG", "text icon");
        // A non-JPEG file and a folder named like a JPEG; neither may be copied as an icon.
        WriteFile(icons / "readme.txt", "not an icon");
        fs::create_directories(icons / "folder.jpg");
        jpeg_ = SmallJpeg();
        // The title holds &, < and >, so both escaping in pages and a site folder name with those
        // characters are tested.
        MakeDiary("Tom & <Jerry>");
    }

    void Add(int key, int entry, double date, int type, const std::string& title, const std::string& description = {},
             const std::string& data = {}) {
        // An entry number of 0 leaves the record's entry number field null.
        test::InsertRecord(table_, {.key = key,
                                    .entry = entry != 0 ? std::optional<std::int64_t>(entry) : std::nullopt,
                                    .type = type,
                                    .date = date,
                                    .title = title,
                                    .description = test::UnlessEmpty(description),
                                    .data = test::UnlessEmpty(data)});
    }

    // Starts a new empty table with change logging off and adds the diary, password and settings
    // records as keys 1 to 3; the diary's title names the site and key 1 gets the diary page.
    void MakeFixedRecords(const std::string& title) {
        table_.OpenEmpty();
        table_.SetChangeLogging(false);
        Add(1, 0, When(2003, 6, 5, 9, 30), rkDiary, title, "About the diary");
        Add(2, 0, When(2003, 6, 5, 9, 30), rkPassword, "");
        Add(3, 0, When(2003, 6, 5, 9, 30), rkSettings, "100");
    }

    // Entry 1 has a text, a picture and an image without data; key 8 belongs to entry 5, which
    // does not exist, and entry 2 has no attachments, so orphans and empty pictures are both
    // covered.
    void MakeDiary(const std::string& title) {
        MakeFixedRecords(title);
        const double day = When(2003, 6, 5, 13, 5);
        Add(4, 1, day, rkEntry, "First \"day\"");
        Add(5, 1, day, rkText, "Notes", "", kRtf);
        Add(6, 1, day, rkImage, "Pic <1>", "Line one\r\nLine two", jpeg_);
        Add(7, 1, day, rkImage, "Empty");
        Add(8, 5, day, rkText, "Orphan", "", kRtf);
        Add(9, 2, When(2004, 1, 1, 0, 0), rkEntry, "Second");
    }

    // Records every progress call so the counts and totals can be checked in order.
    ExportResult Export() {
        ExportOptions options;
        options.outputFolder = out_;
        options.dataFolder = data_;
        options.locale = locale_;
        options.progress = [this](const ExportProgress& p) { progress_.push_back(p); };
        return ExportSite(table_, options);
    }

    // Returns the ExportError text, or a marker when the export succeeds; any other exception
    // passes through.
    std::string ExportError() {
        try {
            Export();
        } catch (const site::ExportError& e) {
            return e.what();
        }
        return "(no error)";
    }

    fs::path root_, out_, data_;
    std::string jpeg_;
    DiaryTable table_;
    DiaryLocale locale_ = DiaryLocale::English();
    std::vector<ExportProgress> progress_;
};

// Expected start page lines: an entry line with the dir icon and a bold ListHead span, attachment
// lines indented by five &nbsp; with the text or image icon; image lines put a space rather than
// &nbsp; before the link and none before its closing '>'.
const char kEntryLine4[] =
    "<Img Src = \"html\\image\\dir.jpg\" border=\"0\" align=\"absmiddle\">&nbsp;<a href=\"html\\4.html\" "
    "target=\"main\" ><b><span class=\"ListHead\">First &quot;day&quot;</span></b></a> <BR>\r\n";
const char kTextLine5[] =
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<Img Src = \"html\\image\\text.jpg\" border=\"0\" align=\"absmiddle\">"
    "&nbsp;<a href=\"html\\5.html\" target=\"main\" ><span class=\"List\">Notes</span></a> <BR>\r\n";
const char kImageLine6[] =
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<Img Src = \"html\\image\\image.jpg\" border=\"0\" align=\"absmiddle\"> "
    "<a href=\"html\\6.html\" target=\"main\"><span class=\"List\">Pic &lt;1&gt;</span></a> <BR>\r\n";
const char kImageLine7[] =
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<Img Src = \"html\\image\\image.jpg\" border=\"0\" align=\"absmiddle\"> "
    "<a href=\"html\\7.html\" target=\"main\"><span class=\"List\">Empty</span></a> <BR>\r\n";
const char kEntryLine9[] =
    "<Img Src = \"html\\image\\dir.jpg\" border=\"0\" align=\"absmiddle\">&nbsp;<a href=\"html\\9.html\" "
    "target=\"main\" ><b><span class=\"ListHead\">Second</span></b></a> <BR>\r\n";

TEST_F(SiteExportTest, WritesEveryPageByteForByte) {
    const ExportResult result = Export();
    const fs::path site = out_ / "Tom & <Jerry>";
    EXPECT_EQ(result.siteRoot, site);
    EXPECT_EQ(result.startPage, site / "index.html");

    // SRC names the diary record's page and ATTACHMENT_LIST yields the lines for keys 4, 5, 6, 7
    // and 9 in walk order; every template line ends in CR LF.
    EXPECT_EQ(ReadFile(site / "index.html"),
              std::string("<html><title>Tom &amp; &lt;Jerry&gt;</title>\r\n<frame src=\"html\\1.html\">\r\n") +
                  kEntryLine4 + kTextLine5 + kImageLine6 + kImageLine7 + kEntryLine9 + "</html>\r\n");
    EXPECT_EQ(ReadFile(site / "html/1.html"), "D:Tom &amp; &lt;Jerry&gt;|Thursday 5 June 2003|9:30 am\r\n");
    EXPECT_EQ(ReadFile(site / "html/4.html"), "E:First &quot;day&quot;|Thursday 5 June 2003|1:05 pm\r\n");
    EXPECT_EQ(ReadFile(site / "html/9.html"), "E:Second|Thursday 1 January 2004|12:00 am\r\n");
    // The text page body is the converter's HTML for the stored RTF, and the IMAGE tag on a text
    // page gives nothing.
    EXPECT_EQ(ReadFile(site / "html/5.html"), WithCrLfLines("T:Notes\n" + r2h::RtfToHtml(kRtf, {""}) + "|"));
    EXPECT_NE(ReadFile(site / "html/5.html").find("<B>bold</B>"), std::string::npos);
    // An image page links to its picture even without data (key 7), DESCRIPTION keeps the stored
    // CR LF, and BODY gives nothing.
    EXPECT_EQ(ReadFile(site / "html/6.html"),
              "I:Pic &lt;1&gt;|<Img Src = \"image\\6.jpg\"></Img>|Line one\r\nLine two|\r\n");
    EXPECT_EQ(ReadFile(site / "html/7.html"), "I:Empty|<Img Src = \"image\\7.jpg\"></Img>||\r\n");

    // The picture as stored; none for the image without data, no page for
    // the attachment of a missing entry.
    EXPECT_EQ(ReadFile(site / "html/image/6.jpg"), jpeg_);
    EXPECT_FALSE(fs::exists(site / "html/image/7.jpg"));
    EXPECT_FALSE(fs::exists(site / "html/8.html"));
    // Seven pages: start page, diary, two entries, one text and two images.
    EXPECT_EQ(result.pagesWritten, 7u);
    EXPECT_EQ(result.picturesWritten, 1u);

    // Icons: "*.jpg" in any case of letters, regular files only.
    EXPECT_EQ(ReadFile(site / "html/image/dir.jpg"), "dir icon");
    EXPECT_EQ(ReadFile(site / "html/image/TEXT.JPG"), "text icon");
    EXPECT_FALSE(fs::exists(site / "html/image/readme.txt"));
    EXPECT_FALSE(fs::exists(site / "html/image/folder.jpg"));
    EXPECT_EQ(result.iconsCopied, 2u);

    // The total is already known at the first call, so every report carries 7.
    ASSERT_EQ(progress_.size(), 7u);
    for (std::size_t i = 0; i < progress_.size(); ++i) {
        EXPECT_EQ(progress_[i].pagesWritten, i + 1);
        EXPECT_EQ(progress_[i].pagesTotal, 7u);
    }
    // The start page's tags leave the table unfiltered on the diary filter.
    EXPECT_FALSE(table_.Filtered());
    EXPECT_EQ(table_.Filter(), "Type = 0");
}

TEST_F(SiteExportTest, ListFollowsAnActiveFilterOnlyUntilTitleOrSrc) {
    // With the filter active and ATTACHMENT_LIST first, the list follows it: only entry 2's line
    // for key 9 appears and entry 1 gets no page.
    table_.SetFilter("eKey = 2");
    table_.SetFiltered(true);
    WriteFile(data_ / "TEMPLATES/Html/main.html", "<#ATTACHMENT_LIST><#TITLE>");
    Export();
    EXPECT_EQ(ReadFile(out_ / "Tom & <Jerry>/index.html"), std::string(kEntryLine9) + "Tom &amp; &lt;Jerry&gt;\r\n");
    EXPECT_FALSE(fs::exists(out_ / "Tom & <Jerry>/html/4.html"));

    // The same filter, but TITLE comes first and turns it off, so all five lines are listed.
    table_.SetFilter("eKey = 2");
    table_.SetFiltered(true);
    WriteFile(data_ / "TEMPLATES/Html/main.html", "<#TITLE><#ATTACHMENT_LIST>");
    Export();
    EXPECT_EQ(ReadFile(out_ / "Tom & <Jerry>/index.html"), std::string("Tom &amp; &lt;Jerry&gt;") + kEntryLine4 +
                                                               kTextLine5 + kImageLine6 + kImageLine7 + kEntryLine9);
}

TEST_F(SiteExportTest, DiaryWithoutEntries) {
    // Only the fixed records: the list is empty, one record page is written and the icons are
    // still copied.
    MakeFixedRecords("Empty diary");
    Export();
    const fs::path site = out_ / "Empty diary";
    EXPECT_EQ(ReadFile(site / "index.html"),
              "<html><title>Empty diary</title>\r\n<frame src=\"html\\1.html\">\r\n</html>\r\n");
    EXPECT_EQ(ReadFile(site / "html/1.html"), "D:Empty diary|Thursday 5 June 2003|9:30 am\r\n");
    EXPECT_TRUE(fs::exists(site / "html/image/dir.jpg"));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(site)) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);  // index, diary page, two icons
}

TEST_F(SiteExportTest, TimeTakesTheLocalesForm) {
    MakeFixedRecords("Dotted");
    locale_.shortTime = "H.mm";
    Export();
    EXPECT_EQ(ReadFile(out_ / "Dotted/html/1.html"), "D:Dotted|Thursday 5 June 2003|9.30\r\n");
}

TEST_F(SiteExportTest, SecondExportOverwritesPagesButKeepsIconsAndOldPages) {
    Export();
    const fs::path site = out_ / "Tom & <Jerry>";
    const std::string page5 = ReadFile(site / "html/5.html");
    // The user's edits to an icon, a page and a picture before the second export.
    WriteFile(site / "html/image/dir.jpg", "the user's own icon");
    WriteFile(site / "html/5.html", "edited");
    WriteFile(site / "html/image/6.jpg", "edited");
    // Deletes record 7 through a filter on its key, then shows every record again.
    table_.SetFilter("Key = 7");
    table_.SetFiltered(true);
    table_.DeleteCurrent();
    table_.SetFiltered(false);

    Export();
    // Icons are copied without overwriting, while pages and pictures are rewritten.
    EXPECT_EQ(ReadFile(site / "html/image/dir.jpg"), "the user's own icon");
    EXPECT_EQ(ReadFile(site / "html/5.html"), page5);
    EXPECT_EQ(ReadFile(site / "html/image/6.jpg"), jpeg_);
    EXPECT_TRUE(fs::exists(site / "html/7.html"));  // nothing is deleted
    EXPECT_EQ(ReadFile(site / "index.html").find("7.html"), std::string::npos);
}

TEST_F(SiteExportTest, SiteFolderIsTheTitleInUtf8) {
    MakeFixedRecords("Caf\xE9 \x80");
    Export();
    EXPECT_TRUE(fs::exists(out_ / "Caf\xC3\xA9 \xE2\x82\xAC" / "index.html"));
}

TEST_F(SiteExportTest, RefusesTitlesThatCannotNameOneFolder) {
    // Each refused title fails before anything is written, so the output folder stays empty.
    for (const char* title : {"", ".", "..", "2003/2004", "/"}) {
        MakeFixedRecords(title);
        const std::string error = ExportError();
        EXPECT_NE(error.find(std::string("The diary title \"") + title + "\""), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(out_)) << title;
    }
    MakeFixedRecords("Fine");
    // Without an output folder the export fails as well.
    ExportOptions options;
    options.dataFolder = data_;
    EXPECT_THROW(ExportSite(table_, options), site::ExportError);
}

TEST_F(SiteExportTest, UnwritableFoldersAndFilesGiveClearErrors) {
    // A plain file in place of the output folder makes folder creation fail, and the error names
    // the html/image folder below it.
    WriteFile(root_ / "file", "x");
    out_ = root_ / "file";
    std::string error = ExportError();
    EXPECT_NE(error.find("Cannot create the folder \"" + (out_ / "Tom & <Jerry>/html/image").string() + "\""),
              std::string::npos)
        << error;

    out_ = root_ / "out";
    // A folder where page 5 should go lets page 4 be written first, and the failure names that
    // file.
    fs::create_directories(out_ / "Tom & <Jerry>/html/5.html");
    error = ExportError();
    EXPECT_NE(error.find("Cannot create the file \"" + (out_ / "Tom & <Jerry>/html/5.html").string() + "\""),
              std::string::npos)
        << error;
    EXPECT_TRUE(fs::exists(out_ / "Tom & <Jerry>/html/4.html"));  // written before the failure
}

TEST_F(SiteExportTest, BrokenPictureStopsTheExportNamingTheAttachment) {
    MakeFixedRecords("Broken");
    Add(4, 1, 1.0, rkEntry, "Day");
    Add(5, 1, 1.0, rkImage, "Holiday", "", "this is no JPEG picture");
    std::string error = ExportError();
    EXPECT_NE(error.find("The picture of the image attachment \"Holiday\" (key 5) is not a readable JPEG picture: "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("Not a JPEG file"), std::string::npos) << error;
    // The image page is written before its picture is checked, and the start page is not written
    // after the failure.
    EXPECT_TRUE(fs::exists(out_ / "Broken/html/5.html"));
    EXPECT_FALSE(fs::exists(out_ / "Broken/html/image/5.jpg"));
    EXPECT_FALSE(fs::exists(out_ / "Broken/index.html"));

    // A stream cut inside its header.
    MakeFixedRecords("Broken");
    Add(4, 1, 1.0, rkEntry, "Day");
    Add(5, 1, 1.0, rkImage, "Cut", "", jpeg_.substr(0, 30));
    error = ExportError();
    EXPECT_NE(error.find("\"Cut\" (key 5) is not a readable JPEG picture: "), std::string::npos) << error;
}

TEST_F(SiteExportTest, OtherFailuresNameTheirCause) {
    MakeFixedRecords("Faults");
    Add(4, 1, 1.0, rkEntry, "Day");
    // RTF with a malformed hex escape makes the conversion fail.
    Add(5, 1, 1.0, rkText, "Bad text", "", "{\\rtf1 \\'zz}");
    EXPECT_NE(ExportError().find("The text attachment \"Bad text\" (key 5) cannot be converted to HTML: "),
              std::string::npos);

    fs::remove(data_ / "TEMPLATES/Html/entry.html");
    const std::string error = ExportError();
    EXPECT_NE(error.find("Cannot open the page template"), std::string::npos) << error;
    EXPECT_NE(error.find("entry.html"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(out_ / "Faults/html/1.html"));
}

TEST_F(SiteExportTest, ShippedTemplatesMakeACompleteSite) {
    // A macro naming the data folder shipped with the program.
    data_ = DOVREL_SITE_DATA_DIR;
    Export();
    const fs::path site = out_ / "Tom & <Jerry>";
    for (const char* icon : {"dir.jpg", "text.jpg", "image.jpg"}) {
        EXPECT_NO_THROW(imaging::ReadJpegHeader(ReadFile(site / "html/image" / icon))) << icon;
    }
    const std::string index = ReadFile(site / "index.html");
    EXPECT_NE(index.find("name=\"main\" src=\"html\\1.html\""), std::string::npos);
    EXPECT_NE(index.find(kEntryLine4), std::string::npos);
    EXPECT_NE(index.find(".ListHead"), std::string::npos);
    EXPECT_NE(index.find(".List "), std::string::npos);
    // Every page of the shipped templates declares windows-1252, keeps no unreplaced tag and
    // already ends every line in CR LF.
    for (const char* page : {"index.html", "html/1.html", "html/4.html", "html/5.html", "html/6.html"}) {
        const std::string text = ReadFile(site / page);
        EXPECT_NE(text.find("<meta charset=\"windows-1252\">"), std::string::npos) << page;
        EXPECT_EQ(text.find("<#"), std::string::npos) << page;
        EXPECT_EQ(WithCrLfLines(text), text) << page;
    }
    const std::string image = ReadFile(site / "html/6.html");
    EXPECT_NE(image.find("<Img Src = \"image\\6.jpg\"></Img>"), std::string::npos);
    EXPECT_NE(image.find(">Line one\r\nLine two</p>"), std::string::npos);
    EXPECT_NE(image.find("white-space: pre-wrap"), std::string::npos);
    EXPECT_NE(ReadFile(site / "html/5.html").find("<B>bold</B>"), std::string::npos);
}

// FindDataFolder takes the program's folder when it holds Templates/html, or share/dovrel beside
// the program folder's parent, and gives nothing when neither is found.
TEST(DataFolder, FoundBesideTheProgramOrInstalled) {
    const char* work = std::getenv("DOVREL_TEST_WORK");
    const fs::path root = fs::path(work ? work : fs::temp_directory_path().string()) / "data-folder";
    fs::remove_all(root);
    fs::create_directories(root / "build/cli/Templates/html");
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/dovrel/templates/html");
    EXPECT_EQ(FindDataFolder(root / "build/cli"), root / "build/cli");
    EXPECT_EQ(FindDataFolder(root / "prefix/bin"), root / "prefix/share/dovrel");
    EXPECT_FALSE(FindDataFolder(root / "prefix"));
    // "templates" beside a "Templates" that lacks "html".
    fs::create_directories(root / "both/Templates/image");
    // FindIgnoringCase passes over a match for the first part that lacks the next part and takes
    // the other spelling.
    fs::create_directories(root / "both/templates/html");
    EXPECT_EQ(FindIgnoringCase(root / "both", {"Templates", "html"}), root / "both/templates/html");
}

}  // namespace
}  // namespace dovrel::site
