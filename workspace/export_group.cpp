#include "workspace/export_group.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "controls/skinned_button.h"
#include "export/site/data_folder.h"
#include "export/site/site_export.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "store/diary_table.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The export shows its progress only when it runs longer than this.
constexpr int kProgressDelayMs = 500;

std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(PathBytes(path)); }

// A wait cursor for as long as the export runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

ExportGroup::ExportGroup(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ExportGroup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new GroupFrame(QStringLiteral("Export as HTML"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    layout->addWidget(group);

    auto* row = new QHBoxLayout(group->Body());
    row->setContentsMargins(8, 6, 8, 8);
    auto* caption = new QLabel(QStringLiteral("Output Folder :"), group->Body());
    caption->setFont(Verdana(8, true));
    Edit7 = new QLineEdit(group->Body());
    Edit7->setObjectName(QStringLiteral("Edit7"));
    Edit7->setReadOnly(true);
    browsebutton = MakeCommandButton(QStringLiteral("..."), "browsebutton", group->Body(), 25);
    Buttonx = MakeCommandButton(QStringLiteral("Export"), "Buttonx", group->Body());
    row->addWidget(caption);
    row->addWidget(Edit7, 1);
    row->addWidget(browsebutton);
    row->addSpacing(8);
    row->addWidget(Buttonx);
    connect(browsebutton, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { browsebuttonClick(); }); });
    connect(Buttonx, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ButtonxClick(); }); });
}

void ExportGroup::browsebuttonClick() {
    QString chosen =
        context_.Dialogs().GetExistingDirectory(this, QStringLiteral("Select the output folder"), QDir::currentPath());
    if (!chosen.isEmpty() && !QDir(chosen).exists()) {
        const Answer create = context_.Dialogs().AskQuestion(
            this, QStringLiteral("Dovrel"), QString::fromLatin1(kCreateFolderQuestion).arg(chosen), false);
        if (create != Answer::Yes || !QDir().mkpath(chosen)) {
            chosen.clear();
        }
    }
    context_.SetOutputFolder(chosen);
    Edit7->setText(chosen);
}

void ExportGroup::ButtonxClick() {
    // The site holds the diary's text and pictures in the open.
    if (context_.Table().Encrypted() &&
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kExportNotEncrypted), ibYesNo) != mrYes) {
        return;
    }
    // Writing under the root of the file system is never what was meant:
    // without a folder the user chooses one first.
    if (context_.OutputFolder().isEmpty()) {
        browsebuttonClick();
        if (context_.OutputFolder().isEmpty()) {
            return;
        }
    }
    // The templates ship beside the program (or in its share folder);
    // DOVREL_DATA_DIR names another place, for a relocated program and tests.
    const QString dataOverride = qEnvironmentVariable("DOVREL_DATA_DIR");
    const auto dataFolder =
        dataOverride.isEmpty() ? site::FindDataFolder(FsPath(ProgramFolder())) : std::optional(FsPath(dataOverride));
    if (!dataFolder || !site::IsDataFolder(*dataFolder)) {
        throw site::ExportError("The page templates were not found beside the program (" +
                                PathBytes(dataOverride.isEmpty() ? ProgramFolder() : dataOverride) + ").");
    }
    DiaryTable& table = context_.Table();
    site::ExportOptions options;
    options.outputFolder = FsPath(context_.OutputFolder());
    options.dataFolder = *dataFolder;
    options.locale = table.Locale();
    options.diaryTitle = ToCodePage(context_.DiaryTitle());

    WaitCursor wait;
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    options.progress = [&](const site::ExportProgress& step) {
        if (!progress && clock.elapsed() >= kProgressDelayMs) {
            progress =
                std::make_unique<QProgressDialog>(QStringLiteral("Exporting the diary..."), QString(), 0, 0, this);
            progress->setObjectName(QStringLiteral("ExportProgress"));
            progress->setWindowTitle(QStringLiteral("Export as HTML"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setCancelButton(nullptr);
            progress->setMinimumDuration(0);
        }
        if (progress) {
            progress->setMaximum(static_cast<int>(step.pagesTotal));
            progress->setValue(static_cast<int>(step.pagesWritten));
            progress->setLabelText(
                QStringLiteral("Pages written: %1 of %2").arg(step.pagesWritten).arg(step.pagesTotal));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    const site::ExportResult result = site::ExportSite(table, options);
    progress.reset();
    const auto decoded = [](const std::filesystem::path& path) {
        return QFile::decodeName(QByteArray::fromStdString(path.string()));
    };
    const bool opened = context_.Dialogs().OpenExternal(QUrl::fromLocalFile(decoded(result.startPage)));
    QString report = QStringLiteral("Exported %1 pages to %2.")
                         .arg(result.pagesWritten)
                         .arg(QDir::toNativeSeparators(decoded(result.siteRoot)));
    if (!opened) {
        report += QStringLiteral("\r\nNo web browser could be started to show them; open %1 in one.")
                      .arg(QDir::toNativeSeparators(decoded(result.startPage)));
    }
    context_.Dialogs().ShowInfoDialog(this, report, ibOk);
}

}  // namespace dovrel
