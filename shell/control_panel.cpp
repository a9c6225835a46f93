#include "shell/control_panel.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "controls/passphrase_dialogs.h"
#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/diary_lock.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "platform/program_settings.h"
#include "platform/system_locale.h"
#include "resources/bitmaps.h"
#include "search/search_window.h"
#include "shell/about_window.h"
#include "shell/link_label.h"
#include "shell/new_diary_dialog.h"
#include "shell/password_prompt.h"
#include "store/atomic_file.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/encrypted_file.h"
#include "store/errors.h"
#include "store/password_digest.h"
#include "vault/vault.h"
#include "workspace/workspace_window.h"

namespace dovrel {
namespace {

constexpr int kBandWidth = 113;
constexpr int kPageLeft = 12;

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(NamedFont(QStringLiteral("Verdana"), 10, true));
    label->setGeometry(kPageLeft, 12, 340, 20);
    return label;
}

TbrButtonV2* CommandButton(const QString& caption, const char* name, QRect geometry, QWidget* parent) {
    auto* button = MakeCommandButton(caption, name, parent, geometry.width());
    button->move(geometry.topLeft());
    return button;
}

TbrCheckV2* Option(const QString& caption, const char* name, int top, QWidget* parent) {
    auto* option = new TbrCheckV2(caption, parent);
    option->setObjectName(QString::fromLatin1(name));
    option->setFont(WindowFont());
    option->SetGroup(true);
    option->setGeometry(kPageLeft + 8, top, 250, option->height());
    return option;
}

// Rows as wide as the list shows, so a long row is elided instead of widening
// the list.
// What tells a recent diary apart from another row of the same title: its
// folder, or its file name when that row lies in the same folder; empty for
// a row whose title is its own.
constexpr int kFolderRole = Qt::UserRole + 1;

// Checks one option of a group and unchecks the others, as a click does.
void ChooseOnly(TbrCheckV2* chosen, std::initializer_list<TbrCheckV2*> options) {
    for (TbrCheckV2* option : options) option->SetChecked(option == chosen);
}

// Selects the whole text of a line edit when it takes the focus, after the
// click that gave the focus has placed the caret.
class SelectAllOnFocus : public QObject {
public:
    explicit SelectAllOnFocus(QLineEdit* edit) : QObject(edit), edit_(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == edit_ && event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, edit_, &QLineEdit::selectAll);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* edit_;
};

// Rows as wide as the list at most, so long ones end in an ellipsis. A row
// with a folder shows it after the title, dimmer and elided in the middle,
// so that two diaries of the same title can be told apart.
class RecentRowDelegate : public QStyledItemDelegate {
public:
    explicit RecentRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), view_->viewport()->width()));
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString folder = index.data(kFolderRole).toString();
        if (folder.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString title = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
        const QFontMetrics metrics(item.font);
        const bool selected = item.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        QColor titleColour = item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        QColor folderColour = titleColour;
        folderColour.setAlphaF(0.6F);
        // The title keeps at least half the row; the folder gets the rest.
        const QString separator = QStringLiteral("  ");
        const int titleRoom =
            std::max(textRect.width() / 2, textRect.width() - metrics.horizontalAdvance(separator + folder));
        const QString shownTitle = metrics.elidedText(title, Qt::ElideRight, titleRoom);
        const int titleWidth = metrics.horizontalAdvance(shownTitle);
        const QRect folderRect = textRect.adjusted(titleWidth + metrics.horizontalAdvance(separator), 0, 0, 0);
        const QString shownFolder = metrics.elidedText(folder, Qt::ElideMiddle, folderRect.width());

        painter->save();
        painter->setFont(item.font);
        painter->setPen(titleColour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle);
        painter->setPen(folderColour);
        painter->drawText(folderRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownFolder);
        painter->restore();
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

TForm1::TForm1(DialogService& dialogs, ProgramSettings& settings, QString commandLineDiary, QLocale locale,
               QWidget* parent)
    : QWidget(parent),
      Table1(MakeDiaryLocale(locale)),
      dialogs_(dialogs),
      settings_(settings),
      commandLineDiary_(std::move(commandLineDiary)),
      locale_(std::move(locale)) {
    BuildWindow();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::BuildWindow() {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Control Panel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(ProgramIcon());
    setFont(WindowFont());
    setFixedSize(484, 280);

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("Panel1"));
    band->setGeometry(0, 0, kBandWidth, 280);
    PaintBackground(band, Qt::white);
    auto* picture = new QLabel(band);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ProgramPicture());
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(0, 14, kBandWidth, 100);

    Label4 = new LinkLabel(QStringLiteral("About"), QColor(0x35, 0x43, 0x73), band);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setToolTip(QStringLiteral("Show program details"));
    Label4->setGeometry(0, 250, kBandWidth, 18);
    connect(Label4, &LinkLabel::clicked, this, [this] { Handle([this] { Label4Click(); }); });

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(kBandWidth, 0, 484 - kBandWidth, 280);
    Notebook1->addWidget(BuildMainPage());
    Notebook1->addWidget(BuildLoadPage());
    Notebook1->setCurrentIndex(MainPage);
}

QWidget* TForm1::BuildMainPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Main"));
    Heading(QStringLiteral("Welcome to Dovrel"), page);
    auto* question = new QLabel(QStringLiteral("What would you like to do?"), page);
    question->setGeometry(kPageLeft, 38, 340, 16);

    Rad1 = Option(QStringLiteral("Create new diary"), "Rad1", 62, page);
    Rad2 = Option(QStringLiteral("Open existing diary"), "Rad2", 85, page);
    Rad3 = Option(QStringLiteral("View sample diary"), "Rad3", 108, page);
    Rad4 = Option(QStringLiteral("Open from the list below"), "Rad4", 108, page);

    ListView1 = new QListWidget(page);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(kPageLeft, 134, 350, 107);
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setUniformItemSizes(true);
    // A long row ends in an ellipsis; the list never scrolls sideways.
    ListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListView1->setTextElideMode(Qt::ElideRight);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setItemDelegate(new RecentRowDelegate(ListView1));
    ListView1->hide();
    // Choosing a row chooses to open from the list.
    connect(ListView1, &QListWidget::itemPressed, this, [this] {
        if (!Rad4->isHidden()) ChooseOnly(Rad4, {Rad1, Rad2, Rad3, Rad4});
    });

    brButtonV21 = CommandButton(QStringLiteral("Exit"), "brButtonV21", {200, 248, 75, 24}, page);
    Button8 = CommandButton(QStringLiteral("Next"), "Button8", {283, 248, 75, 24}, page);
    connect(brButtonV21, &TbrButtonV2::OnClick, this, [this] { Handle([this] { brButtonV21Click(); }); });
    connect(Button8, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button8Click(); }); });
    return page;
}

QWidget* TForm1::BuildLoadPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Load"));
    Heading(QStringLiteral("Load Diary File"), page);
    auto* caption = new QLabel(QStringLiteral("File name:"), page);
    caption->setGeometry(kPageLeft, 56, 70, 22);
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(kPageLeft + 72, 55, 234, 23);
    Edit1->installEventFilter(new SelectAllOnFocus(Edit1));
    SpeedButton1 = CommandButton(QStringLiteral("..."), "SpeedButton1", {kPageLeft + 310, 54, 36, 24}, page);
    SpeedButton1->setFont(NamedFont(QStringLiteral("Tahoma"), 8));

    Button12 = CommandButton(QStringLiteral("Back"), "Button12", {200, 248, 75, 24}, page);
    Button13 = CommandButton(QStringLiteral("Load"), "Button13", {283, 248, 75, 24}, page);
    connect(SpeedButton1, &TbrButtonV2::OnClick, this, [this] { Handle([this] { SpeedButton1Click(); }); });
    connect(Button12, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button12Click(); }); });
    connect(Button13, &TbrButtonV2::OnClick, this, [this] { Handle([this] { Button13Click(); }); });
    return page;
}

template <class Work>
void TForm1::Handle(Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const FatalSettingsError& error) {
        dialogs_.ShowInfoDialog(this, QString::fromLatin1(error.what()), ibOk);
        Terminate();
    } catch (const std::exception& error) {
        dialogs_.ReportError(this, ErrorText(error));
    }
}

void TForm1::Terminate() {
    terminated_ = true;
    hide();
    // At start-up no event loop runs yet and the program entry ends the
    // program; asking a loop that does not run to exit would make the next
    // modal window return at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(1);
    }
}

TForm5* TForm1::PasswordPrompt() {
    if (!prompt_) {
        ownPrompt_ = std::make_unique<TForm5>();
        prompt_ = ownPrompt_.get();
    }
    return prompt_;
}

void TForm1::FormCreate() {
    int firstRun = 0;
    try {
        firstRun = settings_.iGetSetting(QStringLiteral("FirstRun"));
    } catch (const FatalSettingsError& error) {
        // Nothing further of the start-up runs.
        dialogs_.ShowInfoDialog(this, QString::fromLatin1(error.what()), ibOk);
        terminated_ = true;
        return;
    }
    if (firstRun != 0) {
        Rad4->show();
        Rad4->SetChecked(true);
        Rad3->hide();
        ListView1->show();
    } else {
        Handle([this] { settings_.iSetSetting(QStringLiteral("FirstRun"), 1); });
        Rad3->show();
        Rad3->SetChecked(true);
        Rad4->hide();
    }

    Handle([this] { PopulateRecent(); });
    if (terminated_) {
        return;
    }
    // Over an empty list, opening another diary is what is left to do.
    if (Rad4->Checked() && ListView1->count() == 0) {
        ChooseOnly(Rad2, {Rad1, Rad2, Rad3, Rad4});
    }

    Table1.OpenEmpty();
    Table1.SetChangeLogging(false);

    const QString last = settings_.ReadLastDiary();
    // An encrypted diary is read only once its password is typed, when the
    // user opens it.
    if (last != QLatin1String("NULL") && FileExists(last) && !IsEncryptedDiaryFile(PathBytes(last))) {
        LoadDiary(last);
    }
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!CommandLineHandled && !commandLineDiary_.isEmpty() && !terminated_) {
        CommandLineHandled = true;
        // Opened once the paint is over: the workspace runs its own event
        // loop, which must not start inside a paint.
        QTimer::singleShot(0, this, [this] { Handle([this] { OpenCommandLineDiary(); }); });
    }
}

void TForm1::Start() {
    if (commandLineDiary_.isEmpty() || CommandLineHandled || terminated_) {
        show();
        return;
    }
    CommandLineHandled = true;
    // Once the event loop runs: the workspace runs a loop of its own.
    QTimer::singleShot(0, this, [this] {
        Handle([this] { OpenCommandLineDiary(); });
        if (!terminated_ && !isVisible()) show();
    });
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(this);
    }
}

void TForm1::OpenCommandLineDiary() {
    if (LoadDiary(commandLineDiary_)) {
        StartDiary();
    }
}

void TForm1::OpenAndStart(const QString& path) {
    if (LoadDiary(path)) {
        StartDiary();
    }
}

void TForm1::Button8Click() {
    if (Rad1->Checked()) {
        TForm9 dialog(dialogs_, FAppPath, this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        FNewTitle = dialog.Title();
        FNewDescription = dialog.Description();
        if (CreateDiary(FNewTitle, dialog.DiaryPath(FNewTitle), FNewDescription)) {
            StartDiary();
        }
    } else if (Rad2->Checked()) {
        Notebook1->setCurrentIndex(LoadPage);
    } else if (Rad3->Checked() && !Rad3->isHidden()) {
        const QString sample = FindWithoutCase(FAppPath, QString::fromLatin1(kSampleDiary));
        if (FileExists(sample)) {
            OpenAndStart(sample);
        } else {
            dialogs_.ShowInfoDialog(this, QStringLiteral("Error\r\nSample diary file is not present."), ibOk);
        }
    } else if (Rad4->Checked() && !Rad4->isHidden()) {
        if (ListView1->count() == 0) {
            dialogs_.ShowInfoDialog(this, QStringLiteral("There are no recently opened diaries in the list."), ibOk);
            return;
        }
        if (!ListView1->currentItem() || !ListView1->currentItem()->isSelected()) {
            ListView1->setCurrentRow(0);
        }
        OpenAndStart(ListView1->currentItem()->data(Qt::UserRole).toString());
    }
}

void TForm1::Button12Click() { Notebook1->setCurrentIndex(MainPage); }

void TForm1::SpeedButton1Click() {
    FileDialogOptions options;
    options.filter = QStringLiteral("Diary Files (*.brd)|*.brd");
    options.defaultExtension = QStringLiteral("*.brd");
    const QString path = dialogs_.GetOpenFileName(this, options);
    if (!path.isEmpty()) {
        Edit1->setText(path);
    }
}

void TForm1::Button13Click() {
    const QString path = Edit1->text();
    if (FileExists(path)) {
        OpenAndStart(path);
    } else {
        dialogs_.ShowInfoDialog(this, QStringLiteral("The file whose name you gave does not exist."), ibOk);
    }
}

void TForm1::Label4Click() {
    TForm6 about(dialogs_, this);
    about.exec();
}

bool TForm1::LoadDiary(const QString& path) {
    // From the first diary read on, no core dump may carry its text or key
    // out of the process.
    ::prctl(PR_SET_DUMPABLE, 0);
    try {
        settings_.WriteLastDiary(path);
        FCurrentFile = path;
        // Taken before reading: a change made after it is a change made
        // elsewhere, told before the workspace's next save.
        SetReadStamp(FileStamp::Of(PathBytes(path)));
        if (IsEncryptedDiaryFile(PathBytes(path))) return LoadEncryptedDiary(path);
        Table1.ReadFromFile(PathBytes(path));
        return true;
    } catch (const std::exception&) {
        Table1.Close();
        dialogs_.ShowInfoDialog(this, QString::fromLatin1(kLoadErrorMessage), ibOk);
        return false;
    }
}

bool TForm1::LoadEncryptedDiary(const QString& path) {
    // The passphrase is needed before anything of the file can be read.
    PassphrasePrompt prompt(QString::fromLatin1(kPassphraseNeeded).arg(QFileInfo(path).fileName()), this);
    if (prompt.exec() != QDialog::Accepted) {
        return false;
    }
    // The key is made on a thread of its own (it takes about a second by
    // design); the window keeps painting and the user may cancel. The
    // passphrase lives in locked memory and goes once the key is made.
    struct Unlocking {
        vault::SecretBytes passphrase;
        std::string path;
        std::optional<vault::DiaryKey> key;
    };
    auto unlocking = std::make_shared<Unlocking>(Unlocking{prompt.TakePassphrase(), PathBytes(path), std::nullopt});
    try {
        if (!RunWhileBusy(this, QString::fromUtf8(kUnlockingText), [unlocking] {
                unlocking->key.emplace(DeriveDiaryKey(unlocking->path, unlocking->passphrase.view()));
                unlocking->passphrase = vault::SecretBytes();
            })) {
            return false;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Table1.ReadFromFile(PathBytes(path), std::make_shared<const vault::DiaryKey>(std::move(*unlocking->key)));
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const WrongPasswordError&) {
        QApplication::restoreOverrideCursor();
        Table1.Close();
        dialogs_.ShowInfoDialog(this, QString::fromLatin1(kWrongPasswordMessage), ibOk);
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        Table1.Close();
        dialogs_.ShowInfoDialog(
            this,
            QString::fromLatin1(kLoadErrorMessage) + QStringLiteral("\r\n") + QString::fromLocal8Bit(error.what()),
            ibOk);
    }
    return false;
}

void TForm1::StartDiary() {
    // One writer per diary: another Dovrel that has it open keeps it.
    DiaryLock lock(FCurrentFile);
    const DiaryLock::Outcome locked = lock.Acquire();
    if (locked == DiaryLock::Outcome::HeldElsewhere) {
        dialogs_.ShowInfoDialog(this, QString::fromLatin1(kDiaryInUse).arg(FCurrentFile), ibOk);
        return;
    }
    // With the lock held no other save of this diary can be running, so what
    // saves cut off by a crash left beside it can go now rather than at the
    // next good save.
    if (locked == DiaryLock::Outcome::Locked) RemoveStaleSaveTemporaries(PathBytes(FCurrentFile));
    const std::string storedDigest = ReadPasswordDigest(Table1);
    // An encrypted diary was opened by its passphrase already: whoever knows
    // it can read the whole file anyway. A plain file that carries the
    // encrypted diary's marker instead of a digest has no password a person
    // could type, and opens as one without a password.
    const bool unlocked = Table1.Encrypted() || IsEncryptedDiaryMarker(storedDigest);
    if (!storedDigest.empty() && !unlocked) {
        TForm5* prompt = PasswordPrompt();
        if (prompt->exec() != QDialog::Accepted) {
            return;
        }
        FPassword = prompt->AcceptedPassword();
        if (PasswordDigest(ToCodePage(FPassword)) != storedDigest) {
            dialogs_.ShowInfoDialog(this, QString::fromLatin1(kWrongPasswordMessage), ibOk);
            return;
        }
    }

    auto workspace = std::make_unique<TForm2>(*this);
    workspace->OpenDiary(FCurrentFile);
    Notebook1->setCurrentIndex(MainPage);

    Q_EMIT WorkspaceOpening(workspace.get());
    // The workspace is on screen before the control panel goes, so the
    // program never runs without a window.
    workspace->setWindowModality(Qt::ApplicationModal);
    workspace->show();
    hide();
    workspace->exec();
}

bool TForm1::CreateDiary(const QString& title, const QString& path, const QString& description) {
    CreateDiaryRecords(Table1, ToCodePage(title), ToCodePage(description), NowDateTime());
    Table1.WriteToFile(PathBytes(path));
    return LoadDiary(path);
}

void TForm1::PopulateRecent() {
    FAppPath = settings_.sGetSetting(QStringLiteral("Path"));
    // Without a stored folder, diaries go where the install step puts them,
    // never at the root of the file system.
    if (FAppPath.isEmpty()) {
        FAppPath = UserDataFolder();
    }
    std::vector<RecentItem> shown;
    for (const QString& stored : settings_.ListRecent()) {
        RecentItem item = RecentItem::Parse(stored);
        if (FileExists(item.path)) {
            shown.push_back(std::move(item));
        }
    }
    ListView1->clear();
    for (const RecentItem& item : shown) {
        auto* row = new QListWidgetItem(DiaryIcon(), item.name, ListView1);
        row->setData(Qt::UserRole, item.path);
        row->setToolTip(QDir::toNativeSeparators(item.path));
        const QFileInfo file(item.path);
        const auto sharing = [&](bool sameFolder) {
            return std::count_if(shown.begin(), shown.end(), [&](const RecentItem& other) {
                       return other.name == item.name &&
                              (!sameFolder || QFileInfo(other.path).absolutePath() == file.absolutePath());
                   }) > 1;
        };
        // A copy saved beside its diary shares title and folder: its file
        // name tells it apart.
        if (sharing(true)) {
            row->setData(kFolderRole, file.fileName());
        } else if (sharing(false)) {
            row->setData(kFolderRole, QDir::toNativeSeparators(file.absolutePath()));
        }
    }
    if (ListView1->count() > 0) {
        ListView1->setCurrentRow(0);
    }
}

void TForm1::TopRecentList(const QString& item) { settings_.TopRecentList(item); }

void TForm1::WorkspaceClosing(const QString& recentItem) {
    Handle([&] {
        TopRecentList(recentItem);
        PopulateRecent();
    });
    if (!terminated_) {
        show();
    }
}

void TForm1::OpenSearchWindow(SearchHost& search, QDialog& owner) { ShowSearchWindow(search, owner); }

bool TForm1::CalendarShown() const { return settings_.CalendarShown(); }

void TForm1::SetCalendarShown(bool shown) { settings_.SetCalendarShown(shown); }

// The data folder's "Backups", beside the diaries.
QString TForm1::BackupsFolder() const { return QDir(FAppPath).filePath(QStringLiteral("Backups")); }

int TForm1::BackupDays() const { return settings_.BackupDays(); }

void TForm1::SetBackupDays(int days) { settings_.SetBackupDays(days); }

int TForm1::LockMinutes() const { return settings_.LockMinutes(); }

void TForm1::SetLockMinutes(int minutes) { settings_.SetLockMinutes(minutes); }

}  // namespace dovrel
