// The RTF-to-HTML converter of the site export: turns the rich text that the
// editor stores into an HTML fragment for a text page. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/r2hconv/line_output.h"

namespace dovrel::r2h {

// The RTF cannot be converted (an escaped byte that is not two hexadecimal
// digits). what() is the text shown to the user.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A colour number past the end of the document's colour table.
class IndexError : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// One entry of the font table.
struct Font {
    std::string name;  // as written into FACE="...", HTML-escaped
    std::int32_t number = 0;
};

inline constexpr std::size_t kFontTableSize = 201;

// The options a conversion understands; any other string means nothing.
inline constexpr std::string_view kOptionNoFonts = "noFonts";
inline constexpr std::string_view kOptionOptimize = "optimize";
inline constexpr std::string_view kOptionOnlyDefiniteOpt = "onlyDefiniteOpt";

// A converter keeps the font table and the clean-up pattern list from one
// conversion to the next, so a program holds one for its whole run: a
// document that uses a font number its own font table lacks gets the name an
// earlier document gave it.
class Converter {
public:
    explicit Converter(CleanupMode mode = CleanupMode::kAuto);

    // Converts `rtf` into `html` (emptied first). Throws ConversionError or
    // IndexError; `html` is then left empty.
    void RtfToHtml(std::string_view rtf, std::string& html, const std::vector<std::string>& options);

    const std::array<Font, kFontTableSize>& FontTable() const { return fontTable_; }

private:
    friend class ConversionRun;

    CleanupMode mode_;
    std::array<Font, kFontTableSize> fontTable_{};
    std::vector<std::string> patternList_;  // oldest first; passes use it newest first
};

// Converts with a converter of its own (no state from earlier documents).
std::string RtfToHtml(std::string_view rtf, const std::vector<std::string>& options = {});

}  // namespace dovrel::r2h
