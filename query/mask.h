// Wildcard masks in the manner of file-name masks: "*" any run of characters,
// "?" any one character, "[...]" one character of a set with ranges and "!"
// for the complement. Letters a to z match their capitals and the other way
// round; every other character matches only itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::query {

// A pattern with too many stars or a set that is never closed. what() is the
// text shown to the user: "'<pattern>' is an invalid mask at (<position>)",
// the pattern in UTF-8.
class InvalidMaskError : public std::runtime_error {
public:
    InvalidMaskError(std::u32string pattern, std::size_t position);

    const std::u32string& Pattern() const { return pattern_; }
    // 1-based position of the character at which the fault was found; the
    // pattern's length plus one when the pattern ended too soon.
    std::size_t Position() const { return position_; }

private:
    std::u32string pattern_;
    std::size_t position_;
};

class Mask {
public:
    static constexpr int kMaxStars = 30;

    // Raises InvalidMaskError for more than kMaxStars stars (at the first one
    // too many) and for a set without its closing "]".
    explicit Mask(std::u32string_view pattern);

    // Whether the whole text matches. Never backtracks: the cost is at most
    // the text's length times the pattern's length.
    bool Matches(std::u32string_view text) const;
    // The same for a text of characters below U+0100, one byte each.
    bool MatchesLatin1(std::string_view text) const;
    // The same for a text as Windows-1252 bytes (the five bytes it leaves
    // unassigned standing for the C1 controls of the same value).
    bool MatchesWindows1252(std::string_view text) const;

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct CharSet {
        bool negated = false;
        std::vector<Range> ranges;
        bool Contains(char32_t c) const;
    };
    enum class StepKind : std::uint8_t { Literal, AnyOne, InSet };
    // One pattern character that matches exactly one text character.
    struct Step {
        StepKind kind = StepKind::Literal;
        char32_t literal = 0;  // folded to lower case
        std::uint32_t set = 0;
    };
    using Segment = std::vector<Step>;

    bool StepMatches(const Step& step, char32_t c) const;
    template <typename Text>
    bool SegmentMatchesAt(const Segment& segment, Text text, std::size_t at) const;
    template <typename Text>
    bool MatchesText(Text text) const;

    // The runs of steps between stars. Without a star there is one segment
    // that must cover the whole text; with stars the first segment is anchored
    // at the start and the last at the end, and the ones between are never
    // empty.
    std::vector<Segment> segments_;
    bool hasStar_ = false;
    std::vector<CharSet> sets_;
};

}  // namespace dovrel::query
