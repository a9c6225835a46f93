/*
 * Tests the settings layer against a real settings store and profile file in a temporary folder.
 * It covers typed values read and written by name, the errors that end the program, the
 * recent-diary list kept in the store, the calendar choice, the last diary kept in the profile,
 * and case-blind lookup of data folders. Each fixture test starts from a store holding the program
 * key, with an integer FirstRun and a text Path, and an empty recent key.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/file_system.h"
#include "platform/profile_file.h"
#include "platform/program_settings.h"
#include "platform/settings_store.h"

namespace dovrel {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // SetValue only writes into a key that already exists, so both keys are created before any
    // value is set.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(store_.CreateKey(kProgramKey));
        ASSERT_TRUE(store_.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(0)));
        ASSERT_TRUE(store_.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(QStringLiteral("/data"))));
        ASSERT_TRUE(store_.CreateKey(kRecentKey));
    }

    // Reads the recent key straight from the store as "name=text" lines in stored order, so the
    // test checks what ProgramSettings wrote rather than what it reads back.
    QStringList StoredRecent() const {
        QStringList names;
        const auto values = store_.Values(kRecentKey);
        for (const auto& [name, value] : *values) {
            names.append(name + u'=' + value.text);
        }
        return names;
    }

    // dir_ must stay declared first: store_ and profile_ take their file paths from it during
    // construction, and settings_ needs both of them.
    QTemporaryDir dir_;
    SettingsStore store_{dir_.filePath(QStringLiteral("settings.json"))};
    ProfileFile profile_{dir_.filePath(QStringLiteral("Dovrel.ini"))};
    ProgramSettings settings_{store_, profile_};
};

TEST_F(SettingsTest, StoreKeepsTypesAndOrder) {
    // Setting names match without regard to case, so "firstrun" reads the FirstRun value.
    EXPECT_EQ(settings_.iGetSetting(QStringLiteral("firstrun")), 0);
    EXPECT_EQ(settings_.sGetSetting(QStringLiteral("Path")), QStringLiteral("/data"));
    settings_.iSetSetting(QStringLiteral("FirstRun"), 1);
    const auto values = store_.Values(kProgramKey);
    ASSERT_TRUE(values);
    // Setting an existing name keeps the count at two, and the untouched text value keeps its
    // type.
    ASSERT_EQ(values->size(), 2u);
    EXPECT_EQ(values->at(0).first, QStringLiteral("FirstRun"));  // replaced in place
    EXPECT_EQ(values->at(0).second.integer, 1);
    EXPECT_EQ(values->at(1).second.type, StoreValue::Type::Text);
}

TEST_F(SettingsTest, UnreadableSettingsAreFatal) {
    // A text where an integer belongs, a missing value, an integer where text
    // belongs.
    store_.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Text(QStringLiteral("0")));
    // A mismatched type or a missing integer throws FatalSettingsError, but a missing text reads
    // as an empty string.
    EXPECT_THROW(settings_.iGetSetting(QStringLiteral("FirstRun")), FatalSettingsError);
    EXPECT_THROW(settings_.iGetSetting(QStringLiteral("Missing")), FatalSettingsError);
    store_.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Integer(3));
    EXPECT_THROW(settings_.sGetSetting(QStringLiteral("Path")), FatalSettingsError);
    EXPECT_EQ(settings_.sGetSetting(QStringLiteral("Missing")), QString());
    try {
        settings_.iGetSetting(QStringLiteral("FirstRun"));
    } catch (const FatalSettingsError& error) {
        // The message is fixed text, with a CR LF before the second sentence.
        EXPECT_STREQ(error.what(),
                     "Fatal error. Registry data corrupt or not present. \r\nThis application will now terminate.");
    }
}

TEST_F(SettingsTest, MissingOrDamagedStoreReadsAsMissingKey) {
    // Overwriting the store file with text that is not JSON makes every key read as absent.
    QFile file(store_.FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    EXPECT_FALSE(store_.KeyExists(kProgramKey));
    EXPECT_THROW(settings_.iGetSetting(QStringLiteral("FirstRun")), FatalSettingsError);
    // Reading the recent list without its key gives an empty list rather than an error.
    EXPECT_TRUE(settings_.ListRecent().isEmpty());
    // Writing never creates the key.
    EXPECT_FALSE(store_.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(1)));
    try {
        // iSetSetting reports the failed write as a runtime_error that names the setting.
        settings_.iSetSetting(QStringLiteral("FirstRun"), 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for 'FirstRun'");
    }
}

TEST_F(SettingsTest, RecentListOrderReplacementAndLimit) {
    // Items have the form "title\path". Each call moves its item to the top, and the stored value
    // names are numbered from 1 with the newest first.
    settings_.TopRecentList(QStringLiteral("A\\/d/a.brd"));
    settings_.TopRecentList(QStringLiteral("B\\/d/b.brd"));
    settings_.TopRecentList(QStringLiteral("C\\/d/c.brd"));
    settings_.TopRecentList(QStringLiteral("B\\/d/b.brd"));
    // Pushing B a second time removes its old entry, leaving three entries instead of four.
    EXPECT_EQ(StoredRecent(), (QStringList{"1=B\\/d/b.brd", "2=C\\/d/c.brd", "3=A\\/d/a.brd"}));

    // Equal in capitals: the new letters replace the old item.
    settings_.TopRecentList(QStringLiteral("a\\/D/A.brd"));
    EXPECT_EQ(settings_.ListRecent(), (QStringList{"a\\/D/A.brd", "B\\/d/b.brd", "C\\/d/c.brd"}));
    // Only a to z fold: accented letters stay different.
    settings_.TopRecentList(QStringLiteral("\u00E9\\/\u00E9"));
    settings_.TopRecentList(QStringLiteral("\u00C9\\/\u00C9"));
    // Both accented titles are kept, with the later one on top.
    EXPECT_EQ(settings_.ListRecent().mid(0, 2), (QStringList{"\u00C9\\/\u00C9", "\u00E9\\/\u00E9"}));
    // One line per file: a new title (an encrypted diary's file name, say)
    // replaces the old one, which is not left behind in the file.
    settings_.TopRecentList(QStringLiteral("c\\/d/c.brd"));
    EXPECT_EQ(settings_.ListRecent(),
              (QStringList{"c\\/d/c.brd", "\u00C9\\/\u00C9", "\u00E9\\/\u00E9", "a\\/D/A.brd", "B\\/d/b.brd"}));
    // The old capitalised entry is gone from the stored values, not just from the list read back.
    EXPECT_EQ(StoredRecent().filter(QStringLiteral("C\\/d/c.brd")), QStringList());

    // The list holds at most five entries and drops the oldest. Five entries exist before this
    // loop, so six pushes drop all of them and N0 as well.
    for (int i = 0; i < 6; ++i) {
        settings_.TopRecentList(QStringLiteral("N%1\\/n%1").arg(i));
    }
    EXPECT_EQ(settings_.ListRecent(), (QStringList{"N5\\/n5", "N4\\/n4", "N3\\/n3", "N2\\/n2", "N1\\/n1"}));
}

TEST_F(SettingsTest, RecentListErrors) {
    // A recent entry stored as an integer makes ListRecent throw a runtime_error naming that
    // entry.
    store_.SetValue(kRecentKey, QStringLiteral("1"), StoreValue::Integer(7));
    try {
        settings_.ListRecent();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for '1'");
    }

    // This second store has the program key but no recent key. Reading the list gives nothing, and
    // writing fails on the first numbered entry.
    SettingsStore bare(dir_.filePath(QStringLiteral("bare.json")));
    bare.CreateKey(kProgramKey);
    ProgramSettings withoutRecent(bare, profile_);
    EXPECT_TRUE(withoutRecent.ListRecent().isEmpty());
    try {
        withoutRecent.TopRecentList(QStringLiteral("T\\/p"));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for '1'");
    }
}

TEST_F(SettingsTest, CalendarChoiceIsKeptAndNeverFatal) {
    // With no Calendar value stored, the calendar reads as hidden.
    EXPECT_FALSE(settings_.CalendarShown());  // not stored yet
    settings_.SetCalendarShown(true);
    // A fresh ProgramSettings on the same store reads the choice back, so it is kept in the store
    // and not only in memory.
    EXPECT_TRUE(ProgramSettings(store_, profile_).CalendarShown());
    settings_.SetCalendarShown(false);
    EXPECT_FALSE(settings_.CalendarShown());
    // A value of another type reads as hidden rather than ending the program.
    store_.SetValue(kProgramKey, QStringLiteral("Calendar"), StoreValue::Text(QStringLiteral("1")));
    EXPECT_FALSE(settings_.CalendarShown());
    // Without the program's key the choice is simply not kept.
    SettingsStore empty(dir_.filePath(QStringLiteral("other.json")));
    ProgramSettings withoutKey(empty, profile_);
    // Unlike iSetSetting, SetCalendarShown does not throw when the key is missing.
    withoutKey.SetCalendarShown(true);
    EXPECT_FALSE(withoutKey.CalendarShown());
}

TEST(RecentItem, SplitsAtTheFirstBackslash) {
    struct Case {
        const char* item;
        const char* name;
        const char* path;
    };
    // The item is split at the first backslash only. A later backslash stays in the path, and an
    // item with no backslash has an empty name.
    for (const Case c : {Case{"Title\\/home/a.brd", "Title", "/home/a.brd"}, Case{"/no/title", "", "/no/title"},
                         Case{"Odd\\Title\\/x.brd", "Odd", "Title\\/x.brd"}}) {
        const RecentItem item = RecentItem::Parse(QString::fromUtf8(c.item));
        EXPECT_EQ(item.name, QString::fromUtf8(c.name));
        EXPECT_EQ(item.path, QString::fromUtf8(c.path));
    }
}

TEST_F(SettingsTest, ProfileKeepsTheLastDiary) {
    // With nothing stored, the last diary reads as the text "NULL", not as an empty string.
    EXPECT_EQ(settings_.ReadLastDiary(), QStringLiteral("NULL"));
    // An " = " inside the value survives the profile's key=value lines, and the second write
    // replaces the first.
    settings_.WriteLastDiary(QStringLiteral("/d/one = two.brd"));
    settings_.WriteLastDiary(QStringLiteral("/d/three.brd"));
    EXPECT_EQ(settings_.ReadLastDiary(), QStringLiteral("/d/three.brd"));

    // Other sections and keys stay; names match without regard to case.
    profile_.WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("v"));
    // Writing section "config", key "SOURCE" changes what ReadLastDiary returns, so the last diary
    // lives in that entry, matched without regard to case.
    profile_.WriteString(QStringLiteral("config"), QStringLiteral("SOURCE"), QStringLiteral("/d/four.brd"));
    EXPECT_EQ(settings_.ReadLastDiary(), QStringLiteral("/d/four.brd"));
    EXPECT_EQ(profile_.ReadString(QStringLiteral("other"), QStringLiteral("key"), {}), QStringLiteral("v"));
    QFile file(profile_.FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps a single source= line, whatever case the key was written in.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("source="), Qt::CaseInsensitive), 1);

    // A value containing a line break cannot fit in a one-line profile entry, so the write throws.
    EXPECT_THROW(settings_.WriteLastDiary(QStringLiteral("/d/line\nbreak")), std::runtime_error);
}

TEST(FileSystem, FindsDataFoldersWithoutRegardToCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Templates/HTML")));
    // Backslashes count as separators, and each existing part of the path is returned in its
    // stored case.
    EXPECT_EQ(FindWithoutCase(dir.path(), QStringLiteral("templates\\html")),
              dir.filePath(QStringLiteral("Templates/HTML")));
    // A part that does not exist is kept as it was given, so the result still names a path that
    // can be created.
    EXPECT_EQ(FindWithoutCase(dir.path(), QStringLiteral("templates/image")),
              dir.filePath(QStringLiteral("Templates/image")));
    EXPECT_TRUE(DirectoryExists(dir.filePath(QStringLiteral("Templates"))));
    // A folder counts for DirectoryExists but not for FileExists.
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("Templates"))));
}

}  // namespace
}  // namespace dovrel
