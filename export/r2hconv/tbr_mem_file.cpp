/*
 * Splits the input into line spans once, in Load, and hands them out one by one through NextLine.
 */
#include "export/r2hconv/tbr_mem_file.h"

namespace dovrel::r2h {

void TbrMemFile::Load(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    text_ = text;
    lines_.clear();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text_.size()) {
        const char c = text_[i];
        if (c == '\r' || c == '\n') {
            lines_.emplace_back(start, i - start);
            // A CR directly followed by LF is one break, and every other CR or LF is a break of
            // its own, so "a\n\nb" gives "a", "" and "b".
            if (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A break at the very end adds no empty last line.
    if (start < text_.size()) lines_.emplace_back(start, text_.size() - start);
    next_ = 1;
    lastLine_ = 0;
}

std::string_view TbrMemFile::NextLine() {
    // After Load of an empty input, AtEnd() stays false until this first call.
    if (next_ == -1 || lines_.empty()) {
        next_ = -1;
        return {};
    }
    const auto [offset, length] = lines_[static_cast<std::size_t>(next_ - 1)];
    lastLine_ = next_;
    if (static_cast<std::size_t>(next_) >= lines_.size()) {
        next_ = -1;
    } else {
        ++next_;
    }
    return text_.substr(offset, length);
}

}  // namespace dovrel::r2h
