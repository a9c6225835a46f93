#include "workspace/workspace_window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "controls/passphrase_dialogs.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "platform/system_locale.h"
#include "resources/bitmaps.h"
#include "store/atomic_file.h"
#include "store/daily_backup.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/encrypted_file.h"
#include "store/errors.h"
#include "store/password_digest.h"
#include "store/recovery_file.h"
#include "store/tree_listing.h"
#include "workspace/edits_keeper.h"
#include "workspace/entry_calendar.h"
#include "workspace/entry_page.h"
#include "workspace/idle_watch.h"
#include "workspace/image_page.h"
#include "workspace/main_page.h"
#include "workspace/new_entry_dialog.h"
#include "workspace/settings_page.h"
#include "workspace/spelling_service.h"
#include "workspace/text_page.h"
#include "workspace/tool_bar.h"
#include "workspace/workspace_host.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

TForm2::TForm2(WorkspaceHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(Verdana(8));
    setWindowIcon(ProgramIcon());
    resize(758, 485);
    setSizeGripEnabled(true);

    // Before the pages, which tell it of every change.
    keeper_ = new EditsKeeper(
        [this] {
            const WorkspacePage* shown = ShownPage();
            EditsSnapshot snapshot = shown ? shown->SnapshotEdits() : EditsSnapshot();
            // The entries and attachments added since the last save are kept
            // with the page's edits, or alone.
            if (!snapshot && added_.empty()) return snapshot;
            return EditsSnapshot([snapshot = std::move(snapshot), created = diaryCreated_, added = added_,
                                  now = QDateTime::currentMSecsSinceEpoch()] {
                RecoveredEdits edits;
                if (snapshot) {
                    edits = snapshot();
                } else {
                    edits.kind = RecoveredEdits::kNone;
                    edits.savedAtMs = now;
                }
                edits.diaryCreated = created;
                edits.added = added;
                return edits;
            });
        },
        this);
    connect(keeper_, &EditsKeeper::KeepFailed, this, [this](const QString& message) {
        host_.Dialogs().ReportError(
            this,
            QStringLiteral("Dovrel cannot keep your unsaved changes in case it closes unexpectedly.\n") + message);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);
    splitter_ = splitter;
    splitter->addWidget(BuildLeftPanel());

    PageControl1 = new QStackedWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    WorkspaceContext& context = *this;
    PageControl1->addWidget(MainPage_ = new MainPage(context));
    PageControl1->addWidget(TextPage_ = new TextPage(context));
    PageControl1->addWidget(ImagePage_ = new ImagePage(context));
    PageControl1->addWidget(SettingsPage_ = new SettingsPage(context));
    PageControl1->addWidget(EntryPage_ = new EntryPage(context));
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kPanelWidth, 758 - kPanelWidth - splitter->handleWidth()});
    PageControl1->setCurrentIndex(kMainPage);
    connect(MainPage_, &MainPage::PastEntryChosen, this,
            [this](int row) { Handle([this, row] { SelectEntryRow(row); }); });

    // Shown instead of the tree and pages while the workspace is locked.
    LockPanel = new QWidget(this);
    LockPanel->setObjectName(QStringLiteral("LockPanel"));
    auto* lockLayout = new QVBoxLayout(LockPanel);
    lockLayout->addStretch(1);
    auto* lockText = new QLabel(QStringLiteral("This diary was locked after a while without use."), LockPanel);
    lockText->setAlignment(Qt::AlignCenter);
    lockLayout->addWidget(lockText);
    auto* unlock = new QPushButton(QStringLiteral("Unlock\u2026"), LockPanel);
    unlock->setObjectName(QStringLiteral("UnlockButton"));
    lockLayout->addWidget(unlock, 0, Qt::AlignHCenter);
    lockLayout->addStretch(1);
    layout->addWidget(LockPanel);
    LockPanel->setVisible(false);
    connect(unlock, &QPushButton::clicked, this, [this] { Handle([this] { UnlockWorkspace(); }); });
    idle_ = new IdleWatch(this);
    connect(idle_, &IdleWatch::Idle, this, [this] { Handle([this] { LockWorkspace(); }); });

    midnight_ = new QTimer(this);
    midnight_->setSingleShot(true);
    connect(midnight_, &QTimer::timeout, this, [this] {
        ShowToday();
        ScheduleMidnight();
    });
    ScheduleMidnight();
}

TForm2::~TForm2() = default;

DiaryTable& TForm2::Table() { return host_.Table(); }

DialogService& TForm2::Dialogs() { return host_.Dialogs(); }

QLocale TForm2::Locale() const { return host_.Locale(); }

QString TForm2::OutputFolder() const { return host_.OutputFolder(); }

SpellingService& TForm2::Spelling() { return host_.Spelling(); }

void TForm2::SetOutputFolder(const QString& folder) { host_.SetOutputFolder(folder); }

QString TForm2::BackupFolder() const {
    const QString backups = host_.BackupsFolder();
    if (backups.isEmpty() || FDiaryPath.isEmpty()) return {};
    return QString::fromStdString(BackupFolderFor(PathBytes(backups), PathBytes(FDiaryPath)));
}

int TForm2::BackupDays() const { return host_.BackupDays(); }

vault::KdfLimits TForm2::NewKeyLimits() const { return host_.NewKeyLimits(); }

int TForm2::LockMinutes() const { return host_.LockMinutes(); }

void TForm2::SetLockMinutes(int minutes) {
    host_.SetLockMinutes(minutes);
    idle_->SetMinutes(minutes);
}

bool TForm2::Guarded() {
    DiaryTable& table = host_.Table();
    return table.Encrypted() || (table.IsOpen() && !ReadPasswordDigest(table).empty());
}

void TForm2::LockWorkspace() {
    if (locked_ || !Guarded()) return;
    // A dialog of the workspace's is open: the user is in the middle of
    // something; look again after another while.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        idle_->SetMinutes(idle_->Minutes());
        return;
    }
    // The shown page's edits and the records added since the last save go
    // where a crash would have left them; where they cannot be kept (a
    // folder that cannot be written, a full disk) the workspace stays open
    // rather than clear them.
    const WorkspacePage* shown = ShownPage();
    if ((shown && shown->HasUnsavedEdits()) || !added_.empty()) {
        keeper_->KeepNow();
        if (!keeper_->Started() || keeper_->WaitUntilWritten()) {
            idle_->SetMinutes(idle_->Minutes());
            return;
        }
    }
    locked_ = true;
    idle_->Pause();
    keeper_->Stop();
    lockedKey_ = FCurrentKey;
    // Nothing of the diary stays on screen: the search window beside the
    // workspace closes too.
    for (QDialog* beside : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (beside->isVisible()) beside->close();
    }
    for (const int page : {kTextPage, kImagePage, kEntryPage}) {
        dynamic_cast<WorkspacePage*>(PageControl1->widget(page))->ShowRecord(-1);
    }
    MainPage_->ShowDiary({}, {}, {});
    MainPage_->ShowOnThisDay({}, [](int) { return QString(); });
    PageControl1->setCurrentIndex(kMainPage);
    TreeView1->Relist({});
    Calendar1->SetDays(EntryDays());
    splitter_->setVisible(false);
    LockPanel->setVisible(true);
    // Nor in memory, unless the table holds changes no save has written
    // (they would be lost): then it waits, with its key, for the unlocking.
    tableReleased_ = !unsaved_;
    if (tableReleased_) host_.Table().Close();
}

bool TForm2::UnlockWorkspace() {
    if (!locked_) return true;
    DiaryTable& table = host_.Table();
    const std::string diary = PathBytes(FDiaryPath);
    const bool encrypted = tableReleased_ ? IsEncryptedDiaryFile(diary) : table.Encrypted();
    PassphrasePrompt prompt(encrypted ? QStringLiteral("Enter the diary's passphrase to go on.")
                                      : QStringLiteral("Enter the diary's password to go on."),
                            this);
    if (prompt.exec() != QDialog::Accepted) return false;
    struct Unlocking {
        vault::SecretBytes typed;
        std::string path;
        std::shared_ptr<const vault::DiaryKey> key;
    };
    auto unlocking = std::make_shared<Unlocking>(Unlocking{prompt.TakePassphrase(), diary, nullptr});
    try {
        if (encrypted) {
            if (!RunWhileBusy(this, QString::fromUtf8(kUnlockingText), [unlocking] {
                    unlocking->key = std::make_shared<const vault::DiaryKey>(
                        DeriveDiaryKey(unlocking->path, unlocking->typed.view()));
                    unlocking->typed = vault::SecretBytes();
                })) {
                return false;
            }
            if (!tableReleased_ && !unlocking->key->SameAs(*table.Encryption())) throw WrongPasswordError("");
            if (tableReleased_) table.ReadFromFile(diary, unlocking->key);
        } else {
            if (tableReleased_) table.ReadFromFile(diary);
            std::string legacy = LegacyPasswordBytes(unlocking->typed.view());
            const bool right = !legacy.empty() && PasswordDigest(legacy) == ReadPasswordDigest(table);
            vault::Wipe(legacy);
            if (!right) {
                if (tableReleased_) table.Close();
                throw WrongPasswordError("");
            }
        }
    } catch (const WrongPasswordError&) {
        host_.Dialogs().ShowInfoDialog(this, QStringLiteral("Password incorrect."), ibOk);
        return false;
    }
    // Read again: what is on disk now is what the next save replaces.
    if (tableReleased_) diskFile_.Remember(diary);
    locked_ = false;
    LockPanel->setVisible(false);
    splitter_->setVisible(true);
    const RecordFields record = ReadFixedRecord(table, rkDiary).value_or(RecordFields{});
    MainPage_->ShowDiary(FDiaryTitle, FormatCreatedOn(record.date, host_.Locale()), FromCodePage(record.description));
    ListEntries();
    keeper_->Start(diary, table.Encryption());
    idle_->Resume();
    // Where the user was, with the edits kept at locking.
    std::optional<RecoveredEdits> edits;
    try {
        edits = ReadRecoveryFile(diary, table.Encryption());
    } catch (const std::exception&) {
        // Offered at the next opening, or told then.
    }
    if (const QModelIndex node = FindNodeByKey(lockedKey_); lockedKey_ >= 0 && node.isValid()) {
        SelectNode(node);
        UpdateSelection();
        if (edits && edits->key == lockedKey_ && edits->diaryCreated == diaryCreated_) {
            if (WorkspacePage* shown = ShownPage()) shown->RestoreEdits(*edits);
        }
    }
    return true;
}

void TForm2::SetBackupDays(int days) { host_.SetBackupDays(days); }

void TForm2::Handle(const std::function<void()>& work) { RunReported(host_.Dialogs(), this, work); }

void TForm2::EditsChanged() { keeper_->Changed(); }

void TForm2::EditsDiscarded() { keeper_->Discard(); }

QWidget* TForm2::BuildLeftPanel() {
    const EntryPanel entry = MakeEntryPanel();
    Dock97 = entry.dock;
    ToolBar1 = entry.toolBar;
    TreeView1 = entry.tree;
    auto addButton = [this](const char* name, const char* icon, const char* tip, void (TForm2::*handler)()) {
        QAction* action = AddToolButton(ToolBar1, name, icon, tip);
        connect(action, &QAction::triggered, this,
                [this, handler] { Handle([this, handler] { (this->*handler)(); }); });
        return action;
    };
    addButton("SpeedButton2", "tool_new_entry", "New Entry", &TForm2::SpeedButton2Click);
    addButton("SpeedButton3", "tool_add_text", "Add Text", &TForm2::SpeedButton3Click);
    addButton("SpeedButton4", "tool_add_image", "Add Image", &TForm2::SpeedButton4Click);
    addButton("SpeedButton6", "tool_search", "Search / Filter", &TForm2::SpeedButton6Click);
    SpeedButton5 = addButton("SpeedButton5", "tool_delete", "Delete item", &TForm2::SpeedButton5Click);
    // The calendar's switch is a bar at the panel's foot, not a button that
    // would crowd the toolbar; the calendar opens above it.
    ShowCalendar = new QAction(QStringLiteral("Calendar"), this);
    ShowCalendar->setObjectName(QStringLiteral("ShowCalendar"));
    ShowCalendar->setCheckable(true);
    ShowCalendar->setToolTip(QStringLiteral("Show or hide the month calendar"));
    connect(ShowCalendar, &QAction::triggered, this, [this] { Handle([this] { ShowCalendarClick(); }); });
    AddCalendarBar(entry, ShowCalendar);

    Calendar1 = new EntryCalendar(host_.Locale(), entry.treeArea);
    entry.treeArea->layout()->addWidget(Calendar1);
    SpeedButton5->setVisible(false);
    const bool calendarShown = host_.CalendarShown();
    ShowCalendar->setChecked(calendarShown);
    Calendar1->setVisible(calendarShown);
    connect(Calendar1, &EntryCalendar::DayClicked, this,
            [this](QDate day) { Handle([this, day] { CalendarDayClick(day); }); });
    connect(Calendar1, &EntryCalendar::DayActivated, this,
            [this](QDate day) { Handle([this, day] { CalendarDayActivated(day); }); });
    connect(TreeView1, &EntryTree::Clicked, this, [this] { Handle([this] { TreeView1Click(); }); });
    connect(TreeView1, &EntryTree::KeyReleased, this,
            [this](int key) { Handle([this, key] { TreeView1KeyDown(key); }); });
    return entry.panel;
}

void TForm2::OpenDiary(const QString& path) {
    DiaryTable& table = host_.Table();
    FDiaryPath = path;
    // The file as the host read it; a change after that was made elsewhere.
    const std::optional<FileStamp> read = host_.ReadStamp();
    diskFile_.Remember(PathBytes(path), read.value_or(FileStamp::Of(PathBytes(path))));
    recoveryPending_ = true;
    SettingsPage_->ShowPasswordSet(!ReadPasswordDigest(table).empty());
    SettingsPage_->ShowEncryption();
    const RecordFields diary = ReadFixedRecord(table, rkDiary).value_or(RecordFields{});
    diaryCreated_ = diary.date;
    const QString title = FromCodePage(diary.title);
    setWindowTitle(title);
    FDiaryTitle = title;
    MainPage_->ShowDiary(title, FormatCreatedOn(diary.date, host_.Locale()), FromCodePage(diary.description));
    FCurrentKey = -1;
    ListEntries();
    // The calendar opens on the latest entry's month, not on today's, which
    // may hold none; selecting an entry moves it to that entry's.
    if (const auto last = Calendar1->Days().LastDay()) Calendar1->ShowDay(QDate(last->year, last->month, last->day));
    TextPage_->GetFontNames();
    TextPage_->SetDefaultFont(Verdana(8));
    SettingsPage_->LoadSettings();
    SettingsPage_->ShowSetAside();
    idle_->SetMinutes(host_.LockMinutes());
}

void TForm2::OfferRecovery() {
    if (!recoveryPending_) return;
    recoveryPending_ = false;
    const std::string diary = PathBytes(FDiaryPath);
    DiaryTable& table = host_.Table();
    std::optional<RecoveredEdits> edits;
    try {
        edits = ReadRecoveryFile(diary, table.Encryption());
    } catch (const std::exception& error) {
        // Kept aside, not lost, and not asked about again.
        const std::string kept = RecoveryPathFor(diary);
        const std::string aside = kept + ".damaged";
        std::rename(kept.c_str(), aside.c_str());
        host_.Dialogs().ReportError(this,
                                    QString::fromLocal8Bit(error.what()) +
                                        QStringLiteral("\nIt was kept as %1.").arg(QString::fromLocal8Bit(aside)));
    }
    // A diary encrypted by an earlier Dovrel is offered a passphrase first.
    Handle([this] { SettingsPage_->OfferPassphraseUpgrade(); });
    if (edits) Handle([this, &edits] { RestoreEdits(std::move(*edits)); });
    // A diary in a folder that cannot be written (read-only media) cannot be
    // saved there either; its edits are not kept rather than reported at
    // every pause in typing.
    if (QFileInfo(QFileInfo(FDiaryPath).absolutePath()).isWritable()) keeper_->Start(diary, table.Encryption());
}

void TForm2::RestoreEdits(RecoveredEdits edits) {
    DiaryTable& table = host_.Table();
    const RecordKind kind = edits.kind == RecoveredEdits::kText ? rkText : rkImage;
    const auto record = ReadRecord(table, edits.key);
    const bool sameDiary = edits.diaryCreated == diaryCreated_;
    // Edits of an attachment added since the last save come back with it.
    const bool addedWith = std::any_of(edits.added.begin(), edits.added.end(),
                                       [&edits](const AddedRecord& added) { return added.key == edits.key; });
    const bool present = sameDiary && (addedWith || (record && record->kind == kind));
    const QString title = FromCodePage(edits.title);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(edits.savedAtMs);
    const QLocale locale = host_.Locale();
    const QString stamp =
        locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), QLocale::ShortFormat);
    const QString question =
        edits.kind == RecoveredEdits::kNone
            ? QString::fromLatin1(kRestoreAddedQuestion).arg(edits.added.size()).arg(stamp)
            : QString::fromLatin1(present ? kRestoreQuestion : kRestoreElsewhereQuestion).arg(title, stamp);
    if (host_.Dialogs().AskQuestion(this, QString::fromLatin1(kSaveBeforeClosingTitle), question, false) !=
        Answer::Yes) {
        // The question box takes Escape as "No": the edits are set aside, not
        // deleted, so a stray key does not lose them; the Settings page
        // offers the last ones set aside.
        SetAsideRecoveryFile(PathBytes(FDiaryPath), QDateTime::currentMSecsSinceEpoch());
        SettingsPage_->ShowSetAside();
        return;
    }
    AddAgain(edits);
    PlaceEdits(std::move(edits), !present);
}

void TForm2::RestoreSetAsideEdits(const QString& path) {
    std::optional<RecoveredEdits> edits = ReadRecoveryFileAt(PathBytes(path), host_.Table().Encryption());
    if (!edits) return;
    // Set aside once, the edits may no longer fit their attachment: they
    // come back beside it, in an entry of their own (an attachment added
    // with them comes back with its entry).
    AddAgain(*edits);
    const bool addedWith = std::any_of(edits->added.begin(), edits->added.end(),
                                       [&edits](const AddedRecord& added) { return added.key == edits->key; });
    PlaceEdits(std::move(*edits), !addedWith);
    // They are the window's now, unsaved; the set-aside file goes once they
    // are kept again in the recovery file or saved.
    std::remove(PathBytes(path).c_str());
    SettingsPage_->ShowSetAside();
}

void TForm2::AddAgain(RecoveredEdits& edits) {
    // Keys and entry numbers are given anew; the page's edits follow theirs.
    std::map<std::int64_t, std::int64_t> entries;
    std::map<std::int64_t, std::int64_t> keys;
    for (const AddedRecord& added : edits.added) {
        if (added.type == rkEntry) {
            const NewEntry entry = AddEntryKept(added.title, added.date);
            entries[added.entry] = entry.entryNumber;
            keys[added.key] = entry.key;
            continue;
        }
        const auto kind = static_cast<RecordKind>(added.type);
        const auto mapped = entries.find(added.entry);
        std::optional<NewAttachment> attachment =
            AddAttachmentKept(mapped != entries.end() ? mapped->second : added.entry, kind);
        if (!attachment) {
            // Its entry is no longer in the diary: a new one holds it.
            const NewEntry entry = AddEntryKept("Recovered", NowDateTime());
            entries[added.entry] = entry.entryNumber;
            attachment = AddAttachmentKept(entry.entryNumber, kind);
        }
        if (attachment) keys[added.key] = attachment->key;
    }
    if (const auto mapped = keys.find(edits.key); mapped != keys.end()) edits.key = mapped->second;
    if (!edits.added.empty()) unsaved_ = true;
}

NewEntry TForm2::AddEntryKept(const std::string& title, double date) {
    const NewEntry entry = AddEntryRecord(host_.Table(), title, date);
    added_.push_back({entry.key, entry.entryNumber, static_cast<std::uint8_t>(rkEntry), date, title});
    keeper_->Changed();
    return entry;
}

std::optional<NewAttachment> TForm2::AddAttachmentKept(std::int64_t entryNumber, RecordKind kind) {
    const auto added = AddAttachmentRecord(host_.Table(), entryNumber, kind);
    if (added) {
        added_.push_back({added->key, entryNumber, static_cast<std::uint8_t>(kind), 0.0, {}});
        keeper_->Changed();
    }
    return added;
}

void TForm2::PlaceEdits(RecoveredEdits edits, bool asNewEntry) {
    const RecordKind kind = edits.kind == RecoveredEdits::kText ? rkText : rkImage;
    const QString title = FromCodePage(edits.title);
    if (edits.kind == RecoveredEdits::kNone) {
        // Only records were added: the last of them is shown.
        ListEntries();
        if (!added_.empty()) {
            if (const QModelIndex node = FindNodeByKey(static_cast<qint32>(added_.back().key)); node.isValid()) {
                SelectNode(node);
                UpdateSelection();
            }
        }
        return;
    }
    if (asNewEntry) {
        // A new entry dated now holds them, so they are never dropped.
        const QString entryTitle =
            title.isEmpty() ? QStringLiteral("Recovered") : QStringLiteral("Recovered: ") + title;
        const NewEntry entry = AddEntryKept(ToCodePage(entryTitle), NowDateTime());
        const auto added = AddAttachmentKept(entry.entryNumber, kind);
        unsaved_ = true;
        if (!added) {
            ListEntries();
            return;
        }
        edits.key = added->key;
    }
    ListEntries();
    const QModelIndex node = FindNodeByKey(static_cast<qint32>(edits.key));
    if (!node.isValid()) return;
    SelectNode(node);
    UpdateSelection();
    if (WorkspacePage* shown = ShownPage()) shown->RestoreEdits(edits);
}

void TForm2::ListEntries() {
    DiaryTable& table = host_.Table();
    ApplyTreeView(table, FSearchOpen, FSearchFilter);
    // Which records get a node is the search's rule too: a result is found
    // only when the tree lists it.
    const TreeListing listing = TreeListing::FromTable(table);
    if (listing.recordsShown > 0) {
        FFirstDate = listing.firstDate;
        FLastDate = listing.lastDate;
    }
    TreeView1->Relist(TreeNodes(listing));
    // The calendar reads its days from this listing, never from the table.
    Calendar1->SetDays(EntryDays::FromListing(listing));
    ShowToday();
}

void TForm2::ShowToday() {
    const QDate today = host_.Today();
    Calendar1->SetToday(today);
    // The titles are the tree's node texts: "Diary" and "Settings" come
    // first.
    MainPage_->ShowOnThisDay(Calendar1->Days().OnThisDay({today.year(), today.month(), today.day()}),
                             [this](int row) { return TreeView1->Model()->NodeIndex(row + 2).data().toString(); });
}

void TForm2::ScheduleMidnight() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    constexpr qint64 kDayMs = qint64{24} * 3600 * 1000;
    midnight_->start(static_cast<int>(std::clamp<qint64>(now.msecsTo(next), 1000, kDayMs)));
}

void TForm2::ShowCalendarClick() {
    const bool shown = ShowCalendar->isChecked();
    Calendar1->setVisible(shown);
    host_.SetCalendarShown(shown);
}

void TForm2::SelectEntryRow(int row) {
    // The tree lists "Diary" and "Settings" before the entries.
    const QModelIndex node = TreeView1->Model()->NodeIndex(row + 2);
    if (!node.isValid()) {
        return;
    }
    SelectNode(node);
    UpdateSelection();
}

void TForm2::CalendarDayClick(const QDate& day) {
    if (const auto row = Calendar1->Days().FirstEntryOn({day.year(), day.month(), day.day()})) {
        SelectEntryRow(*row);
    }
}

void TForm2::CalendarDayActivated(const QDate& day) {
    if (!day.isValid()) {
        return;
    }
    if (Calendar1->Days().HasEntries({day.year(), day.month(), day.day()})) {
        CalendarDayClick(day);
        return;
    }
    // The new entry falls on that day at the time of day it is now.
    const QTime now = QTime::currentTime();
    TForm3 dialog(*this, DateTimeOf(day.year(), day.month(), day.day(), now.hour(), now.minute(), now.second()));
    dialog.exec();
}

void TForm2::SetSearchOpen(bool open) { FSearchOpen = open; }

void TForm2::SetTreeFilter(std::string filter) { FSearchFilter = std::move(filter); }

double TForm2::FirstListedDate() const { return FFirstDate; }

double TForm2::LastListedDate() const { return FLastDate; }

bool TForm2::HasNode(std::int32_t key) const { return FindNodeByKey(key).isValid(); }

void TForm2::ShowRecord(std::int32_t key) {
    const QModelIndex node = FindNodeByKey(key);
    if (!node.isValid()) {
        return;
    }
    SelectNode(node);
    UpdateSelection();
}

void TForm2::Relist() { ListEntries(); }

QModelIndex TForm2::GetNode(qint32 entryNumber) const { return TreeView1->Model()->FindEntry(entryNumber); }

QModelIndex TForm2::FindNodeByKey(qint32 key) const { return TreeView1->Model()->FindByKey(key); }

void TForm2::SelectNode(const QModelIndex& node) { TreeView1->SelectNode(node); }

bool TForm2::CheckSelection() const { return TreeView1->SelectedNode().isValid(); }

const TNodeData* TForm2::NodeData(const QModelIndex& node) const {
    const TreeNode* treeNode = TreeView1->Model()->Node(node);
    return treeNode ? &treeNode->data : nullptr;
}

void TForm2::UpdateSelection() {
    const QModelIndex selected = TreeView1->SelectedNode();
    const TNodeData* found = NodeData(selected);
    if (!found) {
        return;
    }
    const TNodeData node = *found;
    if (node.Type == rkFixedNode) {
        const bool diaryNode = !selected.parent().isValid() && selected.row() == 0;
        PageControl1->setCurrentIndex(diaryNode ? kMainPage : kSettingsPage);
        SpeedButton5->setVisible(false);
        return;
    }
    SpeedButton5->setVisible(true);
    // The calendar follows to the day of the entry the node is or belongs to.
    const QModelIndex entryNode = selected.parent().isValid() ? selected.parent() : selected;
    if (const TNodeData* entry = NodeData(entryNode); entry && entry->Type == rkEntry) {
        if (const auto day = CalendarDay::Of(entry->Date)) {
            Calendar1->ShowDay(QDate(day->year, day->month, day->day));
        }
    }
    // The page that shows each kind of record.
    static constexpr std::pair<qint32, Page> kRecordPages[] = {
        {rkEntry, kEntryPage}, {rkText, kTextPage}, {rkImage, kImagePage}};
    for (const auto& [kind, page] : kRecordPages) {
        if (node.Type == kind) {
            FCurrentKey = node.Key;
            dynamic_cast<WorkspacePage*>(PageControl1->widget(page))->ShowRecord(node.Key);
            PageControl1->setCurrentIndex(page);
            return;
        }
    }
}

void TForm2::TreeView1Click() { UpdateSelection(); }

void TForm2::TreeView1KeyDown(int key) {
    UpdateSelection();
    if (key == Qt::Key_Down) {
        const QModelIndex selected = TreeView1->SelectedNode();
        if (selected.isValid()) {
            TreeView1->expand(selected);
        }
    }
}

void TForm2::SaveDiaryFile() {
    DiaryTable& table = host_.Table();
    if (table.State() != EditState::Browsing) {
        table.PostRecord();
    }
    // Whatever is being saved is a change until it is on disk; a failed save
    // leaves it to be asked about on closing.
    unsaved_ = true;
    table.MergeChanges();
    savedToCopy_ = false;
    if (diskFile_.ChangedSince()) {
        const int choice = host_.Dialogs().AskChoice(
            this, QString::fromLatin1(kSaveBeforeClosingTitle), QString::fromLatin1(kChangedElsewhere),
            {QString::fromLatin1(kOverwriteChoice), QString::fromLatin1(kSaveAsCopyChoice),
             QString::fromLatin1(kCancelChoice)});
        if (choice == 1) {
            SaveConflictCopy();
            // The page's edits are in the copy once the page marks them
            // saved: the keeper looks again then.
            QTimer::singleShot(0, keeper_, &EditsKeeper::KeepNow);
            return;
        }
        if (choice != 0) throw Cancelled();
    }
    // The first save of the day keeps the file it replaces. A backup that
    // cannot be kept is told, but the save goes on. The save that encrypts
    // a plain file keeps none: a plain copy would undo the encryption.
    QString backupError;
    const bool encrypting = table.Encrypted() && !IsEncryptedDiaryFile(PathBytes(FDiaryPath));
    if (const QString folder = BackupFolder(); !folder.isEmpty() && !encrypting) {
        try {
            KeepDailyBackup(PathBytes(FDiaryPath), PathBytes(folder), host_.Today().toString(Qt::ISODate).toStdString(),
                            host_.BackupDays());
        } catch (const std::exception& e) {
            backupError = QString::fromLocal8Bit(e.what());
        }
    }
    table.WriteToFile(PathBytes(FDiaryPath));
    diskFile_.Remember(PathBytes(FDiaryPath));
    unsaved_ = false;
    added_.clear();
    // The page's "Save" marks its edits saved once this returns; the keeper
    // looks at the page after that, removing the recovery file or keeping
    // what is still unsaved (with the key the diary is now saved with).
    keeper_->SetKey(table.Encryption());
    QTimer::singleShot(0, keeper_, &EditsKeeper::KeepNow);
    if (!backupError.isEmpty()) host_.Dialogs().ReportError(this, backupError);
}

void TForm2::SaveConflictCopy() {
    const QDateTime now = QDateTime::currentDateTime();
    const std::string copy =
        ConflictCopyPath(PathBytes(FDiaryPath), now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString());
    // The copy is as private as the diary.
    host_.Table().WriteToFile(copy, FileModeOf(PathBytes(FDiaryPath)));
    savedToCopy_ = true;
    host_.Dialogs().ShowInfoDialog(
        this,
        QStringLiteral("The diary was saved as %1. The diary file itself was left as the other program wrote it.")
            .arg(QString::fromLocal8Bit(copy)),
        ibOk);
}

WorkspacePage* TForm2::ShownPage() const { return dynamic_cast<WorkspacePage*>(PageControl1->currentWidget()); }

bool TForm2::HasUnsavedChanges() const {
    const WorkspacePage* shown = ShownPage();
    return unsaved_ || (shown && shown->HasUnsavedEdits());
}

void TForm2::SaveEverything() {
    // The page's own "Save" stores its record and writes the file; what is
    // left in the table alone is written after it.
    savedToCopy_ = false;
    if (WorkspacePage* shown = ShownPage(); shown && shown->HasUnsavedEdits()) {
        shown->SaveEdits();
    }
    // After a conflict copy the file stays as the other program left it.
    if (unsaved_ && !savedToCopy_) SaveDiaryFile();
}

bool TForm2::ConfirmClose() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    const Answer answer = host_.Dialogs().AskQuestion(this, QString::fromLatin1(kSaveBeforeClosingTitle),
                                                      QString::fromLatin1(kSaveBeforeClosingQuestion), true);
    switch (answer) {
    case Answer::Yes:
        return RunReported(host_.Dialogs(), this, [this] { SaveEverything(); }) &&
               (!HasUnsavedChanges() || savedToCopy_);
    case Answer::No: return true;
    case Answer::Cancel: break;
    }
    return false;
}

void TForm2::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    // The recent list is a plain file: an encrypted diary is listed by its
    // file's name, not by its title.
    // (Locked, the table may have been let go: the file tells.)
    const bool encrypted = host_.Table().Encrypted() || (locked_ && IsEncryptedDiaryFile(PathBytes(FDiaryPath)));
    const QString listed = encrypted ? QFileInfo(FDiaryPath).completeBaseName() : FDiaryTitle;
    host_.WorkspaceClosing(listed + u'\\' + FDiaryPath);
}

void TForm2::done(int result) {
    // Locked, the page's edits and the records added since the last save
    // are in the recovery file, offered at the next opening, and nothing is
    // asked about them: saving the table now would leave the added records
    // in that file too, to be added twice. Changes it does not hold (those
    // of a save that failed) are asked about as ever.
    if (locked_) {
        if (!tableReleased_ && added_.empty() && !ConfirmClose()) return;
        keeper_->WaitUntilWritten();
        FormClose();
        QDialog::done(result);
        return;
    }
    if (!closed_ && !ConfirmClose()) {
        return;
    }
    // Whatever the answer was, nothing unsaved is left to recover: saved, or
    // thrown away on purpose.
    keeper_->Discard();
    keeper_->WaitUntilWritten();
    FormClose();
    QDialog::done(result);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does not close the workspace: the user closes it on purpose.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
    // Asked once the window is on screen, over it.
    if (recoveryPending_) QTimer::singleShot(0, this, &TForm2::OfferRecovery);
}

// The commands that add, rename and delete entries and attachments.
void TForm2::SpeedButton2Click() {
    TForm3 dialog(*this);
    dialog.exec();
}

void TForm2::AddEntry(const QString& title) { AddEntry(title, NowDateTime()); }

void TForm2::AddEntry(const QString& title, double date) {
    AddEntryKept(ToCodePage(title), date);
    unsaved_ = true;
    ListEntries();
    // The new entry has the highest key, so it is the last node unless the
    // search filter hides it.
    TreeView1->SelectNode(TreeView1->Model()->LastNode());
    UpdateSelection();
}

void TForm2::SpeedButton3Click() { AddAttachment(rkText); }

void TForm2::SpeedButton4Click() { AddAttachment(rkImage); }

void TForm2::AddAttachment(RecordKind kind) {
    const TNodeData* selected = NodeData(TreeView1->SelectedNode());
    if (!selected || selected->Type == rkFixedNode) {
        host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kind == rkText ? kAddTextNoEntry : kAddImageNoEntry),
                                       ibOk);
        return;
    }
    if (kind == rkImage) {
        TextPage_->DisableCopyButton();
    }
    const auto added = AddAttachmentKept(selected->eKey, kind);
    if (!added) {
        // The tree showed an entry the table no longer holds.
        ListEntries();
        return;
    }
    unsaved_ = true;
    const qint64 key = added->key;
    const qint64 entryKey = added->entryKey;

    ListEntries();
    const QModelIndex entryNode = FindNodeByKey(static_cast<qint32>(entryKey));
    const int children = TreeView1->Model()->rowCount(entryNode);
    if (!entryNode.isValid() || children == 0) {
        return;
    }
    const QModelIndex newest = TreeView1->Model()->index(children - 1, 0, entryNode);
    // Under a search filter that hides the new attachment the last child is
    // another one; the selection then stays as it was.
    if (NodeData(newest)->Key != key) {
        return;
    }
    TreeView1->SelectNode(newest);
    UpdateSelection();
}

void TForm2::SpeedButton5Click() {
    const QModelIndex selected = TreeView1->SelectedNode();
    const TNodeData* found = NodeData(selected);
    if (!found || found->Type == rkFixedNode) {
        return;
    }
    const TNodeData node = *found;
    const int position = TreeView1->Model()->PositionOf(selected);

    DiaryTable& table = host_.Table();
    if (node.Type == rkEntry) {
        if (host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteEntryQuestion), ibYesNo) != mrYes) {
            return;
        }
        DeleteEntryRecords(table, node.eKey);
    } else {
        if (host_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteAttachmentQuestion), ibYesNo) != mrYes) {
            return;
        }
        DeleteRecord(table, node.Key);
    }
    SaveDiaryFile();
    ListEntries();
    TreeView1->SelectNode(TreeView1->Model()->NodeAtPosition(position - 1));
    UpdateSelection();
}

void TForm2::SpeedButton6Click() { host_.OpenSearchWindow(*this, *this); }

}  // namespace dovrel
