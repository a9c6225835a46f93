// Dovrel: a personal diary. Starts the control panel and runs until it closes.
#include <QDir>
#include <QFileInfo>

#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "resources/bitmaps.h"
#include "shell/application.h"
#include "shell/control_panel.h"
#include "shell/desktop_dialogs.h"
#include "shell/password_prompt.h"
#include "shell/setup/setup.h"

int main(int argc, char** argv) {
    using namespace dovrel;
    DovrelApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dovrel"));
    QGuiApplication::setWindowIcon(ProgramIcon());

    // File dialogs open where they were last used, also in an earlier run.
    DesktopDialogs dialogs(QDir(ConfigFolder()).filePath(QStringLiteral("folders.json")));
    app.SetErrorReport(&dialogs);
    // An installed program sets itself up on its first start, as the install
    // step of the run script does for a built one.
    if (!QFileInfo::exists(SettingsStore::DefaultPath())) {
        RunSetup({}, {SettingsStore::DefaultPath(), ProgramDataFolder()}, stdout, stderr);
    }
    SettingsStore store(SettingsStore::DefaultPath());
    ProfileFile profile(ProfileFile::DefaultPath());
    ProgramSettings settings(store, profile);

    TForm1 controlPanel(dialogs, settings, QCoreApplication::arguments().value(1));
    if (controlPanel.Terminated()) {
        return 1;
    }
    TForm5 passwordPrompt;
    controlPanel.SetPasswordPrompt(&passwordPrompt);
    controlPanel.Start();
    return app.exec();
}
