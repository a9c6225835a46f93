// The dialog service of the running program: real windows for a person.
#pragma once

#include "platform/dialog_service.h"

namespace dovrel {

class DesktopDialogs : public DialogService {
public:
    int ShowInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons) override;
    Answer AskQuestion(QWidget* parent, const QString& title, const QString& text, bool withCancel) override;
    void ReportError(QWidget* parent, const QString& text) override;
    QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options) override;
    QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options) override;
    QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) override;
    QString GetOpenImageFileName(QWidget* parent, const FileDialogOptions& options) override;
    bool ConfirmPrint(QWidget* parent, QPrinter& printer) override;
    QColor ChooseColor(QWidget* parent, const QColor& initial) override;
    void OpenExternal(const QUrl& url) override;
};

}  // namespace dovrel
