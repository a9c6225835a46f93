// Times the search window's handlers on a real workspace (offscreen unless
// QT_QPA_PLATFORM says otherwise), each with the tree or the results list
// painted afterwards, against an unfiltered ListEntries of the same diary:
//   - the date filter (the whole range, and one month) and the kind filter
//     "Images" on 10,000 entries with three attachments each (40,003
//     records): each relists the tree and must stay within 1.5 times the
//     unfiltered listing;
//   - a "Title" search there (within 2 times the listing);
//   - a "Body" search over 10,000 text attachments of about 5 KB of RTF,
//     every one a match (under 2 s of processor time).
// Prints medians of processor time (wall-clock in brackets); exits with 1
// when a limit is passed.
//   bench_search_window [repeats]
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "bench/rtf_document.h"
#include "controls/skinned_check.h"
#include "richtext/rtf.h"
#include "search/search_window.h"
#include "store/date_time.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;
using testing::Record;
using Clock = std::chrono::steady_clock;

// Reads the processor time used by the whole process, across all its threads
// (CLOCK_PROCESS_CPUTIME_ID), as seconds with the nanoseconds as a fraction. The figures therefore
// include work done on any helper thread, not only the main one.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Both medians are in milliseconds: one is processor time and the other is wall-clock time.
struct Timing {
    double cpuMs = 0;
    double wallMs = 0;
};

// `prepare` runs before each timed `work`, untimed.
Timing Median(int repeats, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> cpus;
    std::vector<double> walls;
    for (int run = 0; run < repeats; ++run) {
        prepare();
        // Draining the event queue before the clocks start keeps the events posted by `prepare`
        // out of the measurement. The drain after `work` falls inside the timing, so deferred work
        // the handler posts, such as repaints, is counted.
        QApplication::processEvents();
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        work();
        QApplication::processEvents();
        cpus.push_back((CpuSeconds() - cpuStart) * 1000);
        walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The two lists are sorted separately, so the processor median and the wall median can come
    // from different runs.
    std::sort(cpus.begin(), cpus.end());
    std::sort(walls.begin(), walls.end());
    // With an even count the upper middle value is taken: four runs sorted as a, b, c, d give c.
    // main never passes fewer than one repeat, so neither vector is empty.
    return {cpus[cpus.size() / 2], walls[walls.size() / 2]};
}

// As the workspace benchmark's diary: each entry followed by a text, a
// picture and a second text; one title in 50 mentions a holiday.
std::vector<Record> TitleDiary(int entries) {
    // Dates count days. Entry n falls on start + n * 0.5, which gives two entries a day, so 10,000
    // entries span 5,000 days from 1 January 2001. Each attachment shares its entry's date.
    const double start = DateTimeOf(2001, 1, 1, 9, 0);
    std::vector<Record> records = testing::NewDiary({}, "Bench", start);
    // The 40,000 records added here take the keys 4 to 40,003, one per record.
    qint32 key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
        const double date = start + entry * 0.5;
        // Exactly 200 of the 10,000 titles (every 50th) contain "Summer Holiday", which the
        // "holiday" search finds. The "notes" search matches the 20,000 text attachments' titles.
        records.push_back(
            {key++, entry, rkEntry, date,
             entry % 50 == 0 ? "Summer Holiday " + std::to_string(entry) : "Entry number " + std::to_string(entry)});
        records.push_back({key++, entry, rkText, date, "Morning notes"});
        records.push_back({key++, entry, rkImage, date, "A picture of the day"});
        records.push_back({key++, entry, rkText, date, "Evening notes"});
    }
    return records;
}

// Each of the 10,000 entries gets one text attachment, making 20,000 records. The size passed for
// the RTF body cycles from 4,900 to 5,099 with i % 200.
std::vector<Record> BodyDiary(int attachments) {
    const double start = DateTimeOf(2001, 1, 1, 9, 0);
    std::vector<Record> records = testing::NewDiary({}, "Bench", start);
    qint32 key = 4;
    for (int i = 1; i <= attachments; ++i) {
        const double date = start + i * 0.5;
        records.push_back({key++, i, rkEntry, date, "Entry " + std::to_string(i)});
        records.push_back({key++,
                           i,
                           rkText,
                           date,
                           "Notes " + std::to_string(i),
                           {},
                           bench::MakeEditorRtf(4900 + static_cast<std::size_t>(i % 200))});
    }
    return records;
}

class BenchHost : public testing::TestHost {
public:
    // The host shows the search window through ShowSearchWindow whenever the search is asked to
    // open.
    void OpenSearchWindow(SearchHost& search, QDialog& owner) override { ShowSearchWindow(search, owner); }
};

void Print(const char* what, const Timing& timing, const char* note = "") {
    // The label is left-aligned and padded to 44 columns, so the figures line up in columns.
    std::printf("  %-44s %8.1f ms  (%8.1f ms wall)%s\n", what, timing.cpuMs, timing.wallMs, note);
}

void Toggle(TbrCheckV2* box, bool on, const std::function<void()>& handler) {
    box->SetChecked(on);
    // The handler is called directly after the box is set, so each Toggle applies the filter state
    // from here.
    handler();
}

}  // namespace

int main(int argc, char** argv) {
    // The platform is only set when the caller has not chosen one. It must be set before
    // QApplication is constructed, because the platform is picked at that point.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max raises that to one repeat. Without an
    // argument there are five repeats.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int status = 0;
    // A failed check records status 1 and carries on, so every figure is still printed. status
    // becomes the exit code.
    auto check = [&status](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            status = 1;
        }
    };

    {
        BenchHost host;
        testing::FillTable(host.table, TitleDiary(10000));
        TForm2 workspace(host);
        workspace.OpenDiary(QStringLiteral("/dev/null"));
        workspace.show();
        EntryTree* tree = testing::Child<EntryTree>(&workspace, "TreeView1");
        TForm7* window = ShowSearchWindow(workspace, workspace);
        // Lets the window's show and layout events finish before any timing starts.
        QApplication::processEvents();
        auto paintTree = [tree] { tree->viewport()->repaint(); };

        std::printf("Search window on %d records (10,000 entries with three attachments each), processor time:\n",
                    host.table.RecordCount());
        // The baseline needs no preparation. Each run relists the unfiltered tree and paints it.
        const Timing unfiltered = Median(
            repeats, [] {},
            [&] {
                workspace.ListEntries();
                paintTree();
            });
        Print("ListEntries, no filter", unfiltered);

        // Each run first turns the filter off, untimed, and then times turning it on with the
        // tree's repaint. Every timed run therefore starts from the unfiltered listing.
        auto filterTiming = [&](TbrCheckV2* box, const std::function<void()>& handler) {
            return Median(
                repeats, [&] { Toggle(box, false, handler); },
                [&] {
                    Toggle(box, true, handler);
                    paintTree();
                });
        };
        const auto whole = [&] { window->CheckBox1Click(); };
        const Timing allDates = filterTiming(window->checkbox1, whole);
        // The count is read while the last run has left the whole-range filter on, and is checked
        // against 40,002 below.
        const std::size_t allNodes = static_cast<std::size_t>(tree->Model()->NodeCount());
        Print("date filter, every day (CheckBox1Click)", allDates);
        // The filter is turned off before the dates change, so the one-month range takes effect
        // only when filterTiming turns the box on.
        Toggle(window->checkbox1, false, whole);
        // With two entries a day starting in 2001, January 2003 holds about 62 entries.
        window->Date1->setDate(QDate(2003, 1, 1));
        window->Date2->setDate(QDate(2003, 1, 31));
        const Timing month = filterTiming(window->checkbox1, whole);
        Print("date filter, one month", month);
        Toggle(window->checkbox1, false, whole);
        // Index 2 is the kind that the printed label calls "Images".
        window->ComboBox1->setCurrentIndex(2);
        const auto kind = [&] { window->CheckBox2Click(); };
        const Timing images = filterTiming(window->checkbox2, kind);
        Print("kind filter \"Images\" (CheckBox2Click)", images);
        Toggle(window->checkbox2, false, kind);
        check(allNodes == 40002, "the whole date range lists every record");

        // Page 1 holds the text search; Button1Click searches for Edit1's text.
        window->PageControl1->setCurrentIndex(1);
        window->Edit1->setText(QStringLiteral("holiday"));
        const Timing title = Median(
            repeats, [] {}, [&] { window->Button1Click(); });
        // One top-level row is left out of the reported count of results.
        const int titleRows = window->ListView1->topLevelItemCount() - 1;
        Print("\"Title\" search for holiday (Button1Click)", title);
        window->Edit1->setText(QStringLiteral("notes"));
        const Timing titleMany = Median(
            repeats, [] {}, [&] { window->Button1Click(); });
        const int manyRows = window->ListView1->topLevelItemCount() - 1;
        Print("\"Title\" search for notes", titleMany);
        std::printf("  (%d and %d results)\n", titleRows, manyRows);

        // The slowest of the three filters is set against the baseline. For example, 140 ms
        // against 100 ms gives 1.40, which is within 1.5.
        const double filterRatio = std::max({allDates.cpuMs, month.cpuMs, images.cpuMs}) / unfiltered.cpuMs;
        // Only the "holiday" search is held to the limit; the "notes" search is printed only.
        const double titleRatio = title.cpuMs / unfiltered.cpuMs;
        std::printf("  filters / ListEntries: at most %.2f (limit 1.5)\n", filterRatio);
        std::printf("  Title search / ListEntries: %.2f (limit 2)\n", titleRatio);
        check(filterRatio <= 1.5, "a filter relists more slowly than 1.5 times ListEntries");
        check(titleRatio <= 2.0, "the Title search takes more than twice ListEntries");
        window->close();
    }

    {
        BenchHost host;
        // A fresh host and table keep the first diary's state out of this measurement.
        testing::FillTable(host.table, BodyDiary(10000));
        TForm2 workspace(host);
        workspace.OpenDiary(QStringLiteral("/dev/null"));
        workspace.show();
        TForm7* window = ShowSearchWindow(workspace, workspace);
        window->PageControl1->setCurrentIndex(1);
        // ComboBox2 at index 2, together with the text "lighthouse", sets up the search that the
        // run without the window repeats with SearchField::Body.
        window->ComboBox2->setCurrentIndex(2);
        window->Edit1->setText(QStringLiteral("lighthouse"));
        QApplication::processEvents();
        // The window's first search reads every body; the ones after it find
        // the texts the window keeps.
        const Timing first = Median(
            1, [] {}, [&] { window->Button1Click(); });
        const Timing body = Median(
            std::min(repeats, 3), [] {}, [&] { window->Button1Click(); });
        std::printf("\n\"Body\" search over 10,000 text attachments of about 5 KB of RTF:\n");
        Print("Button1Click, the window's first search", first);
        Print("Button1Click, a later search", body);
        std::printf("  (%d results; limit 2 s)\n", window->ListView1->topLevelItemCount() - 1);
        // The same search without the window, for the window's own share.
        const Timing core = Median(
            std::min(repeats, 3), [] {},
            [&] {
                query::SearchRequest request;
                request.field = query::SearchField::Body;
                request.text = U"lighthouse";
                // Only records with a node in the workspace's tree are searched, and their bodies
                // are turned into plain text by BodyPlainText. The result is thrown away; only the
                // time counts.
                request.hasNode = [&workspace](std::int32_t key) { return workspace.FindNodeByKey(key).isValid(); };
                request.bodyText = richtext::BodyPlainText;
                query::RunTextSearch(host.table, request);
            });
        Print("the same search without the window", core);
        // The 2 s limit applies to both of the window's searches, but not to the run without the
        // window.
        check(first.cpuMs < 2000 && body.cpuMs < 2000, "the Body search takes 2 s or more");
        window->close();
    }
    return status;
}
