// The converter's input reader: the RTF text as a list of lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovrel::r2h {

// Holds the whole input split into lines. Line breaks (CR, LF or CR LF) are
// dropped; RTF gives them no meaning, so the reader simply joins lines again
// where it needs more text. A NUL byte ends the input.
class TbrMemFile {
public:
    // Keeps a view of `text`, which must outlive the reader.
    void Load(std::string_view text);

    // The next line. Reading the last line ends the file at once, so AtEnd()
    // is true as soon as the last line is in hand. Past the end, and for an
    // empty file, it yields the empty text.
    std::string_view NextLine();
    bool AtEnd() const { return next_ == -1; }

    // 1-based number of the line NextLine() handed out last (0 before the
    // first); used to point at the place of a conversion error.
    std::ptrdiff_t LineNumber() const { return lastLine_; }
    std::size_t LineCount() const { return lines_.size(); }

private:
    std::string_view text_;
    std::vector<std::pair<std::size_t, std::size_t>> lines_;  // offset, length
    std::ptrdiff_t next_ = 1;                                 // 1-based number of the next line, or -1
    std::ptrdiff_t lastLine_ = 0;
};

}  // namespace dovrel::r2h
