// TForm1: the control panel, the program's main window. It owns the diary
// record table for the whole run and opens, creates and lists diaries.
#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>
#include <memory>

#include "store/diary_table.h"
#include "workspace/workspace_host.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace dovrel {

class DialogService;
class LinkLabel;
class ProgramSettings;
class TForm2;
class TForm5;
class TbrButtonV2;
class TbrCheckV2;

inline constexpr char kLoadErrorMessage[] = "There was an error loading the diary file.";
inline constexpr char kWrongPasswordMessage[] = "Password incorrect.";
// Asked before an encrypted diary is read; %1 is the file's name.
inline constexpr char kPassphraseNeeded[] = "The diary %1 is encrypted. Enter its passphrase to open it.";

class TForm1 : public QWidget, public WorkspaceHost {
    Q_OBJECT

public:
    enum Page { MainPage = 0, LoadPage = 1 };

    // Runs FormCreate. `commandLineDiary` is the diary named on the command
    // line, opened when the window is first painted.
    TForm1(DialogService& dialogs, ProgramSettings& settings, QString commandLineDiary,
           QLocale locale = QLocale::system(), QWidget* parent = nullptr);
    ~TForm1() override;

    // The prompt created at start-up; without one, a prompt is made when
    // first needed.
    void SetPasswordPrompt(TForm5* prompt) { prompt_ = prompt; }
    TForm5* PasswordPrompt();

    // True once the settings proved unreadable: the program must end.
    bool Terminated() const { return terminated_; }
    // The program's start: shows the panel, or, given a diary on the command
    // line, opens it straight into the workspace and shows the panel only
    // when it does not open, or once the workspace closes.
    void Start();

    void FormCreate();
    void Button8Click();
    void Button12Click();
    void SpeedButton1Click();
    void Button13Click();
    void Label4Click();
    void brButtonV21Click() { close(); }

    // Records the path as the last opened diary and reads the file into
    // Table1. Shows the load message and returns false when that fails.
    bool LoadDiary(const QString& path);
    // The password gate, then the workspace shown modally until it closes.
    void StartDiary();
    // Writes a new diary file with its three fixed records and loads it.
    // Writing errors are raised to the caller.
    bool CreateDiary(const QString& title, const QString& path, const QString& description);

    // Reads the program folder and fills the recent-diaries list.
    void PopulateRecent();
    void TopRecentList(const QString& item);

    DiaryTable& Table() override { return Table1; }
    DialogService& Dialogs() override { return dialogs_; }
    QLocale Locale() const override { return locale_; }
    void WorkspaceClosing(const QString& recentItem) override;
    bool CalendarShown() const override;
    void SetCalendarShown(bool shown) override;
    QString BackupsFolder() const override;
    int BackupDays() const override;
    void SetBackupDays(int days) override;
    int LockMinutes() const override;
    void SetLockMinutes(int minutes) override;
    // The search window beside the workspace; the open one comes to the
    // front instead of a second one.
    void OpenSearchWindow(SearchHost& search, QDialog& owner) override;

    DiaryTable Table1;
    QString FAppPath;
    QString FCurrentFile;
    QString FPassword;
    QString FNewTitle;
    QString FNewDescription;
    bool CommandLineHandled = false;

    QStackedWidget* Notebook1 = nullptr;
    TbrCheckV2* Rad1 = nullptr;
    TbrCheckV2* Rad2 = nullptr;
    TbrCheckV2* Rad3 = nullptr;
    TbrCheckV2* Rad4 = nullptr;
    QListWidget* ListView1 = nullptr;
    TbrButtonV2* brButtonV21 = nullptr;  // "Exit"
    TbrButtonV2* Button8 = nullptr;      // "Next"
    QLineEdit* Edit1 = nullptr;
    TbrButtonV2* SpeedButton1 = nullptr;  // "..."
    TbrButtonV2* Button12 = nullptr;      // "Back"
    TbrButtonV2* Button13 = nullptr;      // "Load"
    LinkLabel* Label4 = nullptr;          // "About"

Q_SIGNALS:
    // The workspace of a just opened diary is about to be shown.
    void WorkspaceOpening(TForm2* workspace);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildMainPage();
    QWidget* BuildLoadPage();
    void OpenCommandLineDiary();
    // LoadDiary for an encrypted file: the password prompt first.
    bool LoadEncryptedDiary(const QString& path);
    void OpenAndStart(const QString& path);
    // Runs a handler's work; settings that prove unreadable end the program,
    // other errors go to the error report.
    template <class Work>
    void Handle(Work&& work);
    void Terminate();

    DialogService& dialogs_;
    ProgramSettings& settings_;
    QString commandLineDiary_;
    QLocale locale_;
    TForm5* prompt_ = nullptr;
    std::unique_ptr<TForm5> ownPrompt_;
    bool terminated_ = false;
    bool centred_ = false;
};

}  // namespace dovrel
