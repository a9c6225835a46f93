/*
 * Gives typed access to the program's own values, held in the settings store and the profile.
 * Strict getters throw FatalSettingsError on a missing or wrongly typed value. The view, backup
 * and lock settings fall back to defaults. The recent-diaries list is stored as values named "1"
 * to "5" under the recent key. ListRecent reads that list in stored order and TopRecentList
 * rewrites it. The last opened diary goes through the profile's Config section instead.
 */
#include "platform/program_settings.h"

#include <string>

namespace dovrel {
namespace {

// Only builds the error for a failed store write; the callers throw it.
std::runtime_error SetFailure(const QString& name) {
    return std::runtime_error("Failed to set data for '" + name.toStdString() + "'");
}

}  // namespace

// Splits at the first backslash only: "Name\C:\dir\a.brd" gives name "Name" and path
// "C:\dir\a.brd". With no backslash, the whole item is the path and the name is empty.
RecentItem RecentItem::Parse(const QString& item) {
    const qsizetype slash = item.indexOf(u'\\');
    if (slash < 0) {
        return {QString(), item};
    }
    return {item.left(slash), item.mid(slash + 1)};
}

// Only the 26 ASCII letters change, so the result does not depend on locale rules: "café" gives
// "CAFé".
QString AsciiUpper(const QString& text) {
    QString upper = text;
    for (QChar& ch : upper) {
        if (ch >= u'a' && ch <= u'z') {
            ch = QChar(ch.unicode() - u'a' + u'A');
        }
    }
    return upper;
}

ProgramSettings::ProgramSettings(SettingsStore& store, ProfileFile& profile) : store_(store), profile_(profile) {}

int ProgramSettings::iGetSetting(const QString& name) const {
    const auto value = store_.Value(kProgramKey, name);
    // A number stored as text counts as the wrong type and is fatal, just like a missing value.
    if (!value || value->type != StoreValue::Type::Integer) {
        throw FatalSettingsError();
    }
    return value->integer;
}

void ProgramSettings::iSetSetting(const QString& name, int value) {
    if (!store_.SetValue(kProgramKey, name, StoreValue::Integer(value))) {
        throw SetFailure(name);
    }
}

QString ProgramSettings::sGetSetting(const QString& name) const {
    const auto value = store_.Value(kProgramKey, name);
    if (!value) {
        return {};
    }
    // Expandable text counts as text and is returned as stored, without expansion.
    if (!value->IsText()) {
        throw FatalSettingsError();
    }
    return value->text;
}

bool ProgramSettings::CalendarShown() const {
    const auto value = store_.Value(kProgramKey, QStringLiteral("Calendar"));
    return value && value->type == StoreValue::Type::Integer && value->integer == 1;
}

void ProgramSettings::SetCalendarShown(bool shown) {
    store_.SetValue(kProgramKey, QStringLiteral("Calendar"), StoreValue::Integer(shown ? 1 : 0));
}

int ProgramSettings::BackupDays() const {
    const auto value = store_.Value(kProgramKey, QStringLiteral("BackupDays"));
    // A negative stored value falls back to the default; 0 is kept and means no backups.
    if (!value || value->type != StoreValue::Type::Integer || value->integer < 0) return kDefaultBackupDays;
    return value->integer;
}

void ProgramSettings::SetBackupDays(int days) { iSetSetting(QStringLiteral("BackupDays"), days); }

int ProgramSettings::LockMinutes() const {
    const auto value = store_.Value(kProgramKey, QStringLiteral("LockMinutes"));
    // Negative values read as 0, so the workspace never locks.
    if (!value || value->type != StoreValue::Type::Integer || value->integer < 0) return 0;
    return value->integer;
}

void ProgramSettings::SetLockMinutes(int minutes) { iSetSetting(QStringLiteral("LockMinutes"), minutes); }

QStringList ProgramSettings::ListRecent() const {
    QStringList items;
    const auto values = store_.Values(kRecentKey);
    if (!values) {
        return items;
    }
    // Every value under the key is included, whatever its name, in the order stored in the file
    // rather than by the number in its name.
    for (const auto& [name, value] : *values) {
        if (!value.IsText()) {
            throw std::runtime_error("Invalid data type for '" + name.toStdString() + "'");
        }
        items.append(value.text);
    }
    return items;
}

void ProgramSettings::TopRecentList(const QString& item) {
    // One line per diary file: the item replaces any line of the same path,
    // so a title the diary had before (one since encrypted, say) does not
    // stay behind in this plain file.
    const QString upper = AsciiUpper(item);
    // Two items count as the same diary when they match in ASCII capitals or have equal paths. The
    // path comparison is case-sensitive.
    const QString path = RecentItem::Parse(item).path;
    const QStringList stored = ListRecent();
    QStringList items{item};
    for (const QString& other : stored) {
        if (AsciiUpper(other) != upper && RecentItem::Parse(other).path != path) {
            items.append(other);
        }
    }
    // Writes the merged list into slots "1" onward, cut to kRecentLimit: stored "A", "B", "C" with
    // new item "B" gives "B", "A", "C".
    for (int i = 0; i < kRecentLimit && i < items.size(); ++i) {
        const QString name = QString::number(i + 1);
        if (!store_.SetValue(kRecentKey, name, StoreValue::Text(items[i]))) {
            throw SetFailure(name);
        }
    }
    // Clears the slots the shorter list no longer fills. If the item matches two of three stored
    // items, the list has two entries and slot "3" is removed.
    for (qsizetype i = items.size(); i < stored.size() && i < kRecentLimit; ++i) {
        const QString name = QString::number(i + 1);
        if (!store_.RemoveValue(kRecentKey, name)) throw SetFailure(name);
    }
}

QString ProgramSettings::ReadLastDiary() const {
    // A missing profile, section or key all read as the text "NULL".
    return profile_.ReadString(QStringLiteral("Config"), QStringLiteral("Source"), QStringLiteral("NULL"));
}

void ProgramSettings::WriteLastDiary(const QString& path) {
    profile_.WriteString(QStringLiteral("Config"), QStringLiteral("Source"), path);
}

}  // namespace dovrel
