// The character and paragraph format that the converter carries through
// groups, and its resets.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel::r2h {

struct Format {
    bool hidden = false;
    bool caps = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool superscript = false;
    bool subscript = false;
    bool strike = false;
    std::int32_t fontNumber = -1;  // -1: none
    std::string colour = "none";   // "#RRGGBB", "black", or "none"
    std::int32_t pointSize = -1;   // whole points; -1: none
    bool alignRight = false;
    bool alignCentre = false;
    // How many fallback characters follow each "\uN" ("\ucN"). It lasts
    // to the end of its group; no reset touches it.
    std::int32_t unicodeSkip = 1;

    // Reset "text": character attributes only.
    void ResetText();
    // Reset "par": paragraph alignment only.
    void ResetPar();
    // Reset "all".
    void ResetAll() {
        ResetText();
        ResetPar();
    }

    // Two formats differ when any member other than caps and unicodeSkip
    // differs; those alone never cause tags to be closed and reopened.
    bool DiffersFrom(const Format& other) const;

    bool operator==(const Format&) const = default;
};

}  // namespace dovrel::r2h
