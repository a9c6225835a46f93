// Spell checking as the Text pages use it: the installed dictionaries by
// language name, the open dictionaries with the words already checked, the
// personal word list, the words ignored until the program ends, and each
// diary's choice of language and on/off, kept in a file of the program's
// own in the configuration folder.
#pragma once

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spelling/dictionaries.h"
#include "spelling/personal_words.h"
#include "spelling/speller.h"

namespace dovrel {

// The personal word list's file name in the configuration folder.
inline constexpr char kPersonalWordsFile[] = "words.dic";
// The diaries' spelling choices, in the configuration folder.
inline constexpr char kSpellingChoicesFile[] = "spelling.json";
inline constexpr int kMaxSuggestions = 7;

class SpellingService {
public:
    struct Choice {
        bool on = false;
        QString code;  // empty: no dictionary installed
        bool operator==(const Choice&) const = default;
    };

    SpellingService(std::vector<std::string> folders, const QString& personalWordsPath, const QString& choicesPath);
    ~SpellingService();

    // The dictionaries of the system's folders, the personal list and the
    // choices file in the configuration folder.
    static SpellingService& ForUser();

    // Scanned on first use; sorted by language name.
    const std::vector<spelling::Dictionary>& Dictionaries();
    bool HasDictionary(const QString& code);
    // "English (United States)"; the code itself when it names no language.
    static QString LanguageName(const QString& code);
    // The dictionary for the locale, else one for its language, else the
    // first; empty when none is installed.
    QString DefaultCode(const QLocale& locale);

    // The diary's stored choice ("on en_US", "off de_DE" by the diary's
    // path); a diary without one, or whose dictionary is gone, gets the
    // default (on, when there is a dictionary).
    Choice ChoiceFor(const QString& diaryPath, const QLocale& locale);
    // False when the choices file cannot be written; the file is replaced
    // whole, so a failed write leaves the old one.
    bool Keep(const QString& diaryPath, const Choice& choice);

    // Opens the dictionary when it is not open yet. Raises
    // std::runtime_error when it cannot be read.
    void Open(const QString& code);
    // True for words of the dictionary (which must be open), of the
    // personal list and ignored ones.
    bool IsCorrect(const QString& code, const QString& word);
    QStringList Suggest(const QString& code, const QString& word);
    // Raises std::runtime_error when the list cannot be written.
    void AddWord(const QString& word);
    void Ignore(const QString& word);

private:
    struct OpenDictionary {
        std::unique_ptr<spelling::Speller> speller;
        QHash<QString, bool> checked;
    };
    OpenDictionary* Find(const QString& code);

    std::vector<std::string> folders_;
    std::unique_ptr<std::vector<spelling::Dictionary>> dictionaries_;
    spelling::PersonalWords personal_;
    // The stored choices, read from choicesPath_ on first use.
    const QHash<QString, QString>& Choices();
    QString choicesPath_;
    std::optional<QHash<QString, QString>> choices_;
    std::map<QString, OpenDictionary> open_;
    QSet<QString> ignored_;
};

}  // namespace dovrel
