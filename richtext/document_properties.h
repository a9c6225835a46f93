// Properties the reader leaves on the editor's document for what Qt's own
// formats cannot hold; the writer reads them back.
#pragma once

#include <QTextFormat>

namespace dovrel::richtext {

// On a list: the number of its first item, when not 1.
constexpr int kListStartProperty = QTextFormat::UserProperty + 0x4c01;
// On a bullet list: the bullet's own character, when it is not one of the
// disc, circle and square Qt draws.
constexpr int kListBulletProperty = QTextFormat::UserProperty + 0x4c02;
// On the lists one long list is held as (Qt takes time in the square of a
// list's length to add to it): the same number on each, so the numbers of
// the next one go on from the last.
constexpr int kListChainProperty = QTextFormat::UserProperty + 0x4c03;
// On the list of a document's footnotes, which the reader puts after the
// text: true.
constexpr int kFootnoteListProperty = QTextFormat::UserProperty + 0x4c04;
// On a footnote's mark in the text: the number of its note, the item of
// the footnotes' list it stands for.
constexpr int kFootnoteMarkProperty = QTextFormat::UserProperty + 0x4c05;
// On a list whose numbers show those of the levels above it ("1.2."): the
// list level's text, its characters below 9 standing for the number of
// that level (0 the first).
constexpr int kListLevelTextProperty = QTextFormat::UserProperty + 0x4c06;

}  // namespace dovrel::richtext
