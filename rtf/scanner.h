// The syntax of RTF, read once for every reader: groups and their depth
// limit, control words and their parameters, control symbols, "\'hh"
// escapes, "\*", binary data, the fallback characters after "\u", skipped
// groups and runs of plain text. What the words mean is the handler's.
// Plain C++, no Qt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rtf/keywords.h"

namespace dovrel::rtf {

// Deeper groups are read as part of the group at the limit, so hostile
// nesting costs no memory.
constexpr std::size_t kMaxGroupDepth = 512;

// What the current group does with its plain characters.
enum class GroupMode {
    kText,     // runs of bytes, handed over whole
    kHexData,  // a picture's hexadecimal digits, one character at a time
    kSkip,     // nothing: the rest of the group is passed over
};

constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// True when the bytes start with "{\rtf" after optional whitespace: the
// test every reader makes before reading a body as RTF.
constexpr bool LooksLikeRtf(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n' ||
                                 bytes[at] == '\f' || bytes[at] == '\v')) {
        ++at;
    }
    return bytes.substr(at).starts_with("{\\rtf");
}

// A document's outer group is the handler's second: the first stands for
// what is outside it. The handler keeps one entry a group and has:
//   GroupMode Mode()                  what plain characters in the group are
//   void OpenGroup(), CloseGroup()    push and pop its entry
//   void Word(name, hasParameter, parameter)
//   void Text(std::string_view)       a run of plain bytes
//   void Byte(char)                   "\'hh", "\\", "\{", "\}"
//   void Character(char32_t)          "\~", "\_"
//   void HexCharacter(char)           a character of a kHexData group
//   void Binary(std::string_view)     the data of "\binN"
//   void Finish()                     once, at the outer group's end or the
//                                     input's
template <class Handler>
class Scanner {
public:
    Scanner(std::string_view input, Handler& handler) : in_(input), handler_(handler) {}

    // Reads to the end of the outer group, or of the input (then closing
    // the groups left open, so what they hold is kept), or until Stop().
    void Run() {
        while (pos_ < in_.size() && !finished_) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                OpenGroup();
            } else if (c == '}') {
                ++pos_;
                CloseGroup();
            } else if (c == '\\') {
                ReadControl();
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ReadPlain(c);
            }
        }
        while (depth_ > 2 && !finished_) CloseGroup();
        Finish();
    }

    // Ends the reading without Finish(): the handler has given up.
    void Stop() { finished_ = true; }

    // The group opened last began with "\*": a destination the reader may
    // not know, to be skipped if so.
    bool DestinationMarked() const { return destinationMark_; }

    // "\ucN" and "\uN" in a group whose "\uc" is `fallback`: "\ucN" sets
    // it; "\uN" gives the UTF-16 unit it names (0 for none), and the
    // fallback characters after it are passed over, the way a reader that
    // does not know "\u" would show them instead.
    char16_t Unicode(Keyword::Kind kind, bool hasParameter, int parameter, int& fallback) {
        if (kind == Keyword::kUnicodeSkip) {
            fallback = std::clamp(parameter, 0, 16);
            return 0;
        }
        if (kind != Keyword::kUnicode || !hasParameter) return 0;  // not a character: no fallback follows
        pendingUnicodeSkip_ = fallback;
        const int unit = parameter < 0 ? parameter + 65536 : parameter;
        return unit > 0 && unit <= 0xFFFF ? static_cast<char16_t>(unit) : 0;
    }

private:
    void OpenGroup() {
        pendingUnicodeSkip_ = 0;
        if (depth_ >= kMaxGroupDepth) {
            ++overflowDepth_;
            return;
        }
        ++depth_;
        destinationMark_ = false;
        handler_.OpenGroup();
    }

    void CloseGroup() {
        pendingUnicodeSkip_ = 0;
        if (overflowDepth_ > 0) {
            --overflowDepth_;
            return;
        }
        if (depth_ <= 2) {
            Finish();  // the document's own group ends: what follows is not read
            return;
        }
        handler_.CloseGroup();
        --depth_;
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        handler_.Finish();
    }

    void ReadPlain(char c) {
        switch (handler_.Mode()) {
        case GroupMode::kHexData:
            ++pos_;
            handler_.HexCharacter(c);
            return;
        case GroupMode::kSkip: SkipRestOfGroup(); return;
        case GroupMode::kText: break;
        }
        // A run of plain bytes: the common case, taken in one step.
        std::size_t end = pos_ + 1;
        while (end < in_.size() && in_[end] != '\\' && in_[end] != '{' && in_[end] != '}' && in_[end] != '\r' &&
               in_[end] != '\n') {
            ++end;
        }
        const std::string_view run = in_.substr(pos_, end - pos_);
        pos_ = end;
        const std::size_t skipped = std::min<std::size_t>(run.size(), static_cast<std::size_t>(pendingUnicodeSkip_));
        pendingUnicodeSkip_ -= static_cast<int>(skipped);
        handler_.Text(run.substr(skipped));
    }

    // Passes over the rest of a group that is not read, counting braces and
    // honouring escapes and binary data.
    void SkipRestOfGroup() {
        int depth = 0;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '\\') {
                if (in_.compare(pos_, 4, "\\bin") == 0 && pos_ + 4 < in_.size() && IsDigit(in_[pos_ + 4])) {
                    pos_ += 4;
                    std::int64_t count = 0;
                    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
                        count = std::min<std::int64_t>(count * 10 + (in_[pos_] - '0'), 1LL << 40);
                        ++pos_;
                    }
                    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
                    pos_ += static_cast<std::size_t>(
                        std::min<std::int64_t>(count, static_cast<std::int64_t>(in_.size() - pos_)));
                    continue;
                }
                pos_ += 2;
                continue;
            }
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (depth == 0) return;  // the main loop closes the group
                --depth;
            }
            ++pos_;
        }
        pos_ = std::min(pos_, in_.size());
    }

    // A fallback character being skipped: true, and it is gone.
    bool SkipFallback() {
        if (pendingUnicodeSkip_ == 0) return false;
        --pendingUnicodeSkip_;
        return true;
    }

    void ReadControl() {
        ++pos_;  // the backslash
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (IsLetter(c)) {
            ReadWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            if (pos_ + 1 >= in_.size() || !IsHexDigit(in_[pos_]) || !IsHexDigit(in_[pos_ + 1])) {
                // A broken escape shows nothing; its one hexadecimal digit goes too.
                if (pos_ < in_.size() && IsHexDigit(in_[pos_])) ++pos_;
                return;
            }
            const char byte = static_cast<char>(HexValue(in_[pos_]) * 16 + HexValue(in_[pos_ + 1]));
            pos_ += 2;
            if (!SkipFallback()) handler_.Byte(byte);
            return;
        }
        if (SkipFallback()) return;
        switch (c) {
        case '*': destinationMark_ = true; return;
        case '\\':
        case '{':
        case '}': handler_.Byte(c); return;
        case '~': handler_.Character(0x00A0); return;
        case '_': handler_.Character(0x2011); return;
        case '\r':
        case '\n': handler_.Word("par", false, 0); return;
        default: return;  // \- optional hyphen, \: and others show nothing
        }
    }

    void ReadWord() {
        const std::size_t start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
        const std::string_view name = in_.substr(start, pos_ - start);
        bool hasParameter = false;
        bool negative = false;
        std::int64_t value = 0;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        const std::size_t digits = pos_;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            if (pos_ - digits < 10) value = value * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (pos_ > digits) hasParameter = true;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        value = std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX);
        const int parameter = static_cast<int>(value);
        if (name == "bin" && hasParameter) {
            // Binary data counts as one character for \uc skipping.
            SkipFallback();
            const std::size_t length =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(parameter, 0)), in_.size() - pos_);
            handler_.Binary(in_.substr(pos_, length));
            pos_ += length;
            return;
        }
        if (SkipFallback()) return;
        handler_.Word(name, hasParameter, parameter);
        destinationMark_ = false;
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    Handler& handler_;
    std::size_t depth_ = 1;  // the handler's entries: the one outside the document, then the groups
    int overflowDepth_ = 0;  // groups opened past kMaxGroupDepth
    bool finished_ = false;
    int pendingUnicodeSkip_ = 0;
    bool destinationMark_ = false;  // "\*" seen at the start of the group
};

}  // namespace dovrel::rtf
