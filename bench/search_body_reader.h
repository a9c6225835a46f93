// The text-body reader the search benchmark uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#ifdef DOVREL_BENCH_RICHTEXT
#include <QGuiApplication>

#include "richtext/rtf.h"
#endif

#include "query/text_points.h"
#include "query/text_search.h"

namespace dovrel::bench {

// A stand-in for the rich-text reader: skips the font, colour and picture
// tables and every control word, reads "\'hh" escapes and turns "\par"
// into CR LF. It does what the real reader must do at the least, so it
// gives the cost of the search around the reader, not the reader's own.
inline std::u32string PlainTextStandIn(std::string_view rtf) {
    std::string text;
    text.reserve(rtf.size());
    int depth = 0;
    int skipBelow = -1;  // skipping while deeper than this
    for (std::size_t i = 0; i < rtf.size();) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            ++i;
            continue;
        }
        if (c == '}') {
            if (depth == skipBelow) skipBelow = -1;
            --depth;
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (skipBelow < 0) text += c;
            ++i;
            continue;
        }
        ++i;
        if (i < rtf.size() && rtf[i] == '\'') {
            if (i + 2 < rtf.size() && skipBelow < 0) {
                text += static_cast<char>(std::stoi(std::string(rtf.substr(i + 1, 2)), nullptr, 16));
            }
            i += 3;
            continue;
        }
        const std::size_t word = i;
        while (i < rtf.size() && ((rtf[i] >= 'a' && rtf[i] <= 'z') || rtf[i] == '*')) ++i;
        const std::string_view name = rtf.substr(word, i - word);
        while (i < rtf.size() && (rtf[i] == '-' || (rtf[i] >= '0' && rtf[i] <= '9'))) ++i;
        if (i < rtf.size() && rtf[i] == ' ') ++i;
        if (skipBelow < 0 && (name == "fonttbl" || name == "colortbl" || name == "pict" || name == "*")) {
            skipBelow = depth;
        }
        if (skipBelow < 0 && name == "par") text += "\r\n";
        if (skipBelow < 0 && name == "tab") text += '\t';
        if (name.empty() && i < rtf.size()) {
            if (skipBelow < 0) text += rtf[i];
            ++i;
        }
    }
    return query::FromWindows1252(text);
}

#ifdef DOVREL_BENCH_RICHTEXT
// The rich-text reader the window and dovrel-cli use (offscreen unless
// QT_QPA_PLATFORM says otherwise).
class BodyReader {
public:
    BodyReader(int& argc, char** argv) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    const char* Name() const { return "the plain-text pass, else the rich-text reader, as the window reads"; }
    static constexpr bool kReal = true;
    query::PlainTextReader Reader() const { return richtext::BodyPlainText; }
    // The rich-text reader alone, as every Body search once read.
    query::PlainTextReader EditorReader() const {
        return
            [](std::string_view data, std::u32string& text) { text = richtext::RtfToPlainText(data).toStdU32String(); };
    }

private:
    std::unique_ptr<QGuiApplication> application_;
};
#else
class BodyReader {
public:
    BodyReader(int&, char**) {}
    const char* Name() const { return "stand-in RTF text pass (the rich-text reader is not in this build)"; }
    static constexpr bool kReal = false;
    query::PlainTextReader Reader() const {
        return [](std::string_view data, std::u32string& text) { text = PlainTextStandIn(data); };
    }
    query::PlainTextReader EditorReader() const { return Reader(); }
};
#endif

}  // namespace dovrel::bench
