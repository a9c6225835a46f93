// The words of a paragraph the spell checker looks at: runs of letters with
// apostrophes inside them, leaving out words with digits and whole web and
// mail addresses.
#pragma once

#include <QString>
#include <vector>

namespace dovrel {

struct WordSpan {
    int start = 0;
    int length = 0;
    bool operator==(const WordSpan&) const = default;
};

std::vector<WordSpan> FindWords(const QString& text);

// The word as the dictionaries spell it: a typographic apostrophe becomes
// the plain one.
QString DictionaryForm(const QString& word);

}  // namespace dovrel
