// Speed of the editor's RTF reader and writer on editor-like documents of
// 1 MB and 10 MB, with Qt's own QTextDocument::setHtml on the same
// document's HTML side by side. Prints the best of some rounds (CPU time)
// and the ratios: 10 MB / 1 MB
// (linear: at most 12) and reading / setHtml (target: at most 3). Then the
// text alone of a 73 kB body with a 1500 x 1500 PNG, upright and turned
// by its shape (target: the turned one in at most twice the time: the text
// needs no picture decoded).
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/rtf_document.h"
#include "richtext/rtf.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The best of the rounds in CPU time of this thread: on a machine shared
// with other work, the figure least disturbed by it.
double BestSeconds(int rounds, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = ThreadSeconds();
        run();
        times.push_back(ThreadSeconds() - start);
    }
    return *std::min_element(times.begin(), times.end());
}

struct Figures {
    double read = 0, setHtml = 0, write = 0, plainText = 0;
    std::size_t rtfBytes = 0, htmlBytes = 0;
};

Figures Measure(std::size_t megabytes, int rounds) {
    Figures figures;
    const std::string rtf = dovrel::bench::MakeEditorRtf(megabytes * 1000 * 1000);
    figures.rtfBytes = rtf.size();
    QTextDocument loaded;
    dovrel::richtext::LoadRtf(rtf, loaded);
    const QString html = loaded.toHtml();
    figures.htmlBytes = static_cast<std::size_t>(html.toUtf8().size());
    figures.read = BestSeconds(rounds, [&] {
        QTextDocument document;
        dovrel::richtext::LoadRtf(rtf, document);
    });
    figures.setHtml = BestSeconds(rounds, [&] {
        QTextDocument document;
        document.setHtml(html);
    });
    figures.write = BestSeconds(rounds, [&] {
        const std::string written = dovrel::richtext::WriteRtf(loaded);
        if (written.size() < 16) std::abort();
    });
    figures.plainText = BestSeconds(rounds, [&] {
        if (dovrel::richtext::RtfToPlainText(rtf).isEmpty()) std::abort();
    });
    return figures;
}

// A body of about 73 kB of text with a white 1500 x 1500 PNG at its end,
// turned across by its shape's properties or not.
std::string BodyWithPicture(bool turned) {
    QImage image(1500, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const std::string hex = png.toHex().toStdString();
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() + hex.size() < 73000) rtf += "Some words of the day's text\\par ";
    rtf += turned ? "{\\pict{\\*\\picprop{\\sp{\\sn fFlipH}{\\sv 1}}}\\pngblip " : "{\\pict\\pngblip ";
    return rtf + hex + "}}";
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Figures small = Measure(1, rounds);
    const Figures large = Measure(10, rounds);
    const auto ms = [](double seconds) { return seconds * 1000.0; };
    std::printf("%-28s %12s %12s %10s\n", "", "1 MB", "10 MB", "ratio");
    std::printf("%-28s %9zu kB %9zu kB\n", "RTF size", small.rtfBytes / 1000, large.rtfBytes / 1000);
    std::printf("%-28s %9.1f ms %9.1f ms %10.2f\n", "LoadRtf", ms(small.read), ms(large.read), large.read / small.read);
    std::printf("%-28s %9.1f ms %9.1f ms %10.2f\n", "setHtml (same document)", ms(small.setHtml), ms(large.setHtml),
                large.setHtml / small.setHtml);
    std::printf("%-28s %9.1f ms %9.1f ms %10.2f\n", "WriteRtf", ms(small.write), ms(large.write),
                large.write / small.write);
    std::printf("%-28s %9.1f ms %9.1f ms %10.2f\n", "RtfToPlainText", ms(small.plainText), ms(large.plainText),
                large.plainText / small.plainText);
    std::printf("%-28s %12.2f %12.2f\n", "LoadRtf / setHtml", small.read / small.setHtml, large.read / large.setHtml);
    const std::string upright = BodyWithPicture(false);
    const std::string turned = BodyWithPicture(true);
    const double uprightText = BestSeconds(rounds * 10, [&] { dovrel::richtext::RtfToPlainText(upright); });
    const double turnedText = BestSeconds(rounds * 10, [&] { dovrel::richtext::RtfToPlainText(turned); });
    std::printf("%-28s %9.2f ms %9.2f ms (turned)\n", "RtfToPlainText, picture", ms(uprightText), ms(turnedText));
    const bool ok = large.read / small.read <= 12 && large.write / small.write <= 12 &&
                    small.read / small.setHtml <= 3 && large.read / large.setHtml <= 3 && turnedText <= 2 * uprightText;
    std::printf("%s\n", ok ? "within the targets" : "OUTSIDE the targets");
    return ok ? 0 : 1;
}
