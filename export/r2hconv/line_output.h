// Cuts the converter's HTML into output lines and applies the clean-up
// patterns (the "optimize" passes and the list clean-up).
#pragma once

#include <bitset>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/r2hconv/tag_run.h"

namespace dovrel::r2h {

// The patterns of one clean-up pass, in the order the pass deletes them.
class CleanupRules {
public:
    CleanupRules() = default;
    explicit CleanupRules(std::vector<std::string> ordered);
    // The lookup set points into distinct_, so a copy builds its own.
    CleanupRules(const CleanupRules& other);
    CleanupRules& operator=(const CleanupRules& other);
    CleanupRules(CleanupRules&&) = default;
    CleanupRules& operator=(CleanupRules&&) = default;

    const std::vector<std::string>& Ordered() const { return ordered_; }
    std::size_t MaxLength() const { return maxLength_; }

    // True when deleting the patterns in any order always ends in the same
    // text; the literal pass order then needs no replay and the buffer can
    // be cleaned one character at a time.
    bool Confluent() const { return confluent_; }

    // Whether a pattern can end with this character; text without any such
    // character can never complete a pattern.
    bool IsLastChar(unsigned char c) const { return lastChars_[c]; }

    // Length of a pattern that `text` ends with, or 0.
    std::size_t SuffixMatch(std::string_view text) const;

    // Deletes patterns as they complete, left to right; for confluent rules
    // this is the same text the literal passes give.
    std::string ReduceByStack(std::string_view text) const;

    // The characters of each pattern, in pass order.
    const std::vector<std::bitset<256>>& PatternChars() const { return patternChars_; }
    // Every character that occurs in some pattern.
    const std::bitset<256>& AnyPatternChar() const { return anyPatternChar_; }

private:
    bool CheckConfluent() const;

    std::vector<std::string> ordered_;
    std::vector<std::string> distinct_;
    std::unordered_set<std::string_view> set_;
    std::vector<std::size_t> lengths_;  // distinct pattern lengths
    std::vector<std::bitset<256>> patternChars_;
    std::bitset<256> anyPatternChar_;
    bool lastChars_[256] = {};
    std::size_t maxLength_ = 0;
    bool confluent_ = true;
};

// The literal clean-up: delete every occurrence of each pattern in order
// (left to right, not overlapping), and repeat until a pass changes nothing.
// `untouched`, when given, is lowered to the position of the first character
// any deletion reached.
std::string CleanLiterally(std::string text, const CleanupRules& rules, std::size_t* untouched = nullptr);

// Every "http://" address, up to a space, comma or "<", becomes a link.
std::string ConvertLinks(std::string_view line);

// How LineOutput computes the cleaned line buffer. All three give the same
// bytes; kLiteral re-cleans the whole buffer on every emit (quadratic, kept
// as the reference for tests), kWindowed re-cleans only the end of it.
enum class CleanupMode { kAuto, kWindowed, kLiteral };

// The line buffer and the finished output lines of one conversion.
class LineOutput {
public:
    explicit LineOutput(CleanupMode mode = CleanupMode::kAuto);

    void SetRules(CleanupRules rules);
    // Room for about this much output.
    void Reserve(std::size_t bytes) { lines_.reserve(bytes); }
    const CleanupRules& Rules() const { return rules_; }

    // Appends HTML to the line buffer and moves finished lines out: a line
    // ends after the first "<P>" (or, failing that, "<BR>") of the cleaned
    // buffer, or after a closing ">" once the buffer exceeds 100 characters.
    void Emit(std::string_view text);

    // Adds the line buffer, as appended and without link conversion, as the
    // last line and returns all lines, each followed by CR LF.
    std::string Finish();

    // Whether the last emit was cleaned by replaying the passes on the run of
    // tags (see TagRun); for tests.
    bool ReplayingTags() const { return engine_ == Engine::kTags; }

private:
    enum class Engine { kStack, kTags, kWindow, kLiteral };

    void ChooseEngine();
    void NoteChars(std::string_view text);
    bool ActivePatternsConfluent();
    void RecleanAll();
    void PushReduced(char c, std::size_t& low);
    void RecleanWindow();
    void CutLines(std::size_t searchFrom, bool search);
    void AddLine(std::string_view line);
    void ResetBuffer(std::string remainder, bool wholeCleaned);
    bool FeedTags(std::string_view text, std::size_t& low);
    void DropCleanedEnd(std::size_t chars, std::size_t& low);

    CleanupMode mode_;
    Engine engine_ = Engine::kStack;
    CleanupRules rules_;

    // The line buffer exactly as the literal algorithm keeps it.
    std::string raw_;
    // The cleaned buffer is raw_[0, prefix_) followed by tail_.
    std::size_t prefix_ = 0;
    std::string tail_;
    // Scratch for the end of the cleaned buffer when it spans both parts.
    std::string suffix_;
    // raw_[0, cleanLen_) is known to hold no pattern.
    std::size_t cleanLen_ = 0;
    // The rules changed since the last emit: clean everything again.
    bool dirty_ = false;
    // Characters the line buffer may hold (a superset). A pattern with a
    // character outside it cannot occur in the buffer, so only the other
    // patterns decide whether the buffer can be cleaned incrementally.
    std::bitset<256> chars_;
    std::bitset<256> charsChecked_;
    bool activeConfluent_ = true;
    std::map<std::vector<bool>, bool> confluentCache_;
    // Rules whose order matters, when every pattern is two whole tags and the
    // buffer holds only text and whole tags (as the converter writes it).
    std::optional<TagRun> tagRun_;
    bool tagClean_ = true;
    bool tagStale_ = false;

    std::string lines_;
};

}  // namespace dovrel::r2h
