// The Image page: loading and saving the picture byte for byte, importing
// and pasting at the diary's quality, export, print, the clipboard, stretch,
// the full-screen window and the description box.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>

#include "controls/code_page_box.h"
#include "imaging/jpeg.h"
#include "imaging/picture_file.h"
#include "store/diary_records.h"
#include "workspace/full_screen_window.h"
#include "workspace/image_page.h"
#include "workspace/picture_view.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::Child;
using testing::FileBytes;
using testing::FindRecord;
using testing::ReadRecords;
using testing::Record;
using testing::WorkspaceFixture;

namespace {

// Keys of the three records that Diary appends after the new diary's own records: 5 is an image
// with a stored JPEG, 6 is an image with no data and the new-image description, and 4 is the entry
// both belong to.
constexpr qint32 kPictureKey = 5;
constexpr qint32 kEmptyKey = 6;
constexpr qint32 kEntryKey = 4;

// A busy picture, so the quality shows in the stream's length.
imaging::RgbImage Pattern(int width, int height) {
    // Pixels are row-major with three bytes each. Each byte mixes an x and y gradient, a fixed
    // offset per channel and the top five bits of a linear congruential generator. For example,
    // pixel x=1, y=0, channel 2 (i=5) gets 4+0+140=144 plus a noise value from 0 to 31, keeping
    // the low byte.
    imaging::RgbImage image;
    image.width = width;
    image.height = height;
    // The size_t cast makes width*height*3 be computed in size_t rather than int.
    image.pixels.resize(std::size_t(width) * height * 3);
    // The seed is fixed, so every call with the same size yields the same bytes. StoredJpeg
    // depends on this to be rebuilt identically whenever a test compares against it.
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // i/3 is the pixel's index; its remainder by width is the column and its quotient is the
        // row.
        const int x = int(i / 3) % width;
        const int y = int(i / 3) / width;
        // The mask keeps only the low byte, so sums past 255 wrap around instead of saturating.
        image.pixels[i] = std::uint8_t((x * 4 + y * 2 + int(i % 3) * 70 + int(noise >> 27)) & 0xFF);
    }
    return image;
}

// The picture stored in the diary: 64 x 48 at quality 85. The tests compare stored bytes against a
// fresh call, which needs the encoder to give the same stream for the same input every time.
std::string StoredJpeg() { return imaging::EncodeJpeg(Pattern(64, 48), 85); }

// The quality goes into records[2].title as text, where the page reads it: ImageFixture("40")
// makes a paste encode at 40. The picture's description is stored with CR LF, which the page shows
// as a single newline. damagedStoredPictureIsKept reaches the picture record as records[4], which
// holds only while NewDiary yields three records.
std::vector<Record> Diary(const std::string& quality = "100") {
    std::vector<Record> records = testing::NewDiary();
    records[2].title = quality;
    const double date = DateTimeOf(2024, 6, 1, 9, 30);
    records.push_back({kEntryKey, 1, rkEntry, date, "Holiday"});
    records.push_back({kPictureKey, 1, rkImage, date, "Harbour", "Boats\r\nat dawn", StoredJpeg()});
    records.push_back({kEmptyKey, 1, rkImage, date, "Nothing yet", kNewImageDescription});
    return records;
}

// Writes the bytes to a file in the fixture's temporary folder and returns its path. Failing to
// open the file aborts the whole run. QFile closes and flushes the file when it goes out of scope,
// so the file is complete once the path is returned.
QString WriteFile(const QTemporaryDir& dir, const char* name, const std::string& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
}

// The size is passed along, so zero bytes inside a JPEG stream are kept rather than ending the
// copy.
QByteArray Bytes(const std::string& bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

// Builds the workspace either from Diary at a given quality or from a record list the test has
// altered first.
struct ImageFixture : WorkspaceFixture {
    explicit ImageFixture(const std::string& quality = "100") : WorkspaceFixture(Diary(quality)) {}
    explicit ImageFixture(const std::vector<Record>& records) : WorkspaceFixture(records) {}

    // This Page hides WorkspaceFixture::Page, which returns the page number; tests that want the
    // number call WorkspaceFixture::Page explicitly.
    ImagePage* Page() const { return Get<ImagePage>("ImagePage"); }
    // A control of the Image page by its name.
    template <class T>
    T* In(const char* name) const {
        return Child<T>(Page(), name);
    }
    // The Image page's toolbar; its actions are found by object name through Tool.
    QToolBar* Bar() const { return In<QToolBar>("ToolBar2"); }
    QAction* Tool(const char* name) const { return In<QAction>(name); }
    void Click(const QModelIndex& node) { WorkspaceFixture::Click(node); }
    void Click(qint32 key) { WorkspaceFixture::Click(key); }
    // Clicks the widget the toolbar made for the action, not the action itself. The tool therefore
    // must be shown, and a hidden tool fails the test instead of firing quietly.
    void Use(const char* name) {
        QWidget* button = Bar()->widgetForAction(Tool(name));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // SpeedButton1 is pressed through the base class's Press, the way the workspace's own buttons
    // are.
    void Save() { Press(In<TbrButtonV2>("SpeedButton1")); }
    QTextEdit* Description() const { return In<QTextEdit>("RichEdit1"); }
    PictureView* View() const { return In<PictureView>("Image1"); }
    QLineEdit* Title() const { return In<QLineEdit>("Edit2"); }
    // Rereads the whole diary file on each call, so it reflects only what has been written to
    // disk. The result points into a static vector that the next call refills, so each pointer is
    // valid only until Stored is called again.
    const Record* Stored(qint32 key) const {
        static std::vector<Record> records;
        records = ReadRecords(path);
        return FindRecord(records, key);
    }
    // The file name must be queued before ToolButton4 is clicked, because the click opens the file
    // dialog and takes the queued name as the user's choice.
    void Import(const QString& file) {
        host.dialogs.QueueFileName(file);
        Use("ToolButton4");
    }
};

}  // namespace

class ImagePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toolbarInOrder();
    void loadedPictureIsSavedByteForByte();
    void importReencodesAtTheDiaryQuality_data();
    void importReencodesAtTheDiaryQuality();
    void qualityCountsOnlyAfterSettingsSave();
    void importTurnsPhotosUpright();
    void importsEveryPictureFormatQtReads_data();
    void importsEveryPictureFormatQtReads();
    void badImportsKeepThePicture_data();
    void badImportsKeepThePicture();
    void clearSaveAndNewAttachment();
    void unsavedImportIsDropped();
    void escapeKeepsThePagesContent_data();
    void escapeKeepsThePagesContent();
    void exportWritesTheStoredBytes();
    void printsOnePixelPerPrinterPixel();
    void clipboardCopyAndPaste();
    void stretchAndCentre();
    void fullScreenWindow();
    void descriptionHoldsAtMost1024Characters();
    void descriptionKeepsToTheCodePage();
    void damagedStoredPictureIsKept();
};

// The description box reads "Description" before any node is chosen. The toolbar list is built as
// "|" for a separator, the caption for a TbrButtonV2 (each checked at 85 x 24), and the tooltip
// for any other tool, which must also have an icon.
void ImagePageTest::toolbarInOrder() {
    ImageFixture fx;
    QCOMPARE(fx.Description()->toPlainText(), QStringLiteral("Description"));
    fx.Click(kPictureKey);
    QCOMPARE(fx.WorkspaceFixture::Page(), int(TForm2::kImagePage));
    QStringList tips;
    for (QAction* action : fx.Bar()->actions()) {
        if (action->isSeparator()) {
            tips.append(QStringLiteral("|"));
        } else if (auto* button = qobject_cast<TbrButtonV2*>(fx.Bar()->widgetForAction(action))) {
            tips.append(button->Caption());
            QCOMPARE(button->size(), QSize(85, 24));
        } else {
            tips.append(action->toolTip());
            QVERIFY2(!action->icon().isNull(), qPrintable(action->toolTip()));
        }
    }
    QCOMPARE(tips,
             QStringList({"Clear", "Import Image", "Export Image to File", "Print Image", "|", "Copy to clipboard",
                          "Paste from clipboard", "|", "Stretch", "Full Screen", "|", "Save"}));
    QCOMPARE(fx.Bar()->iconSize(), QSize(16, 16));
    // ToolButton9 is the Stretch toggle; it starts unchecked, and stretchAndCentre relies on that.
    QVERIFY(fx.Tool("ToolButton9")->isCheckable());
    QVERIFY(!fx.Tool("ToolButton9")->isChecked());
    QCOMPARE(fx.Description()->width(), 139);
    QCOMPARE(fx.In<QSplitter>("Splitter2")->handleWidth(), 4);
    QCOMPARE(fx.Title()->maxLength(), 100);
}

// Editing only the title and saving must store the picture's original bytes unchanged, with no
// re-encoding. The description goes back with its CR LF restored.
void ImagePageTest::loadedPictureIsSavedByteForByte() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    QCOMPARE(fx.Title()->text(), QStringLiteral("Harbour"));
    QCOMPARE(fx.Description()->toPlainText(), QStringLiteral("Boats\nat dawn"));
    QCOMPARE(fx.Page()->Picture().size(), QSize(64, 48));
    QCOMPARE(fx.View()->Picture().size(), QSize(64, 48));
    QVERIFY(!fx.Page()->HasUnsavedEdits());

    fx.Title()->setText(QStringLiteral("Harbour at dawn"));
    QVERIFY(fx.Page()->HasUnsavedEdits());
    fx.Save();
    // Saving raises no error and no information dialog.
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    QVERIFY(fx.host.dialogs.infos.empty());
    QVERIFY(!fx.Page()->HasUnsavedEdits());
    const Record* stored = fx.Stored(kPictureKey);
    QCOMPARE(stored->data, StoredJpeg());
    QCOMPARE(stored->title, std::string("Harbour at dawn"));
    QCOMPARE(stored->description, std::string("Boats\r\nat dawn"));
    // The tree shows the new title and the selection stays.
    QVERIFY(fx.TreeTexts().contains(QStringLiteral("    Harbour at dawn")) ||
            fx.SelectedText() == QStringLiteral("Harbour at dawn"));
    QCOMPARE(fx.SelectedKey(), kPictureKey);

    // A second click on the node keeps the decoded picture, and an unsaved
    // import too; another node drops it.
    const qint64 decoded = fx.Page()->Picture().cacheKey();
    fx.Click(kPictureKey);
    QCOMPARE(fx.Page()->Picture().cacheKey(), decoded);
    // An import that is not yet saved survives a click on its own node: the 30 x 20 picture is
    // still shown.
    fx.Import(WriteFile(fx.dir, "photo.jpg", imaging::EncodeJpeg(Pattern(30, 20), 90)));
    fx.Click(kPictureKey);
    QCOMPARE(fx.Page()->Picture().size(), QSize(30, 20));
    // Leaving for another node and returning drops the unsaved import and decodes the stored bytes
    // again.
    fx.Click(kEmptyKey);
    fx.Click(kPictureKey);
    QCOMPARE(fx.Page()->Picture().size(), QSize(64, 48));
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(StoredJpeg()));

    // Reopened and saved again: still the same bytes.
    fx.Open();
    fx.Click(kPictureKey);
    fx.Save();
    QCOMPARE(fx.Stored(kPictureKey)->data, StoredJpeg());
}

// Three qualities, from the best down to the lowest the test expects the page to use.
void ImagePageTest::importReencodesAtTheDiaryQuality_data() {
    QTest::addColumn<QString>("quality");
    QTest::newRow("100") << "100";
    QTest::newRow("10") << "10";
    QTest::newRow("1") << "1";
}

// Importing into the empty record must re-encode the 120 x 90 photo at the diary's quality, in the
// same way ReencodeUpright does.
void ImagePageTest::importReencodesAtTheDiaryQuality() {
    QFETCH(QString, quality);
    ImageFixture fx(quality.toStdString());
    const std::string photo = imaging::EncodeJpeg(Pattern(120, 90), 95);
    const QString file = WriteFile(fx.dir, "photo.jpg", photo);
    fx.Click(kEmptyKey);
    fx.Import(file);
    QVERIFY2(fx.host.dialogs.errors.isEmpty(), qPrintable(fx.host.dialogs.errors.join(u'\n')));
    // Exactly one image dialog is expected for one import.
    QCOMPARE(fx.host.dialogs.imageDialogs.size(), std::size_t(1));
    // Every picture Qt reads first, JPEG alone second.
    const QString filter = fx.host.dialogs.imageDialogs[0].filter;
    QVERIFY2(filter.startsWith(QStringLiteral("All Pictures (")), qPrintable(filter));
    QVERIFY2(filter.endsWith(QStringLiteral(";|JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;")), qPrintable(filter));
    // Each pattern is matched with its trailing ";", so "*.jpg;" cannot match inside a longer
    // extension.
    for (const char* pattern : {"*.bmp;", "*.gif;", "*.jpeg;", "*.jpg;", "*.png;"}) {
        QVERIFY2(filter.section(u'|', 1, 1).contains(QLatin1String(pattern)), pattern);
    }

    const std::string expected = imaging::ReencodeUpright(photo, quality.toInt());
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(expected));
    // What shows is the re-encoded picture, not the file's.
    const imaging::RgbImage shown = imaging::DecodeJpeg(expected);
    const QImage view = fx.View()->Picture().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(view.size(), QSize(120, 90));
    // Row 45 of a 120-pixel RGB888 image is 360 bytes long, and it starts at byte 45*360 in the
    // decoded pixels. Comparing exactly 360 bytes leaves any padding at the end of the scanline
    // out of the comparison.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(view.constScanLine(45)), 360),
             QByteArray(reinterpret_cast<const char*>(shown.pixels.data() + 45 * 360), 360));
    // An import counts as an unsaved edit until Save is pressed.
    QVERIFY(fx.Page()->HasUnsavedEdits());

    fx.Save();
    // Save and then Open must both give back exactly the re-encoded bytes.
    QCOMPARE(Bytes(fx.Stored(kEmptyKey)->data), Bytes(expected));
    fx.Open();
    fx.Click(kEmptyKey);
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(expected));
    // At quality 1 the stream has to be under a quarter of the quality-100 stream, which shows the
    // quality setting was really applied.
    if (quality == QStringLiteral("1")) {
        QVERIFY(expected.size() * 4 < imaging::ReencodeUpright(photo, 100).size());
    }
}

// Moving the TrackBar1 slider on the settings node changes nothing until Button5 saves the
// settings. The first import still uses 100, and the import after the save uses 30.
void ImagePageTest::qualityCountsOnlyAfterSettingsSave() {
    ImageFixture fx;
    const std::string photo = imaging::EncodeJpeg(Pattern(80, 60), 95);
    const QString file = WriteFile(fx.dir, "photo.jpg", photo);
    fx.Click(fx.Fixed(1));
    fx.Get<QSlider>("TrackBar1")->setValue(30);
    fx.Click(kEmptyKey);
    fx.Import(file);
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(imaging::ReencodeUpright(photo, 100)));

    fx.Click(fx.Fixed(1));
    WorkspaceFixture::Press(fx.Button("Button5"));
    fx.Click(kEmptyKey);
    fx.Import(file);
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(imaging::ReencodeUpright(photo, 30)));
}

// Each orientN.jpg carries EXIF orientation N. After every import the stream reports orientation 1
// and has orient1's size, so the pixels themselves were turned upright. All eight imports go into
// the same record, one after another.
void ImagePageTest::importTurnsPhotosUpright() {
    ImageFixture fx;
    const QDir data(QStringLiteral(IMAGING_TEST_DATA_DIR));
    const QSize upright = QImage(data.filePath(QStringLiteral("orient1.jpg"))).size();
    fx.Click(kEmptyKey);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        fx.Import(data.filePath(QStringLiteral("orient%1.jpg").arg(orientation)));
        QVERIFY(fx.host.dialogs.errors.isEmpty());
        QCOMPARE(imaging::ReadExifOrientation(fx.Page()->PictureStream()), 1);
        QCOMPARE(fx.Page()->Picture().size(), upright);
    }
}

// Each row gives a file name and a Qt format. The last row saves PNG content under a .jpg name, so
// the content must decide how the file is read, not the extension.
void ImagePageTest::importsEveryPictureFormatQtReads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("PNG") << "photo.png" << QByteArray("png");
    QTest::newRow("BMP") << "photo.bmp" << QByteArray("bmp");
    QTest::newRow("GIF") << "photo.gif" << QByteArray("gif");
    QTest::newRow("WebP") << "photo.webp" << QByteArray("webp");
    QTest::newRow("TIFF") << "photo.tif" << QByteArray("tiff");
    QTest::newRow("PNG named .jpg") << "photo.jpg" << QByteArray("png");
}

void ImagePageTest::importsEveryPictureFormatQtReads() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    // Formats with no reader installed are skipped rather than failed.
    if (!QImageReader::supportedImageFormats().contains(format)) {
        QSKIP("Qt's image format plugins (qt6-image-formats-plugins) are needed for this format");
    }
    ImageFixture fx("60");
    // The left half blue, the right half transparent where the format keeps
    // transparency.
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) picture.setPixel(x, y, qRgb(30, 60, 200));
    }
    QString file = fx.dir.filePath(name);
    // When Qt can read a format but not write it, a checked-in GIF with the same layout is
    // imported instead.
    if (QImageWriter::supportedImageFormats().contains(format)) {
        QVERIFY(picture.save(file, format.constData()));
    } else {
        file = QStringLiteral(IMAGING_TEST_DATA_DIR "/half_transparent.gif");  // Qt writes no GIF
    }
    fx.Click(kPictureKey);
    fx.Import(file);
    QVERIFY2(fx.host.dialogs.errors.isEmpty(), qPrintable(fx.host.dialogs.errors.join(u'\n')));

    // What Paste would store from the same picture.
    const std::string expected = imaging::EncodeJpeg(ToRgbImage(QImage(file)), 60);
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(expected));
    QCOMPARE(fx.Page()->Picture().size(), QSize(40, 30));
    const QColor left = fx.Page()->Picture().pixelColor(5, 15);
    QVERIFY2(left.blue() > 150 && left.red() < 80, qPrintable(left.name()));
    // The transparent right half is checked only when the file kept alpha. It has to come out
    // nearly white, because transparency lies on white.
    if (QImage(file).hasAlphaChannel()) {
        const QColor right = fx.Page()->Picture().pixelColor(35, 15);
        QVERIFY2(right.red() > 240 && right.green() > 240 && right.blue() > 240, qPrintable(right.name()));
    }
    fx.Save();
    QCOMPARE(Bytes(fx.Stored(kPictureKey)->data), Bytes(expected));
}

// Each row gives the file's content and a piece of the expected error text. The content "-" stands
// for writing no file at all, which tests a file that does not exist. The truncated PNG keeps the
// first half of a checked-in PNG.
void ImagePageTest::badImportsKeepThePicture_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QByteArray png = FileBytes(QStringLiteral(IMAGING_TEST_DATA_DIR "/not_a_jpeg.jpg"));
    QTest::newRow("no picture") << QByteArray("not a picture") << "'bad.jpg' is not a picture Dovrel can read.";
    QTest::newRow("empty") << QByteArray() << "'bad.jpg' is not a picture Dovrel can read.";
    QTest::newRow("truncated JPEG") << Bytes(StoredJpeg()).left(300) << "Premature end of JPEG file";
    QTest::newRow("truncated PNG") << png.left(png.size() / 2) << "'bad.jpg' is not a picture Dovrel can read.";
    QTest::newRow("101 scans") << FileBytes(QStringLiteral(IMAGING_TEST_DATA_DIR "/scans101.jpg"))
                               << "the JPEG stream has more than 100 scans";
    QTest::newRow("missing file") << QByteArray("-") << "No such file or directory";
}

// Each failed import raises exactly one error and leaves the stored stream, the 64 x 48 view and
// the unsaved-edits flag as they were.
void ImagePageTest::badImportsKeepThePicture() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    ImageFixture fx;
    fx.Click(kPictureKey);
    // For the "-" row the path gone.jpg is never created.
    const QString file = content == "-" ? fx.dir.filePath(QStringLiteral("gone.jpg"))
                                        : WriteFile(fx.dir, "bad.jpg", content.toStdString());
    fx.Import(file);
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY2(fx.host.dialogs.errors[0].contains(message), qPrintable(fx.host.dialogs.errors[0]));
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(StoredJpeg()));
    QCOMPARE(fx.View()->Picture().size(), QSize(64, 48));
    QVERIFY(!fx.Page()->HasUnsavedEdits());
}

// Clear (ToolButton3) empties both the page and the view and counts as an edit. After saving, the
// record holds empty data, and reopening shows no picture.
void ImagePageTest::clearSaveAndNewAttachment() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    fx.Use("ToolButton3");
    QVERIFY(fx.Page()->Picture().isNull());
    QVERIFY(fx.View()->Picture().isNull());
    QVERIFY(fx.Page()->HasUnsavedEdits());
    fx.Save();
    QVERIFY(fx.Stored(kPictureKey)->data.empty());
    fx.Open();
    fx.Click(kPictureKey);
    QVERIFY(fx.Page()->Picture().isNull());

    // "Add Image" on the entry: no picture, the defaults; saved as it is.
    fx.Click(kEntryKey);
    // SpeedButton4 on the entry adds an image record and selects it. The stored description must
    // equal kNewImageDescription byte for byte, CR LF included.
    fx.Press("SpeedButton4");
    QCOMPARE(fx.WorkspaceFixture::Page(), int(TForm2::kImagePage));
    QCOMPARE(fx.Title()->text(), QStringLiteral("Enter Title"));
    QCOMPARE(fx.Description()->toPlainText(), QString::fromLatin1(kNewImageDescription).replace("\r\n", "\n"));
    QVERIFY(fx.Page()->Picture().isNull());
    const qint32 added = fx.SelectedKey();
    fx.Save();
    QVERIFY(fx.Stored(added)->data.empty());
    QCOMPARE(fx.Stored(added)->description, std::string(kNewImageDescription));
}

void ImagePageTest::unsavedImportIsDropped() {
    ImageFixture fx;
    // The diary file is captured before any change, so comparing it afterwards proves nothing was
    // written.
    const QByteArray before = FileBytes(fx.path);
    fx.Click(kPictureKey);
    fx.Import(WriteFile(fx.dir, "photo.jpg", imaging::EncodeJpeg(Pattern(30, 20), 90)));
    QCOMPARE(fx.Page()->Picture().size(), QSize(30, 20));
    fx.Click(kEmptyKey);
    fx.Click(kPictureKey);
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(StoredJpeg()));
    QCOMPARE(FileBytes(fx.path), before);

    // DiscardEdits shows the stored attachment again.
    fx.Description()->setPlainText(QStringLiteral("changed"));
    QVERIFY(fx.Page()->HasUnsavedEdits());
    // DiscardEdits puts back the stored description and clears the unsaved-edits flag.
    fx.Page()->DiscardEdits();
    QVERIFY(!fx.Page()->HasUnsavedEdits());
    QCOMPARE(fx.Description()->toPlainText(), QStringLiteral("Boats\nat dawn"));
}

// Six rows: a new image record and a saved one, each met in three ways in which Esc could reach
// the workspace.
void ImagePageTest::escapeKeepsThePagesContent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("way");
    for (const qint32 key : {kEmptyKey, kPictureKey}) {
        for (const char* way : {"full screen", "cancelled import", "picture clicked"}) {
            QTest::addRow("%s, %s", key == kEmptyKey ? "new" : "saved", way) << int(key) << QString::fromLatin1(way);
        }
    }
}

// After an import plus title and description edits, none of the three ways may drop the selection,
// the imported picture or the edits, or write to the diary file.
void ImagePageTest::escapeKeepsThePagesContent() {
    QFETCH(int, key);
    QFETCH(QString, way);
    ImageFixture fx;
    const QByteArray before = FileBytes(fx.path);
    fx.Click(key);
    const QString photo = WriteFile(fx.dir, "photo.jpg", imaging::EncodeJpeg(Pattern(30, 20), 90));
    fx.Import(photo);
    fx.Title()->setText(QStringLiteral("Renamed"));
    fx.Description()->setPlainText(QStringLiteral("New words"));
    const QByteArray imported = Bytes(fx.Page()->PictureStream());
    QCOMPARE(fx.Page()->Picture().size(), QSize(30, 20));

    // Esc is pressed in the window or dialog and released in the tree, which
    // keeps the keyboard focus of the workspace.
    if (way == QStringLiteral("full screen")) {
        bool closed = false;
        // The callback is set up before ToolButton15 opens the modal window. The test then expects
        // Esc at the window's picture to have closed it by the time Use returns.
        testing::WhenModal([&](QWidget* modal) {
            QTest::keyPress(Child<PictureView>(modal, "Image1"), Qt::Key_Escape);
            closed = !modal->isVisible();
        });
        fx.Use("ToolButton15");
        QVERIFY(closed);
        QTest::keyRelease(fx.Tree(), Qt::Key_Escape);
    } else if (way == QStringLiteral("cancelled import")) {
        // No file name is queued, so the import dialog returns with nothing chosen.
        fx.Use("ToolButton4");
        QTest::keyRelease(fx.Tree(), Qt::Key_Escape);
    } else {
        // Clicking the picture comes first, so the Esc sent to the tree follows a click in the
        // view.
        QTest::mouseClick(fx.View(), Qt::LeftButton);
        QTest::keyClick(fx.Tree(), Qt::Key_Escape);
    }
    QCOMPARE(fx.SelectedKey(), qint32(key));
    QCOMPARE(Bytes(fx.Page()->PictureStream()), imported);
    QCOMPARE(fx.View()->Picture().size(), QSize(30, 20));
    QCOMPARE(fx.Title()->text(), QStringLiteral("Renamed"));
    QCOMPARE(fx.Description()->toPlainText(), QStringLiteral("New words"));
    QVERIFY(fx.Page()->HasUnsavedEdits());
    QCOMPARE(FileBytes(fx.path), before);

    // The picture is still there to export and to save.
    const QString out = fx.dir.filePath(QStringLiteral("out.jpg"));
    fx.host.dialogs.QueueFileName(out);
    fx.Use("ToolButton6");
    QCOMPARE(FileBytes(out), imported);
    fx.Save();
    QCOMPARE(Bytes(fx.Stored(key)->data), imported);
    QCOMPARE(fx.Stored(key)->title, std::string("Renamed"));
}

// The target file already holds different, longer text. After export it must equal the stored
// stream exactly, so the old file is replaced in full, and no overwrite question is asked.
void ImagePageTest::exportWritesTheStoredBytes() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    const QString target = WriteFile(fx.dir, "out.jpg", "an older file, longer than nothing");
    fx.host.dialogs.QueueFileName(target);
    fx.Use("ToolButton6");
    QCOMPARE(fx.host.dialogs.fileDialogs.back().defaultExtension, QStringLiteral("jpg"));
    QCOMPARE(fx.host.dialogs.fileDialogs.back().filter, QStringLiteral("JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;"));
    QVERIFY(fx.host.dialogs.questions.isEmpty());
    QCOMPARE(FileBytes(target), Bytes(StoredJpeg()));

    // Without a picture nothing is written.
    fx.Use("ToolButton3");
    const QString none = fx.dir.filePath(QStringLiteral("none.jpg"));
    fx.host.dialogs.QueueFileName(none);
    fx.Use("ToolButton6");
    QVERIFY(!QFile::exists(none));

    // An unwritable place is reported with the error's text.
    fx.Click(kEmptyKey);
    fx.Click(kPictureKey);
    fx.host.dialogs.QueueFileName(fx.dir.filePath(QStringLiteral("no/such/folder/x.jpg")));
    fx.Use("ToolButton6");
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
}

// The first print has no onPrint handler and is treated as cancelled; exactly one print dialog is
// counted.
void ImagePageTest::printsOnePixelPerPrinterPixel() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    // Cancelled: nothing printed.
    fx.Use("ToolButton7");
    QCOMPARE(fx.host.dialogs.printDialogs, 1);

    const QString pdf = fx.dir.filePath(QStringLiteral("print.pdf"));
    int resolution = 0;
    QPoint origin;
    // The handler sends output to a PDF and records the printer's resolution and the top-left
    // corner of the printable area in device pixels. These are the numbers the rendered page is
    // checked against.
    fx.host.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        resolution = printer.resolution();
        origin = printer.pageLayout().paintRectPixels(resolution).topLeft();
        return true;
    };
    fx.Use("ToolButton7");
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    QVERIFY(resolution >= 300);
    QVERIFY(FileBytes(pdf).startsWith("%PDF"));
    // A "/Width 64" entry shows the image went into the PDF at its own 64-pixel width.
    QVERIFY(FileBytes(pdf).contains("/Width 64"));

    // Rendered back at the printer's resolution, the picture covers 64 x 48
    // pixels from the printable area's top-left corner.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        QSKIP("pdftoppm (poppler-utils) is needed to look at the printed page");
    }
    const QString crop = fx.dir.filePath(QStringLiteral("crop"));
    // The page is rendered back at the printer's resolution. Only a region from the corner is
    // kept, 200 pixels beyond the printable origin in each direction, which is enough to hold a 64
    // x 48 picture placed there.
    QCOMPARE(
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QString::number(resolution), QStringLiteral("-x"), QStringLiteral("0"),
                           QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                           QString::number(origin.x() + 200), QStringLiteral("-H"), QString::number(origin.y() + 200),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, crop}),
        0);
    const QImage page(crop + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // Uniting a null QRect with a pixel yields that pixel, so inked grows into the bounding box of
    // every pixel that is not white.
    QRect inked;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixelColor(x, y) != QColor(Qt::white)) {
                inked |= QRect(x, y, 1, 1);
            }
        }
    }
    // A one-pixel tolerance allows for rounding between the layout and the rasterised page.
    QVERIFY2(qAbs(inked.left() - origin.x()) <= 1 && qAbs(inked.top() - origin.y()) <= 1,
             qPrintable(QStringLiteral("picture at %1,%2, printable area at %3,%4")
                            .arg(inked.left())
                            .arg(inked.top())
                            .arg(origin.x())
                            .arg(origin.y())));
    QVERIFY2(qAbs(inked.width() - 64) <= 1 && qAbs(inked.height() - 48) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(inked.width()).arg(inked.height())));

    // Without a picture an empty page comes out.
    fx.Use("ToolButton3");
    QFile::remove(pdf);
    fx.Use("ToolButton7");
    QVERIFY(FileBytes(pdf).startsWith("%PDF"));
    QVERIFY(!FileBytes(pdf).contains("/Width 64"));
}

// The diary quality is 40 here, so a paste can be checked against EncodeJpeg at 40.
void ImagePageTest::clipboardCopyAndPaste() {
    ImageFixture fx("40");
    QClipboard* clipboard = QGuiApplication::clipboard();
    fx.Click(kPictureKey);
    fx.Use("ToolButton12");
    QCOMPARE(clipboard->image().size(), QSize(64, 48));

    // Without a picture the clipboard stays as it is.
    fx.Use("ToolButton3");
    clipboard->setText(QStringLiteral("keep me"));
    // With no picture, Copy leaves the clipboard's text untouched.
    fx.Use("ToolButton12");
    QCOMPARE(clipboard->text(), QStringLiteral("keep me"));

    // Text is no picture.
    fx.Click(kEmptyKey);
    fx.Click(kPictureKey);
    // Pasting text raises exactly this one error and keeps the stored stream.
    fx.Use("ToolButton13");
    QCOMPARE(fx.host.dialogs.errors, QStringList({"Unsupported clipboard format"}));
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(StoredJpeg()));

    // A bitmap is encoded at the diary's quality; a transparent one lies on
    // white.
    QImage pasted(50, 40, QImage::Format_ARGB32);
    pasted.fill(Qt::transparent);
    for (int x = 0; x < 25; ++x) {
        for (int y = 0; y < 40; ++y) pasted.setPixel(x, y, qRgb(200, 30, 30));
    }
    clipboard->setImage(pasted);
    fx.Use("ToolButton13");
    // The count is still 1, so pasting the bitmap raised no new error.
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    const imaging::RgbImage rgb = ToRgbImage(pasted);
    // The left half is opaque red and the right half transparent. Pixel (45, 20) lies in the
    // transparent half and must be nearly white.
    QCOMPARE(Bytes(fx.Page()->PictureStream()), Bytes(imaging::EncodeJpeg(rgb, 40)));
    const QColor right = fx.Page()->Picture().pixelColor(45, 20);
    QVERIFY2(right.red() > 240 && right.green() > 240 && right.blue() > 240, qPrintable(right.name()));
    fx.Save();
    QCOMPARE(Bytes(fx.Stored(kPictureKey)->data), Bytes(fx.Page()->PictureStream()));
}

// The view is set to 200 x 100. The 64 x 48 picture is centred at ((200-64)/2, (100-48)/2) = (68,
// 26).
void ImagePageTest::stretchAndCentre() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    PictureView* view = fx.View();
    view->resize(200, 100);
    QCOMPARE(view->PictureRect(), QRect(68, 26, 64, 48));

    // When stretched, the picture fills the whole view, so even the corner pixel (1, 1) is part of
    // the picture and not white background.
    fx.Use("ToolButton9");
    QVERIFY(view->Stretched());
    QCOMPARE(view->PictureRect(), view->rect());
    const QImage grabbed = view->grab().toImage();
    QVERIFY(grabbed.pixelColor(1, 1) != QColor(Qt::white));
    // Kept when another attachment is shown.
    fx.Click(kEmptyKey);
    fx.Click(kPictureKey);
    QVERIFY(fx.Tool("ToolButton9")->isChecked());
    QVERIFY(fx.View()->Stretched());
    fx.Use("ToolButton9");
    QVERIFY(!view->Stretched());

    // A picture larger than the area shows its middle.
    view->resize(40, 30);
    QCOMPARE(view->PictureRect(), QRect(-12, -9, 64, 48));
    const QImage small = view->grab().toImage().convertToFormat(QImage::Format_RGB888);
    const QImage middle = fx.Page()->Picture().copy(12, 9, 40, 30).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(small.pixelColor(20, 15), middle.pixelColor(20, 15));
}

// The full-screen window is a frameless, always-on-top TForm4 that covers its screen. It shows the
// title as currently edited, not yet saved, along with the unstretched 64 x 48 picture.
void ImagePageTest::fullScreenWindow() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    fx.Title()->setText(QStringLiteral("Not saved yet"));
    bool checked = false;
    testing::WhenModal([&](QWidget* modal) {
        auto* window = qobject_cast<TForm4*>(modal);
        QVERIFY(window);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(window->geometry(), window->screen()->geometry());
        QCOMPARE(Child<QLabel>(window, "Label1")->text(), QStringLiteral("Not saved yet"));
        QCOMPARE(Child<QWidget>(window, "Panel1")->height(), 22);
        QCOMPARE(Child<PictureView>(window, "Image1")->Picture().size(), QSize(64, 48));
        QVERIFY(!Child<PictureView>(window, "Image1")->Stretched());
        QVERIFY(Child<QToolButton>(window, "ToolButton1")->x() < Child<QToolButton>(window, "ToolButton2")->x());
        checked = true;
        // Esc at the picture closes the window.
        QTest::keyClick(Child<PictureView>(window, "Image1"), Qt::Key_Escape);
    });
    fx.Use("ToolButton15");
    QVERIFY(checked);
    // Once the window has closed, no modal other than the workspace window may remain active.
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == fx.window.get());

    // Either close button closes it; with no picture the screen is white.
    for (const char* button : {"ToolButton1", "ToolButton2"}) {
        fx.Use("ToolButton3");
        bool closed = false;
        testing::WhenModal([&](QWidget* modal) {
            QVERIFY(Child<PictureView>(modal, "Image1")->Picture().isNull());
            const QImage screen = modal->grab().toImage();
            QCOMPARE(screen.pixelColor(screen.width() / 2, screen.height() / 2), QColor(Qt::white));
            QTest::mouseClick(Child<QToolButton>(modal, button), Qt::LeftButton);
            closed = true;
        });
        fx.Use("ToolButton15");
        QVERIFY(closed);
    }
}

// The limit is kMaxImageDescription characters, 1024 here: 1023 'a's plus "bcd" typed keeps only
// the 'b'.
void ImagePageTest::descriptionHoldsAtMost1024Characters() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    QTextEdit* box = fx.Description();
    box->selectAll();
    const QString full(kMaxImageDescription - 1, u'a');
    box->insertPlainText(full);
    QTest::keyClicks(box, QStringLiteral("bcd"));
    QCOMPARE(box->toPlainText(), full + u'b');
    // A paste that would go over the limit is cut to fit.
    box->setPlainText(QString(1000, u'x'));
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(QString(50, u'y'));
    QCOMPARE(box->toPlainText(), QString(1000, u'x') + QString(24, u'y'));
    fx.Save();
    QCOMPARE(fx.Stored(kPictureKey)->description, std::string(1000, 'x') + std::string(24, 'y'));

    // Line breaks are stored as CR LF and count twice, so nothing stored is
    // ever cut off.
    box->setPlainText(QString(1020, u'x'));
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(QStringLiteral("\n\nab"));
    QCOMPARE(box->toPlainText(), QString(1020, u'x') + QStringLiteral("\n\n"));
    box->setPlainText(QString(1021, u'x'));
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->toPlainText(), QString(1021, u'x') + u'\n');
    fx.Save();
    QCOMPARE(fx.Stored(kPictureKey)->description, std::string(1021, 'x') + "\r\n");
}

// The description starts with no tooltip. Of the four characters typed, only the second and third
// are in the code page and kept.
void ImagePageTest::descriptionKeepsToTheCodePage() {
    ImageFixture fx;
    fx.Click(kPictureKey);
    QTextEdit* box = fx.Description();
    QVERIFY(box->toolTip().isEmpty());
    box->selectAll();
    for (const QChar ch : QStringLiteral("\u0141\u00F3d\u017A")) {  // Łódź, typed
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QCOMPARE(box->toPlainText(), QStringLiteral("\u00F3d"));
    // The first refusal says why, and it stays as the box's tooltip.
    QCOMPARE(box->toolTip(), QString::fromLatin1(kCodePageRefusal));
    // Pasted text loses the same characters, and only those; the euro sign
    // is in the code page.
    box->moveCursor(QTextCursor::End);
    // The emoji and the capital omega are dropped from the pasted text; the rest, the euro sign
    // included, stays. The description is stored in the code page's single-byte form, with the
    // line break written as CR LF.
    box->insertPlainText(QStringLiteral(" \U0001F642 Krak\u00F3w \u20AC5\n\u03A9x"));
    QCOMPARE(box->toPlainText(), QStringLiteral("\u00F3d  Krak\u00F3w \u20AC5\nx"));
    fx.Save();
    QCOMPARE(fx.Stored(kPictureKey)->description, std::string("\xF3"
                                                              "d  Krak\xF3w \x80"
                                                              "5\r\nx"));
}

// The stored picture is replaced by a short damaged stream. Opening the node raises one error and
// shows no picture. Saving only a title change must then store the damaged bytes exactly as they
// were, not an empty stream.
void ImagePageTest::damagedStoredPictureIsKept() {
    std::vector<Record> records = Diary();
    records[4].data = "\xFF\xD8 damaged";
    ImageFixture fx(records);
    fx.Click(kPictureKey);
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.Page()->Picture().isNull());
    fx.Title()->setText(QStringLiteral("Renamed"));
    fx.Save();
    const std::vector<Record> stored = ReadRecords(fx.path);
    QCOMPARE(FindRecord(stored, kPictureKey)->data, std::string("\xFF\xD8 damaged"));
    QCOMPARE(FindRecord(stored, kPictureKey)->title, std::string("Renamed"));
}

}  // namespace dovrel

// QTEST_MAIN supplies main and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(dovrel::ImagePageTest)
#include "image_page_test.moc"
