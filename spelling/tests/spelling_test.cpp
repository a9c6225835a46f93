// The spelling core: finding dictionaries, checking and suggesting with a
// dictionary in UTF-8 and one in ISO 8859-1, the word rules and the personal
// word list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "spelling/dictionaries.h"
#include "spelling/personal_words.h"
#include "spelling/speller.h"
#include "spelling/word_rules.h"

namespace dovrel::spelling {
namespace {

namespace fs = std::filesystem;

// DOVREL_SPELLING_DATA is the folder holding xx_LATIN; kSystemFolder is the folder searched for
// the installed en_US and de_DE.
const std::string kData = DOVREL_SPELLING_DATA;
const std::string kSystemFolder = "/usr/share/hunspell";

// A fresh folder under the test's own work folder.
fs::path FreshFolder(const std::string& name) {
    // Deleted and made again on each call, so nothing left over from an earlier run affects the
    // test; the name keeps tests apart.
    const fs::path folder = fs::temp_directory_path() / ("spelling_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Binary mode writes the bytes exactly as given, so CR LF and a missing final line break are kept.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> Codes(const std::vector<Dictionary>& dictionaries) {
    std::vector<std::string> codes;
    for (const Dictionary& dictionary : dictionaries) codes.push_back(dictionary.code);
    return codes;
}

// The pointer points into the vector and is valid only while that vector lives unchanged; it is
// nullptr when the code is absent.
const Dictionary* Find(const std::vector<Dictionary>& dictionaries, const std::string& code) {
    const auto it = std::find_if(dictionaries.begin(), dictionaries.end(),
                                 [&](const Dictionary& dictionary) { return dictionary.code == code; });
    return it == dictionaries.end() ? nullptr : &*it;
}

// it_IT has no .aff, hyph_fr_FR is a hyphenation file, and nl_NL.dic is a folder, so none of these
// three counts. fr_FR appears in both folders and must come from first.
TEST(DictionariesTest, PairsOfFilesFirstFolderWins) {
    const fs::path first = FreshFolder("first");
    const fs::path second = FreshFolder("second");
    WriteFile(first / "fr_FR.aff", "SET UTF-8\n");
    WriteFile(first / "fr_FR.dic", "0\n");
    WriteFile(first / "it_IT.dic", "0\n");  // no .aff beside it
    WriteFile(first / "hyph_fr_FR.dic", "UTF-8\n");
    WriteFile(first / "hyph_fr_FR.aff", "\n");
    WriteFile(second / "fr_FR.aff", "SET UTF-8\n");
    WriteFile(second / "fr_FR.dic", "0\n");
    WriteFile(second / "de_AT.aff", "SET UTF-8\n");
    WriteFile(second / "de_AT.dic", "0\n");
    fs::create_directories(second / "nl_NL.dic");  // a folder, not a file

    // The missing folder sits between the two real ones to show that it does not stop the search.
    const auto found = FindDictionaries({first.string(), (first / "missing").string(), second.string()});
    EXPECT_EQ(Codes(found), (std::vector<std::string>{"de_AT", "fr_FR"}));
    EXPECT_EQ(Find(found, "fr_FR")->dicPath, (first / "fr_FR.dic").string());
    EXPECT_EQ(Find(found, "fr_FR")->affPath, (first / "fr_FR.aff").string());

    EXPECT_TRUE(FindDictionaries({}).empty());
    EXPECT_TRUE(FindDictionaries({(first / "missing").string()}).empty());
}

TEST(DictionariesTest, SystemFoldersFollowTheEnvironment) {
    setenv("DICPATH", "/opt/a:/opt/b", 1);
    setenv("XDG_DATA_HOME", "/home/x/data", 1);
    const std::vector<std::string> folders = SystemDictionaryFolders();
    unsetenv("DICPATH");
    // Guards the indexing below. DICPATH gives entries 0 and 1, XDG_DATA_HOME gives entry 2, and
    // the system folders follow.
    ASSERT_GE(folders.size(), 4u);
    EXPECT_EQ(folders[0], "/opt/a");
    EXPECT_EQ(folders[1], "/opt/b");
    EXPECT_EQ(folders[2], "/home/x/data/hunspell");
    EXPECT_NE(std::find(folders.begin(), folders.end(), kSystemFolder), folders.end());
}

struct WordCase {
    const char* dictionary;
    const char* folder;  // nullptr: the installed dictionaries
    std::vector<const char*> correct;
    std::vector<const char*> misspelt;
    // A misspelt word and a suggestion that must be among the first seven.
    std::vector<std::pair<const char*, const char*>> suggestions;
};

// The words of each dictionary: a table rather than a test per language.
TEST(SpellerTest, WordsPerDictionary) {
    // xx_LATIN comes with the tests and is written in ISO 8859-1; en_US and de_DE are the
    // installed dictionaries, if present.
    const std::vector<WordCase> cases = {
        {"xx_LATIN",
         DOVREL_SPELLING_DATA,
         {"café", "garçon", "naïve", "Straße", "über", "Café"},
         // "cafč": č is not in ISO 8859-1; the word is converted and marked,
         // never passed over.
         {"cafe", "garcon", "cafč", "Strasse", "überr"},
         {{"cafe", "café"}, {"garcon", "garçon"}, {"cafč", "café"}, {"tete", "tête"}}},
        {"en_US",
         nullptr,
         {"receive", "Tuesday", "don't", "diary", "color"},
         {"recieve", "teh", "diarry", "colr"},
         {{"recieve", "receive"}, {"teh", "the"}, {"diarry", "diary"}, {"wrting", "writing"}}},
        {"de_DE",
         nullptr,
         {"Straße", "Tagebuch", "schön", "Fahrrad"},
         {"Fahrad", "Tagebuhc", "schoen"},
         {{"Fahrad", "Fahrrad"}, {"Tagebuhc", "Tagebuch"}, {"schoen", "schön"}}},
    };
    for (const WordCase& wordCase : cases) {
        SCOPED_TRACE(wordCase.dictionary);
        const std::string folder = wordCase.folder ? wordCase.folder : kSystemFolder;
        const auto found = FindDictionaries({folder});
        const Dictionary* dictionary = Find(found, wordCase.dictionary);
        // A missing test dictionary fails the test; a missing installed dictionary is reported and
        // skipped, so the test passes on machines without it.
        if (dictionary == nullptr) {
            ASSERT_EQ(wordCase.folder, nullptr) << "the test dictionary is missing";
            std::printf("skipped: %s is not installed\n", wordCase.dictionary);
            continue;
        }
        const Speller speller(*dictionary);
        for (const char* word : wordCase.correct) EXPECT_TRUE(speller.Check(word)) << word;
        for (const char* word : wordCase.misspelt) EXPECT_FALSE(speller.Check(word)) << word;
        for (const auto& [word, expected] : wordCase.suggestions) {
            // The limit of 7 matches the "first seven" rule of WordCase.suggestions.
            const std::vector<std::string> suggestions = speller.Suggest(word, 7);
            EXPECT_LE(suggestions.size(), 7u);
            EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), expected), suggestions.end())
                << word << " should suggest " << expected;
        }
    }
}

TEST(SpellerTest, LatinDictionaryTalksUtf8) {
    const auto found = FindDictionaries({kData});
    Speller speller(*Find(found, "xx_LATIN"));
    // Encoding reports Hunspell's name for the code page, not the "ISO-8859-1" that IconvName
    // builds for iconv.
    EXPECT_EQ(speller.Encoding(), "ISO8859-1");
    // Suggestions come back as UTF-8, not as the dictionary's bytes.
    const auto suggestions = speller.Suggest("naive", 7);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front(), "naïve");
    // Bytes that are not UTF-8 are a misspelt word, not a crash.
    EXPECT_FALSE(speller.Check("caf\xE9"));
    EXPECT_NO_THROW(speller.Suggest("caf\xE9", 7));
    EXPECT_TRUE(speller.Check(""));
    EXPECT_TRUE(speller.Suggest("cafe", 0).empty());

    // Add lasts only for this Speller; it does not touch a personal word list.
    speller.Add("Dovrel");
    EXPECT_TRUE(speller.Check("Dovrel"));
    // The exact conversion fails on č, so Add drops the word and Check still refuses it.
    speller.Add("Brëllinč");  // č cannot be held: nothing is added
    EXPECT_FALSE(speller.Check("Brëllinč"));
}

TEST(SpellerTest, MissingOrBrokenFilesAreReported) {
    const fs::path folder = FreshFolder("broken");
    // Neither file exists, and the .aff file is checked first, so the message names zz_ZZ.aff.
    const Dictionary missing{"zz_ZZ", (folder / "zz_ZZ.aff").string(), (folder / "zz_ZZ.dic").string()};
    try {
        Speller speller(missing);
        FAIL() << "a missing dictionary opened";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("zz_ZZ.aff"), std::string::npos) << error.what();
    }
    // Both files can now be read, so the throw comes from the dictionary's unknown code page when
    // the converters are built.
    WriteFile(folder / "zz_ZZ.aff", "SET NO-SUCH-CODE-PAGE\n");
    WriteFile(folder / "zz_ZZ.dic", "1\nword\n");
    EXPECT_THROW(Speller{missing}, std::runtime_error);
}

TEST(WordRulesTest, DigitsAndAddresses) {
    for (const char* word : {"3rd", "A4", "mp3", "1999"}) EXPECT_TRUE(HasDigit(word)) << word;
    for (const char* word : {"third", "", "über"}) EXPECT_FALSE(HasDigit(word)) << word;

    for (const char* token : {"https://example.org/a?b=c", "HTTP://EXAMPLE.ORG", "ftp://host", "www.example.org",
                              "WWW.Example.org,", "mailto:anna", "anna@example.org", "anna.berg@mail.example.co.uk.",
                              "(https://example.org)", "<anna@example.org>"}) {
        EXPECT_TRUE(IsAddress(token)) << token;
    }
    // Cases that must not count: a host without a dot ("anna@home"), an empty part before "@" or
    // before "://", abbreviations such as "e.g.", and bare punctuation.
    for (const char* token : {"hello", "@home", "anna@", "anna@home", "a@b.", "://x", "e.g.", "end.Next", "(", ""}) {
        EXPECT_FALSE(IsAddress(token)) << token;
    }
}

TEST(PersonalWordsTest, AddedWordsLastAndAreWrittenOnce) {
    const fs::path folder = FreshFolder("personal");
    const std::string path = (folder / "config" / "words.txt").string();
    {
        PersonalWords words(path);
        EXPECT_FALSE(words.Contains("Brellin"));
        words.Add("Brellin");
        words.Add("Ørsted");
        // A repeated word and an empty word must both leave the file unchanged.
        words.Add("Brellin");
        words.Add("");
        EXPECT_TRUE(words.Contains("Brellin"));
    }
    // The object is gone by now, but each Add has already written its word, so the file holds each
    // word once and in order.
    EXPECT_EQ(ReadFile(path), "Brellin\nØrsted\n");
    // Read again, as after a restart; a last line without its break and
    // lines ending in CR LF are read as written.
    WriteFile(path, "Brellin\r\nØrsted\nMikkel");
    PersonalWords again(path);
    for (const char* word : {"Brellin", "Ørsted", "Mikkel"}) EXPECT_TRUE(again.Contains(word)) << word;
    // Contains compares exactly, so a word differing only in case is not found.
    EXPECT_FALSE(again.Contains("brellin"));
    again.Add("Tove");
    // Add first supplies the missing break after "Mikkel"; the CR LF on the first line stays as it
    // was.
    EXPECT_EQ(ReadFile(path), "Brellin\r\nØrsted\nMikkel\nTove\n");
    // The word is refused before the file is opened, so nothing is written.
    EXPECT_THROW(again.Add("two\nlines"), std::runtime_error);
}

TEST(PersonalWordsTest, UnwritableFileIsReported) {
    const fs::path folder = FreshFolder("unwritable");
    // A folder where the file should be: it can be neither read nor written.
    fs::create_directories(folder / "words.txt");
    PersonalWords words((folder / "words.txt").string());
    EXPECT_THROW(words.Add("Brellin"), std::runtime_error);
    EXPECT_FALSE(words.Contains("Brellin"));
}

}  // namespace
}  // namespace dovrel::spelling
