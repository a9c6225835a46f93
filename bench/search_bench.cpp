// Times the search window's work without the window:
//   - the mask matcher on a pattern of many stars over growing texts (it
//     must grow linearly, not explode);
//   - a "Title" search over 40,000 records (10,000 entries with three
//     attachments each);
//   - relisting the tree under a date and kind filter on the same diary;
//   - a "Body" search over 1,000 and 10,000 text attachments of about 5 KB of
//     editor-like RTF each.
// Prints medians. With the rich-text reader in the build, exits with 1 when
// the 10,000-attachment Body search takes 2 s or more of processor time, or
// more than 12 times the 1,000 one.
//   bench_search [repeats]
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/rtf_document.h"
#include "bench/search_body_reader.h"
#include "query/filter_expressions.h"
#include "query/mask.h"
#include "query/text_search.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/tree_listing.h"

namespace {

using namespace dovrel;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Medians of the wall-clock and the processor time. On a shared machine the
// processor time is the steadier figure.
Timing MedianTiming(int repeats, const std::function<void()>& work) {
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        work();
        cpus.push_back(CpuSeconds() - cpuStart);
        walls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

double MedianCpuSeconds(int repeats, const std::function<void()>& work) { return MedianTiming(repeats, work).cpu; }

void Insert(DiaryTable& table, int key, int entry, RecordKind kind, double date, const std::string& title,
            const std::string& data = {}) {
    table.StartInsert();
    table.StoreInt("Key", key);
    if (entry > 0) table.StoreInt("eKey", entry);
    table.StoreInt("Type", kind);
    table.StoreDateTime("Date", date);
    table.StoreText("Title", title);
    if (!data.empty()) table.StoreBytes("Data", data);
    table.PostRecord();
}

void FillFixed(DiaryTable& table, double start) {
    table.OpenEmpty();
    table.SetChangeLogging(false);
    Insert(table, 1, 0, rkDiary, start, "Bench");
    Insert(table, 2, 0, rkPassword, start, "");
    Insert(table, 3, 0, rkSettings, start, "100");
}

// 10,000 entries, each with a text, a picture and a second text: 40,003
// records. One title in 50 mentions a holiday.
void FillTitles(DiaryTable& table, int entries) {
    const double start = 37000.0;
    FillFixed(table, start);
    int key = 4;
    for (int entry = 1; entry <= entries; ++entry) {
        const double date = start + entry * 0.5;
        Insert(table, key++, entry, rkEntry, date,
               entry % 50 == 0 ? "Summer Holiday " + std::to_string(entry) : "Entry number " + std::to_string(entry));
        Insert(table, key++, entry, rkText, date, "Morning notes");
        Insert(table, key++, entry, rkImage, date, "A picture of the day");
        Insert(table, key++, entry, rkText, date, "Evening notes");
    }
}

// One entry per text attachment; the bodies differ in length so that no two
// are the same document.
void FillBodies(DiaryTable& table, int attachments) {
    const double start = 37000.0;
    FillFixed(table, start);
    int key = 4;
    for (int i = 1; i <= attachments; ++i) {
        const double date = start + i * 0.5;
        Insert(table, key++, i, rkEntry, date, "Entry " + std::to_string(i));
        Insert(table, key++, i, rkText, date, "Notes " + std::to_string(i),
               bench::MakeEditorRtf(4900 + static_cast<std::size_t>(i % 200)));
    }
}

std::size_t Search(DiaryTable& table, const TreeListing& listing, query::SearchField field, std::u32string_view text,
                   const query::PlainTextReader& reader, query::BodyTextCache* cache = nullptr) {
    query::SearchRequest request;
    request.field = field;
    request.text = text;
    request.hasNode = [&listing](std::int32_t key) { return listing.HasNode(key); };
    request.bodyText = reader;
    request.bodyCache = cache;
    return query::RunTextSearch(table, request).size();
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The repeats keep the heap they used, as a program that searches again
    // does. Left to itself the C library hands the 40 MB of the 10,000
    // results back to the kernel after each repeat (the 1,000 results stay),
    // and the next repeat pays about 9,000 fresh page faults, which on a
    // virtual machine cost more than reading the bodies does.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bench::BodyReader bodyReader(argc, argv);
    int status = 0;

    // The search text "a*a*...*a*b" becomes "*a*a*...*a*b*": a matcher that
    // backtracks tries every way of placing the a's. Then a text that only
    // fails late at each place: "a...ab" (20 a's) over a's.
    std::u32string typed;
    for (int i = 0; i < 14; ++i) typed += U"a*";
    typed += U"b";
    const query::Mask manyStars = query::SearchMask(typed);
    const query::Mask lateFail = query::SearchMask(std::u32string(20, U'a') + U"b");
    std::printf("Mask matcher over a text of a's (no b), processor time:\n");
    std::printf("  %10s  %18s  %18s\n", "characters", "\"*a*a*...*a*b*\"", "\"*aaa...ab*\"");
    for (std::size_t length : {10000u, 100000u, 1000000u}) {
        const std::u32string text(length, U'a');
        bool matched = false;
        const double t1 = MedianTiming(repeats, [&] { matched = manyStars.Matches(text) || matched; }).cpu;
        const double t2 = MedianTiming(repeats, [&] { matched = lateFail.Matches(text) || matched; }).cpu;
        std::printf("  %10zu  %15.3f ms  %15.3f ms%s\n", length, t1 * 1000, t2 * 1000,
                    matched ? "  (wrong: matched)" : "");
        if (matched) status = 1;
    }

    {
        DiaryTable table;
        FillTitles(table, 10000);
        ApplyTreeView(table, true, "");
        TreeListing listing;
        const double listAll = MedianCpuSeconds(repeats, [&] {
            ApplyTreeView(table, true, "");
            listing = TreeListing::FromTable(table);
        });
        std::size_t found = 0;
        const double title = MedianCpuSeconds(
            repeats, [&] { found = Search(table, listing, query::SearchField::Title, U"holiday", {}); });
        std::printf("\nProcessor times:\nTitle search over %d records: %.1f ms (%zu found)\n", table.RecordCount(),
                    title * 1000, found);

        query::FilterParts parts;
        parts.Set(query::FilterParts::DateSlot,
                  query::DateFilterExpression(CivilDateTime{2001, 4, 1, 0, 0, 0, 0},
                                              CivilDateTime{2004, 3, 31, 0, 0, 0, 0}, table.Locale()));
        parts.Set(query::FilterParts::KindSlot, query::KindFilterExpression(query::KindChoice::Images));
        const std::string filter = parts.Combined();
        std::size_t entries = 0;
        const double relist = MedianCpuSeconds(repeats, [&] {
            ApplyTreeView(table, true, filter);
            entries = TreeListing::FromTable(table).entries.size();
        });
        std::printf("Relisting the tree (records the tree gets), %d records:\n", table.RecordCount());
        std::printf("  no filter:             %.1f ms\n", listAll * 1000);
        std::printf("  date and kind filter:  %.1f ms (%zu entries listed)\n", relist * 1000, entries);
    }

    std::printf("\nBody search, reader: %s\n", bodyReader.Name());
    Timing bodyTimes[2];
    Timing laterTimes[2];
    const int sizes[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s) {
        DiaryTable table;
        FillBodies(table, sizes[s]);
        ApplyTreeView(table, true, "");
        const TreeListing listing = TreeListing::FromTable(table);
        std::size_t bytes = 0;
        for (int position = 1; position <= table.CountSelected(); ++position) {
            table.GoToRecord(position);
            bytes += table.ReadBytes("Data").size();
        }
        std::size_t found = 0;
        const query::PlainTextReader reader = bodyReader.Reader();
        // Once before timing: the reader's first document loads fonts.
        Search(table, listing, query::SearchField::Body, U"lighthouse", reader);
        // A first search reads every document; later ones in the same window
        // find the texts kept by the first.
        bodyTimes[s] = MedianTiming(
            repeats, [&] { found = Search(table, listing, query::SearchField::Body, U"lighthouse", reader); });
        query::BodyTextCache cache;
        Search(table, listing, query::SearchField::Body, U"lighthouse", reader, &cache);
        std::size_t foundLater = 0;
        laterTimes[s] = MedianTiming(repeats, [&] {
            foundLater = Search(table, listing, query::SearchField::Body, U"lighthouse", reader, &cache);
        });
        std::printf("  %5d attachments (%.1f MB of RTF): first search %8.1f ms, processor time %8.1f ms (%zu found)\n",
                    sizes[s], static_cast<double>(bytes) / 1e6, bodyTimes[s].wall * 1000, bodyTimes[s].cpu * 1000,
                    found);
        std::printf("  %5d attachments, a later search:  %8.1f ms, processor time %8.1f ms (%zu found)\n", sizes[s],
                    laterTimes[s].wall * 1000, laterTimes[s].cpu * 1000, foundLater);
        if (foundLater != found) {
            std::printf("FAILED: a later search found %zu, the first %zu\n", foundLater, found);
            status = 1;
        }
        if (s == 1 && bench::BodyReader::kReal) {
            // The same documents through the rich-text reader alone, as a
            // reference from the same run.
            const double editor =
                MedianTiming(repeats, [&] {
                    Search(table, listing, query::SearchField::Body, U"lighthouse", bodyReader.EditorReader());
                }).cpu;
            std::printf(
                "  %5d attachments, the rich-text reader alone: processor time %8.1f ms (first search "
                "%.2f x, later search %.3f x that)\n",
                sizes[s], editor * 1000, bodyTimes[s].cpu / editor, laterTimes[s].cpu / editor);
        }
    }
    const double ratio = bodyTimes[1].cpu / bodyTimes[0].cpu;
    std::printf("  ratio 10,000 / 1,000 (processor time): %.2f (limit 12)\n", ratio);
    if (!bench::BodyReader::kReal) {
        std::printf("  (the limits hold for the rich-text reader; build with -DDOVREL_GUI=ON to check them)\n");
    } else {
        std::printf(
            "  limits, on processor time, 10,000 attachments: first search under 0.5 s (and 2 s), a later one\n"
            "  under 0.1 s, ratio of first searches at most 12\n");
        if (ratio > 12 || bodyTimes[1].cpu >= 2.0) {
            std::printf("FAILED: the Body search is too slow\n");
            status = 1;
        }
        if (bodyTimes[1].cpu >= 0.5 || laterTimes[1].cpu >= 0.1) {
            std::printf("FAILED: the Body search misses its goal (first search under 0.5 s, later under 0.1 s)\n");
            status = 1;
        }
    }
    return status;
}
