/*
 * Replays the pattern passes that delete neighbouring tag pairs on the last run of tags, redoing
 * only what newly appended tags reach. Every tag carries a death time (round times pass count plus
 * pattern index) and a partner, and a max tree over the death times tells which tags of an index
 * range are still there at a given time. Append cuts the run into segments, which are stretches
 * with recorded fates or single new tags. It then works an event queue of border changes in time
 * order and reports which survivors left and which joined. Close, KeepSurvivorsOnly and Restart
 * reset or trim the per-run state, while interned names, ids and pattern pairs persist from run to
 * run.
 */
#include "export/r2hconv/tag_run.h"

#include <queue>
#include <algorithm>
#include <limits>

namespace dovrel::r2h {

namespace {

// Larger than any real time, so a tag that is never deleted counts as alive at every t in the max
// tree.
constexpr std::int64_t kAlive = std::numeric_limits<std::int64_t>::max();  // not deleted
// Smaller than any real time: empty leaves and tags dropped by KeepSurvivorsOnly are never alive,
// and a MaxDeath over only such tags yields kGone, which the max with `start` in Append turns into
// "neighbours from the beginning".
constexpr std::int64_t kGone = std::numeric_limits<std::int64_t>::min();   // never there
constexpr std::int64_t kNone = -1;

// The first id goes in the high half, so (a, b) and (b, a) get different keys.
std::uint64_t PairKey(int first, int second) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) | static_cast<std::uint32_t>(second);
}

bool IsTagBody(std::string_view body) { return body.find_first_of("<>") == std::string_view::npos; }

}  // namespace

TagRun::TagRun(const std::vector<std::string>& patterns) {
    // Patterns that Split rejects still take a time slot, so a pattern's index is its pass in
    // every round; the minimum of one keeps the division and remainder in NextFire defined.
    passCount_ = std::max<Time>(1, static_cast<Time>(patterns.size()));
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        std::string_view first, second;
        if (!Split(patterns[index], first, second)) continue;
        // Indexes are pushed in increasing order, so every list is sorted, as the upper_bound in
        // NextFire needs, and never empty.
        ops_[PairKey(IdOf(first), IdOf(second))].push_back(static_cast<int>(index));
    }
}

bool TagRun::Split(std::string_view pattern, std::string_view& first, std::string_view& second) {
    if (pattern.size() < 4 || pattern.front() != '<' || pattern.back() != '>') return false;
    // Example: for "<B></B>", close is 2 and pattern[3] is '<', giving "<B>" and "</B>"; for
    // "<a><b><c>" the second part's body "b><c" holds brackets, so Split fails.
    const std::size_t close = pattern.find('>');
    if (close + 1 >= pattern.size() || pattern[close + 1] != '<') return false;
    first = pattern.substr(0, close + 1);
    second = pattern.substr(close + 1);
    return IsTagBody(first.substr(1, first.size() - 2)) && IsTagBody(second.substr(1, second.size() - 2));
}

int TagRun::IdOf(std::string_view tag) {
    // Ids are dense indexes into names_; a deque keeps earlier names at fixed addresses as it
    // grows, so views handed out stay valid.
    const auto [it, added] = ids_.try_emplace(std::string(tag), static_cast<int>(names_.size()));
    if (added) names_.emplace_back(tag);
    return it->second;
}

// The first pass of a pattern after two tags came to stand side by side at
// `formed`: a deletion during a pass is seen by the later patterns of the
// same round, and by the earlier ones only in the next round.
TagRun::Time TagRun::NextFire(Time formed, const std::vector<int>& ops) const {
    // Example with 3 patterns: formed 4 is round 1, pass 1; ops {2} fire at 3 + 2 = 5, while ops
    // {0, 1} have no later pass and fire at 6, the first op of round 2.
    const Time round = formed / passCount_;
    const Time pass = formed % passCount_;
    const auto later = std::upper_bound(ops.begin(), ops.end(), pass);
    if (later != ops.end()) return round * passCount_ + *later;
    return (round + 1) * passCount_ + ops.front();
}

void TagRun::Grow(std::size_t size) {
    if (size <= leaves_) return;
    // Leaves double from at least 16 so the tree keeps a power-of-two shape; rebuilding copies
    // every existing death, and unused leaves hold kGone.
    std::size_t leaves = std::max<std::size_t>(16, leaves_);
    while (leaves < size) leaves *= 2;
    leaves_ = leaves;
    tree_.assign(2 * leaves_, kGone);
    for (std::size_t i = 0; i < tags_.size(); ++i) tree_[leaves_ + i] = tags_[i].death;
    for (std::size_t node = leaves_ - 1; node > 0; --node) {
        tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
    }
}

void TagRun::SetDeath(std::int64_t index, Time death) {
    tags_[static_cast<std::size_t>(index)].death = death;
    // Only real deletion times are recorded, for KeepSurvivorsOnly to turn into kGone later;
    // setting kAlive or kGone records nothing.
    if (death != kAlive && death != kGone) changedSinceKeep_.push_back(index);
    std::size_t node = leaves_ + static_cast<std::size_t>(index);
    tree_[node] = death;
    for (node /= 2; node > 0; node /= 2) {
        tree_[node] = std::max(tree_[2 * node], tree_[2 * node + 1]);
    }
}

TagRun::Time TagRun::MaxDeath(std::int64_t begin, std::int64_t end) const {
    Time best = kGone;
    std::size_t low = leaves_ + static_cast<std::size_t>(begin);
    std::size_t high = leaves_ + static_cast<std::size_t>(end);
    while (low < high) {
        // Bottom-up query over the half-open leaf range: an odd low is a right child taken alone,
        // an odd high means the node before it is taken alone; an empty range yields kGone.
        if (low & 1) best = std::max(best, tree_[low++]);
        if (high & 1) best = std::max(best, tree_[--high]);
        low /= 2;
        high /= 2;
    }
    return best;
}

// The last index in [begin, end) whose tag is still there after time t.
std::int64_t TagRun::LastAlive(std::int64_t begin, std::int64_t end, Time t) const {
    if (begin >= end) return kNone;
    // Walk down from the root, preferring the right child.
    struct Frame {
        std::size_t node, low, high;
    };
    // Each pop pushes two children one level down, so pending frames stay at about one per tree
    // level, and 128 cover any tree a 64-bit index can address.
    Frame stack[2 * 64];
    std::size_t depth = 0;
    stack[depth++] = {1, 0, leaves_};
    while (depth > 0) {
        const Frame frame = stack[--depth];
        if (frame.high <= static_cast<std::size_t>(begin) || frame.low >= static_cast<std::size_t>(end) ||
            tree_[frame.node] <= t) {
            continue;
        }
        if (frame.high - frame.low == 1) return static_cast<std::int64_t>(frame.low);
        const std::size_t middle = (frame.low + frame.high) / 2;
        // The left child is pushed first so the right one is popped and searched first, which
        // yields the highest index.
        stack[depth++] = {2 * frame.node, frame.low, middle};
        stack[depth++] = {2 * frame.node + 1, middle, frame.high};
    }
    return kNone;
}

std::int64_t TagRun::FirstAlive(std::int64_t begin, std::int64_t end, Time t) const {
    if (begin >= end) return kNone;
    struct Frame {
        std::size_t node, low, high;
    };
    Frame stack[2 * 64];
    std::size_t depth = 0;
    stack[depth++] = {1, 0, leaves_};
    while (depth > 0) {
        const Frame frame = stack[--depth];
        if (frame.high <= static_cast<std::size_t>(begin) || frame.low >= static_cast<std::size_t>(end) ||
            tree_[frame.node] <= t) {
            continue;
        }
        if (frame.high - frame.low == 1) return static_cast<std::int64_t>(frame.low);
        const std::size_t middle = (frame.low + frame.high) / 2;
        // Mirror of LastAlive: the left child is pushed last, searched first, and the lowest index
        // wins.
        stack[depth++] = {2 * frame.node + 1, middle, frame.high};
        stack[depth++] = {2 * frame.node, frame.low, middle};
    }
    return kNone;
}

std::int64_t TagRun::RightAlive(const Segment& segment, Time t) const {
    if (segment.island) return LastAlive(segment.begin, segment.end, t);
    // An open segment holds a single tag; emptied segments are turned into islands with begin ==
    // end, so they take the range search and return kNone.
    return tags_[static_cast<std::size_t>(segment.begin)].death > t ? segment.begin : kNone;
}

std::int64_t TagRun::LeftAlive(const Segment& segment, Time t) const {
    if (segment.island) return FirstAlive(segment.begin, segment.end, t);
    return tags_[static_cast<std::size_t>(segment.begin)].death > t ? segment.begin : kNone;
}

bool TagRun::Append(const std::vector<std::string_view>& tags, std::size_t& poppedChars,
                    std::vector<std::string_view>& pushed) {
    // Example with the one pattern "<B></B>" and the run holding the survivor "<B>": appending
    // "</B>" deletes both at time 1, so poppedChars is 3 and pushed stays empty.
    poppedChars = 0;
    std::size_t stolenSurvivors = 0;
    pushed.clear();
    const auto oldSize = static_cast<std::int64_t>(tags_.size());
    for (const std::string_view tag : tags) tags_.push_back({IdOf(tag), kAlive, kNone});
    Grow(tags_.size());
    // Grow leaves the tree as it is when there is room, so each new leaf is set here; kAlive is
    // not added to changedSinceKeep_.
    for (auto i = oldSize; i < static_cast<std::int64_t>(tags_.size()); ++i) SetDeath(i, kAlive);

    // The run as segments: the old tags keep their recorded fates (an
    // island), each new tag is open. Segments form a linked list by index.
    struct Node {
        Segment segment;
        std::int64_t prev, next;
        bool removed = false;
    };
    std::vector<Node> nodes;
    const auto append = [&](Segment segment) {
        const auto index = static_cast<std::int64_t>(nodes.size());
        const std::int64_t prev = nodes.empty() ? kNone : index - 1;
        if (prev != kNone) nodes[static_cast<std::size_t>(prev)].next = index;
        nodes.push_back({segment, prev, kNone});
    };
    // The whole old run starts as one island, since only new tags can change the old fates.
    if (oldSize > 0) append({true, 0, oldSize});
    for (auto i = oldSize; i < static_cast<std::int64_t>(tags_.size()); ++i) append({false, i, i + 1});
    const auto insertAfter = [&](std::int64_t after, Segment segment) {
        const auto index = static_cast<std::int64_t>(nodes.size());
        const std::int64_t next = nodes[static_cast<std::size_t>(after)].next;
        nodes.push_back({segment, after, next});
        nodes[static_cast<std::size_t>(after)].next = index;
        if (next != kNone) nodes[static_cast<std::size_t>(next)].prev = index;
        return index;
    };
    const auto remove = [&](std::int64_t index) {
        Node& node = nodes[static_cast<std::size_t>(index)];
        node.removed = true;
        if (node.prev != kNone) nodes[static_cast<std::size_t>(node.prev)].next = node.next;
        if (node.next != kNone) nodes[static_cast<std::size_t>(node.next)].prev = node.prev;
    };
    // Segments are reached by index because insertAfter can reallocate `nodes`.
    const auto at = [&](std::int64_t index) -> Node& { return nodes[static_cast<std::size_t>(index)]; };

    struct Event {
        Time time;
        std::int64_t left;
        // An event counts only while its segment's version is unchanged; schedule bumps the
        // version each time it looks at a border, which voids every older event of that border.
        std::uint64_t version;
        bool operator>(const Event& other) const { return time > other.time; }
    };
    // A min-heap on time, so events are handled in time order; events of equal time come in no set
    // order.
    std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
    std::vector<std::int64_t> touched;
    Time now = kGone;
    // NextFire(start) lands on the first matching pattern of round 1, so pairs present from the
    // beginning fire in round 1; with one pattern, start is 0 and the first firing is at 1.
    const Time start = passCount_ - 1;  // before the first pass of round 1

    // Looks at the two tags that stand at the border after segment `left`
    // and schedules what happens there next: a deletion of the pair, or the
    // end of a recorded tag, which brings the next one to the border.
    const auto schedule = [&](std::int64_t left) {
        while (left != kNone && !at(left).removed) {
            Node& leftNode = at(left);
            const std::int64_t right = leftNode.next;
            if (right == kNone) return true;
            ++leftNode.segment.version;
            const std::int64_t u = RightAlive(leftNode.segment, now);
            // A left segment with nothing alive is unlinked and the border before it is looked at,
            // since the previous segment now faces `right`; an empty right segment is unlinked and
            // the same left faces the next one.
            if (u == kNone) {
                const std::int64_t before = leftNode.prev;
                remove(left);
                left = before;
                continue;
            }
            const std::int64_t v = LeftAlive(at(right).segment, now);
            if (v == kNone) {
                remove(right);
                continue;
            }
            const Tag& first = tags_[static_cast<std::size_t>(u)];
            const Tag& second = tags_[static_cast<std::size_t>(v)];
            Time next = kAlive;
            const auto ops = ops_.find(PairKey(first.id, second.id));
            if (ops != ops_.end()) {
                // The latest death strictly between u and v is when they became neighbours; with
                // nothing between them, it is `start`.
                next = NextFire(std::max(start, MaxDeath(u + 1, v)), ops->second);
                // A pair that should already have fired before now contradicts the recorded fates,
                // so Append gives up.
                if (next < now) return false;
            }
            // A recorded tag's death also changes the border, so the event comes at the earlier of
            // that death and the pattern's next pass; with no pattern and no recorded death,
            // nothing is queued.
            if (leftNode.segment.island) next = std::min(next, first.death);
            if (at(right).segment.island) next = std::min(next, second.death);
            if (next != kAlive) events.push({next, left, leftNode.segment.version});
            return true;
        }
        return true;
    };

    for (std::int64_t i = 0; i + 1 < static_cast<std::int64_t>(nodes.size()); ++i) {
        if (!schedule(i)) return false;
    }
    while (!events.empty()) {
        const Event event = events.top();
        events.pop();
        // Stale events of unlinked segments or of borders looked at again since are dropped.
        if (at(event.left).removed || at(event.left).segment.version != event.version) continue;
        now = event.time;
        const std::int64_t left = event.left;
        const std::int64_t right = at(left).next;
        const std::int64_t u = RightAlive(at(left).segment, now);
        const std::int64_t v = right == kNone ? kNone : LeftAlive(at(right).segment, now);
        bool fire = false;
        if (u != kNone && v != kNone) {
            const auto ops =
                ops_.find(PairKey(tags_[static_cast<std::size_t>(u)].id, tags_[static_cast<std::size_t>(v)].id));
            // It fires only if the pair now at the border matches a pattern whose next pass is
            // exactly now; otherwise the event stood for a recorded death or the pair has changed.
            fire = ops != ops_.end() && NextFire(std::max(start, MaxDeath(u + 1, v)), ops->second) == now;
        }
        if (!fire) {
            // A recorded tag at the border has gone; look again.
            if (!schedule(left)) return false;
            continue;
        }
        const Segment leftSegment = at(left).segment;
        const Segment rightSegment = at(right).segment;
        const Tag oldU = tags_[static_cast<std::size_t>(u)];
        const Tag oldV = tags_[static_cast<std::size_t>(v)];
        // An old survivor deleted now was taken by a new tag; the count is checked against the
        // survivors popped at the end.
        if (oldU.death == kAlive && u < oldSize && leftSegment.island) ++stolenSurvivors;
        if (oldV.death == kAlive && v < oldSize && rightSegment.island) ++stolenSurvivors;
        SetDeath(u, now);
        SetDeath(v, now);
        tags_[static_cast<std::size_t>(u)].partner = v;
        tags_[static_cast<std::size_t>(v)].partner = u;
        touched.push_back(u);
        touched.push_back(v);

        // The left segment loses u; a recorded partner of u is freed.
        std::int64_t first = left;
        std::int64_t last = left;
        if (leftSegment.island) {
            const std::int64_t partner = oldU.death != kAlive ? oldU.partner : kNone;
            // u's recorded partner is alive until u's old time, which is after now, and the tags
            // after u in this island are dead by now, so the partner must lie in the island before
            // u; anything else cannot be explained.
            if (partner != kNone && (partner < leftSegment.begin || partner >= u)) return false;
            at(left).segment.end = partner != kNone ? partner : u;
            if (partner != kNone) {
                SetDeath(partner, kAlive);
                tags_[static_cast<std::size_t>(partner)].partner = kNone;
                touched.push_back(partner);
                // The freed partner becomes an open, alive segment, and the tags between it and u
                // keep their recorded fates as an island of their own.
                last = insertAfter(left, {false, partner, partner + 1});
                last = insertAfter(last, {true, partner + 1, u});
            }
        } else {
            // An open segment that lost its tag becomes an empty island, so RightAlive and
            // LeftAlive report kNone and schedule unlinks it.
            at(left).segment.end = at(left).segment.begin;  // emptied
            at(left).segment.island = true;
        }
        // The right segment loses v; likewise for its partner.
        std::int64_t end = at(last).next;
        if (rightSegment.island) {
            const std::int64_t partner = oldV.death != kAlive ? oldV.partner : kNone;
            // Likewise v's recorded partner must lie in the right island after v.
            if (partner != kNone && (partner <= v || partner >= rightSegment.end)) return false;
            at(right).segment.begin = v + 1;
            if (partner != kNone) {
                at(right).segment.end = partner;
                SetDeath(partner, kAlive);
                tags_[static_cast<std::size_t>(partner)].partner = kNone;
                touched.push_back(partner);
                const std::int64_t orphan = insertAfter(right, {false, partner, partner + 1});
                end = insertAfter(orphan, {true, partner + 1, rightSegment.end});
            } else {
                end = right;
            }
        } else {
            at(right).segment.island = true;
            at(right).segment.end = at(right).segment.begin;  // emptied
            end = right;
        }
        // Every border from just before the change to just after it.
        first = at(left).prev != kNone ? at(left).prev : left;
        std::vector<std::int64_t> borders;
        for (std::int64_t index = first; index != kNone; index = at(index).next) {
            borders.push_back(index);
            if (index == end) break;
        }
        for (const std::int64_t index : borders) {
            if (!at(index).removed && !schedule(index)) return false;
        }
    }

    // Survivors: old ones taken by a new tag were last in line.
    std::size_t poppedCount = 0;
    // survivors_ lists the run's surviving tags in order; new tags stand after all of them, so
    // only its tail can be taken, and those tags are popped with their text lengths summed.
    while (!survivors_.empty() && tags_[static_cast<std::size_t>(survivors_.back())].death != kAlive) {
        const Tag& tag = tags_[static_cast<std::size_t>(survivors_.back())];
        poppedChars += names_[static_cast<std::size_t>(tag.id)].size();
        survivors_.pop_back();
        ++poppedCount;
    }
    // A mismatch means an old survivor died somewhere other than the tail, which poppedChars
    // cannot describe.
    if (poppedCount != stolenSurvivors) return false;
    // Candidates for new survivors are all new tags and every tag whose fate changed, taken in
    // index order without repeats.
    for (auto i = oldSize; i < static_cast<std::int64_t>(tags_.size()); ++i) touched.push_back(i);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const std::int64_t index : touched) {
        if (tags_[static_cast<std::size_t>(index)].death != kAlive) continue;
        // New survivors must come after the last old one left, so the text reads the old prefix
        // followed by `pushed`.
        if (!survivors_.empty() && survivors_.back() >= index) return false;
        survivors_.push_back(index);
        pushed.push_back(names_[static_cast<std::size_t>(tags_[static_cast<std::size_t>(index)].id)]);
    }
    return true;
}

// Names, ids and pattern pairs are kept, so a tag text gets the same id in every run.
void TagRun::Close() {
    tags_.clear();
    tree_.clear();
    leaves_ = 0;
    survivors_.clear();
    changedSinceKeep_.clear();
}

void TagRun::KeepSurvivorsOnly() {
    for (const std::int64_t index : changedSinceKeep_) {
        Tag& tag = tags_[static_cast<std::size_t>(index)];
        // Tags freed back to kAlive after their time was recorded are kept; tags with a real time
        // are gone from the text and become kGone, so MaxDeath sees the survivors around them as
        // neighbours from the start.
        if (tag.death == kAlive || tag.death == kGone) continue;
        tag.partner = kNone;
        SetDeath(index, kGone);
    }
    changedSinceKeep_.clear();
}

void TagRun::Restart(const std::vector<std::string_view>& survivors) {
    Close();
    for (const std::string_view tag : survivors) {
        // Survivors take indexes 0 to n-1 in order; Close set leaves_ to 0, so Grow builds a fresh
        // tree.
        survivors_.push_back(static_cast<std::int64_t>(tags_.size()));
        tags_.push_back({IdOf(tag), kAlive, kNone});
    }
    Grow(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i) SetDeath(static_cast<std::int64_t>(i), kAlive);
}

}  // namespace dovrel::r2h
