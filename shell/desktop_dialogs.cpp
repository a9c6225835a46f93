#include "shell/desktop_dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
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

bool DesktopDialogs::ConfirmPrint(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QColor DesktopDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent);
}

void DesktopDialogs::OpenExternal(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace dovrel
