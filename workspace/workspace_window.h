// TForm2: the workspace window, where the user works on the open diary.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/file_identity.h"
#include "store/recovery_file.h"
#include "workspace/entry_tree.h"
#include "workspace/search_host.h"
#include "workspace/workspace_context.h"

class QAction;
class QDate;
class QMainWindow;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace dovrel {

class EditsKeeper;
class IdleWatch;
class EntryCalendar;
class EntryPage;
class ImagePage;
class MainPage;
class SettingsPage;
class TextPage;
class WorkspaceHost;
class WorkspacePage;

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
inline constexpr char kSaveBeforeClosingTitle[] = "Dovrel";
inline constexpr char kSaveBeforeClosingQuestion[] = "Save changes to the diary before closing?";
// Asked when a recovery file is found; %1 the attachment's title, %2 when
// the edits were kept.
inline constexpr char kRestoreQuestion[] = "Dovrel closed without saving changes to \"%1\" (%2). Restore them?";
// %1 how many, %2 when they were kept.
inline constexpr char kRestoreAddedQuestion[] =
    "Dovrel closed without saving %1 new entries and attachments (%2). Restore them?";
inline constexpr char kRestoreElsewhereQuestion[] =
    "Dovrel closed without saving changes to \"%1\" (%2), which is no longer in the diary. Keep them as an "
    "attachment of a new entry?";
inline constexpr char kOverwriteChoice[] = "Overwrite";
inline constexpr char kSaveAsCopyChoice[] = "Save as copy";
inline constexpr char kCancelChoice[] = "Cancel";

// Shown modally while the control panel is hidden; the control panel comes
// back when it closes. The pages are switched by the program, never by tabs.
// Each page is a class of its own; the window keeps the tree, the toolbar
// and the page control.
class TForm2 : public QDialog, public SearchHost, private WorkspaceContext {
    Q_OBJECT

public:
    enum Page { kMainPage = 0, kTextPage = 1, kImagePage = 2, kSettingsPage = 3, kEntryPage = 4 };

    explicit TForm2(WorkspaceHost& host, QWidget* parent = nullptr);
    ~TForm2() override;

    WorkspaceHost& Host() const { return host_; }

    // Fills the workspace for the diary the table holds, read from `path`:
    // the diary's details, the password box, the settings and the tree.
    void OpenDiary(const QString& path);

    // Rebuilds the tree from the table, keeping which nodes were expanded
    // and which was selected. Leaves the page as it is.
    void ListEntries() override;
    // The first entry node with this entry number.
    QModelIndex GetNode(qint32 entryNumber) const;
    // The first node from the third on whose record has this key.
    QModelIndex FindNodeByKey(qint32 key) const;
    // Selects the node as a click would; the page follows with
    // UpdateSelection.
    void SelectNode(const QModelIndex& node);
    // Whether a tree node is selected.
    bool CheckSelection() const;
    // Shows the page of the selected node and loads its record.
    void UpdateSelection();
    const TNodeData* NodeData(const QModelIndex& node) const;

    // Merges pending changes and writes the whole table to FDiaryPath. When
    // another program changed the file since it was read or last written,
    // asks first: "Overwrite" saves, "Save as copy" writes the diary beside
    // it as "NAME (conflict DATE TIME).brd" and leaves the file alone,
    // "Cancel" raises Cancelled.
    void SaveDiaryFile() override;

    // Once the window is shown: when the diary has a recovery file, asks
    // whether to restore the edits it keeps, and from then on keeps the
    // shown page's unsaved edits in it.
    void OfferRecovery();
    EditsKeeper& Keeper() const { return *keeper_; }

    // Left alone for the minutes the program settings give, the workspace of
    // a diary with a password or passphrase locks: the shown page's unsaved
    // edits go to the recovery file, the pages and the tree are cleared, and
    // the table (with its key) is let go unless it holds changes no save has
    // written. Unlocking asks for the password or passphrase, reads the
    // diary again and goes on where the user was.
    void LockWorkspace();
    // The "Unlock…" button; false when the user cancels or types a wrong one.
    bool UnlockWorkspace();
    bool Locked() const { return locked_; }

    // Closing writes nothing by itself. When the window holds changes no
    // save has written (new entries and attachments, a save that failed, or
    // edits the page on screen holds), closing asks whether to save them
    // first: Yes saves (a failed save keeps the window open), No closes
    // without writing, Cancel keeps the window open.
    bool HasUnsavedChanges() const;
    // The diary file as this window last read or wrote it.
    const KnownFile& DiskFile() const { return diskFile_; }

    void TreeView1Click();
    // Runs when a key is released in the tree.
    void TreeView1KeyDown(int key);
    // Toolbar: "New Entry", "Add Text", "Add Image", "Delete item",
    // "Search / Filter".
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    // The "Calendar" bar at the panel's foot: shows or hides the calendar
    // under the tree.
    void ShowCalendarClick();
    // Adds an entry with this title and shows it; the New Entry dialog's
    // "Add". The file is not written. Dated now unless a date is given.
    void AddEntry(const QString& title);
    void AddEntry(const QString& title, double date);

    // The calendar: a click on a day with listed entries shows the first
    // of them as a click in the tree would; a click on another day does
    // nothing. A double click or Enter does the same on a day with entries,
    // and on another day opens the New Entry dialog for that day.
    void CalendarDayClick(const QDate& day);
    void CalendarDayActivated(const QDate& day);

    // Full path of the open diary file.
    QString FDiaryPath;
    // The diary's title as read when it was opened; names it in the recent
    // list.
    QString FDiaryTitle;
    // JPEG quality of this diary's pictures, 1 to 100.
    int FJpegQuality = 100;
    // Key of the record last shown on the Entry, Text or Image page.
    qint32 FCurrentKey = -1;
    // Date of the first and of the last record of the last listing.
    double FFirstDate = 0.0;
    double FLastDate = 0.0;
    // Set by the search window while it is open, with its filter as the
    // bytes the table reads.
    bool FSearchOpen = false;
    std::string FSearchFilter;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the search window may use.
    void SetSearchOpen(bool open) override;
    void SetTreeFilter(std::string filter) override;
    double FirstListedDate() const override;
    double LastListedDate() const override;
    bool HasNode(std::int32_t key) const override;
    void ShowRecord(std::int32_t key) override;
    void Relist() override;

    // What the pages and the search window may use.
    DiaryTable& Table() override;
    DialogService& Dialogs() override;
    QLocale Locale() const override;
    void SetCaption(const QString& title) override { setWindowTitle(title); }
    int JpegQuality() const override { return FJpegQuality; }
    void SetJpegQuality(int quality) override { FJpegQuality = quality; }
    qint32 CurrentKey() const override { return FCurrentKey; }
    QString DiaryTitle() const override { return FDiaryTitle; }
    QString OutputFolder() const override;
    QString BackupFolder() const override;
    vault::KdfLimits NewKeyLimits() const override;
    void RestoreSetAsideEdits(const QString& path) override;
    int LockMinutes() const override;
    void SetLockMinutes(int minutes) override;
    int BackupDays() const override;
    void SetBackupDays(int days) override;
    void SetOutputFolder(const QString& folder) override;
    QString DiaryPath() const override { return FDiaryPath; }
    void EditsChanged() override;
    void EditsDiscarded() override;
    SpellingService& Spelling() override;

    void FormClose();
    void SaveEverything();
    // Asks about unsaved changes; false when the window must stay open.
    bool ConfirmClose();
    QWidget* BuildLeftPanel();
    void AddAttachment(RecordKind kind);
    // Selects and shows the listed entry at this place among the entries.
    void SelectEntryRow(int row);
    // The calendar's today mark and "On this day", for the host's today.
    void ShowToday();
    void ScheduleMidnight();
    // Runs a handler's work and reports its errors.
    void Handle(const std::function<void()>& work);
    // Writes the table beside the diary file, which another program changed,
    // and says where.
    void SaveConflictCopy();
    void RestoreEdits(RecoveredEdits edits);
    // Shows the edits on their attachment's page, unsaved; `asNewEntry`
    // puts them in a new entry "Recovered: TITLE" dated now instead.
    void PlaceEdits(RecoveredEdits edits, bool asNewEntry);
    // Adds the entries and attachments the edits list again, and points the
    // page's edits at their attachment's new key.
    void AddAgain(RecoveredEdits& edits);
    // Adding records, each kept in the recovery file until a save.
    NewEntry AddEntryKept(const std::string& title, double date);
    std::optional<NewAttachment> AddAttachmentKept(std::int64_t entryNumber, RecordKind kind);

    WorkspaceHost& host_;
    bool closed_ = false;
    // Whether the diary has a password or passphrase to ask for at unlocking.
    bool Guarded();
    IdleWatch* idle_ = nullptr;
    QWidget* LockPanel = nullptr;
    QWidget* splitter_ = nullptr;
    bool locked_ = false;
    // Where the user was, and whether the table was let go.
    qint32 lockedKey_ = -1;
    bool tableReleased_ = false;
    // Records were added or changed in memory since the last save that
    // succeeded.
    bool unsaved_ = false;
    // The entries and attachments added since the last save, in order.
    std::vector<AddedRecord> added_;
    bool centred_ = false;
    // The diary file as this window read or last wrote it.
    KnownFile diskFile_;
    // The last save went to a conflict copy, not to the diary file.
    bool savedToCopy_ = false;
    EditsKeeper* keeper_ = nullptr;
    bool recoveryPending_ = false;
    // The diary record's date, which tells this diary's recovery file from
    // one of another diary made under the same name.
    double diaryCreated_ = 0.0;
    // The left panel's width when the window opens.
    static constexpr int kPanelWidth = 180;

    QMainWindow* Dock97 = nullptr;  // holds the toolbar's two docks and the tree
    QToolBar* ToolBar1 = nullptr;
    QAction* SpeedButton5 = nullptr;  // "Delete item", shown for records only
    QAction* ShowCalendar = nullptr;
    EntryTree* TreeView1 = nullptr;
    EntryCalendar* Calendar1 = nullptr;
    // Today changes at midnight for the calendar and "On this day".
    QTimer* midnight_ = nullptr;
    QStackedWidget* PageControl1 = nullptr;
    MainPage* MainPage_ = nullptr;
    TextPage* TextPage_ = nullptr;
    ImagePage* ImagePage_ = nullptr;
    SettingsPage* SettingsPage_ = nullptr;
    EntryPage* EntryPage_ = nullptr;
    // The page shown now; edits of a page count only while it is shown, as
    // selecting another node drops them.
    WorkspacePage* ShownPage() const;
};

}  // namespace dovrel
