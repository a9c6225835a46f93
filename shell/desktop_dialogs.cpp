#include "shell/desktop_dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "shell/message_dialog.h"

namespace dovrel {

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
    default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

void DesktopDialogs::ReportError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Dovrel"), text);
}

QString DesktopDialogs::GetOpenFileName(QWidget* parent, const FileDialogOptions& options) {
    return QFileDialog::getOpenFileName(parent, options.caption, options.directory, QtNameFilter(options.filter));
}

QString DesktopDialogs::GetSaveFileName(QWidget* parent, const FileDialogOptions& options) {
    QString name =
        QFileDialog::getSaveFileName(parent, options.caption, options.directory, QtNameFilter(options.filter), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    QString extension = options.defaultExtension;
    while (extension.startsWith(u'*') || extension.startsWith(u'.')) {
        extension.remove(0, 1);
    }
    if (!name.isEmpty() && !extension.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
        name += u'.' + extension;
    }
    return name;
}

QString DesktopDialogs::GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

QString DesktopDialogs::GetOpenImageFileName(QWidget* parent, const FileDialogOptions& options) {
    // Qt's own dialog, so that a preview can sit beside the file list.
    QFileDialog dialog(parent, options.caption, options.directory, QtNameFilter(options.filter));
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
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    auto showPreview = [preview](const QString& path) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!QFileInfo(path).isFile() || !size.isValid()) {
            preview->clear();
            return;
        }
        // JPEG pictures decode straight to the small size.
        reader.setScaledSize(size.scaled(kPreviewSize - 4, kPreviewSize - 4, Qt::KeepAspectRatio));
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
            if (!name.isEmpty() && !name.contains(u'"')) {
                showPreview(dialog.directory().filePath(name));
            }
        });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

bool DesktopDialogs::ConfirmPrint(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QColor DesktopDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

void DesktopDialogs::OpenExternal(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace dovrel
