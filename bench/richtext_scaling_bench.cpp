// How the editor's RTF reader and writer grow with a document's number of
// list items and of fonts: a numbered list of 10,000 and of 40,000 items, and
// 10,000 and 40,000 paragraphs each in a font of its own. Prints the CPU time
// of reading (LoadRtf) and of writing back (WriteRtf), and the ratio
// 40,000 / 10,000: 4 when linear, 16 when quadratic (target: at most 6).
// Qt 6.4 goes over every paragraph of a list each time one joins it, so the
// reader holds a long list as lists of a bounded length, numbered on.
#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

#include "richtext/rtf.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double BestSeconds(int rounds, const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double start = ThreadSeconds();
        run();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// A numbered list as the editor writes it.
std::string NumberedList(int items) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Verdana;}}\r\n\\viewkind4\\uc1";
    for (int i = 1; i <= items; ++i) {
        if (i == 1) rtf += "\\pard";
        rtf += "{\\pntext\\f0 " + std::to_string(i) + ".\\tab}";
        if (i == 1) rtf += "{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pndec\\pnstart1{\\pntxta.}}\\fi-360\\li360";
        rtf += "\\plain\\f0\\fs16 Item " + std::to_string(i) + "\\par\r\n";
    }
    return rtf + "}\r\n";
}

// Paragraphs in fonts of their own.
std::string ManyFonts(int fonts) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < fonts; ++i) rtf += "{\\f" + std::to_string(i) + "\\fnil Family " + std::to_string(i) + ";}";
    rtf += "}\r\n\\viewkind4\\uc1\\pard";
    for (int i = 0; i < fonts; ++i) rtf += "\\f" + std::to_string(i) + " Text\\par\r\n";
    return rtf + "}\r\n";
}

struct Figures {
    double read = 0, write = 0;
};

Figures Measure(const std::string& rtf, int rounds) {
    Figures figures;
    figures.read = BestSeconds(rounds, [&] {
        QTextDocument document;
        dovrel::richtext::LoadRtf(rtf, document);
    });
    QTextDocument loaded;
    dovrel::richtext::LoadRtf(rtf, loaded);
    figures.write = BestSeconds(rounds, [&] {
        if (dovrel::richtext::WriteRtf(loaded).size() < 16) std::abort();
    });
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    bool ok = true;
    std::printf("%-34s %12s %12s %8s\n", "", "10,000", "40,000", "ratio");
    for (const auto& [name, make] : {std::pair{"numbered list", &NumberedList}, std::pair{"fonts", &ManyFonts}}) {
        const Figures small = Measure(make(10000), rounds);
        const Figures large = Measure(make(40000), rounds);
        const auto row = [&](const char* what, double a, double b) {
            std::printf("%-34s %9.1f ms %9.1f ms %8.2f\n", (std::string(name) + ", " + what).c_str(), a * 1000,
                        b * 1000, b / a);
            ok = ok && b / a <= 6;
        };
        row("LoadRtf", small.read, large.read);
        row("WriteRtf", small.write, large.write);
    }
    std::printf("%s\n", ok ? "within the target" : "OUTSIDE the target");
    return ok ? 0 : 1;
}
