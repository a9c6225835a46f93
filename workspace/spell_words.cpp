/*
 * Splits a paragraph into tokens at blanks (spaces, object replacement characters, no-break
 * spaces), skips tokens that spelling::IsAddress accepts, and cuts each remaining token into runs
 * of letters, numbers and combining marks. Runs that spelling::HasDigit flags or that hold a QChar
 * digit are left out; the rest come back in text order as start and length in UTF-16 units.
 */
#include "workspace/spell_words.h"

#include <algorithm>

#include "spelling/word_rules.h"

namespace dovrel {

namespace {

bool IsApostrophe(QChar c) { return c == u'\'' || c == QChar(0x2019); }

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

bool IsBlank(QChar c) { return c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar::Nbsp; }

}  // namespace

std::vector<WordSpan> FindWords(const QString& text) {
    std::vector<WordSpan> words;
    const int size = static_cast<int>(text.size());
    int at = 0;
    while (at < size) {
        while (at < size && IsBlank(text[at])) ++at;
        int end = at;
        while (end < size && !IsBlank(text[end])) ++end;
        // Only blanks were left after the last token, so no further token exists.
        if (end == at) break;
        const QString token = text.mid(at, end - at);
        if (!spelling::IsAddress(token.toStdString())) {
            int word = at;
            while (word < end) {
                while (word < end && !IsWordChar(text[word])) ++word;
                int stop = word;
                // An apostrophe between two letters is part of the word.
                while (stop < end && (IsWordChar(text[stop]) || (IsApostrophe(text[stop]) && stop + 1 < end &&
                                                                 IsWordChar(text[stop + 1]) && stop > word))) {
                    ++stop;
                }
                if (stop > word) {
                    const QString candidate = text.mid(word, stop - word);
                    if (!spelling::HasDigit(candidate.toStdString()) &&
                        !std::any_of(candidate.begin(), candidate.end(), [](QChar c) { return c.isDigit(); })) {
                        words.push_back({word, stop - word});
                    }
                }
                // The character at stop is not a word character, so the skip loop above moves past
                // it and each pass advances.
                word = stop;
            }
        }
        at = end;
    }
    return words;
}

QString DictionaryForm(const QString& word) {
    QString form = word;
    form.replace(QChar(0x2019), u'\'');
    return form;
}

}  // namespace dovrel
