// Times the workspace's calendar against the tree listing it reads from, on
// a diary of 10,000 entries with three attachments each (40,003 records), in
// a real window (offscreen unless QT_QPA_PLATFORM says otherwise):
//   - the tree listing alone: the table view, the listing and the tree's
//     rebuild and paint, as the workspace listed before it had a calendar;
//   - the workspace's listing with the calendar shown, then another month
//     shown, both painted.
// The two run in turns, and the ratio is that of their medians. Prints the
// medians and the ratio; exits with 1 when the ratio passes 1.2.
//   bench_calendar [repeats]
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/tree_listing.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_calendar.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

constexpr int kEntries = 10000;
constexpr double kLimit = 1.2;

// Two entries a day, each followed by its attachments, over some 14 years.
std::vector<Record> Diary() {
    const double start = 45000.0;
    std::vector<Record> records = testing::NewDiary({}, "Bench", start);
    qint32 key = 4;
    for (int entry = 1; entry <= kEntries; ++entry) {
        const double date = start + entry * 0.5;
        records.push_back({key++, entry, rkEntry, date, "Entry number " + std::to_string(entry)});
        records.push_back({key++, entry, rkText, date, "Morning notes"});
        records.push_back({key++, entry, rkImage, date, "A picture of the day"});
        records.push_back({key++, entry, rkText, date, "Evening notes"});
    }
    return records;
}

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
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    testing::TestHost host;
    testing::FillTable(host.table, Diary());
    host.SetCalendarShown(true);
    TForm2 window(host);
    window.OpenDiary(QStringLiteral("/dev/null"));
    window.show();
    EntryTree* tree = testing::Child<EntryTree>(&window, "TreeView1");
    auto* calendar = testing::Child<EntryCalendar>(&window, "EntryCalendar");
    QApplication::processEvents();
    // A selected entry in the middle, as after a click.
    const qint32 middle = 4 + 4 * (kEntries / 2);
    tree->SelectNode(window.FindNodeByKey(middle));
    window.UpdateSelection();
    QApplication::processEvents();

    std::vector<double> treeOnly;
    std::vector<double> withCalendar;
    QElapsedTimer timer;
    for (int run = 0; run < repeats; ++run) {
        timer.start();
        {
            // The listing goes when done, as it does in the workspace.
            ApplyTreeView(host.table, false, {});
            const TreeListing listing = TreeListing::FromTable(host.table);
            tree->Relist(TreeNodes(listing));
        }
        tree->viewport()->repaint();
        QApplication::processEvents();
        treeOnly.push_back(Milliseconds(timer));

        // A month of the diary's span, a different one each run.
        const QDate month = QDate(2023, 3, 1).addMonths(run * 7 % 120);
        timer.start();
        window.ListEntries();
        calendar->setCurrentPage(month.year(), month.month());
        tree->viewport()->repaint();
        // The calendar's cells are painted by its view.
        calendar->findChild<QAbstractItemView*>()->viewport()->repaint();
        QApplication::processEvents();
        withCalendar.push_back(Milliseconds(timer));
    }
    const double alone = Median(treeOnly);
    const double together = Median(withCalendar);
    const double ratio = together / alone;
    std::printf("records: %d\n", host.table.RecordCount());
    std::printf("tree listing alone:                      %8.2f ms\n", alone);
    std::printf("listing with the calendar, a month shown: %8.2f ms\n", together);
    std::printf("ratio: %.3f (limit %.1f)\n", ratio, kLimit);
    return ratio <= kLimit ? 0 : 1;
}
