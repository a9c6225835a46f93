// dovrel-setup: the install step. Creates the settings store when it is
// missing and copies the sample diary into the program data folder.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "platform/settings_store.h"

namespace {

void Say(const QString& text) { std::printf("%s\n", qPrintable(text)); }

void Fail(const QString& text) { std::fprintf(stderr, "dovrel-setup: %s\n", qPrintable(text)); }

}  // namespace

int main(int argc, char** argv) {
    using namespace dovrel;
    QCoreApplication app(argc, argv);

    SettingsStore store(SettingsStore::DefaultPath());
    if (!QFileInfo::exists(store.FilePath())) {
        const bool made = store.CreateKey(kProgramKey) &&
                          store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(0)) &&
                          store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(UserDataFolder())) &&
                          store.CreateKey(kRecentKey);
        if (!made) {
            Fail(QStringLiteral("cannot write the settings store %1").arg(store.FilePath()));
            return 1;
        }
        Say(QStringLiteral("Created the settings store %1").arg(store.FilePath()));
    }

    // The sample goes where the program looks for it: the stored "Path".
    QString dataFolder = UserDataFolder();
    if (const auto path = store.Value(kProgramKey, QStringLiteral("Path"));
        path && path->IsText() && !path->text.isEmpty()) {
        dataFolder = path->text;
    }
    const QString relative = QString::fromLatin1(kSampleDiary);
    const QString source = FindWithoutCase(ProgramFolder(), relative);
    const QString target = QDir(dataFolder).filePath(relative);
    if (FileExists(target)) {
        return 0;
    }
    if (!FileExists(source)) {
        Fail(QStringLiteral("the sample diary %1 is missing; build the project first").arg(source));
        return 1;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !CopyFileNoOverwrite(source, target)) {
        Fail(QStringLiteral("cannot copy the sample diary to %1").arg(target));
        return 1;
    }
    Say(QStringLiteral("Copied the sample diary to %1").arg(target));
    return 0;
}
