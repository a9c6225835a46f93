// dovrel-setup: the install step. Creates the settings store when it is
// missing or unreadable and copies the sample diary into the program data
// folder.
#include <QCoreApplication>

#include <cstdio>

#include "platform/file_system.h"
#include "platform/settings_store.h"
#include "shell/setup/setup.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return dovrel::RunSetup(arguments, {dovrel::SettingsStore::DefaultPath(), dovrel::ProgramDataFolder()}, stdout,
                            stderr);
}
