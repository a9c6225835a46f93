/*
 * Builds the workspace's export box and runs its commands: a site export to the output folder,
 * Markdown and PDF exports, and an import of entries from a folder. Each click goes through
 * RunReported with the context's dialogs. For an encrypted diary, the exports first ask before
 * writing it in the open. They show a wait cursor and report progress in a dialog that appears
 * only after half a second. The output folder is kept in the context and shown read-only in Edit7,
 * and the Markdown and PDF choosers start from it.
 */
#include "workspace/export_group.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "controls/skinned_button.h"
#include "export/markdown/markdown_export.h"
#include "export/site/data_folder.h"
#include "export/site/site_export.h"
#include "imaging/picture_file.h"
#include "import/entry_import.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "richtext/markdown/document_markdown.h"
#include "richtext/markdown/markdown_reader.h"
#include "richtext/pdf/pdf_book.h"
#include "store/diary_table.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The export shows its progress only when it runs longer than this.
constexpr int kProgressDelayMs = 500;

// PathBytes gives the path as bytes, and the std::filesystem path is built from those bytes.
std::filesystem::path FsPath(const QString& path) { return std::filesystem::path(PathBytes(path)); }

// A wait cursor for as long as the export runs.
class WaitCursor {
public:
    // The cursor is set here and restored by the destructor, so it comes back on every way out,
    // including a thrown export error. Copying is deleted so the cursor is restored only once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The progress of a long export: a window with Cancel that shows only once
// the export has run for kProgressDelayMs.
class DelayedProgress {
public:
    DelayedProgress(QWidget* parent, QString text, QString title)
        : parent_(parent),
          text_(std::move(text)),
          title_(std::move(title)) {
        clock_.start();
    }

    // False once the user has pressed Cancel.
    bool Report(std::size_t done, std::size_t total, const QString& label = {}) {
        // The dialog is made on the first report after the delay, so a short export never shows
        // one. Its starting range of 0 to 0 is replaced by the real total below.
        if (!dialog_ && clock_.elapsed() >= kProgressDelayMs) {
            dialog_ = std::make_unique<QProgressDialog>(text_, QStringLiteral("Cancel"), 0, 0, parent_);
            dialog_->setObjectName(QStringLiteral("ExportProgress"));
            dialog_->setWindowTitle(title_);
            dialog_->setWindowModality(Qt::WindowModal);
            dialog_->setMinimumDuration(0);
        }
        // Before the dialog exists nothing can be cancelled, so the export goes on.
        if (!dialog_) return true;
        dialog_->setMaximum(static_cast<int>(total));
        // The done count is clamped so it never passes the maximum.
        dialog_->setValue(static_cast<int>(std::min(done, total)));
        if (!label.isEmpty()) dialog_->setLabelText(label);
        // Events are processed so the dialog paints and a Cancel press reaches wasCanceled.
        QApplication::processEvents();
        return !dialog_->wasCanceled();
    }
    // Destroying the dialog removes it before the result message is shown.
    void Close() { dialog_.reset(); }

private:
    QWidget* parent_;
    QString text_;
    QString title_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

ExportGroup::ExportGroup(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("ExportGroup"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new GroupFrame(QStringLiteral("Export as HTML"), this);
    group->setObjectName(QStringLiteral("GroupBox2"));
    layout->addWidget(group);

    auto* rows = new QVBoxLayout(group->Body());
    rows->setContentsMargins(8, 6, 8, 8);
    auto* row = new QHBoxLayout;
    rows->addLayout(row);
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
    // The other formats go in a row of their own, so the row above keeps
    // its look.
    auto* formats = new QHBoxLayout;
    rows->addLayout(formats);
    ExportMarkdown =
        MakeCommandButton(QStringLiteral("Export as Markdown\u2026"), "ExportMarkdown", group->Body(), 130);
    ExportPdf = MakeCommandButton(QStringLiteral("Export as PDF\u2026"), "ExportPdf", group->Body(), 105);
    ImportEntries = MakeCommandButton(QStringLiteral("Import entries\u2026"), "ImportEntries", group->Body(), 110);
    formats->addStretch(1);
    formats->addWidget(ExportMarkdown);
    formats->addWidget(ExportPdf);
    formats->addWidget(ImportEntries);
    // Every click runs inside RunReported with the context's dialogs.
    connect(ExportPdf, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ExportPdfClick(); }); });
    connect(ImportEntries, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ImportEntriesClick(); }); });
    connect(ExportMarkdown, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ExportMarkdownClick(); }); });
    connect(browsebutton, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { browsebuttonClick(); }); });
    connect(Buttonx, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ButtonxClick(); }); });
}

void ExportGroup::browsebuttonClick() {
    QString chosen =
        context_.Dialogs().GetExistingDirectory(this, QStringLiteral("Select the output folder"), QDir::currentPath());
    // An empty answer, from a cancelled chooser, passes straight through and clears the stored
    // folder.
    if (!chosen.isEmpty() && !QDir(chosen).exists()) {
        const Answer create = context_.Dialogs().AskQuestion(
            this, QStringLiteral("Dovrel"), QString::fromLatin1(kCreateFolderQuestion).arg(chosen), false);
        // A refused question or a failed mkpath also clears the choice, so the folder kept either
        // exists or is empty.
        if (create != Answer::Yes || !QDir().mkpath(chosen)) {
            chosen.clear();
        }
    }
    // The context and Edit7 are given the same text together.
    context_.SetOutputFolder(chosen);
    Edit7->setText(chosen);
}

bool ExportGroup::ExportInTheOpen(const char* question) {
    // An unencrypted diary passes without a question; an encrypted one is exported only on Yes.
    return !context_.Table().Encrypted() ||
           context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(question), ibYesNo) == mrYes;
}

void ExportGroup::ButtonxClick() {
    // The site holds the diary's text and pictures in the open.
    if (!ExportInTheOpen(kExportNotEncrypted)) {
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
    // The variable, when set, is used as it is. Otherwise FindDataFolder searches from the
    // program's folder. Either way, IsDataFolder must accept the result.
    const auto dataFolder =
        dataOverride.isEmpty() ? site::FindDataFolder(FsPath(ProgramFolder())) : std::optional(FsPath(dataOverride));
    if (!dataFolder || !site::IsDataFolder(*dataFolder)) {
        // The message names the variable's value, or the program folder the search started from.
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
            // This is the same delayed dialog as DelayedProgress, but with no Cancel button, since
            // this progress callback returns nothing.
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
            // User input is held back while events are processed, so nothing in the window can be
            // clicked during the export.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    const site::ExportResult result = site::ExportSite(table, options);
    // The dialog is closed before the results are shown. If ExportSite throws, the unique_ptr
    // closes it during unwinding.
    progress.reset();
    const auto decoded = [](const std::filesystem::path& path) {
        // The path's bytes are decoded with QFile::decodeName, the way Qt decodes local file
        // names.
        return QFile::decodeName(QByteArray::fromStdString(path.string()));
    };
    const bool opened = context_.Dialogs().OpenExternal(QUrl::fromLocalFile(decoded(result.startPage)));
    QString report = QStringLiteral("Exported %1 pages to %2.")
                         .arg(result.pagesWritten)
                         .arg(QDir::toNativeSeparators(decoded(result.siteRoot)));
    // When no browser starts, the report adds the start page's path so it can be opened by hand.
    if (!opened) {
        report += QStringLiteral("\r\nNo web browser could be started to show them; open %1 in one.")
                      .arg(QDir::toNativeSeparators(decoded(result.startPage)));
    }
    context_.Dialogs().ShowInfoDialog(this, report, ibOk);
}

void ExportGroup::ExportMarkdownClick() {
    if (!ExportInTheOpen(kFilesNotEncrypted)) {
        return;
    }
    // The chooser starts in the output folder, or in the working folder when none is set.
    const QString start = context_.OutputFolder().isEmpty() ? QDir::currentPath() : context_.OutputFolder();
    const QString folder = context_.Dialogs().GetExistingDirectory(
        this, QStringLiteral("Select the folder for the Markdown files"), start);
    if (folder.isEmpty()) {
        return;
    }
    markdown::MarkdownExportOptions options;
    options.outputFolder = FsPath(folder);
    options.convert = [](std::string_view body) { return richtext::BodyToMarkdown(body); };

    WaitCursor wait;
    DelayedProgress progress(this, QStringLiteral("Exporting the diary..."), QStringLiteral("Export as Markdown"));
    options.progress = [&progress](std::size_t done, std::size_t total) {
        // A false return from Report, after Cancel, tells the export to stop; result.cancelled
        // then says how far it got.
        return progress.Report(done, total, QStringLiteral("Entries written: %1 of %2").arg(done).arg(total));
    };
    const markdown::MarkdownExportResult result = markdown::ExportMarkdown(context_.Table(), options);
    progress.Close();
    // Both texts take the entry count as %1 and the folder as %2.
    QString message = result.cancelled
                          ? QStringLiteral("The export was cancelled after %1 entries; the files written stay in %2.")
                          : QStringLiteral("%1 entries written to %2.");
    message = message.arg(result.entries).arg(folder);
    // DroppedNote yields an empty text when nothing was left out.
    if (const std::string note = markdown::DroppedNote(result.dropped); !note.empty()) {
        message += QStringLiteral("\n\nMarkdown cannot hold these, so they were left out: ") +
                   QString::fromStdString(note) + QLatin1Char('.');
    }
    context_.Dialogs().ShowInfoDialog(this, message, ibOk);
}

void ExportGroup::ExportPdfClick() {
    if (!ExportInTheOpen(kFilesNotEncrypted)) {
        return;
    }
    FileDialogOptions chooser;
    chooser.caption = QStringLiteral("Export as PDF");
    chooser.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf");
    chooser.defaultExtension = QStringLiteral("pdf");
    chooser.directory = context_.OutputFolder().isEmpty() ? QDir::currentPath() : context_.OutputFolder();
    const QString path = context_.Dialogs().GetSaveFileName(this, chooser);
    if (path.isEmpty()) {
        return;
    }
    richtext::PdfBookOptions options;
    options.path = path;
    // The page size follows the context's locale, while options.locale comes from the table.
    options.pageSize = richtext::BookPageSize(context_.Locale());
    options.locale = context_.Table().Locale();

    WaitCursor wait;
    DelayedProgress progress(this, QStringLiteral("Writing the book..."), QStringLiteral("Export as PDF"));
    options.progress = [&progress](std::size_t done, std::size_t total) { return progress.Report(done, total); };
    const richtext::PdfBookResult result = richtext::WritePdfBook(context_.Table(), options);
    progress.Close();
    // A cancelled book is not opened, and no message follows in either case.
    if (!result.cancelled) {
        context_.Dialogs().OpenExternal(QUrl::fromLocalFile(path));
    }
}

void ExportGroup::ImportEntriesClick() {
    const QString folder = context_.Dialogs().GetExistingDirectory(
        this, QStringLiteral("Select the folder to import entries from"), QDir::currentPath());
    if (folder.isEmpty()) {
        return;
    }
    const int quality = context_.JpegQuality();
    // quality is captured by value. A file that cannot be opened throws with Qt's error text,
    // which the per-file catch below turns into a skipped line.
    const richtext::PictureReader readPicture = [quality](const std::filesystem::path& path) {
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const QByteArray bytes = file.readAll();
        return imaging::ImportPicture(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                      file.fileName(), QFileInfo(file.fileName()).suffix(), quality);
    };
    std::vector<importer::ImportedEntry> entries;
    QStringList skipped;
    {
        WaitCursor wait;
        // Every file is read whole before the diary changes: one that fails
        // adds nothing.
        for (const std::filesystem::path& file : importer::FindImportFiles({FsPath(folder)})) {
            try {
                // A file's entries join the list only after ReadImportFile returns. A throw from
                // it, or from readPicture, drops that file alone.
                std::vector<importer::ImportedEntry> read = richtext::ReadImportFile(file, readPicture);
                std::move(read.begin(), read.end(), std::back_inserter(entries));
            } catch (const std::exception& error) {
                skipped.append(QString::fromStdString(error.what()));
            }
        }
    }
    QString message = QStringLiteral("%1 entries imported from %2.").arg(entries.size()).arg(folder);
    // The table is changed, saved and relisted only when at least one entry was read.
    if (!entries.empty()) {
        importer::AddImportedEntries(context_.Table(), entries);
        context_.SaveDiaryFile();
        context_.ListEntries();
    }
    if (!skipped.isEmpty()) {
        // Each skipped file shows as its error message, one per line.
        message += QStringLiteral("\n\nThese files were skipped:\n") + skipped.join(QLatin1Char('\n'));
    }
    context_.Dialogs().ShowInfoDialog(this, message, ibOk);
}

}  // namespace dovrel
