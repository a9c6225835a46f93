// Times the workspace's tree listing and a click on a node on diaries of
// 1,000 and 10,000 entries with three attachments each, in a real window
// (offscreen unless QT_QPA_PLATFORM says otherwise). Prints both listing
// times and their ratio; exits with 1 when the ratio passes 12, that is when
// the listing grows faster than the number of records.
//   bench_workspace [repeats]
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/diary_table.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;

// A diary as it grows in use: each entry followed by its attachments.
std::vector<Record> Diary(int entries) {
    const double start = 45000.0;
    std::vector<Record> records = testing::NewDiary({}, "Bench", start);
    qint32 key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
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

struct Figures {
    int records = 0;
    double listMs = 0.0;
    double clickMs = 0.0;
};

Figures Measure(int entries, int repeats) {
    testing::TestHost host;
    testing::FillTable(host.table, Diary(entries));
    TForm2 window(host);
    window.OpenDiary(QStringLiteral("/dev/null"));
    window.show();
    EntryTree* tree = testing::Child<EntryTree>(&window, "TreeView1");
    QApplication::processEvents();

    // A selected, opened entry in the middle, as after a click.
    const qint32 middle = 4 + 4 * (entries / 2);
    tree->SelectNode(window.FindNodeByKey(middle));
    window.UpdateSelection();
    QApplication::processEvents();

    Figures figures;
    figures.records = host.table.RecordCount();
    std::vector<double> listing;
    std::vector<double> clicks;
    QElapsedTimer timer;
    for (int run = 0; run < repeats; ++run) {
        timer.start();
        window.ListEntries();
        // The tree lays itself out and paints before the user sees it.
        tree->viewport()->repaint();
        QApplication::processEvents();
        listing.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        const qint32 key = 4 + 4 * ((run * 7919) % entries);
        timer.start();
        tree->SelectNode(window.FindNodeByKey(key));
        window.UpdateSelection();
        tree->viewport()->repaint();
        QApplication::processEvents();
        clicks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    figures.listMs = Median(listing);
    figures.clickMs = Median(clicks);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    const Figures small = Measure(1000, repeats);
    const Figures large = Measure(10000, repeats);
    const double ratio = large.listMs / small.listMs;
    std::printf("ListEntries, 1,000 entries (%d records):  %8.2f ms\n", small.records, small.listMs);
    std::printf("ListEntries, 10,000 entries (%d records): %8.2f ms\n", large.records, large.listMs);
    std::printf("ratio 10,000 / 1,000: %.2f (limit 12)\n", ratio);
    std::printf("click on an entry, 1,000 entries:  %6.2f ms\n", small.clickMs);
    std::printf("click on an entry, 10,000 entries: %6.2f ms\n", large.clickMs);
    return ratio <= 12.0 ? 0 : 1;
}
