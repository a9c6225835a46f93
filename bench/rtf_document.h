// Builds RTF documents of a given size that look like what the editor
// writes: paragraphs of text with bold, italic and coloured runs, umlauts as
// escaped bytes, headings, bullet lists, centred quotes, small tables,
// pictures and web addresses. Deterministic for a given size.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace dovrel::bench {

// Appends whole blocks until the size reaches targetBytes, so the result overshoots by at most one
// block plus the closing. The fixed seed makes the picks, and so the text, depend only on the
// order of the calls. A smaller document is therefore a prefix of a larger one up to its ending,
// and reordering any pick changes every document.
inline std::string MakeEditorRtf(std::size_t targetBytes) {
    // The umlaut words hold their \'hh escapes as RTF source text.
    static constexpr std::string_view kWords[] = {
        "the",      "road",       "valley",    "we",         "walked",    "north",      "along",   "shore",
        "and",      "lake",       "morning",   "light",      "was",       "clear",      "survey",  "map",
        "of",       "Br\\'fccke", "M\\'fchle", "Stra\\'dfe", "sch\\'f6n", "K\\'e4se",   "islands", "bearing",
        "measured", "pencil",     "ink",       "tonight",    "forty",     "years",      "notes",   "weather",
        "wind",     "from",       "west",      "rain",       "later",     "lighthouse", "point",   "a",
        "to",       "in",         "on",        "with",       "that",      "for",        "it",      "is"};
    std::mt19937 random(1234567);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 "
        "Verdana;}{\\f1\\froman\\fcharset0 Georgia;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red53\\green67\\blue115;\\red150\\green40\\blue40;\\red0\\green128"
        "\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    rtf.reserve(targetBytes + 4096);
    std::size_t lineStart = rtf.size();
    // Writers break long lines after a space or a control word; the break
    // itself means nothing.
    const auto breakLine = [&] {
        // Breaks only once the current line passes 200 bytes, and only after a space, so no
        // control word or escape is split.
        if (rtf.size() - lineStart > 200 && rtf.back() == ' ') {
            rtf += "\r\n";
            lineStart = rtf.size();
        }
    };
    const auto sentence = [&](std::size_t words) {
        for (std::size_t i = 0; i < words; ++i) {
            // Out of 40, kind 0 makes a bold group, 1 italic, 2 a colour 1 to 3 (the three entries
            // after the empty default in the colour table), and 3 a web address. Each is about one
            // word in 40. For kind 3 the word is still picked and just not used, so the random
            // sequence stays the same.
            const std::size_t kind = pick(40);
            std::string_view word = kWords[pick(std::size(kWords))];
            if (kind == 0) {
                rtf += "{\\b ";
                rtf += word;
                rtf += "}";
            } else if (kind == 1) {
                rtf += "\\i ";
                rtf += word;
                rtf += "\\i0";
            } else if (kind == 2) {
                rtf += "\\cf";
                rtf += std::to_string(1 + pick(3));
                rtf += ' ';
                rtf += word;
                rtf += "\\cf0";
            } else if (kind == 3) {
                rtf += "http://example.org/notes/";
                rtf += std::to_string(pick(1000));
            } else {
                rtf += word;
            }
            // The last word closes with ". "; any other word takes ", " one time in 12.
            rtf += (i + 1 == words) ? ". " : (pick(12) == 0 ? ", " : " ");
            breakLine();
        }
    };
    while (rtf.size() < targetBytes) {
        // Out of 100: 70 paragraphs, 8 headings, 10 bullet lists, 5 quotes, 4 tables and 3
        // pictures.
        const std::size_t kind = pick(100);
        if (kind < 70) {
            sentence(20 + pick(60));
            rtf += "\\par\r\n";
        } else if (kind < 78) {
            rtf += "{\\f1\\fs28\\cf1\\b ";
            sentence(3 + pick(5));
            rtf += "\\b0}\\par\r\n";
        } else if (kind < 88) {
            // Only the first item carries the \pn destination; later items repeat just the \pntext
            // bullet.
            rtf +=
                "{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}"
                "\\fi-200\\li400 ";
            const std::size_t items = 2 + pick(4);
            for (std::size_t i = 0; i < items; ++i) {
                if (i > 0) rtf += "{\\pntext\\f0 \\'b7\\tab}";
                sentence(4 + pick(10));
                rtf += "\\par\r\n";
            }
            rtf += "\\pard ";
        } else if (kind < 93) {
            rtf += "\\qc {\\i \\'93";
            sentence(6 + pick(10));
            rtf += "\\'94}\\par\r\n\\pard ";
        } else if (kind < 97) {
            const std::size_t rows = 2 + pick(3);
            const std::size_t cells = 2 + pick(2);
            for (std::size_t r = 0; r < rows; ++r) {
                rtf += "\\trowd\\trgaph108\\trleft-108";
                for (std::size_t c = 0; c < cells; ++c) {
                    // Cell right edges at 3000, 6000 and 9000 twips.
                    rtf += "\\cellx" + std::to_string(3000 * (c + 1));
                }
                rtf += "\\pard\\intbl ";
                for (std::size_t c = 0; c < cells; ++c) {
                    sentence(1 + pick(4));
                    rtf += "\\cell ";
                }
                rtf += "\\row\r\n";
            }
            rtf += "\\pard ";
        } else {
            // The picture data is 4 to 27 lines of 128 random hex digits each.
            rtf += "{\\pict\\pngblip\\picw64\\pich64\\picwgoal960\\pichgoal960\r\n";
            const std::size_t lines = 4 + pick(24);
            static constexpr char kHex[] = "0123456789abcdef";
            for (std::size_t l = 0; l < lines; ++l) {
                for (int i = 0; i < 128; ++i) rtf += kHex[pick(16)];
                rtf += "\r\n";
            }
            rtf += "}\\par\r\n";
        }
        // Restarts the line count, so the first break in the next block is measured from that
        // block's start.
        lineStart = rtf.size();
    }
    rtf += "\\par\r\n}\r\n";
    return rtf;
}

// Documents written on one line, which some programs do: groups the
// converter passes over (unknown destinations, font-table entries) and table
// rows, one after another. Each shape repeats until `targetBytes`.
enum class LongLineShape { kSkippedGroups, kFontTable, kTableRows };

// Each loop checks the size before it appends, so it overshoots by at most one unit. For example,
// the 11-byte unit of kSkippedGroups fills 1 MB with about 90,900 groups.
inline std::string MakeLongLineRtf(LongLineShape shape, std::size_t targetBytes) {
    std::string rtf;
    rtf.reserve(targetBytes + 64);
    if (shape == LongLineShape::kSkippedGroups) {
        rtf += "{\\rtf1 ";
        while (rtf.size() < targetBytes) rtf += "{\\*\\foo x}y";
    } else if (shape == LongLineShape::kFontTable) {
        rtf += "{\\rtf1{\\fonttbl";
        for (std::size_t i = 0; rtf.size() < targetBytes; ++i) {
            const std::string number = std::to_string(i);
            rtf += "{\\f" + number + "\\fswiss\\fcharset0 Font " + number + ";}";
        }
        // After the table, the text selects fonts 5 and 150, so the converter looks entries up in
        // the long table it has just read.
        rtf += "}\\f5 x\\f150 y";
    } else {
        rtf += "{\\rtf1 ";
        while (rtf.size() < targetBytes) rtf += "\\trowd a\\cell b\\cell\\row\\pard x\\par ";
    }
    rtf += "}";
    return rtf;
}

}  // namespace dovrel::bench
