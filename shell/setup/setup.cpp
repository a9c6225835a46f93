/*
 * Sets up the program: writes the settings store when it is missing and copies the sample diary
 * into the data folder. A store that exists but fails Readable is renamed aside under a free
 * timestamped name, and a new one is written with FirstRun 0, Path set to the user data folder and
 * the recent key. The sample's target folder comes from the stored Path, falling back to the user
 * data folder, and a copy already there is left alone. Messages go to out, errors to err, with
 * exit codes 0, 1 or 2.
 */
#include "shell/setup/setup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "platform/settings_store.h"

namespace dovrel {
namespace {

constexpr char kUsage[] =
    "Usage: dovrel-setup [--help]\n"
    "\n"
    "Creates the program settings (settings.json in the configuration folder)\n"
    "when they are missing, and copies the sample diary into the data folder.\n"
    "Settings the program cannot read are moved aside and made anew.\n";

void Say(std::FILE* out, const QString& text) { std::fprintf(out, "%s\n", qPrintable(text)); }

void Fail(std::FILE* err, const QString& text) { std::fprintf(err, "dovrel-setup: %s\n", qPrintable(text)); }

// What the program needs of the store to start: an integer "FirstRun", and
// "Path" as text when it is there.
bool Readable(const SettingsStore& store) {
    const auto firstRun = store.Value(kProgramKey, QStringLiteral("FirstRun"));
    const auto path = store.Value(kProgramKey, QStringLiteral("Path"));
    // Example: FirstRun stored as text fails; a missing Path passes, but a Path stored as an
    // integer fails.
    return firstRun && firstRun->type == StoreValue::Type::Integer && (!path || path->IsText());
}

// A free name beside the store for keeping the unreadable one.
QString AsideName(const QString& storePath) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = storePath + QStringLiteral(".unreadable-") + stamp;
    // If the timestamped name is taken, the name with -2, then -3 and so on appended is tried
    // until one is free.
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = storePath + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    }
    return aside;
}

bool CreateStore(SettingsStore& store) {
    // Each step runs only if the one before succeeded; the first false makes the whole result
    // false.
    return store.CreateKey(kProgramKey) &&
           store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(0)) &&
           store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(UserDataFolder())) &&
           store.CreateKey(kRecentKey);
}

}  // namespace

int RunSetup(const QStringList& arguments, const SetupPaths& paths, std::FILE* out, std::FILE* err) {
    for (const QString& argument : arguments) {
        // Help wins wherever it appears, even beside unknown arguments.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(kUsage, out);
            return 0;
        }
    }
    if (!arguments.isEmpty()) {
        // Only the first argument is named in the message.
        Fail(err, QStringLiteral("unknown argument '%1'; try --help").arg(arguments.front()));
        return 2;
    }

    SettingsStore store(paths.store);
    // exists holds the state before any rename, so the next test also catches a store that was
    // just moved aside.
    const bool exists = QFileInfo::exists(store.FilePath());
    if (exists && !Readable(store)) {
        // Kept, not deleted: the recent list and settings may still be read
        // from it by hand.
        const QString aside = AsideName(store.FilePath());
        if (!QFile::rename(store.FilePath(), aside)) {
            Fail(err, QStringLiteral("cannot move the unreadable settings store %1 aside").arg(store.FilePath()));
            return 1;
        }
        Say(out,
            QStringLiteral("The settings store %1 could not be read; it was moved to %2").arg(store.FilePath(), aside));
    }
    // True when there was no store, or when the unreadable one is no longer at its path after the
    // rename.
    if (!exists || !QFileInfo::exists(store.FilePath())) {
        QDir().mkpath(QFileInfo(store.FilePath()).absolutePath());
        if (!CreateStore(store)) {
            Fail(err, QStringLiteral("cannot write the settings store %1").arg(store.FilePath()));
            return 1;
        }
        Say(out, QStringLiteral("Created the settings store %1").arg(store.FilePath()));
    }
    // The sample goes where the program looks for it: the stored "Path".
    QString dataFolder = UserDataFolder();
    if (const auto path = store.Value(kProgramKey, QStringLiteral("Path"));
        path && path->IsText() && !path->text.isEmpty()) {
        dataFolder = path->text;
    }
    const QString relative = QString::fromLatin1(kSampleDiary);
    const QString source = FindWithoutCase(paths.programFolder, relative);
    const QString target = QDir(dataFolder).filePath(relative);
    // A sample already in place is kept without a message, so changes made to it survive setup.
    if (FileExists(target)) {
        return 0;
    }
    if (!FileExists(source)) {
        Fail(err, QStringLiteral("the sample diary %1 is missing; build the project first").arg(source));
        return 1;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !CopyFileNoOverwrite(source, target)) {
        Fail(err, QStringLiteral("cannot copy the sample diary to %1").arg(target));
        return 1;
    }
    Say(out, QStringLiteral("Copied the sample diary to %1").arg(target));
    return 0;
}

}  // namespace dovrel
