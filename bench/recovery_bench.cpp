// What keeping unsaved edits for recovery costs the thread the user types
// on, with a 1 MB text on the Text page of a real (offscreen) window:
//  - each change: the keeper notes it and, at most once a quiet time,
//  - a snapshot of the document (the RTF, encryption and writing happen on
//    the keeper's own thread, timed here apart).
// Typing is played in real time as phrases with pauses, so the keeper's own
// timers decide when to keep, and the figure is the window thread's time in
// the keeper divided by the changes typed. Exits with 1 when that is 1 ms
// or more.
//   bench_recovery [phrases=6]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/text_page_document.h"
#include "platform/file_system.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/edits_keeper.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Ms(std::chrono::nanoseconds time) { return static_cast<double>(time.count()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int phrases = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;

    QTemporaryDir dir;
    const QString diary = dir.filePath(QStringLiteral("bench.brd"));
    testing::TestHost host;
    std::vector<Record> records = testing::NewDiary({}, "Bench");
    const std::string rtf = bench::TextPageRtf();
    records.push_back({4, 1, rkEntry, 45000.0, "Entry"});
    records.push_back({5, 1, rkText, 45000.0, "Long notes", {}, rtf});
    testing::WriteDiaryFile(diary, records);
    host.table.ReadFromFile(PathBytes(diary));

    TForm2 window(host);
    window.OpenDiary(diary);
    window.show();
    while (!window.Keeper().Started()) QTest::qWait(10);
    window.SelectNode(window.FindNodeByKey(5));
    window.UpdateSelection();
    auto* editor = testing::Child<QTextEdit>(&window, "Editor");
    QTextCursor middle = editor->textCursor();
    middle.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(middle);
    editor->setFocus();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    EditsKeeper& keeper = window.Keeper();

    // One snapshot on the window's thread, and the keeper thread's work for
    // it, each alone.
    QTest::keyClick(editor, Qt::Key_A);
    std::vector<double> snapshot;
    std::vector<double> written;
    for (int run = 0; run < 9; ++run) {
        const auto before = keeper.WindowThreadTime();
        QElapsedTimer timer;
        timer.start();
        keeper.KeepNow();
        snapshot.push_back(Ms(keeper.WindowThreadTime() - before));
        if (const auto error = keeper.WaitUntilWritten()) {
            std::fprintf(stderr, "the recovery file was not written: %s\n", error->c_str());
            return 2;
        }
        written.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    // Phrases of 12 characters at 10 a second, each followed by a pause a
    // little longer than the quiet time.
    const auto startTime = keeper.WindowThreadTime();
    const int startSnapshots = keeper.Snapshots();
    int changes = 0;
    for (int phrase = 0; phrase < phrases; ++phrase) {
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(editor, static_cast<char>('a' + i));
            ++changes;
            QTest::qWait(100);
        }
        QTest::qWait(static_cast<int>(EditsKeeper::kQuiet.count()) + 500);
    }
    keeper.WaitUntilWritten();
    const double typingMs = Ms(keeper.WindowThreadTime() - startTime);
    const int snapshots = keeper.Snapshots() - startSnapshots;
    const double perChange = typingMs / changes;

    std::printf("document: %zu bytes of RTF, %d characters\n", rtf.size(), editor->document()->characterCount());
    std::printf("snapshot on the typing thread:     %8.3f ms (median of %zu)\n", Median(snapshot), snapshot.size());
    std::printf("RTF + write on the keeper thread:  %8.3f ms (median of %zu, not on the typing thread)\n",
                Median(written), written.size());
    std::printf("typing %d phrases of 12 changes with pauses: %d snapshots, %.3f ms on the typing thread\n", phrases,
                snapshots, typingMs);
    std::printf("per change:                        %8.3f ms (limit 1 ms)\n", perChange);
    return perChange < 1.0 ? 0 : 1;
}
