// Times the Text page on a 1 MB document in a real window (offscreen unless
// QT_QPA_PLATFORM says otherwise): the toolbar refresh after a move of the
// caret (EditorSelectionChange), a typed character with everything it sets
// off, and filling the font list when a diary opens (GetFontNames). Exits
// with 1 when the refresh takes 5 ms or more, or the font list 50 ms or more.
//   bench_text_page [repeats]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/text_page_document.h"
#include "richtext/rtf.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/text_page.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;

    testing::TestHost host;
    std::vector<Record> records = testing::NewDiary({}, "Bench");
    const std::string rtf = bench::TextPageRtf();
    records.push_back({4, 1, rkEntry, 45000.0, "Entry"});
    records.push_back({5, 1, rkText, 45000.0, "Long notes", {}, rtf});
    testing::FillTable(host.table, records);

    TForm2 window(host);
    auto* page = testing::Child<TextPage>(&window, "TextPage");
    // The first call in the process, as when the first diary opens: the
    // font database is read then.
    QElapsedTimer timer;
    timer.start();
    page->GetFontNames();
    const double firstFontsMs = Milliseconds(timer);
    timer.start();
    window.OpenDiary(QStringLiteral("/dev/null"));
    const double openMs = Milliseconds(timer);
    window.show();
    auto* editor = testing::Child<QTextEdit>(&window, "Editor");

    std::vector<double> fonts;
    for (int run = 0; run < std::min(repeats, 11); ++run) {
        timer.start();
        page->GetFontNames();
        fonts.push_back(Milliseconds(timer));
    }

    // A click on the attachment's node shows the page and loads the body.
    auto* tree = testing::Child<EntryTree>(&window, "TreeView1");
    tree->SelectNode(window.FindNodeByKey(5));
    window.UpdateSelection();
    QApplication::processEvents();
    if (!editor->isVisible()) {
        std::fprintf(stderr, "the Text page is not shown\n");
        return 2;
    }
    const int length = editor->document()->characterCount();

    // The refresh alone, with the caret at spread-out places and with a
    // selection.
    std::vector<double> refresh;
    std::vector<double> moves;
    for (int run = 0; run < repeats; ++run) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition((run * 7919 * 13) % (length - 100));
        if (run % 2) {
            cursor.setPosition(cursor.position() + 40, QTextCursor::KeepAnchor);
        }
        // The move itself, with the refreshes its signals set off.
        timer.start();
        editor->setTextCursor(cursor);
        moves.push_back(Milliseconds(timer));
        // The refresh alone, once more from a toolbar that shows another
        // place: every control is set again.
        page->FUpdating = true;
        testing::Child<QLineEdit>(&window, "FontSize")->setText(QStringLiteral("x"));
        testing::Child<QComboBox>(&window, "FontName")->setEditText(QStringLiteral("x"));
        page->FUpdating = false;
        timer.start();
        page->EditorSelectionChange();
        refresh.push_back(Milliseconds(timer));
    }

    // A typed character in the middle of the document: the edit, the layout
    // of its paragraph, the refreshes it sets off and the repaint.
    QTextCursor middle = editor->textCursor();
    middle.setPosition(length / 2);
    editor->setTextCursor(middle);
    editor->setFocus();
    QApplication::processEvents();
    QApplication::setActiveWindow(&window);
    std::vector<double> typing;
    std::vector<double> edits;
    for (int run = 0; run < repeats; ++run) {
        timer.start();
        QTest::keyClick(editor, Qt::Key_A);
        edits.push_back(Milliseconds(timer));
        editor->viewport()->repaint();
        QApplication::processEvents();
        typing.push_back(Milliseconds(timer));
    }

    if (editor->document()->characterCount() != length + repeats) {
        std::fprintf(stderr, "the typed characters did not reach the editor\n");
        return 2;
    }
    const double refreshMs = Median(refresh);
    const double fontsMs = Median(fonts);
    std::printf("document: %zu bytes of RTF, %d characters\n", rtf.size(), length);
    std::printf("EditorSelectionChange:          %8.1f us (median of %d, limit 5 ms; slowest %.1f us)\n",
                refreshMs * 1000, repeats, *std::max_element(refresh.begin(), refresh.end()) * 1000);
    std::printf("caret move, with its refreshes:  %8.3f ms (median of %d)\n", Median(moves), repeats);
    std::printf("typed character, with refresh:  %8.3f ms (median of %d)\n", Median(edits), repeats);
    std::printf("  ... and the editor's repaint: %8.3f ms (median of %d)\n", Median(typing), repeats);
    std::printf("GetFontNames (%d families):     %8.3f ms (median, limit 50)\n",
                testing::Child<QComboBox>(&window, "FontName")->count(), fontsMs);
    std::printf("GetFontNames, first call:       %8.3f ms (limit 50)\n", firstFontsMs);
    std::printf("OpenDiary, with the font list:  %8.3f ms\n", openMs);
    return refreshMs < 5.0 && fontsMs < 50.0 && firstFontsMs < 50.0 ? 0 : 1;
}
