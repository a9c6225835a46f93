// Helpers shared by the converter's tests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export/r2hconv/r2hconv.h"

namespace dovrel::r2h::test {

// The converter's result for the given output lines: each ends in CR LF.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (const std::string_view line : lines) {
        out.append(line);
        out.append("\r\n");
    }
    return out;
}

inline std::string Convert(std::string_view rtf, const std::vector<std::string>& options = {""}) {
    return RtfToHtml(rtf, options);
}

// A time limit only says something in an optimised build without
// sanitizers; elsewhere the tests that set one are skipped.
inline bool TimingIsMeaningful() {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    return false;
#else
    return true;
#endif
}

}  // namespace dovrel::r2h::test
