// Exact, incremental clean-up of the last run of tags in the line buffer, for
// pattern sets whose deletion order matters.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovrel::r2h {

// When every pattern is two whole tags and the buffer is text and whole tags,
// a pattern can only delete two tags that stand next to each other, and text
// never goes: each run of tags between two text characters is cleaned on its
// own, and only the last run can change when more is appended.
//
// TagRun replays the literal passes on that last run. For every tag it keeps
// the time (pass round and pattern) at which the passes delete it and the tag
// it goes with. Appending tags changes only what the new tags reach: a new
// tag can take an old tag before that tag's own time, which frees the old
// tag's partner. Everything else keeps its recorded fate, so an append costs
// time in proportion to the changes, not to the length of the run.
class TagRun {
public:
    // `patterns` in pass order; each must be two whole tags (see Split).
    explicit TagRun(const std::vector<std::string>& patterns);

    // "<B></B>" -> {"<B>", "</B>"}; false unless the text is exactly two tags.
    static bool Split(std::string_view pattern, std::string_view& first, std::string_view& second);

    // Appends tags to the run. Afterwards the run's surviving text is the old
    // one less its last `poppedChars` characters (whole tags), followed by
    // `pushed` (tag texts in order). Returns false if the replay met something
    // it cannot explain; the caller must then clean without this class.
    bool Append(const std::vector<std::string_view>& tags, std::size_t& poppedChars,
                std::vector<std::string_view>& pushed);

    // A text character follows: the run is final.
    void Close();
    // The buffer was replaced by its cleaned text: deleted tags are gone and
    // the surviving ones stand next to each other from the start.
    void KeepSurvivorsOnly();
    // Starts a new run made of these tags, none of which can be deleted.
    void Restart(const std::vector<std::string_view>& survivors);

private:
    using Time = std::int64_t;
    struct Tag {
        int id;
        Time death;
        std::int64_t partner;  // index of the tag it is deleted with, or -1
    };
    struct Segment {
        bool island;  // tags with recorded fates, or one open tag
        std::int64_t begin, end;
        std::uint64_t version = 0;
    };
    using SegmentIt = std::list<Segment>::iterator;

    int IdOf(std::string_view tag);
    Time NextFire(Time formed, const std::vector<int>& ops) const;

    // Death times in a max tree, for "last tag alive at time t in a range".
    void SetDeath(std::int64_t index, Time death);
    Time MaxDeath(std::int64_t begin, std::int64_t end) const;
    std::int64_t LastAlive(std::int64_t begin, std::int64_t end, Time t) const;
    std::int64_t FirstAlive(std::int64_t begin, std::int64_t end, Time t) const;
    void Grow(std::size_t size);

    std::int64_t RightAlive(const Segment& segment, Time t) const;
    std::int64_t LeftAlive(const Segment& segment, Time t) const;

    std::deque<std::string> names_;  // stable: Append hands out views
    std::unordered_map<std::string, int> ids_;
    std::unordered_map<std::uint64_t, std::vector<int>> ops_;  // tag pair -> pass indexes
    Time passCount_ = 1;

    std::vector<Tag> tags_;
    std::vector<Time> tree_;  // max tree over death times, leaves from leaves_
    std::size_t leaves_ = 0;
    std::vector<std::int64_t> survivors_;  // indexes, in order
    std::vector<std::int64_t> changedSinceKeep_;
};

}  // namespace dovrel::r2h
