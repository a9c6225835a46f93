// TForm2: the workspace window, where the user works on the open diary.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "store/diary_table.h"
#include "workspace/entry_tree.h"

class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSlider;
class QStackedWidget;
class QTextEdit;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace dovrel {

class GroupFrame;
class TbrButtonV2;
class TbrCheckV2;
class WorkspaceHost;

inline constexpr char kAddTextNoEntry[] =
    "You must first select the entry which you want to add text to. If there are no entries, create one by "
    "clicking the New Entry button in the top left.";
inline constexpr char kAddImageNoEntry[] =
    "You must first select the entry which you want to add and image to. If there are no entries, create one by "
    "clicking the New Entry button in the top left.";
inline constexpr char kDeleteEntryQuestion[] =
    "This will delete the selected entry and all images and text attachments inside it. Are you sure you want to "
    "proceed?";
inline constexpr char kDeleteAttachmentQuestion[] =
    "This will delete the selected attachment. Are you sure you want to proceed?";
inline constexpr char kSettingsSaved[] = "Settings have been saved.";
inline constexpr char kPasswordTooShort[] = "Password must be at least 1 letter long.";
inline constexpr char kPasswordsDiffer[] = "The passwords you typed did not match each other.";
inline constexpr char kPasswordSet[] = "Password has been set.";
// A password whose digest comes out empty would leave the diary open to
// anyone, so it is refused.
inline constexpr char kPasswordUnusable[] =
    "This password cannot be used to protect the diary. Please choose a different password.";
inline constexpr char kImageDescription[] =
    "Description.\r\n\r\nWhen and where was the picture taken?\r\n\r\nWhat is the picture of?\r\n\r\nWho took it?";

// Shown modally while the control panel is hidden; the control panel comes
// back when it closes. The pages are switched by the program, never by tabs.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    enum Page { MainPage = 0, TextPage = 1, ImagePage = 2, SettingsPage = 3, EntryPage = 4 };

    explicit TForm2(WorkspaceHost& host, QWidget* parent = nullptr);
    ~TForm2() override;

    WorkspaceHost& Host() const { return host_; }

    // Rebuilds the tree from the table, keeping which nodes were expanded
    // and which was selected. Leaves the page as it is.
    void ListEntries();
    // The first entry node with this entry number.
    QModelIndex GetNode(qint32 entryNumber) const;
    // The first node from the third on whose record has this key.
    QModelIndex FindNodeByKey(qint32 key) const;
    // Whether a tree node is selected.
    bool CheckSelection() const;
    // Shows the page of the selected node and loads its record.
    void UpdateSelection();
    const TNodeData* NodeData(const QModelIndex& node) const;

    // Fill the Entry, Text and Image pages from the node's record.
    void LoadEntry(const TNodeData& node);
    void LoadRTF(const TNodeData& node);
    void LoadImage(const TNodeData& node);

    // Merges pending changes and writes the whole table to FDiaryPath.
    void SaveDiaryFile();

    void TreeView1Click();
    // Runs when a key is released in the tree.
    void TreeView1KeyDown(int key);
    // The Main page's "Save": diary title and notes.
    void Button2Click();
    // The Entry page's "Save": the entry's title.
    void Button3Click();
    // Toolbar: "New Entry", "Add Text", "Add Image", "Delete item",
    // "Search / Filter".
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    // Adds an entry with this title and shows it; the New Entry dialog's
    // "Add". The file is not written.
    void AddEntry(const QString& title);

    // Settings page.
    void LoadSettings();
    void Button5Click();
    void Button6Click();
    void CheckBox2Click();
    void dsButton7Click();

    // Full path of the open diary file.
    QString FDiaryPath;
    // The diary's title as read when it was opened; names it in the recent
    // list.
    QString FDiaryTitle;
    // JPEG quality of this diary's pictures, 1 to 100.
    int FJpegQuality = 100;
    bool FUpdating = false;
    // Key of the record last shown on the Entry, Text or Image page.
    qint32 FCurrentKey = -1;
    // Date of the first and of the last record of the last listing.
    double FFirstDate = 0.0;
    double FLastDate = 0.0;
    // Set by the search window while it is open, with its filter.
    bool FSearchOpen = false;
    QString FSearchFilter;

    QWidget* LeftPanel = nullptr;
    QMainWindow* Dock97 = nullptr;  // holds the toolbar's two docks and the tree
    QToolBar* ToolBar1 = nullptr;
    QAction* SpeedButton2 = nullptr;
    QAction* SpeedButton3 = nullptr;
    QAction* SpeedButton4 = nullptr;
    QAction* SpeedButton6 = nullptr;
    QAction* SpeedButton5 = nullptr;
    EntryTree* TreeView1 = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    // Main page.
    GroupFrame* DiaryDetails = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label10 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    TbrButtonV2* Button2 = nullptr;
    // Where the "Export as HTML" group goes, below the diary details.
    QVBoxLayout* ExportArea = nullptr;
    // Text and Image pages: the title strips.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    // Settings page.
    GroupFrame* PasswordGroup = nullptr;
    TbrCheckV2* checkbox2 = nullptr;
    QLabel* Label5 = nullptr;  // "Password :"
    QLabel* Label6 = nullptr;  // "Re-typed :"
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    TbrButtonV2* dsButton7 = nullptr;
    GroupFrame* SettingsGroup = nullptr;
    QSlider* TrackBar1 = nullptr;
    TbrButtonV2* Button5 = nullptr;
    TbrButtonV2* Button6 = nullptr;
    // Entry page.
    QLineEdit* Edit4 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label8 = nullptr;
    TbrButtonV2* Button3 = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormClose();
    QWidget* BuildLeftPanel();
    QWidget* BuildMainPage();
    QWidget* BuildTitlePage(QLineEdit*& titleBox, const char* boxName);
    QWidget* BuildSettingsPage();
    QWidget* BuildEntryPage();
    void SetPasswordGroupExpanded(bool expanded);
    void AddAttachment(RecordKind kind);
    // Begins editing the first record of this kind, or a new record of the
    // kind with a fresh key when the diary has none. The table must be
    // selecting that kind.
    void EditFixedRecord(DiaryTable& table, RecordKind kind);
    // Runs a handler's work and reports its errors.
    void Handle(const std::function<void()>& work);

    WorkspaceHost& host_;
    bool closed_ = false;
    bool centred_ = false;
    // The tick state CheckBox2Click last acted on: the box reports every
    // click twice, on the press and on the release.
    std::optional<bool> handledTick_;
};

}  // namespace dovrel
