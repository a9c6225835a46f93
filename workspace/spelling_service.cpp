/*
 * Holds the spelling state the editor's checks go through: dictionaries scanned on first use and
 * sorted by shown language name, the open Spellers per code with a cache of verdicts per word, the
 * personal word list, the words ignored for the session, and each diary's choice read lazily from
 * a text map file. IsCorrect and Suggest only consult a dictionary after Open was called for its
 * code; before that, every word counts as correct and no suggestions come back. AddWord and Ignore
 * clear every cache so that later checks see the change.
 */
#include "workspace/spelling_service.h"

#include <QDir>
#include <algorithm>

#include "platform/file_system.h"
#include "platform/text_map_file.h"
#include "workspace/spell_words.h"
#include "workspace/workspace_host.h"

namespace dovrel {

SpellingService::SpellingService(std::vector<std::string> folders, const QString& personalWordsPath,
                                 const QString& choicesPath)
    : folders_(std::move(folders)),
      personal_(PathBytes(personalWordsPath)),
      choicesPath_(choicesPath) {}

SpellingService::~SpellingService() = default;

SpellingService& SpellingService::ForUser() {
    // A function-local static, built on the first call and shared by every later caller.
    static SpellingService service(spelling::SystemDictionaryFolders(),
                                   QDir(ConfigFolder()).filePath(QString::fromLatin1(kPersonalWordsFile)),
                                   QDir(ConfigFolder()).filePath(QString::fromLatin1(kSpellingChoicesFile)));
    return service;
}

SpellingService& WorkspaceHost::Spelling() { return SpellingService::ForUser(); }

const std::vector<spelling::Dictionary>& SpellingService::Dictionaries() {
    if (!dictionaries_) {
        dictionaries_ = std::make_unique<std::vector<spelling::Dictionary>>(spelling::FindDictionaries(folders_));
        // In the order the language chooser shows them.
        std::stable_sort(dictionaries_->begin(), dictionaries_->end(), [](const auto& a, const auto& b) {
            return LanguageName(QString::fromStdString(a.code))
                       .localeAwareCompare(LanguageName(QString::fromStdString(b.code))) < 0;
        });
    }
    return *dictionaries_;
}

bool SpellingService::HasDictionary(const QString& code) {
    const std::string name = code.toStdString();
    const auto& all = Dictionaries();
    return std::any_of(all.begin(), all.end(), [&](const spelling::Dictionary& d) { return d.code == name; });
}

QString SpellingService::LanguageName(const QString& code) {
    const QLocale locale(code);
    // QLocale falls back to "C" for codes it does not know.
    if (locale.language() == QLocale::C || !code.startsWith(QLocale::languageToCode(locale.language()))) {
        return code;
    }
    QString name = QLocale::languageToString(locale.language());
    // Only a code with a territory part gets it: "en_US" becomes "English (United States)", while
    // "de" stays "German".
    if (code.contains(u'_') || code.contains(u'-')) {
        name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    }
    return name;
}

QString SpellingService::DefaultCode(const QLocale& locale) {
    const auto& all = Dictionaries();
    if (all.empty()) return {};
    const QString wanted = locale.name();
    // For a "de_AT" locale, first an exact "de_AT" dictionary, then the first "de" one in sorted
    // order, then the first of all.
    if (HasDictionary(wanted)) return wanted;
    const QString language = wanted.section(u'_', 0, 0);
    for (const auto& dictionary : all) {
        const QString code = QString::fromStdString(dictionary.code);
        if (code.section(u'_', 0, 0) == language) return code;
    }
    return QString::fromStdString(all.front().code);
}

SpellingService::Choice SpellingService::ChoiceFor(const QString& diaryPath, const QLocale& locale) {
    Choice choice{true, DefaultCode(locale)};
    // A stored text such as "off de_DE" is split at its first space; anything but "off" counts as
    // on, and a code that is no longer installed leaves the default in place.
    if (const auto stored = Choices().constFind(diaryPath); stored != Choices().constEnd()) {
        const QString on = stored->section(u' ', 0, 0);
        const QString code = stored->section(u' ', 1);
        choice.on = on != QLatin1String("off");
        if (!code.isEmpty() && HasDictionary(code)) choice.code = code;
    }
    // With no dictionary at all, checking cannot be on.
    if (choice.code.isEmpty()) choice.on = false;
    return choice;
}

bool SpellingService::Keep(const QString& diaryPath, const Choice& choice) {
    if (diaryPath.isEmpty()) return false;
    const QString text = (choice.on ? QStringLiteral("on ") : QStringLiteral("off ")) + choice.code;
    // A copy is changed, and the cache takes it only after the file was written, so the cache
    // never holds a choice the file lacks.
    QHash<QString, QString> choices = Choices();
    choices.insert(diaryPath, text);
    if (!WriteTextMap(choicesPath_, choices)) return false;
    choices_ = std::move(choices);
    return true;
}

const QHash<QString, QString>& SpellingService::Choices() {
    // The file is read once; Keep keeps the cache in step afterwards.
    if (!choices_) choices_ = ReadTextMap(choicesPath_);
    return *choices_;
}

SpellingService::OpenDictionary* SpellingService::Find(const QString& code) {
    const auto it = open_.find(code);
    // Pointers into a std::map stay valid when other codes are opened later.
    return it == open_.end() ? nullptr : &it->second;
}

void SpellingService::Open(const QString& code) {
    if (Find(code) != nullptr) return;
    const std::string name = code.toStdString();
    for (const auto& dictionary : Dictionaries()) {
        if (dictionary.code == name) {
            open_[code].speller = std::make_unique<spelling::Speller>(dictionary);
            return;
        }
    }
    throw std::runtime_error(QStringLiteral("No spelling dictionary for %1 is installed.").arg(code).toStdString());
}

bool SpellingService::IsCorrect(const QString& code, const QString& word) {
    OpenDictionary* open = Find(code);
    // Without an open dictionary every word passes, so nothing gets marked.
    if (open == nullptr) return true;
    const auto known = open->checked.constFind(word);
    // The cache is keyed by the word as written, so "don’t" and "don't" are cached apart, though
    // both are checked in dictionary form.
    if (known != open->checked.constEnd()) return *known;
    const QString form = DictionaryForm(word);
    const std::string utf8 = form.toStdString();
    // A word of the personal list may also start a sentence.
    QString lowered = form;
    if (!lowered.isEmpty()) lowered[0] = lowered[0].toLower();
    // The ignored set and the personal list are asked first; the speller only runs when neither
    // holds the word or its lowered form.
    const bool correct = ignored_.contains(form) || ignored_.contains(lowered) || personal_.Contains(utf8) ||
                         personal_.Contains(lowered.toStdString()) || open->speller->Check(utf8);
    open->checked.insert(word, correct);
    return correct;
}

QStringList SpellingService::Suggest(const QString& code, const QString& word) {
    QStringList suggestions;
    if (OpenDictionary* open = Find(code)) {
        for (const std::string& suggestion :
             open->speller->Suggest(DictionaryForm(word).toStdString(), kMaxSuggestions)) {
            suggestions.append(QString::fromStdString(suggestion));
        }
    }
    return suggestions;
}

void SpellingService::AddWord(const QString& word) {
    const QString form = DictionaryForm(word);
    personal_.Add(form.toStdString());
    // Cached false verdicts would otherwise keep the new word marked; if Add raises, the caches
    // stay as they were.
    for (auto& [code, open] : open_) open.checked.clear();
}

void SpellingService::Ignore(const QString& word) {
    // Stored in dictionary form so both apostrophes match; kept in memory only.
    ignored_.insert(DictionaryForm(word));
    for (auto& [code, open] : open_) open.checked.clear();
}

}  // namespace dovrel
