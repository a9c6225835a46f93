// A fresh configuration and data folder, the settings a freshly installed
// program has, a scripted dialog service and helpers to write diaries and to
// answer modal windows.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

#include "controls/skinned_check.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "shell/control_panel.h"
#include "store/date_time.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "tests/support/diary_builder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/when_modal.h"
#include "tests/support/widgets.h"
#include "workspace/workspace_window.h"

namespace dovrel::testing {

// Fields are built in declaration order, so the temporary folder exists before the paths taken
// from it, and store and profile exist before settings is built from them; moving dir below these
// fields would build them from a folder that is not yet made.
struct ShellFixture {
    QTemporaryDir dir;
    // Only a path here; the constructor creates the folder so that the Path value it stores names
    // a folder that exists.
    QString dataFolder = dir.filePath(QStringLiteral("data"));
    SettingsStore store{dir.filePath(QStringLiteral("settings.json"))};
    ProfileFile profile{dir.filePath(QStringLiteral("Dovrel.ini"))};
    ProgramSettings settings{store, profile};
    // Handed to each control panel that MakeControlPanel builds, so every panel in one fixture
    // shares the same scripted answers.
    ScriptedDialogs dialogs;

    // What each opened workspace showed; every workspace is closed as soon as
    // it runs.
    struct Opened {
        QString caption;
        QString path;
        QString createdOn;
        QString notes;
        bool passwordBox = false;
    };
    // Filled by the WorkspaceOpening handler in MakeControlPanel, one entry per workspace in the
    // order they opened.
    std::vector<Opened> opened;

    // The firstRun value is stored as the FirstRun integer under the program key, and the data
    // folder as Path; the recent key is created with no values.
    explicit ShellFixture(int firstRun = 1) {
        QDir().mkpath(dataFolder);
        store.CreateKey(kProgramKey);
        store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(firstRun));
        store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(dataFolder));
        store.CreateKey(kRecentKey);
    }

    std::unique_ptr<TForm1> MakeControlPanel(const QString& commandLine = {},
                                             QLocale locale = QLocale(QLocale::English, QLocale::UnitedKingdom)) {
        auto panel = std::make_unique<TForm1>(dialogs, settings, commandLine, locale);
        // The panel is the connection's context, so the handler goes away with the panel; it
        // captures this, so the fixture must outlive every panel it makes.
        QObject::connect(panel.get(), &TForm1::WorkspaceOpening, panel.get(), [this](TForm2* workspace) {
            // Reads the title, path, date label, notes text and password box state at the moment
            // the workspace is announced, before the event loop lets it run.
            opened.push_back({workspace->windowTitle(), workspace->FDiaryPath,
                              Child<QLabel>(workspace, "Label10")->text(),
                              Child<QTextEdit>(workspace, "RichEdit2")->toPlainText(),
                              Child<TbrCheckV2>(workspace, "checkbox2")->Checked()});
            // The close is queued on a zero timer so it runs only after the panel has finished
            // opening the workspace; with the workspace as context, a workspace already destroyed
            // drops the call.
            QTimer::singleShot(0, workspace, [workspace] { workspace->close(); });
        });
        return panel;
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // A diary file with its three fixed records.
    QString WriteDiary(const QString& name, const QString& title, const QString& password = {},
                       double created = NowDateTime()) {
        const QString path = Path(name);
        // With no password the digest stays empty rather than being the digest of empty text.
        const std::string digest = password.isEmpty() ? std::string() : PasswordDigest(ToCodePage(password));
        std::vector<Record> records = NewDiary(digest, ToCodePage(title), created);
        // Gives the first record notes of two lines joined by CR LF.
        records[0].description = "First line\r\nSecond line";
        WriteDiaryFile(path, records);
        return path;
    }

    QStringList StoredRecent() const { return settings.ListRecent(); }
};

}  // namespace dovrel::testing
