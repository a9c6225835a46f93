/*
 * Parses template text once into an ordered list of pieces, each either a range of the stored text
 * or an index into the parsed tags. Produce replays that list to build a page. The constructor
 * scans for "<#", reads a name, finds the closing ">" outside double quotes and splits the text
 * between into name/value pairs. Pieces store offsets rather than views into text_, so they stay
 * valid when the template is moved or copied.
 */
#include "export/site/page_template.h"

#include <cctype>

namespace dovrel::site {
namespace {

bool IsNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // ASCII only and independent of the C locale, unlike std::isalnum.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The position of the ">" that closes a tag whose parameters start at `from`,
// or npos when the tag is never closed.
std::size_t FindTagEnd(std::string_view text, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        // Quotes toggle, so in <#X a="1>2"> the first ">" is inside quotes and skipped.
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == '>' && !quoted) return i;
    }
    return std::string_view::npos;
}

// Splits blank-separated items into name/value pairs, e.g. ` a="x y" b` gives {a, "x y"} and {b,
// ""}. A name without "=" gets an empty value.
std::vector<std::pair<std::string, std::string>> ParseParams(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> params;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        std::string name;
        while (i < text.size() && !IsBlank(text[i]) && text[i] != '=') name += text[i++];
        std::string value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            if (i < text.size() && text[i] == '"') {
                const std::size_t close = text.find('"', i + 1);
                const std::size_t end = close == std::string_view::npos ? text.size() : close;
                value.assign(text.substr(i + 1, end - i - 1));
                // Steps past the closing quote; an unclosed quote takes the rest of the text as
                // the value.
                i = end == text.size() ? end : end + 1;
            } else {
                while (i < text.size() && !IsBlank(text[i])) value += text[i++];
            }
        }
        params.emplace_back(std::move(name), std::move(value));
    }
    return params;
}

}  // namespace

PageTemplate::PageTemplate(std::string source) : text_(std::move(source)) {
    const std::string_view text = text_;
    std::size_t plainStart = 0;
    std::size_t at = 0;
    while ((at = text.find("<#", at)) != std::string_view::npos) {
        std::size_t nameEnd = at + 2;
        while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
        // A bare "<#" with no name is not a tag, so FindTagEnd is not even tried.
        const std::size_t close = nameEnd > at + 2 ? FindTagEnd(text, nameEnd) : std::string_view::npos;
        if (close == std::string_view::npos) {
            // Only "<#" is skipped, so a later "<#" inside the rejected text is still found;
            // plainStart stays put, and the text joins the next plain piece.
            at += 2;
            continue;
        }
        // Flushes the plain text before the tag; empty ranges are not stored, e.g. for two
        // adjacent tags.
        if (at > plainStart) pieces_.push_back({plainStart, at - plainStart, -1});
        TemplateTag tag;
        tag.name.assign(text.substr(at + 2, nameEnd - at - 2));
        tag.upperName = tag.name;
        for (char& c : tag.upperName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The parameter text runs from the name's end to ">", e.g. <#IMG a=1> gives " a=1".
        tag.params = ParseParams(text.substr(nameEnd, close - nameEnd));
        // Tag pieces leave offset and length unused; the index is the position the tag is about to
        // take in tags_.
        pieces_.push_back({0, 0, static_cast<int>(tags_.size())});
        tags_.push_back(std::move(tag));
        at = close + 1;
        plainStart = at;
    }
    // Text after the last tag becomes the final plain piece.
    if (plainStart < text.size()) pieces_.push_back({plainStart, text.size() - plainStart, -1});
}

std::string PageTemplate::Produce(const TagHandler& handler) const {
    std::string page;
    page.reserve(text_.size() + 256);
    for (const Piece& piece : pieces_) {
        // A negative index marks a text piece.
        if (piece.tag < 0) page.append(text_, piece.offset, piece.length);
        else handler(tags_[static_cast<std::size_t>(piece.tag)], page);
    }
    return page;
}

std::vector<const TemplateTag*> PageTemplate::Tags() const {
    std::vector<const TemplateTag*> tags;
    // The pointers refer into tags_, which only the constructor fills, so they stay valid as long
    // as the template itself.
    for (const TemplateTag& tag : tags_) tags.push_back(&tag);
    return tags;
}

}  // namespace dovrel::site
