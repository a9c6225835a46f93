// Draws the workspace window over a small diary and saves pictures of it:
//   dovrel-workspace-screens <output folder>
// Used for the README's screenshots; run it under a display (or Xvfb).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdio>

#include "controls/skinned_check.h"
#include "imaging/jpeg.h"
#include "store/date_time.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/when_modal.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/full_screen_window.h"
#include "workspace/image_page.h"
#include "workspace/picture_view.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

// This text body uses two fonts, a colour table, a centred bold heading, italic and bold spans, a
// three-item bulleted list and a right-aligned closing line, so that the Text page shot shows
// formatting.
const char kJourney[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Verdana;}{\\f1 DejaVu Serif;}}"
    "{\\colortbl ;\\red31\\green78\\blue121;\\red192\\green80\\blue77;}"
    "\\pard\\qc\\f1\\fs32\\b\\cf1 The journey down\\b0\\cf0\\par"
    "\\pard\\f0\\fs18 We left before six, with the car packed the night before. "
    "The roads were {\\i almost empty} until the coast, and the first sight of the sea came "
    "just after {\\b ten o'clock}.\\par\\par"
    "{\\cf2\\ul Things we forgot:}\\par"
    "{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb *}}\\fi-200\\li200 the kettle\\par"
    "{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb *}}\\fi-200\\li200 the good umbrella\\par"
    "{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb *}}\\fi-200\\li200 Dad's reading glasses\\par"
    "\\pard\\qr\\fs14\\i Written that evening, by the window.\\par}";
// A view over the bay from the cottage window, as a JPEG at quality 90.
std::string SeaView() {
    // The scene is drawn at 720x480: a sky gradient over the top 260 rows, a sun, a sea gradient
    // starting at row 250 so it overlaps the sky's edge, reflection bars, a headland, a boat and a
    // sill along the bottom.
    QImage image(720, 480, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0.0, QColor(0x3E, 0x7C, 0xC4));
    sky.setColorAt(1.0, QColor(0xF6, 0xD8, 0xA8));
    p.fillRect(0, 0, 720, 260, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE8, 0x9A));
    p.drawEllipse(QPointF(520, 200), 46, 46);
    QLinearGradient sea(0, 250, 0, 480);
    sea.setColorAt(0.0, QColor(0x2E, 0x6E, 0x9E));
    sea.setColorAt(1.0, QColor(0x12, 0x36, 0x58));
    p.fillRect(0, 250, 720, 230, sea);
    p.setBrush(QColor(0xFF, 0xEE, 0xB8, 120));
    // Bars narrow and move down as i grows: i=0 gives x 460, width 120, y 262; i=8 gives x 516,
    // width 8, y 438.
    for (int i = 0; i < 9; ++i) {
        p.drawRect(QRectF(520 - 60 + i * 7, 262 + i * 22, 120 - i * 14, 4));
    }
    QPainterPath headland;
    headland.moveTo(0, 250);
    headland.cubicTo(80, 170, 190, 190, 300, 252);
    headland.lineTo(0, 252);
    p.setBrush(QColor(0x2F, 0x55, 0x36));
    p.drawPath(headland);
    QPainterPath hull;
    hull.moveTo(300, 340);
    hull.lineTo(380, 340);
    hull.lineTo(366, 356);
    hull.lineTo(312, 356);
    hull.closeSubpath();
    p.setBrush(QColor(0x6B, 0x2A, 0x1E));
    p.drawPath(hull);
    QPainterPath sail;
    sail.moveTo(340, 336);
    sail.lineTo(340, 262);
    sail.lineTo(384, 334);
    sail.closeSubpath();
    p.setBrush(QColor(0xF4, 0xF0, 0xE6));
    p.drawPath(sail);
    QLinearGradient sill(0, 440, 0, 480);
    sill.setColorAt(0.0, QColor(0xE8, 0xE2, 0xD6));
    sill.setColorAt(1.0, QColor(0xB8, 0xAE, 0x9C));
    p.fillRect(0, 446, 720, 34, sill);
    p.end();
    // The drawing goes through ToRgbImage and EncodeJpeg, so the stored attachment is a JPEG
    // stream like one the page would store itself.
    imaging::RgbImage rgb = ToRgbImage(image);
    return imaging::EncodeJpeg(rgb, 90);
}

std::vector<Record> Diary() {
    const double created = DateTimeOf(2026, 6, 28, 9, 41);
    std::vector<Record> records = testing::NewDiary({}, "Summer by the Sea", created);
    records[0].description = "Notes from a summer by the sea.\r\nStarted on the first day of the holidays.";
    const struct {
        int entry;
        RecordKind kind;
        double date;
        const char* title;
    } rows[] = {
        {1, rkEntry, DateTimeOf(2026, 7, 1, 8, 15), "Arrival at the cottage"},
        {1, rkText, DateTimeOf(2026, 7, 1, 8, 15), "The journey down"},
        {1, rkImage, DateTimeOf(2026, 7, 1, 8, 15), "View from the window"},
        {2, rkEntry, DateTimeOf(2026, 7, 3, 21, 5), "Storm over the bay"},
        {2, rkText, DateTimeOf(2026, 7, 3, 21, 5), "Lights out at nine"},
        {2, rkImage, DateTimeOf(2026, 7, 3, 21, 5), "Lightning"},
        {2, rkText, DateTimeOf(2026, 7, 3, 21, 5), "Next morning"},
        {3, rkEntry, DateTimeOf(2026, 7, 6, 14, 30), "Boat trip to the island"},
        {3, rkImage, DateTimeOf(2026, 7, 6, 14, 30), "Seals on the rocks"},
        {4, rkEntry, DateTimeOf(2026, 7, 9, 11, 0), "Last day"},
    };
    // Keys run on from 4 in row order, so the first entry is 4, its text 5, its picture 6 and the
    // second entry 7; these are the keys main selects.
    qint32 key = 4;
    for (const auto& row : rows) {
        records.push_back({key++, row.entry, row.kind, row.date, row.title});
    }
    // The first text attachment holds a formatted body.
    records[4].data = kJourney;
    // The first picture holds a photo and a description.
    records[5].description = "Taken from the bedroom window on the first evening, just before sunset.";
    records[5].data = SeaView();
    return records;
}

// The close question as the desktop program asks it: a standard question
// box. Every other dialog is answered from the script.
class ShotDialogs : public ScriptedDialogs {
public:
    // This uses a real message box, so the close-question shot shows the standard dialog.
    Answer AskQuestion(QWidget* parent, const QString& title, const QString& text, bool withCancel) override {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel) {
            buttons |= QMessageBox::Cancel;
        }
        switch (QMessageBox::question(parent, title, text, buttons)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        // Anything other than Yes or No, such as Cancel or a box closed without a choice, counts
        // as Cancel.
        default: return Answer::Cancel;
        }
    }
};

class ShotHost : public testing::TestHost {
public:
    // Only the dialog service is replaced; everything else comes from TestHost.
    DialogService& Dialogs() override { return shotDialogs; }
    ShotDialogs shotDialogs;
};

// What the screen shows over the window's place, other windows and
// tooltips included.
bool SaveScreen(QWidget& window, const QDir& dir, const char* name) {
    // The longer wait gives the screen time to repaint and tooltips time to appear. The grab is
    // taken from the screen over the frame plus 2 pixels on each side, so it includes the title
    // bar and anything lying on top.
    QTest::qWait(300);
    const QString path = dir.filePath(QString::fromLatin1(name));
    const QRect area = window.frameGeometry().adjusted(-2, -2, 2, 2);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// This grabs only the widget's own painting, without frame or overlapping windows, so a shorter
// wait is enough.
bool Save(QWidget& window, const QDir& dir, const char* name) {
    QTest::qWait(100);
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication takes Qt's own options out of argc and argv first, so this check counts only
    // the output folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrel-workspace-screens <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The temporary folder, and the diary written into it, are removed when main returns.
    QTemporaryDir work;
    ShotHost host;
    const QString path = work.filePath(QStringLiteral("Summer by the Sea.brd"));
    testing::WriteDiaryFile(path, Diary());
    host.table.ReadFromFile(PathBytes(path));

    TForm2 window(host);
    window.OpenDiary(path);
    window.show();
    EntryTree* tree = testing::Child<EntryTree>(&window, "TreeView1");

    // Results are combined with &=, so a failed write does not stop the later shots but still
    // makes the exit status 1.
    bool ok = Save(window, out, "workspace-main.png");
    // The second entry, opened with its attachments, on the Entry page.
    tree->SelectNode(window.FindNodeByKey(7));
    // UpdateSelection is called straight after each SelectNode, so the shot shows the page of the
    // node just selected.
    window.UpdateSelection();
    ok &= Save(window, out, "workspace-entry.png");
    // The formatted text attachment on the Text page, its heading selected.
    tree->SelectNode(window.FindNodeByKey(5));
    window.UpdateSelection();
    auto* editor = testing::Child<QTextEdit>(&window, "Editor");
    QTextCursor cursor = editor->textCursor();
    // The selection runs from position 4 to 11, seven characters.
    cursor.setPosition(4);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->setFocus();
    ok &= Save(window, out, "workspace-text.png");
    tree->SelectNode(window.FindNodeByKey(6));
    window.UpdateSelection();
    // The window is enlarged before the image shot so the picture area has more room.
    window.resize(1000, 640);
    ok &= Save(window, out, "workspace-image.png");
    {
        auto* page = testing::Child<ImagePage>(&window, "ImagePage");
        // The full-screen window lives only in this block, so it is destroyed right after its
        // shot.
        TForm4 fullScreen(page->Picture(), QStringLiteral("View from the window"), &window);
        fullScreen.show();
        ok &= Save(fullScreen, out, "workspace-full-screen.png");
    }
    tree->SelectNode(tree->Model()->NodeIndex(1));
    window.UpdateSelection();
    ok &= Save(window, out, "workspace-settings.png");
    // The checkbox is clicked once for the shot and again after it, so the later shots see it as
    // it was; (8, 8) lands inside the box.
    QTest::mouseClick(testing::Child<TbrCheckV2>(&window, "checkbox2"), Qt::LeftButton, {}, QPoint(8, 8));
    ok &= Save(window, out, "workspace-settings-password.png");
    QTest::mouseClick(testing::Child<TbrCheckV2>(&window, "checkbox2"), Qt::LeftButton, {}, QPoint(8, 8));

    // A character the diary cannot store is refused as it is typed, and the
    // box says why.
    tree->SelectNode(window.FindNodeByKey(7));
    window.UpdateSelection();
    auto* title = testing::Child<QLineEdit>(&window, "Edit4");
    title->setFocus();
    // This moves the cursor to the end without selecting, so the typed text is appended rather
    // than replacing the title.
    title->end(false);
    testing::TypeText(title, QStringLiteral(" – Łódź"));
    // SaveScreen is used so the box's explanation, drawn outside the window's own painting, is
    // captured too.
    ok &= SaveScreen(window, out, "workspace-refused-character.png");

    // A new entry not yet saved: closing asks first.
    window.AddEntry(QStringLiteral("Packing up"));
    // The handler is registered before close() so it runs when the question appears; it takes the
    // shot, then presses Cancel.
    testing::WhenModal([&](QWidget* modal) {
        ok &= SaveScreen(window, out, "workspace-close-question.png");
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            box->button(QMessageBox::Cancel)->click();
        }
    });
    window.close();
    // 0 only when every picture was written.
    return ok ? 0 : 1;
}
