// The dialog service of the running program: real windows for a person.
// Each file dialog (told apart by its kind, caption and filter) opens in the
// folder it was last used in, in this run or an earlier one, not in the one
// another dialog left.
#pragma once

#include <QHash>
#include <QString>

#include "platform/dialog_service.h"

class QFileDialog;

namespace dovrel {

class DesktopDialogs : public DialogService {
public:
    // The folders are kept in `foldersFile` between runs; without one, for
    // the run only.
    explicit DesktopDialogs(QString foldersFile = {});

    int ShowInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons) override;
    Answer AskQuestion(QWidget* parent, const QString& title, const QString& text, bool withCancel) override;
    int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices) override;
    int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices,
                  int defaultChoice) override;
    void ReportError(QWidget* parent, const QString& text) override;
    QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options) override;
    QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options) override;
    QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) override;
    QString GetOpenImageFileName(QWidget* parent, const FileDialogOptions& options) override;
    bool ConfirmPrint(QWidget* parent, QPrinter& printer) override;
    QColor ChooseColor(QWidget* parent, const QColor& initial) override;
    bool OpenExternal(const QUrl& url) override;

private:
    // Where a dialog opens: the folder asked for, else where it was last
    // used, else the home folder.
    QString StartFolder(const QString& key, const QString& asked) const;
    // Runs a file dialog and remembers the folder of what was chosen; the
    // chosen path, empty when cancelled.
    QString Run(QFileDialog& dialog, const QString& key);
    void RememberFolder(const QString& key, const QString& folder);

    QString foldersFile_;
    QHash<QString, QString> folders_;
};

}  // namespace dovrel
