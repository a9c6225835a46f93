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

#include "platform/scripted_dialogs.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;

class BenchHost : public WorkspaceHost {
public:
    DiaryTable& Table() override { return table; }
    DialogService& Dialogs() override { return dialogs; }
    void WorkspaceClosing(const QString&) override {}

    DiaryTable table;
    ScriptedDialogs dialogs;
};

void Insert(DiaryTable& table, int key, int entry, RecordKind kind, double date, const std::string& title) {
    table.StartInsert();
    table.StoreInt("Key", key);
    if (entry > 0) {
        table.StoreInt("eKey", entry);
    }
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", date);
    table.StoreText("Title", title);
    table.PostRecord();
}

// A diary as it grows in use: each entry followed by its attachments.
void Fill(DiaryTable& table, int entries) {
    table.OpenEmpty();
    table.SetChangeLogging(false);
    const double start = 45000.0;
    Insert(table, 1, 0, rkDiary, start, "Bench");
    Insert(table, 2, 0, rkPassword, start, "");
    Insert(table, 3, 0, rkSettings, start, "100");
    int key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
        const double date = start + entry * 0.5;
        Insert(table, key++, entry, rkEntry, date, "Entry number " + std::to_string(entry));
        Insert(table, key++, entry, rkText, date, "Morning notes");
        Insert(table, key++, entry, rkImage, date, "A picture of the day");
        Insert(table, key++, entry, rkText, date, "Evening notes");
    }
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
    BenchHost host;
    Fill(host.table, entries);
    TForm2 window(host);
    window.FDiaryPath = QStringLiteral("/dev/null");
    window.ListEntries();
    window.show();
    QApplication::processEvents();

    // A selected, opened entry in the middle, as after a click.
    const qint32 middle = 4 + 4 * (entries / 2);
    window.TreeView1->SelectNode(window.FindNodeByKey(middle));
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
        window.TreeView1->viewport()->repaint();
        QApplication::processEvents();
        listing.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        const qint32 key = 4 + 4 * ((run * 7919) % entries);
        timer.start();
        window.TreeView1->SelectNode(window.FindNodeByKey(key));
        window.UpdateSelection();
        window.TreeView1->viewport()->repaint();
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
