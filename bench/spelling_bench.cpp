// Times spell checking on the Text page with a 1 MB document in a real
// window (offscreen unless QT_QPA_PLATFORM says otherwise): showing the
// text without and with checking, the checking of the rest while idle (the
// whole of it and the longest the editor waits for one slice), and a typed
// character without and with checking. Exits with 1 when a typed character
// costs 5 ms or more with checking than without, or showing the text costs
// more than a tenth more.
//   bench_spelling [repeats]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spelling/dictionaries.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/spell_highlighter.h"
#include "workspace/spelling_service.h"
#include "workspace/text_page.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

// A made-up word for each paragraph, so the dictionary is asked anew every
// time rather than answered from what was checked before.
std::string MadeUpWord(int number) {
    std::string word = "zq";
    for (int n = number; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
    return word;
}

// About 1 MB of RTF: paragraphs with bold, italic, coloured and sized runs,
// every fifth one a bullet, a misspelt word and a made-up one in each.
std::string BigRtf() {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Verdana;}{\\f1 Arial;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    for (int paragraph = 0; rtf.size() < 1000000; ++paragraph) {
        rtf += paragraph % 5 == 0 ? "\\pard{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb *}}" : "\\pard";
        rtf += paragraph % 7 == 0 ? "\\qc " : " ";
        rtf += "\\f0\\fs16 Day " + std::to_string(paragraph) + " by teh lake: {\\b the water was calm} and ";
        rtf += "{\\i\\cf1 the morning cold}, {\\ul\\f1\\fs24 we walked} to the old " + MadeUpWord(paragraph) +
               " and back again.\\par\n";
    }
    rtf += "}";
    return rtf;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

struct Figures {
    double showMs = 0;
    double checkAllMs = 0;
    double longestWaitMs = 0;
    double typingMs = 0;
    int marked = 0;
};

Figures Measure(testing::TestHost& host, int repeats) {
    Figures figures;
    TForm2 window(host);
    window.OpenDiary(QStringLiteral("/dev/null"));
    window.resize(1100, 700);
    window.show();
    auto* editor = testing::Child<QTextEdit>(&window, "Editor");
    auto* highlighter = testing::Child<SpellHighlighter>(&window, "SpellHighlighter");
    auto* tree = testing::Child<EntryTree>(&window, "TreeView1");
    QApplication::processEvents();

    // A click on the attachment's node shows the page and loads the body.
    QElapsedTimer timer;
    timer.start();
    tree->SelectNode(window.FindNodeByKey(5));
    window.UpdateSelection();
    figures.showMs = Milliseconds(timer);

    // The rest is checked while the program is idle; each turn of the event
    // loop is as long as the editor makes the user wait.
    QElapsedTimer turn;
    while (highlighter->Busy()) {
        turn.start();
        QApplication::processEvents();
        figures.longestWaitMs = std::max(figures.longestWaitMs, Milliseconds(turn));
    }
    figures.checkAllMs = Milliseconds(timer);
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
        figures.marked += static_cast<int>(block.layout()->formats().size());
    }

    // A typed character in the middle of the document, with its repaint.
    QTextCursor middle = editor->textCursor();
    middle.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(middle);
    editor->setFocus();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    std::vector<double> typing;
    for (int run = 0; run < repeats; ++run) {
        timer.start();
        QTest::keyClick(editor, run % 6 == 5 ? Qt::Key_Space : Qt::Key_E);
        editor->viewport()->repaint();
        QApplication::processEvents();
        typing.push_back(Milliseconds(timer));
    }
    figures.typingMs = Median(typing);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
    QTemporaryDir dir;

    testing::TestHost host;
    std::vector<Record> records = testing::NewDiary({}, "Bench");
    const std::string rtf = BigRtf();
    records.push_back({4, 1, rkEntry, 45000.0, "Entry"});
    records.push_back({5, 1, rkText, 45000.0, "Long notes", {}, rtf});
    testing::FillTable(host.table, records);

    // No dictionary: checking is off.
    SpellingService none({}, dir.filePath(QStringLiteral("words.dic")), dir.filePath(QStringLiteral("none.json")));
    SpellingService english(spelling::SystemDictionaryFolders(), dir.filePath(QStringLiteral("words.dic")),
                            dir.filePath(QStringLiteral("english.json")));
    const QString code = english.DefaultCode(host.locale);
    if (code.isEmpty()) {
        std::fprintf(stderr, "no spelling dictionary is installed\n");
        return 2;
    }
    // Read once per run of the program, when the first text is shown.
    QElapsedTimer timer;
    timer.start();
    english.Open(code);
    const double openDictionaryMs = Milliseconds(timer);

    host.spelling = &none;
    const Figures off = Measure(host, repeats);
    host.spelling = &english;
    const Figures on = Measure(host, repeats);
    if (off.marked != 0 || on.marked == 0) {
        std::fprintf(stderr, "checking did not run as asked (%d and %d marks)\n", off.marked, on.marked);
        return 2;
    }

    std::printf("document: %zu bytes of RTF; dictionary %s\n", rtf.size(), qPrintable(code));
    std::printf("dictionary read (once a run):       %8.1f ms\n", openDictionaryMs);
    std::printf("text shown, without checking:       %8.1f ms\n", off.showMs);
    std::printf("text shown, with checking:          %8.1f ms\n", on.showMs);
    std::printf("  ... whole text checked after:     %8.1f ms (%d marks)\n", on.checkAllMs, on.marked);
    std::printf("  ... longest wait meanwhile:       %8.1f ms\n", on.longestWaitMs);
    std::printf("typed character, without checking: %8.3f ms (median of %d)\n", off.typingMs, repeats);
    std::printf("typed character, with checking:    %8.3f ms (median of %d)\n", on.typingMs, repeats);
    std::printf("  ... extra cost:                   %8.3f ms (limit 5)\n", on.typingMs - off.typingMs);
    return on.typingMs - off.typingMs < 5.0 && on.showMs < off.showMs * 1.1 + 5.0 ? 0 : 1;
}
