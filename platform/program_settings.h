// The program's own state between runs: the settings values, the
// recent-diaries list (both in the settings store) and the last opened diary
// (in the private profile).
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "platform/profile_file.h"
#include "platform/settings_store.h"

namespace dovrel {

inline const QString kProgramKey = QStringLiteral("SOFTWARE\\Brellin International\\Dovrel");
inline const QString kRecentKey = QStringLiteral("SOFTWARE\\Brellin International\\Dovrel\\Recent");
inline constexpr int kRecentLimit = 5;
// Days of daily backups kept when the settings do not say.
inline constexpr int kDefaultBackupDays = 14;

// The sample diary, relative to the program data folder ("Path").
inline constexpr char kSampleDiary[] = "Samples/The Diary of Brellin.brd";

inline constexpr char kFatalSettingsMessage[] =
    "Fatal error. Registry data corrupt or not present. \r\nThis application will now terminate.";

// The program settings are missing or unreadable; the program cannot go on.
class FatalSettingsError : public std::runtime_error {
public:
    FatalSettingsError() : std::runtime_error(kFatalSettingsMessage) {}
};

// A recent-diaries item split into its parts: the text before the first
// backslash is the name, the rest the path.
struct RecentItem {
    QString name;
    QString path;
    static RecentItem Parse(const QString& item);
};

// Letters a to z in capitals; every other character as it is.
QString AsciiUpper(const QString& text);

class ProgramSettings {
public:
    ProgramSettings(SettingsStore& store, ProfileFile& profile);

    // Raise FatalSettingsError when the key or value is missing or not an
    // integer.
    int iGetSetting(const QString& name) const;
    // Raises std::runtime_error "Failed to set data for '<name>'".
    void iSetSetting(const QString& name, int value);
    // A missing key or value reads as the empty text; a value that is not
    // text raises FatalSettingsError.
    QString sGetSetting(const QString& name) const;

    // Whether the workspace shows its calendar: the integer value
    // "Calendar", 1 for shown. Missing or of another type reads as hidden.
    bool CalendarShown() const;
    // A view choice is not worth an error: a store that cannot be written
    // forgets it.
    void SetCalendarShown(bool shown);

    // How many days of daily backups are kept: the integer value
    // "BackupDays", 0 for none; missing or of another type reads as 14.
    int BackupDays() const;
    // Raises std::runtime_error "Failed to set data for 'BackupDays'".
    void SetBackupDays(int days);

    // The stored items, most recent first. A value that is not text raises
    // std::runtime_error "Invalid data type for '<name>'".
    // Minutes without input before an open diary's workspace locks: the
    // integer value "LockMinutes"; 0 (never) when missing or not a number.
    int LockMinutes() const;
    void SetLockMinutes(int minutes);

    QStringList ListRecent() const;
    // Puts the item first, drops stored items equal to it in capitals and
    // keeps at most five. Raises std::runtime_error "Failed to set data for
    // '<name>'" when the "Recent" key is missing or cannot be written.
    void TopRecentList(const QString& item);

    // The last diary given to LoadDiary, "NULL" when none.
    QString ReadLastDiary() const;
    // Raises std::runtime_error when the profile cannot be written.
    void WriteLastDiary(const QString& path);

    SettingsStore& Store() { return store_; }
    ProfileFile& Profile() { return profile_; }

private:
    SettingsStore& store_;
    ProfileFile& profile_;
};

}  // namespace dovrel
