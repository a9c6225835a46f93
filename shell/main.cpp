// Dovrel: a personal diary. Starts the control panel and runs until it closes.
#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "resources/bitmaps.h"
#include "shell/application.h"
#include "shell/control_panel.h"
#include "shell/desktop_dialogs.h"
#include "shell/password_prompt.h"

int main(int argc, char** argv) {
    using namespace dovrel;
    DovrelApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Dovrel"));
    QGuiApplication::setWindowIcon(ProgramIcon());

    DesktopDialogs dialogs;
    app.SetErrorReport(&dialogs);
    SettingsStore store(SettingsStore::DefaultPath());
    ProfileFile profile(ProfileFile::DefaultPath());
    ProgramSettings settings(store, profile);

    TForm1 controlPanel(dialogs, settings, QCoreApplication::arguments().value(1));
    if (controlPanel.Terminated()) {
        return 1;
    }
    TForm5 passwordPrompt;
    controlPanel.SetPasswordPrompt(&passwordPrompt);
    controlPanel.show();
    return app.exec();
}
