// Every message, question, file dialog and error box of the program goes
// through this service, so tests can answer them without a person.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

class QPrinter;
class QWidget;

namespace dovrel {

// Button sets of the message dialog; both may be given.
enum InfoButton : int {
    ibYesNo = 1,
    ibOk = 2,
};
using InfoButtons = int;

// Results of the message dialog and of the program's modal windows.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
};

// The answers of a standard question box.
enum class Answer { Yes, No, Cancel };

struct FileDialogOptions {
    QString caption;
    // Pairs of description and pattern separated by "|", as in
    // "Diary Files (*.brd)|*.brd".
    QString filter;
    // Added to a typed name without one, e.g. "brd".
    QString defaultExtension;
    QString directory;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // The program's message dialog; returns mrOk, mrYes, mrNo, or mrCancel
    // when closed with its close box.
    virtual int ShowInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons) = 0;
    // A standard question box with a question icon.
    virtual Answer AskQuestion(QWidget* parent, const QString& title, const QString& text, bool withCancel) = 0;
    // A warning box whose buttons carry `choices`, in order, the last one
    // taking Escape and the close box. Returns the index of the choice.
    virtual int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices) = 0;
    // The same with the choice at `defaultChoice` taking Enter; the last one
    // still takes Escape and the close box.
    virtual int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& choices,
                          int defaultChoice) {
        static_cast<void>(defaultChoice);
        return AskChoice(parent, title, text, choices);
    }
    // The application-wide error report: a standard error box with the text.
    virtual void ReportError(QWidget* parent, const QString& text) = 0;

    // Empty when the user cancels.
    virtual QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    virtual QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) = 0;
    // An open-file dialog for pictures that shows a preview of the chosen
    // file; empty when the user cancels.
    virtual QString GetOpenImageFileName(QWidget* parent, const FileDialogOptions& options) = 0;
    // The print dialog for `printer`; true when the user confirms, with the
    // printer set up as chosen.
    virtual bool ConfirmPrint(QWidget* parent, QPrinter& printer) = 0;
    // The colour chooser opened on `initial`; an invalid colour when the user
    // cancels.
    virtual QColor ChooseColor(QWidget* parent, const QColor& initial) = 0;

    // Opens a file or address with the desktop's default handler, without
    // waiting for it; false when no handler could be started.
    virtual bool OpenExternal(const QUrl& url) = 0;
};

// Qt's name filter ("Diary Files (*.brd);;...") for a "|"-separated filter.
QString QtNameFilter(const QString& filter);

}  // namespace dovrel
