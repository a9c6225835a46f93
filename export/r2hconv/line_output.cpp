#include "export/r2hconv/line_output.h"

#include <algorithm>
#include <utility>

namespace dovrel::r2h {

namespace {

constexpr std::size_t kLineLimit = 100;

// Text and whole tags only: every "<" opens a tag that closes before the next
// "<", and no ">" stands outside a tag.
bool IsTagClean(std::string_view text) {
    bool inTag = false;
    for (const char c : text) {
        if (c == '<') {
            if (inTag) return false;
            inTag = true;
        } else if (c == '>') {
            if (!inTag) return false;
            inTag = false;
        }
    }
    return !inTag;
}

bool AllTagPairs(const CleanupRules& rules) {
    std::string_view first, second;
    return std::all_of(rules.Ordered().begin(), rules.Ordered().end(),
                       [&](const std::string& p) { return TagRun::Split(p, first, second); });
}

// The tags after the last text character.
std::vector<std::string_view> TrailingTags(std::string_view text) {
    std::vector<std::string_view> tags;
    while (!text.empty() && text.back() == '>') {
        const std::size_t open = text.rfind('<');
        tags.push_back(text.substr(open));
        text = text.substr(0, open);
    }
    std::reverse(tags.begin(), tags.end());
    return tags;
}

// The end of the first cut tag at or after `from`: "<P>" anywhere wins over
// an earlier "<BR>".
class CutFinder {
public:
    explicit CutFinder(std::string_view text) : text_(text) {}

    std::size_t Next(std::size_t from) {
        if (!searchedP_ || (nextP_ != std::string_view::npos && nextP_ < from)) {
            nextP_ = text_.find("<P>", from);
            searchedP_ = true;
        }
        if (nextP_ != std::string_view::npos) return nextP_ + 3;
        const std::size_t br = text_.find("<BR>", from);
        return br == std::string_view::npos ? br : br + 4;
    }

private:
    std::string_view text_;
    std::size_t nextP_ = 0;
    bool searchedP_ = false;
};

}  // namespace

CleanupRules::CleanupRules(std::vector<std::string> ordered) : ordered_(std::move(ordered)) {
    for (const std::string& pattern : ordered_) {
        if (pattern.empty()) continue;
        if (std::find(distinct_.begin(), distinct_.end(), pattern) != distinct_.end()) continue;
        distinct_.push_back(pattern);
    }
    for (const std::string& pattern : ordered_) {
        std::bitset<256> chars;
        for (const char c : pattern) chars.set(static_cast<unsigned char>(c));
        patternChars_.push_back(chars);
        anyPatternChar_ |= chars;
    }
    for (const std::string& pattern : distinct_) {
        set_.insert(pattern);
        lastChars_[static_cast<unsigned char>(pattern.back())] = true;
        maxLength_ = std::max(maxLength_, pattern.size());
        if (std::find(lengths_.begin(), lengths_.end(), pattern.size()) == lengths_.end()) {
            lengths_.push_back(pattern.size());
        }
    }
    std::sort(lengths_.begin(), lengths_.end());
    confluent_ = CheckConfluent();
}

CleanupRules::CleanupRules(const CleanupRules& other) : CleanupRules(other.ordered_) {}

CleanupRules& CleanupRules::operator=(const CleanupRules& other) {
    if (this != &other) *this = CleanupRules(other.ordered_);
    return *this;
}

std::size_t CleanupRules::SuffixMatch(std::string_view text) const {
    for (const std::size_t length : lengths_) {
        if (length > text.size()) break;
        if (set_.count(text.substr(text.size() - length)) != 0) return length;
    }
    return 0;
}

std::string CleanupRules::ReduceByStack(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (!lastChars_[static_cast<unsigned char>(c)]) continue;
        const std::size_t length = SuffixMatch(out);
        if (length != 0) out.resize(out.size() - length);
    }
    return out;
}

// Local confluence through the critical pairs: wherever two patterns overlap,
// or one lies inside another, deleting either must lead to the same text.
// Deletions always shorten the text, so local confluence is enough. The
// check is only an optimisation: when in doubt the answer is "no", and the
// caller then replays the literal passes.
bool CleanupRules::CheckConfluent() const {
    constexpr std::size_t kMaxPatterns = 200;
    if (distinct_.size() > kMaxPatterns) return false;
    for (const std::string& p : distinct_) {
        for (const std::string& q : distinct_) {
            const std::size_t shorter = std::min(p.size(), q.size());
            for (std::size_t k = 1; k < shorter; ++k) {
                if (p[p.size() - k] != q[0] || q[k - 1] != p.back()) continue;
                if (p.compare(p.size() - k, k, q, 0, k) != 0) continue;
                if (ReduceByStack(std::string_view(q).substr(k)) !=
                    ReduceByStack(std::string_view(p).substr(0, p.size() - k))) {
                    return false;
                }
            }
            if (q.size() >= p.size()) continue;
            for (std::size_t at = p.find(q); at != std::string::npos; at = p.find(q, at + 1)) {
                std::string rest = p;
                rest.erase(at, q.size());
                if (!ReduceByStack(rest).empty()) return false;
            }
        }
    }
    return true;
}

std::string CleanLiterally(std::string text, const CleanupRules& rules, std::size_t* untouched) {
    std::string out;
    for (;;) {
        bool changed = false;
        for (const std::string& pattern : rules.Ordered()) {
            if (pattern.empty()) continue;
            std::size_t at = text.find(pattern);
            if (at == std::string::npos) continue;
            changed = true;
            if (untouched != nullptr) *untouched = std::min(*untouched, at);
            out.clear();
            std::size_t last = 0;
            while (at != std::string::npos) {
                out.append(text, last, at - last);
                last = at + pattern.size();
                at = text.find(pattern, last);
            }
            out.append(text, last, std::string::npos);
            text.swap(out);
        }
        if (!changed) return text;
    }
}

std::string ConvertLinks(std::string_view line) {
    static constexpr std::string_view kScheme = "http://";
    std::size_t at = line.find(kScheme);
    if (at == std::string_view::npos) return std::string(line);
    std::string out;
    std::size_t done = 0;
    while (at != std::string_view::npos) {
        std::size_t end = line.find_first_of(" ,<", at);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view address = line.substr(at, end - at);
        out.append(line.substr(done, at - done));
        out.append("<A HREF=\"").append(address).append("\">").append(address).append("</A>");
        done = end;
        at = line.find(kScheme, end);
    }
    out.append(line.substr(done));
    return out;
}

LineOutput::LineOutput(CleanupMode mode) : mode_(mode) { ChooseEngine(); }

void LineOutput::SetRules(CleanupRules rules) {
    rules_ = std::move(rules);
    chars_.reset();
    NoteChars(raw_);
    confluentCache_.clear();
    charsChecked_.reset();
    activeConfluent_ = true;
    tagRun_.reset();
    tagClean_ = IsTagClean(raw_);
    if (mode_ == CleanupMode::kAuto && !rules_.Confluent() && AllTagPairs(rules_)) {
        tagRun_.emplace(rules_.Ordered());
    }
    ChooseEngine();
    // What the buffer holds was cleaned with the old patterns.
    dirty_ = true;
}

void LineOutput::ChooseEngine() {
    switch (mode_) {
    case CleanupMode::kLiteral: engine_ = Engine::kLiteral; break;
    case CleanupMode::kWindowed: engine_ = Engine::kWindow; break;
    case CleanupMode::kAuto: {
        const Engine before = engine_;
        if (rules_.Confluent() || ActivePatternsConfluent()) {
            engine_ = Engine::kStack;
        } else if (tagRun_ && tagClean_) {
            engine_ = Engine::kTags;
            // The tag engine needs the history of the run it takes over.
            if (before != Engine::kTags) tagStale_ = true;
        } else {
            engine_ = Engine::kWindow;
        }
        break;
    }
    }
}

void LineOutput::NoteChars(std::string_view text) {
    for (const char c : text) chars_.set(static_cast<unsigned char>(c));
}

// Whether the patterns that can occur in the buffer are confluent. The
// answer changes only when the buffer gains a character of some pattern.
bool LineOutput::ActivePatternsConfluent() {
    const std::bitset<256> relevant = chars_ & rules_.AnyPatternChar();
    if (relevant == charsChecked_) return activeConfluent_;
    charsChecked_ = relevant;
    const auto& patternChars = rules_.PatternChars();
    std::vector<bool> active(patternChars.size());
    std::vector<std::string> subset;
    for (std::size_t i = 0; i < patternChars.size(); ++i) {
        active[i] = (patternChars[i] & ~relevant).none();
        if (active[i]) subset.push_back(rules_.Ordered()[i]);
    }
    const auto cached = confluentCache_.find(active);
    if (cached != confluentCache_.end()) {
        activeConfluent_ = cached->second;
    } else {
        activeConfluent_ = CleanupRules(std::move(subset)).Confluent();
        confluentCache_.emplace(std::move(active), activeConfluent_);
    }
    return activeConfluent_;
}

void LineOutput::Emit(std::string_view text) {
    if (text.empty()) return;
    raw_.append(text);
    if (mode_ == CleanupMode::kAuto && !rules_.Confluent()) {
        // Every engine keeps the cleaned buffer in prefix_ and tail_, so the
        // engine may change between emits.
        NoteChars(text);
        if (tagClean_ && !IsTagClean(text)) tagClean_ = false;
        ChooseEngine();
    }
    if (engine_ == Engine::kLiteral || dirty_ || (engine_ == Engine::kTags && tagStale_)) {
        dirty_ = false;
        RecleanAll();
        CutLines(0, true);
        return;
    }
    if (engine_ == Engine::kTags) {
        std::size_t low = prefix_ + tail_.size();
        if (!FeedTags(text, low)) {
            tagClean_ = false;
            ChooseEngine();
            RecleanAll();
            low = 0;
        }
        CutLines(low >= 3 ? low - 3 : 0, true);
        return;
    }
    if (engine_ == Engine::kStack) {
        const std::size_t before = prefix_ + tail_.size();
        std::size_t low = before;
        // Only a character that ends some pattern can complete one: the
        // characters before it go in as one piece.
        std::size_t i = 0;
        bool closing = false;
        while (i < text.size()) {
            std::size_t end = i;
            while (end < text.size() && !rules_.IsLastChar(static_cast<unsigned char>(text[end]))) ++end;
            tail_.append(text, i, end - i);
            if (end == text.size()) break;
            closing = closing || text[end] == '>';
            PushReduced(text[end], low);
            i = end + 1;
        }
        // A cut tag ends in ">": it can only appear with one, or where a
        // deletion joined two pieces. (Patterns end in ">" too, so the loop
        // above has seen every ">" unless the rules say otherwise.)
        if (!rules_.IsLastChar('>')) closing = text.find('>') != std::string_view::npos;
        const bool search = low < before || closing;
        CutLines(low >= 3 ? low - 3 : 0, search);
        return;
    }
    const bool canComplete = std::any_of(text.begin(), text.end(),
                                         [this](char c) { return rules_.IsLastChar(static_cast<unsigned char>(c)); });
    if (!canComplete) {
        // Nothing can be deleted, so the cleaned buffer just grows by the text.
        const std::size_t before = prefix_ + tail_.size();
        tail_.append(text);
        const bool search = text.find('>') != std::string_view::npos;
        CutLines(before >= 3 ? before - 3 : 0, search);
        return;
    }
    RecleanWindow();
    CutLines(prefix_ >= 3 ? prefix_ - 3 : 0, true);
}

void LineOutput::RecleanAll() {
    prefix_ = 0;
    cleanLen_ = 0;
    if (engine_ == Engine::kTags) {
        tagStale_ = false;
        tail_.clear();
        tagRun_->Close();
        std::size_t low = 0;
        if (FeedTags(raw_, low)) return;
        tagClean_ = false;
        ChooseEngine();
    }
    tail_ = engine_ == Engine::kStack ? rules_.ReduceByStack(raw_) : CleanLiterally(raw_, rules_);
}

// Text characters end the run of tags before them; runs of tags go to the
// tag engine, which says how the cleaned end of the buffer changes.
bool LineOutput::FeedTags(std::string_view text, std::size_t& low) {
    std::vector<std::string_view> tags;
    std::vector<std::string_view> pushed;
    const auto flush = [&] {
        if (tags.empty()) return true;
        std::size_t popped = 0;
        if (!tagRun_->Append(tags, popped, pushed)) return false;
        tags.clear();
        DropCleanedEnd(popped, low);
        for (const std::string_view tag : pushed) tail_.append(tag);
        return true;
    };
    // Small batches keep the replay's working set small; the result does not
    // depend on how the tags are split.
    constexpr std::size_t kBatch = 64;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '>') return false;
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close == std::string_view::npos || text.find('<', i + 1) < close) return false;
            tags.push_back(text.substr(i, close + 1 - i));
            i = close + 1;
            if (tags.size() >= kBatch && !flush()) return false;
            continue;
        }
        if (!flush()) return false;
        tagRun_->Close();
        tail_ += text[i];
        ++i;
    }
    return flush();
}

void LineOutput::DropCleanedEnd(std::size_t chars, std::size_t& low) {
    if (chars <= tail_.size()) {
        tail_.resize(tail_.size() - chars);
    } else {
        prefix_ -= std::min(prefix_, chars - tail_.size());
        tail_.clear();
    }
    low = std::min(low, prefix_ + tail_.size());
}

// The cleaned buffer is kept reduced: only a pattern that ends at the new
// character can appear, and deleting it leaves a prefix of reduced text.
void LineOutput::PushReduced(char c, std::size_t& low) {
    tail_.push_back(c);
    if (!rules_.IsLastChar(static_cast<unsigned char>(c))) return;
    const std::size_t longest = rules_.MaxLength();
    std::size_t length = 0;
    if (tail_.size() >= longest || prefix_ == 0) {
        length = rules_.SuffixMatch(tail_);
    } else {
        // The end of the cleaned buffer spans raw_'s prefix and tail_.
        const std::size_t take = std::min(prefix_, longest - tail_.size());
        suffix_.assign(raw_, prefix_ - take, take);
        suffix_ += tail_;
        length = rules_.SuffixMatch(suffix_);
    }
    if (length == 0) return;
    if (length <= tail_.size()) {
        tail_.resize(tail_.size() - length);
    } else {
        prefix_ -= length - tail_.size();
        tail_.clear();
    }
    low = std::min(low, prefix_ + tail_.size());
}

// raw_ is clean text (no pattern) followed by what was emitted since. Only the
// end of the clean part can take part in a deletion, so the literal passes
// run on a window: if no deletion reaches the window's first MaxLength()
// characters, nothing before the window could have matched either (it would
// have to be a pattern inside the clean text), and the result is exact.
// Otherwise the window grows.
void LineOutput::RecleanWindow() {
    const std::size_t longest = rules_.MaxLength();
    std::size_t reach = std::min(cleanLen_, 2 * longest + 16);
    for (;;) {
        const std::size_t start = cleanLen_ - reach;
        std::size_t untouched = longest;
        std::string cleaned = CleanLiterally(raw_.substr(start), rules_, &untouched);
        if (start == 0 || untouched >= longest) {
            prefix_ = start;
            tail_ = std::move(cleaned);
            return;
        }
        reach = std::min(cleanLen_, reach * 2);
    }
}

void LineOutput::CutLines(std::size_t searchFrom, bool search) {
    const std::size_t total = prefix_ + tail_.size();
    searchFrom = std::min(searchFrom, total);
    // The cleaned text before searchFrom held no cut before this emit and has
    // not changed, so the first cut, if any, lies in the region after it.
    std::string joined;
    std::string_view region;
    if (search) {
        if (searchFrom >= prefix_) {
            region = std::string_view(tail_).substr(searchFrom - prefix_);
        } else {
            joined = raw_.substr(searchFrom, prefix_ - searchFrom);
            joined += tail_;
            region = joined;
        }
    }
    CutFinder finder(region);
    std::size_t cut = search ? finder.Next(0) : std::string::npos;
    if (cut == std::string::npos && total <= kLineLimit) return;

    std::string remainder;
    const bool wholeCleaned = cut == std::string::npos;
    if (wholeCleaned) {
        raw_.resize(prefix_);
        raw_ += tail_;
        remainder = std::move(raw_);
    } else {
        std::string line;
        line.reserve(searchFrom + cut);
        line.append(raw_, 0, std::min(prefix_, searchFrom));
        if (searchFrom > prefix_) line.append(tail_, 0, searchFrom - prefix_);
        line.append(region.substr(0, cut));
        AddLine(line);
        std::size_t done = cut;
        while ((cut = finder.Next(done)) != std::string::npos) {
            AddLine(region.substr(done, cut - done));
            done = cut;
        }
        remainder = std::string(region.substr(done));
    }
    if (remainder.size() > kLineLimit && remainder.back() == '>') {
        const char before = remainder[remainder.size() - 2];
        if (before != 'L' && before != 'A') {
            AddLine(remainder);
            remainder.clear();
        }
    }
    ResetBuffer(std::move(remainder), wholeCleaned);
}

void LineOutput::AddLine(std::string_view line) {
    if (line.find("http://") == std::string_view::npos) {
        lines_.append(line);
    } else {
        lines_.append(ConvertLinks(line));
    }
    lines_.append("\r\n");
}

void LineOutput::ResetBuffer(std::string remainder, bool wholeCleaned) {
    if (engine_ == Engine::kTags) {
        // The buffer becomes cleaned text: the tags the passes deleted are no
        // longer in it.
        if (remainder.empty()) {
            tagRun_->Close();
        } else if (wholeCleaned) {
            tagRun_->KeepSurvivorsOnly();
        } else {
            tagRun_->Restart(TrailingTags(remainder));
        }
    }
    // A long remainder keeps the characters noted so far (a superset), so
    // that a long paragraph is not scanned again on every emit.
    constexpr std::size_t kRescanLimit = 256;
    if (!rules_.Confluent() && remainder.size() <= kRescanLimit) {
        chars_.reset();
        NoteChars(remainder);
    }
    raw_ = std::move(remainder);
    prefix_ = raw_.size();
    cleanLen_ = raw_.size();
    tail_.clear();
}

std::string LineOutput::Finish() {
    chars_.reset();
    if (tagRun_) tagRun_->Close();
    lines_.append(raw_);
    lines_.append("\r\n");
    raw_.clear();
    prefix_ = cleanLen_ = 0;
    tail_.clear();
    return std::move(lines_);
}

}  // namespace dovrel::r2h
