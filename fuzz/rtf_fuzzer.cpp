// libFuzzer target for the RTF-to-HTML converter. The first byte picks the
// options; the rest is the document. Besides crashes and hangs it checks that
// the three clean-up modes give the same bytes (the windowed and literal
// ones only on small inputs, the literal one being quadratic).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "export/r2hconv/r2hconv.h"

namespace {

struct Result {
    std::string html;
    std::string error;
};

Result Convert(dovrel::r2h::Converter& converter, std::string_view rtf, const std::vector<std::string>& options) {
    Result result;
    try {
        converter.RtfToHtml(rtf, result.html, options);
    } catch (const dovrel::r2h::ConversionError& error) {
        result.error = error.what();
        if (result.error.empty()) std::abort();
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::string> options{""};
    if (data[0] & 1) options.emplace_back("noFonts");
    if (data[0] & 2) options.emplace_back("optimize");
    if (data[0] & 4) options.emplace_back("onlyDefiniteOpt");
    const std::string_view rtf(reinterpret_cast<const char*>(data) + 1, size - 1);

    dovrel::r2h::Converter converter;
    const Result first = Convert(converter, rtf, options);
    // A second run on the same converter sees the font table the first left.
    const Result again = Convert(converter, rtf, options);
    if (first.error.empty() && !first.html.ends_with("\r\n")) std::abort();

    constexpr std::size_t kDifferentialLimit = 2048;
    if (rtf.size() > kDifferentialLimit) return 0;
    for (const auto mode : {dovrel::r2h::CleanupMode::kWindowed, dovrel::r2h::CleanupMode::kLiteral}) {
        dovrel::r2h::Converter other(mode);
        const Result check = Convert(other, rtf, options);
        const Result checkAgain = Convert(other, rtf, options);
        if (check.html != first.html || check.error != first.error || checkAgain.html != again.html ||
            checkAgain.error != again.error) {
            std::fprintf(stderr, "clean-up mode %d differs\n", static_cast<int>(mode));
            std::abort();
        }
    }
    return 0;
}
