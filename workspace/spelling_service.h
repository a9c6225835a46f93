// Spell checking as the Text pages use it: the installed dictionaries by
// language name, the open dictionaries with the words already checked, the
// personal word list, the words ignored until the program ends, and each
// diary's choice of language and on/off, kept in the settings store.
#pragma once

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/program_settings.h"
#include "platform/settings_store.h"
#include "spelling/dictionaries.h"
#include "spelling/personal_words.h"
#include "spelling/speller.h"

namespace dovrel {

// The personal word list's file name in the configuration folder.
inline constexpr char kPersonalWordsFile[] = "words.dic";
inline constexpr int kMaxSuggestions = 7;

class SpellingService {
public:
    struct Choice {
        bool on = false;
        QString code;  // empty: no dictionary installed
        bool operator==(const Choice&) const = default;
    };

    SpellingService(std::vector<std::string> folders, const QString& personalWordsPath, const QString& settingsPath);
    ~SpellingService();

    // The dictionaries of the system's folders, the personal list and the
    // settings store in the configuration folder.
    static SpellingService& ForUser();

    // Scanned on first use; sorted by language name.
    const std::vector<spelling::Dictionary>& Dictionaries();
    bool HasDictionary(const QString& code);
    // "English (United States)"; the code itself when it names no language.
    static QString LanguageName(const QString& code);
    // The dictionary for the locale, else one for its language, else the
    // first; empty when none is installed.
    QString DefaultCode(const QLocale& locale);

    // The diary's stored choice (kSpellingKey: "on en_US", "off de_DE"); a diary without one, or whose dictionary
    // is gone, gets the default (on, when there is a dictionary).
    Choice ChoiceFor(const QString& diaryPath, const QLocale& locale);
    // False when the store cannot keep it (its key missing, the file not
    // writable).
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
    // Changes whenever a word was added or ignored.
    int Generation() const { return generation_; }

private:
    struct OpenDictionary {
        std::unique_ptr<spelling::Speller> speller;
        QHash<QString, bool> checked;
    };
    OpenDictionary* Find(const QString& code);

    std::vector<std::string> folders_;
    std::unique_ptr<std::vector<spelling::Dictionary>> dictionaries_;
    spelling::PersonalWords personal_;
    SettingsStore store_;
    std::map<QString, OpenDictionary> open_;
    QSet<QString> ignored_;
    int generation_ = 0;
};

}  // namespace dovrel
