/*
 * Implements the program's dialogs with Qt: message boxes, yes/no questions, multiple-choice
 * warnings, and choosers for files, folders, pictures, printers and colours. Each file and folder
 * chooser is keyed by its kind, caption and filter. Under that key the last folder used is kept:
 * read from the folders file once at construction, offered as the next start folder, and written
 * back whenever it changes. Run drives the file choosers: it widens the detail columns, runs the
 * dialog and records the chosen file's folder. FolderDialog and the picture chooser extend Qt's
 * own dialog, one to accept folders that do not exist yet and one to show a preview.
 */
#include "shell/desktop_dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text_map_file.h"
#include "shell/message_dialog.h"

namespace dovrel {
namespace {

// Newlines keep the parts apart, so an open and a save dialog with the same caption and filter
// remember separate folders; ("open", "Pick", "*.txt") gives "open\nPick\n*.txt".
QString DialogKey(const char* kind, const QString& caption, const QString& filter) {
    return QString::fromLatin1(kind) + u'\n' + caption + u'\n' + filter;
}

// Qt's own file dialog gives the columns of its detail list fixed widths
// that cut sizes, types and dates short, in a window too narrow for them
// (a scroll bar then hides the last ones). Once a folder is listed, each
// column is widened to its contents and the dialog grows until every column
// shows whole, as far as the screen allows; it never shrinks.
void FitColumns(QFileDialog& dialog) {
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list || !list->isVisible()) {
        return;  // a native dialog, or the icon list
    }
    // Without a screen, a 1024 by 768 area bounds the growth.
    const QRect screen = dialog.screen() ? dialog.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    QHeaderView* header = list->header();
    int columns = 0;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section)) {
            continue;
        }
        const int before = header->sectionSize(section);
        list->resizeColumnToContents(section);
        // The size hint covers a header title wider than any entry in the column.
        const int contents = std::max(header->sectionSize(section), header->sectionSizeHint(section));
        // A very long name is elided rather than pushing the rest away.
        const int wanted = section == 0 ? std::min(contents, screen.width() / 3) : contents;
        // Taking the larger of the old and wanted widths keeps a column from narrowing.
        header->resizeSection(section, std::max(before, wanted));
        columns += header->sectionSize(section);
    }
    // The vertical scroll bar and the frame on both sides must fit too, or the last column would
    // still be covered.
    const int needed = columns + list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth();
    const int missing = needed - list->width();
    if (missing <= 0) {
        return;
    }
    // The window border is counted so that the whole framed window, not just its inside, stays
    // within the screen width.
    const int border = dialog.frameGeometry().width() - dialog.width();
    const int width = std::min(dialog.width() + missing, screen.width() - border);
    dialog.resize(width, dialog.height());
    QRect frame = dialog.frameGeometry();
    // The window moves left by half its growth so that it stays centred, held on screen; growing
    // by 200 moves it 100 left. The +1 is needed because QRect::right() is one pixel short of left
    // plus width.
    frame.moveLeft(std::clamp(frame.left() - missing / 2, screen.left(), screen.right() + 1 - frame.width()));
    dialog.move(frame.topLeft());
}

// The first fit is queued, so it runs inside exec once the dialog is shown. Every folder loaded
// later queues another fit. Both connections have the dialog as context, so they end with it.
void ShowColumnsWhole(QFileDialog& dialog) {
    auto fit = [&dialog] { FitColumns(dialog); };
    QMetaObject::invokeMethod(&dialog, fit, Qt::QueuedConnection);
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        // The rows arrive from a worker thread; their sizes count once shown.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog, fit] { QMetaObject::invokeMethod(&dialog, fit, Qt::QueuedConnection); });
    }
}

// Qt's own folder chooser refuses a typed folder that does not exist
// ("Directory not found"); this one takes it, and the caller asks whether
// to create it.
class FolderDialog : public QFileDialog {
public:
    FolderDialog(QWidget* parent, const QString& caption, const QString& start) : QFileDialog(parent, caption, start) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // After Qt's own check, which turns "Choose" off for a folder
            // it cannot find.
            connect(nameBox, &QLineEdit::textChanged, this, [this] {
                // The button is turned back on only when the typed name matches nothing on disk;
                // for existing paths Qt's own check stands.
                if (QPushButton* choose = ChooseButton(); choose && !TypedNewFolder().isEmpty()) {
                    choose->setEnabled(true);
                }
            });
        }
    }

    // The folder chosen, typed or picked; empty until accepted.
    QString Chosen() const { return chosen_; }

    // A typed new folder skips QFileDialog::accept, which would refuse it, and closes the dialog
    // directly.
    void accept() override {
        const QString typed = TypedNewFolder();
        if (!typed.isEmpty()) {
            chosen_ = typed;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        // Qt's accept can leave the dialog open, for example when it steps into a folder, so the
        // choice is taken only once the result is Accepted.
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) {
            chosen_ = selectedFiles().constFirst();
        }
    }

private:
    QPushButton* ChooseButton() const {
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    }

    // The folder typed into the name box when no such file or folder exists
    // yet, as an absolute path; otherwise empty.
    QString TypedNewFolder() const {
        const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString typed = nameBox ? nameBox->text().trimmed() : QString();
        if (typed.isEmpty()) {
            return {};
        }
        // Only "~" and names starting with "~/" are expanded to the home folder.
        if (typed.startsWith(QStringLiteral("~/")) || typed == u'~') {
            typed = QDir::homePath() + typed.mid(1);
        }
        // Relative names resolve against the folder shown; in /home/u/docs, "../new" gives
        // /home/u/new.
        const QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        return QFileInfo::exists(path) ? QString() : path;
    }

    QString chosen_;
};

}  // namespace

// The remembered folders are read once here; later changes only go outward, to the file.
DesktopDialogs::DesktopDialogs(QString foldersFile)
    : foldersFile_(std::move(foldersFile)),
      folders_(ReadTextMap(foldersFile_)) {}

// A folder the caller asks for wins, then the remembered one, then the home folder.
QString DesktopDialogs::StartFolder(const QString& key, const QString& asked) const {
    if (!asked.isEmpty()) {
        return asked;
    }
    return folders_.value(key, QDir::homePath());
}

// Returns an empty string on cancel. The folder of the chosen file, not the file itself, is
// remembered under the key.
QString DesktopDialogs::Run(QFileDialog& dialog, const QString& key) {
    ShowColumnsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    RememberFolder(key, QFileInfo(chosen).absolutePath());
    return chosen;
}

void DesktopDialogs::RememberFolder(const QString& key, const QString& folder) {
    // Leaving an unchanged folder alone avoids rewriting the file on every pick.
    if (folders_.value(key) == folder) return;
    folders_.insert(key, folder);
    // A folder not kept is only a folder to look for again.
    if (!foldersFile_.isEmpty()) WriteTextMap(foldersFile_, folders_);
}

int DesktopDialogs::ShowInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons) {
    return RunInfoDialog(parent, text, buttons);
}

Answer DesktopDialogs::AskQuestion(QWidget* parent, const QString& title, const QString& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) {
        buttons |= QMessageBox::Cancel;
    }
    switch (QMessageBox::question(parent, title, text, buttons)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Closing the box without Cancel offered counts as No.
    default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

int DesktopDialogs::AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices) {
    // The last choice is the default button.
    return AskChoice(parent, title, text, choices, static_cast<int>(choices.size()) - 1);
}

int DesktopDialogs::AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices,
                              int defaultChoice) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const bool last = i + 1 == choices.size();
        // The last choice takes the reject role, so it also serves as the escape button.
        buttons.push_back(box.addButton(choices[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
        // The default is clamped to the buttons there are; with three choices, 5 gives index 2 and
        // -1 gives 0.
        const auto chosen =
            static_cast<std::size_t>(std::clamp<int>(defaultChoice, 0, static_cast<int>(buttons.size()) - 1));
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[chosen]));
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    // Closing the box without a click gives the last index; with no choices that is -1.
    return chosen == buttons.end() ? static_cast<int>(choices.size()) - 1 : static_cast<int>(chosen - buttons.begin());
}

void DesktopDialogs::ReportError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Dovrel"), text);
}

QString DesktopDialogs::GetOpenFileName(QWidget* parent, const FileDialogOptions& options) {
    const QString key = DialogKey("open", options.caption, options.filter);
    QFileDialog dialog(parent, options.caption, StartFolder(key, options.directory), QtNameFilter(options.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return Run(dialog, key);
}

QString DesktopDialogs::GetSaveFileName(QWidget* parent, const FileDialogOptions& options) {
    const QString key = DialogKey("save", options.caption, options.filter);
    QFileDialog dialog(parent, options.caption, StartFolder(key, options.directory), QtNameFilter(options.filter));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Overwrite questions are left to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString name = Run(dialog, key);
    QString extension = options.defaultExtension;
    // Leading stars and dots are stripped, so "*.txt" becomes "txt".
    while (extension.startsWith(u'*') || extension.startsWith(u'.')) {
        extension.remove(0, 1);
    }
    // The extension is added only to a name without one: "notes" becomes "notes.txt", while
    // "notes.md" is kept.
    if (!name.isEmpty() && !extension.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        name += u'.' + extension;
    }
    return name;
}

QString DesktopDialogs::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) {
    const QString key = DialogKey("folder", caption, QString());
    // Unlike the file choosers, this remembers the chosen folder itself, not its parent.
    FolderDialog dialog(parent, caption, StartFolder(key, start));
    ShowColumnsWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) {
        return {};
    }
    RememberFolder(key, dialog.Chosen());
    return dialog.Chosen();
}

QString DesktopDialogs::GetOpenImageFileName(QWidget* parent, const FileDialogOptions& options) {
    // Qt's own dialog, so that a preview can sit beside the file list.
    const QString key = DialogKey("picture", options.caption, options.filter);
    QFileDialog dialog(parent, options.caption, StartFolder(key, options.directory), QtNameFilter(options.filter));
    // A native dialog would have no layout to put the preview into.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    constexpr int kPreviewSize = 200;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setFixedSize(kPreviewSize, kPreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    preview->setStyleSheet(QStringLiteral("background: white"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The preview goes in a new column at the right, from row 1 across all but the last row of
        // the grid.
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    auto showPreview = [preview](const QString& path) {
        QImageReader reader(path);
        const QSize size = reader.size();
        // Folders and files the reader cannot size as pictures clear the preview.
        if (!QFileInfo(path).isFile() || !size.isValid()) {
            preview->clear();
            return;
        }
        // JPEG pictures decode straight to the small size.
        reader.setScaledSize(size.scaled(kPreviewSize - 4, kPreviewSize - 4, Qt::KeepAspectRatio));
        // The orientation stored in the picture is applied, so rotated photos show upright.
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            preview->clear();
        } else {
            preview->setPixmap(QPixmap::fromImage(picture));
        }
    };
    // The picture follows the file under the cursor and the name in the
    // name box (a click on a file, a typed name).
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, showPreview);
    if (auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::connect(nameBox, &QLineEdit::textChanged, preview, [&dialog, showPreview](const QString& name) {
            // A quote marks several selected names, which give no single picture to show.
            if (!name.isEmpty() && !name.contains(u'"')) {
                showPreview(dialog.directory().filePath(name));
            }
        });
    }
    return Run(dialog, key);
}

bool DesktopDialogs::ConfirmPrint(QWidget* parent, QPrinter& printer) {
    // The dialog sets up the printer passed in; true means the user accepted printing.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QColor DesktopDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

bool DesktopDialogs::OpenExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace dovrel
