/*
 * Compiles a wildcard pattern into segments of one-character steps split at stars, then matches a
 * text against them without backtracking. The constructor counts stars against kMaxStars and keeps
 * each set in sets_, with the set's index stored in its step. MatchesText anchors the first
 * segment at the start and the last segment at the end, then places each middle segment greedily.
 * It is a template over the text form, so UTF-32 text, Latin-1 bytes and Windows-1252 bytes share
 * one path through SegmentMatchesAt and StepMatches.
 */
#include "query/mask.h"

#include "query/text_points.h"
#include "rtf/code_pages.h"

namespace dovrel::query {
namespace {

char32_t CodePoint(char32_t c) { return c; }
// The byte goes through unsigned char, so bytes from 0x80 up read as U+0080 to U+00FF rather than
// as negative values.
char32_t CodePoint(char c) { return static_cast<unsigned char>(c); }

// Windows-1252 bytes read as the characters they stand for.
struct Windows1252Text {
    std::string_view bytes;
    std::size_t size() const { return bytes.size(); }
    // Each byte is mapped only when it is indexed, so the text is never converted as a whole.
    char32_t operator[](std::size_t i) const { return rtf::Cp1252ToUnicode(static_cast<unsigned char>(bytes[i])); }
};

// Only A to Z fold. Literals are stored already folded, so a pattern 'A' and a text 'a' both
// compare as 'a'.
char32_t Folded(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// The same letter in the other case, for a to z and A to Z; 0 for others.
char32_t OtherCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
    if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
    return 0;
}

std::string MaskMessage(const std::u32string& pattern, std::size_t position) {
    return "'" + ToUtf8(pattern) + "' is an invalid mask at (" + std::to_string(position) + ")";
}

}  // namespace

InvalidMaskError::InvalidMaskError(std::u32string pattern, std::size_t position)
    : std::runtime_error(MaskMessage(pattern, position)),
      pattern_(std::move(pattern)),
      position_(position) {}

bool Mask::CharSet::Contains(char32_t c) const {
    const char32_t other = OtherCase(c);
    bool found = false;
    for (const Range& range : ranges) {
        // A member matches in either case: for c = 'B' and the range a-c, other is 'b', which
        // falls inside the range. A reversed range such as z-a contains nothing.
        if ((c >= range.first && c <= range.last) || (other != 0 && other >= range.first && other <= range.last)) {
            found = true;
            break;
        }
    }
    // Negation is applied after the search, so [!a-c] rejects both 'b' and 'B'.
    return found != negated;
}

Mask::Mask(std::u32string_view pattern) {
    const std::size_t n = pattern.size();
    int stars = 0;
    // The head segment exists before any character is read, so a pattern that starts with a star
    // has an empty head.
    segments_.emplace_back();
    for (std::size_t i = 0; i < n;) {
        const char32_t c = pattern[i];
        if (c == U'*') {
            // The position is 1-based: the 31st star, at index 30, reports 31.
            if (++stars > kMaxStars) throw InvalidMaskError(std::u32string(pattern), i + 1);
            hasStar_ = true;
            // Stars in a row are one star; a middle segment is never empty.
            if (segments_.size() == 1 || !segments_.back().empty()) segments_.emplace_back();
            ++i;
            continue;
        }
        Step step;
        if (c == U'?') {
            step.kind = StepKind::AnyOne;
            ++i;
        } else if (c == U'[') {
            CharSet set;
            std::size_t j = i + 1;
            // Only a '!' right after '[' negates; anywhere else it is a member, so [!!] matches
            // anything but '!'.
            if (j < n && pattern[j] == U'!') {
                set.negated = true;
                ++j;
            }
            for (;;) {
                // Running off the end reports the length plus one: "[a-" has length 3 and reports
                // 4.
                if (j >= n) throw InvalidMaskError(std::u32string(pattern), n + 1);
                // A ']' right after '[' or '[!' closes an empty set, which matches nothing, or any
                // one character when negated.
                if (pattern[j] == U']') break;
                const char32_t first = pattern[j];
                // A "-" between two members joins them into a range; first or
                // last it is a member of its own.
                if (j + 2 < n && pattern[j + 1] == U'-' && pattern[j + 2] != U']') {
                    set.ranges.push_back({first, pattern[j + 2]});
                    j += 3;
                } else {
                    set.ranges.push_back({first, first});
                    ++j;
                }
            }
            step.kind = StepKind::InSet;
            step.set = static_cast<std::uint32_t>(sets_.size());
            sets_.push_back(std::move(set));
            i = j + 1;
        } else {
            step.literal = Folded(c);
            ++i;
        }
        segments_.back().push_back(step);
    }
}

bool Mask::StepMatches(const Step& step, char32_t c) const {
    switch (step.kind) {
    case StepKind::Literal: return Folded(c) == step.literal;
    case StepKind::AnyOne: return true;
    case StepKind::InSet: return sets_[step.set].Contains(c);
    }
    return false;
}

template <typename Text>
bool Mask::SegmentMatchesAt(const Segment& segment, Text text, std::size_t at) const {
    for (std::size_t k = 0; k < segment.size(); ++k) {
        if (!StepMatches(segment[k], CodePoint(text[at + k]))) return false;
    }
    return true;
}

bool Mask::Matches(std::u32string_view text) const { return MatchesText(text); }

bool Mask::MatchesLatin1(std::string_view text) const { return MatchesText(text); }

bool Mask::MatchesWindows1252(std::string_view text) const { return MatchesText(Windows1252Text{text}); }

template <typename Text>
bool Mask::MatchesText(Text text) const {
    const Segment& head = segments_.front();
    // Without a star the single segment must cover the text exactly: "abc" fails on "abcd" by
    // length before any step is tried.
    if (!hasStar_) return text.size() == head.size() && SegmentMatchesAt(head, text, 0);

    const Segment& tail = segments_.back();
    // Head and tail may not overlap: "a*a" on "a" needs 2 characters and fails here.
    if (head.size() + tail.size() > text.size()) return false;
    if (!SegmentMatchesAt(head, text, 0)) return false;
    const std::size_t tailStart = text.size() - tail.size();
    if (!SegmentMatchesAt(tail, text, tailStart)) return false;

    // Each middle segment takes its leftmost place after the one before: any
    // later place leaves less room for the rest, so no choice needs undoing.
    std::size_t pos = head.size();
    // With one star there are only two segments, and this loop does not run.
    for (std::size_t s = 1; s + 1 < segments_.size(); ++s) {
        const Segment& segment = segments_[s];
        bool found = false;
        // The search stops where the tail begins, so a middle segment never reaches into the
        // anchored tail.
        while (pos + segment.size() <= tailStart) {
            if (SegmentMatchesAt(segment, text, pos)) {
                found = true;
                break;
            }
            ++pos;
        }
        if (!found) return false;
        pos += segment.size();
    }
    return true;
}

}  // namespace dovrel::query
