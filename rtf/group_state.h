// What a group of an RTF document carries from its parent, as every reader
// follows it: the destination its text goes to and the character format of
// that text. Plain C++, no Qt.
#pragma once

#include <compare>
#include <cstdint>

namespace dovrel::rtf {

enum class Destination {
    kBody,
    kSkip,
    kFontTable,
    kColourTable,
    kPicture,
    kListTable,
    kList,
    kListLevel,
    kListOverrideTable,
    kListOverride,
    kOldList,       // {\*\pn ...}
    kCapture,       // text kept for a word around it: a footnote, a list's marker
    kPictureProps,  // {\*\picprop}: the shape's name and value pairs
};

// The character format a run of text starts with; text of one format is
// one run.
struct CharacterState {
    int font = -1;
    int halfPoints = 24;
    int foreground = 0;
    int background = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    std::int8_t vertical = 0;  // 1 superscript, -1 subscript
    int footnote = 0;          // a footnote's mark: the note's number

    bool operator==(const CharacterState&) const = default;
    auto operator<=>(const CharacterState&) const = default;
};

}  // namespace dovrel::rtf
