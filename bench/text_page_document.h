// The 1 MB document the Text page's benchmarks load: paragraphs with bold,
// italic, coloured and sized runs, every fifth one a bullet, every seventh
// centred.
#pragma once

#include <string>

namespace dovrel::bench {

inline std::string TextPageRtf() {
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Verdana;}{\\f1 Arial;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    for (int paragraph = 0; rtf.size() < 1000000; ++paragraph) {
        rtf += paragraph % 5 == 0 ? "\\pard{\\pntext\\f0 *\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb *}}" : "\\pard";
        rtf += paragraph % 7 == 0 ? "\\qc " : " ";
        rtf += "\\f0\\fs16 Day " + std::to_string(paragraph) + " by the lake: {\\b the water was calm} and ";
        rtf += "{\\i\\cf1 the morning cold}, {\\ul\\f1\\fs24 we walked} to the old mill and back again.\\par\n";
    }
    rtf += "}";
    return rtf;
}

}  // namespace dovrel::bench
