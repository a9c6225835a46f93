/*
 * Tests the page size chosen for a locale, and that WritePdfBook leaves no file when its progress
 * callback cancels or a picture is not a JPEG, while writing one otherwise.
 */
#include "richtext/pdf/pdf_book.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/tests/record_builder.h"

namespace dovrel::richtext {
namespace {

namespace fs = std::filesystem;

// Files go to the directory DOVREL_TEST_WORK names, else the system's temporary directory.
QString WorkFile(const char* name) {
    const char* work = std::getenv("DOVREL_TEST_WORK");
    return QString::fromStdString((fs::path(work ? work : fs::temp_directory_path().string()) / name).string());
}

TEST(BookPageSize, LetterWhereTheLocaleMeasuresInInches) {
    EXPECT_EQ(BookPageSize(QLocale(QLocale::English, QLocale::UnitedStates)).id(), QPageSize::Letter);
    EXPECT_EQ(BookPageSize(QLocale(QLocale::English, QLocale::UnitedKingdom)).id(), QPageSize::A4);
    EXPECT_EQ(BookPageSize(QLocale(QLocale::German, QLocale::Germany)).id(), QPageSize::A4);
}

TEST(WritePdfBook, CancelOrABadPictureLeavesNoFile) {
    DiaryTable table;
    CreateDiaryRecords(table, "Days", "", DateTimeOf(2020, 1, 1));
    // Five entries in January 2020, each with a plain-text attachment.
    for (int i = 1; i <= 5; ++i) {
        test::InsertRecord(table, {10 * i, i, rkEntry, DateTimeOf(2020, 1, i), "Day", {}, {}});
        test::InsertRecord(table, {10 * i + 1, i, rkText, DateTimeOf(2020, 1, i), "Text", {}, "plain words"});
    }
    PdfBookOptions options;
    options.path = WorkFile("cancelled.pdf");
    // The third step asks to stop; with five entries that comes while entries are written, before
    // any page is drawn.
    options.progress = [](std::size_t done, std::size_t) { return done < 3; };
    EXPECT_TRUE(WritePdfBook(table, options).cancelled);
    EXPECT_FALSE(QFile::exists(options.path));

    // Without a callback the same table yields a whole book of five entries.
    options.progress = nullptr;
    const PdfBookResult written = WritePdfBook(table, options);
    EXPECT_FALSE(written.cancelled);
    EXPECT_EQ(written.entries, 5u);
    EXPECT_TRUE(QFile::exists(options.path));

    options.path = WorkFile("broken.pdf");
    // An image record whose bytes are no JPEG makes the header read fail, which WritePdfBook
    // reports as PdfBookError.
    test::InsertRecord(table, {62, 1, rkImage, DateTimeOf(2020, 1, 1), "Broken", {}, "not a jpeg"});
    EXPECT_THROW(WritePdfBook(table, options), PdfBookError);
    EXPECT_FALSE(QFile::exists(options.path));
}

}  // namespace
}  // namespace dovrel::richtext

int main(int argc, char** argv) {
    // Qt's fonts and PDF writer need a GUI application object before any test runs.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
