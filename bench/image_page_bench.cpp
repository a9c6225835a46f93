// Times selecting an image attachment that holds a big JPEG (its stream read
// from the table, decoded once and painted on the Image page) against
// `djpeg` decoding the same file, side by side in every round; prints the
// medians and their ratio and exits with 1 when the ratio passes 2.
// Runs in a real window (offscreen unless QT_QPA_PLATFORM says otherwise).
//   bench_image_page PHOTO.jpg [rounds=7]
#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/image_page.h"
#include "workspace/workspace_window.h"

namespace {

using namespace dovrel;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double WallMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_image_page PHOTO.jpg [rounds]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string photoPath = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::ifstream in(photoPath, std::ios::binary);
    std::string photo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (photo.empty()) {
        std::fprintf(stderr, "cannot read %s\n", photoPath.c_str());
        return 2;
    }

    std::vector<testing::Record> records = testing::NewDiary({}, "Bench", 45000.0);
    records.push_back({4, 1, rkEntry, 45001.0, "Day out"});
    records.push_back({5, 1, rkImage, 45001.0, "Nothing yet"});
    records.push_back({6, 1, rkImage, 45001.0, "Big photo", "A photo", photo});
    testing::TestHost host;
    testing::FillTable(host.table, records);
    TForm2 window(host);
    window.OpenDiary(QStringLiteral("/dev/null"));
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    auto* tree = testing::Child<EntryTree>(&window, "TreeView1");
    auto* pages = testing::Child<QStackedWidget>(&window, "PageControl1");
    auto* page = testing::Child<ImagePage>(&window, "ImagePage");

    auto select = [&](qint32 key) {
        tree->SelectNode(window.FindNodeByKey(key));
        window.UpdateSelection();
        // Painted before the user sees it.
        pages->repaint();
        QApplication::processEvents();
    };

    const std::string djpeg = "djpeg '" + photoPath + "' > /dev/null";
    std::vector<double> selecting;
    std::vector<double> decoding;
    QElapsedTimer timer;
    for (int round = 0; round <= rounds; ++round) {
        select(5);
        timer.start();
        select(6);
        const double selectMs = WallMs(timer);
        if (page->Picture().isNull()) {
            std::fprintf(stderr, "the picture did not show\n");
            return 1;
        }
        timer.start();
        if (std::system(djpeg.c_str()) != 0) {
            std::fprintf(stderr, "djpeg failed (apt-get install libjpeg-turbo-progs)\n");
            return 2;
        }
        const double djpegMs = WallMs(timer);
        if (round == 0) {
            continue;  // warm-up: caches, fonts, first paint
        }
        std::printf("round %d: select %.1f ms, djpeg %.1f ms\n", round, selectMs, djpegMs);
        selecting.push_back(selectMs);
        decoding.push_back(djpegMs);
    }
    const double ratio = Median(selecting) / Median(decoding);
    std::printf("%d x %d JPEG of %.1f MB: select %.1f ms, djpeg %.1f ms (medians), ratio %.2f (target <= 2)\n",
                page->Picture().width(), page->Picture().height(), photo.size() / 1e6, Median(selecting),
                Median(decoding), ratio);
    return ratio <= 2.0 ? 0 : 1;
}
