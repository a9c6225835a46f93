// TForm2: the workspace window, where the user works on the open diary.
#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTextEdit;
class QWidget;

namespace dovrel {

class TbrButtonV2;
class TbrCheckV2;
class WorkspaceHost;

// Shown modally while the control panel is hidden; the control panel comes
// back when it closes. The pages are switched by the program, never by tabs.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    enum Page { MainPage = 0, TextPage = 1, ImagePage = 2, SettingsPage = 3, EntryPage = 4 };

    explicit TForm2(WorkspaceHost& host, QWidget* parent = nullptr);
    ~TForm2() override;

    // The Main page's "Save": stores the diary title and notes and writes the
    // diary file.
    void Button2Click();
    // Merges pending changes and writes the whole table to FDiaryPath.
    void SaveDiaryFile();

    // Full path of the open diary file.
    QString FDiaryPath;
    // The diary's title as read when it was opened; names it in the recent
    // list.
    QString FDiaryTitle;
    // Key of the record last shown on the Entry, Text or Image page.
    qint32 FCurrentKey = -1;

    QWidget* LeftPanel = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    // Main page.
    QGroupBox* DiaryDetails = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label10 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    TbrButtonV2* Button2 = nullptr;
    // Settings page.
    QGroupBox* PasswordGroup = nullptr;
    TbrCheckV2* checkbox2 = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    QWidget* BuildMainPage();
    QWidget* BuildSettingsPage();

    WorkspaceHost& host_;
    bool closed_ = false;
    bool centred_ = false;
};

}  // namespace dovrel
