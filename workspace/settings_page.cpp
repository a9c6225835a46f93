/*
 * The Settings page of a diary workspace, with groups for the password and encryption, JPEG
 * quality, daily backups, idle locking and set-aside edits. Every button and box handler runs
 * inside RunReported with the context's dialogs. The password box and the encryption box each keep
 * the last tick state they acted on, because each click is reported twice; UpdateEncryptionBox
 * keeps both boxes matching the table. Changes to encryption go through AskNewKey or
 * ConfirmPassphrase, which derive keys under RunWhileBusy, and then through a save that puts the
 * table's key and password record back if writing fails.
 */
#include "workspace/settings_page.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controls/passphrase_dialogs.h"
#include "controls/password_box.h"
#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "store/atomic_file.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/errors.h"
#include "store/password_digest.h"
#include "store/plain_copies.h"
#include "store/recovery_file.h"
#include "vault/vault.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The encryption box adds a row under the password box.
constexpr int kEncryptionRow = 22;
// Heights of the password group: collapsed it shows only the two check boxes (44 + 22 = 66);
// expanded it also shows the password rows and the Set button (101 + 22 = 123).
constexpr int kCollapsedHeight = 44 + kEncryptionRow;
constexpr int kExpandedHeight = 101 + kEncryptionRow;

}  // namespace

// The password group places its children by fixed geometry inside the frame's body, while the
// other groups use layouts; the fixed heights above must fit the lowest row.
SettingsPage::SettingsPage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("SettingsPage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    PasswordGroup = new GroupFrame(QStringLiteral("Password"), this);
    PasswordGroup->setObjectName(QStringLiteral("GroupBox3"));
    QWidget* body = PasswordGroup->Body();
    checkbox2 = new TbrCheckV2(QStringLiteral("Enable password protection"), body);
    checkbox2->setObjectName(QStringLiteral("checkbox2"));
    checkbox2->setFont(Verdana(8));
    checkbox2->setGeometry(8, 1, 220, checkbox2->height());
    connect(checkbox2, &TbrCheckV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { CheckBox2Click(); }); });
    checkbox3 = new TbrCheckV2(QStringLiteral("Encrypt the diary file"), body);
    checkbox3->setObjectName(QStringLiteral("checkbox3"));
    checkbox3->setFont(Verdana(8));
    // One encryption row below the password box, at y = 1 + 22 = 23; the password rows below are
    // shifted down by the same amount.
    checkbox3->setGeometry(8, 1 + kEncryptionRow, 220, checkbox3->height());
    checkbox3->setToolTip(
        QStringLiteral("Keeps the diary file, its copies and backups unreadable without the passphrase"));
    connect(checkbox3, &TbrCheckV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { CheckBox3Click(); }); });
    ChangePassphrase = new QPushButton(QStringLiteral("Change passphrase\u2026"), body);
    ChangePassphrase->setObjectName(QStringLiteral("ChangePassphrase"));
    ChangePassphrase->setFont(Verdana(8));
    // Beside the encryption box at y = 21; hidden until UpdateEncryptionBox finds the table
    // encrypted.
    ChangePassphrase->setGeometry(232, kEncryptionRow - 1, 130, 21);
    ChangePassphrase->setVisible(false);
    connect(ChangePassphrase, &QPushButton::clicked, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { ChangePassphraseClick(); }); });

    // Builds one right-aligned caption at x 8 and a password line edit at x 92 on the same row y,
    // passing maxLength on to MakePasswordBox.
    auto passwordRow = [this, body](QLabel*& label, const char* labelName, const QString& caption, QLineEdit*& box,
                                    const char* boxName, int y, int maxLength) {
        label = new QLabel(caption, body);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(8, y, 80, 21);
        box = new QLineEdit(body);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setFont(NamedFont(QStringLiteral("Arial"), 8));
        box->setGeometry(92, y, 150, 21);
        MakePasswordBox(box, maxLength);
    };
    // Rows at y = 26 + 22 = 48 and 51 + 22 = 73; the Set button at 50 + 22 = 72 lines up with the
    // re-typed row.
    passwordRow(Label5, "Label5", QStringLiteral("Password :"), Edit5, "Edit5", 26 + kEncryptionRow, 10);
    passwordRow(Label6, "Label6", QStringLiteral("Re-typed :"), Edit6, "Edit6", 51 + kEncryptionRow, 0);
    dsButton7 = MakeCommandButton(QStringLiteral("Set"), "dsButton7", body);
    dsButton7->move(250, 50 + kEncryptionRow);
    connect(dsButton7, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { dsButton7Click(); }); });
    // The page starts with the password rows hidden; CheckBox2Click expands them when the box is
    // ticked.
    SetPasswordGroupExpanded(false);
    pageLayout->addWidget(PasswordGroup);

    SettingsGroup = new GroupFrame(QStringLiteral("Settings for current diary"), this);
    SettingsGroup->setObjectName(QStringLiteral("GroupBox5"));
    QWidget* settings = SettingsGroup->Body();
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(8, 6, 8, 8);
    auto* qualityCaption = new QLabel(QStringLiteral("JPEG Compression Quality : "), settings);
    qualityCaption->setFont(Verdana(8, true));
    QualityValue = new QLabel(settings);
    QualityValue->setObjectName(QStringLiteral("QualityValue"));
    QualityValue->setFont(Verdana(8, true));
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(qualityCaption);
    captionRow->addWidget(QualityValue);
    captionRow->addStretch(1);
    settingsLayout->addLayout(captionRow);

    auto* sliderRow = new QHBoxLayout;
    auto* low = new QLabel(QStringLiteral("Low Quality (Smaller File)"), settings);
    low->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TrackBar1 = new QSlider(Qt::Horizontal, settings);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Range 1 to 100; the 100 stands only until LoadSettings puts the stored quality in. Page
    // steps and ticks go in fives.
    TrackBar1->setRange(1, 100);
    TrackBar1->setValue(100);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setTickInterval(5);
    TrackBar1->setPageStep(5);
    TrackBar1->setMinimumWidth(120);
    auto* high = new QLabel(QStringLiteral("High Quality (Larger File)"), settings);
    // The quality the slider stands at shows beside its caption, and in its
    // tooltip while it is dragged.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int value) {
        QualityValue->setText(QString::number(value));
        TrackBar1->setToolTip(QString::number(value));
    });
    connect(TrackBar1, &QSlider::sliderMoved, this,
            [this](int value) { QToolTip::showText(QCursor::pos(), QString::number(value), TrackBar1); });
    // The valueChanged connection was made after setValue(100), so the caption and tooltip for the
    // starting value are set here by hand.
    QualityValue->setText(QString::number(TrackBar1->value()));
    TrackBar1->setToolTip(QString::number(TrackBar1->value()));
    sliderRow->addWidget(low);
    sliderRow->addWidget(TrackBar1, 1);
    sliderRow->addWidget(high);
    settingsLayout->addLayout(sliderRow);

    auto* buttonRow = new QHBoxLayout;
    Button5 = MakeCommandButton(QStringLiteral("Save"), "Button5", settings);
    Button6 = MakeCommandButton(QStringLiteral("Reset"), "Button6", settings);
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button5);
    buttonRow->addWidget(Button6);
    settingsLayout->addLayout(buttonRow);
    connect(Button5, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { Button5Click(); }); });
    connect(Button6, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { Button6Click(); }); });
    pageLayout->addWidget(SettingsGroup);

    // After the page's own groups: the daily backups, a program setting.
    BackupGroup = new GroupFrame(QStringLiteral("Daily backups"), this);
    BackupGroup->setObjectName(QStringLiteral("BackupGroup"));
    QWidget* backups = BackupGroup->Body();
    auto* backupLayout = new QVBoxLayout(backups);
    backupLayout->setContentsMargins(8, 6, 8, 8);
    BackupFolder = new QLabel(backups);
    BackupFolder->setObjectName(QStringLiteral("BackupFolder"));
    BackupFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BackupFolder->setWordWrap(true);
    backupLayout->addWidget(BackupFolder);
    auto* daysRow = new QHBoxLayout;
    auto* daysCaption = new QLabel(QStringLiteral("Days kept (0: none) : "), backups);
    BackupDays = new QSpinBox(backups);
    BackupDays->setObjectName(QStringLiteral("BackupDays"));
    BackupDays->setRange(0, 3650);
    daysCaption->setBuddy(BackupDays);
    daysRow->addWidget(daysCaption);
    daysRow->addWidget(BackupDays);
    daysRow->addStretch(1);
    backupLayout->addLayout(daysRow);
    // Writes the program setting only when it differs from what the context holds; ShowBackups
    // blocks this signal while it loads, so loading never writes back.
    connect(BackupDays, &QSpinBox::valueChanged, this, [this](int days) {
        if (days == context_.BackupDays()) return;
        RunReported(context_.Dialogs(), this, [this, days] { context_.SetBackupDays(days); });
    });
    pageLayout->addWidget(BackupGroup);

    // A program setting too: the workspace of a guarded diary locks itself
    // when left alone.
    LockGroup = new GroupFrame(QStringLiteral("Lock when idle"), this);
    LockGroup->setObjectName(QStringLiteral("LockGroup"));
    QWidget* lock = LockGroup->Body();
    auto* lockLayout = new QHBoxLayout(lock);
    lockLayout->setContentsMargins(8, 6, 8, 8);
    auto* lockCaption = new QLabel(QStringLiteral("Lock after minutes without use (0: never) : "), lock);
    LockMinutes = new QSpinBox(lock);
    LockMinutes->setObjectName(QStringLiteral("LockMinutes"));
    LockMinutes->setRange(0, 1440);
    LockMinutes->setToolTip(
        QStringLiteral("Diaries with a password or passphrase: the window is cleared and asks "
                       "for it again; unsaved edits are kept"));
    lockCaption->setBuddy(LockMinutes);
    lockLayout->addWidget(lockCaption);
    lockLayout->addWidget(LockMinutes);
    lockLayout->addStretch(1);
    // As with the backup days: only a value that differs from the context's is stored.
    connect(LockMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (minutes == context_.LockMinutes()) return;
        RunReported(context_.Dialogs(), this, [this, minutes] { context_.SetLockMinutes(minutes); });
    });
    pageLayout->addWidget(LockGroup);

    // Edits declined at the restore question are kept, not deleted.
    SetAsideGroup = new GroupFrame(QStringLiteral("Edits set aside"), this);
    SetAsideGroup->setObjectName(QStringLiteral("SetAsideGroup"));
    QWidget* aside = SetAsideGroup->Body();
    auto* asideLayout = new QVBoxLayout(aside);
    asideLayout->setContentsMargins(8, 6, 8, 8);
    SetAsideList = new QListWidget(aside);
    SetAsideList->setObjectName(QStringLiteral("SetAsideList"));
    SetAsideList->setMaximumHeight(90);
    asideLayout->addWidget(SetAsideList);
    auto* asideButtons = new QHBoxLayout;
    auto* restore = MakeCommandButton(QStringLiteral("Restore"), "RestoreSetAside", aside);
    auto* remove = MakeCommandButton(QStringLiteral("Delete"), "DeleteSetAside", aside);
    asideButtons->addStretch(1);
    asideButtons->addWidget(restore);
    asideButtons->addWidget(remove);
    asideLayout->addLayout(asideButtons);
    connect(restore, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { RestoreSetAsideClick(); }); });
    connect(remove, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { DeleteSetAsideClick(); }); });
    // Hidden until ShowSetAside finds at least one set-aside file.
    SetAsideGroup->setVisible(false);
    pageLayout->addWidget(SetAsideGroup);
    pageLayout->addStretch(1);
}

// The folder a diary's backups go in and the days kept: the first save of
// each day keeps the file it replaces there.
void SettingsPage::ShowBackups() {
    // An empty folder means this diary keeps no backups, and the days box is then disabled.
    const QString folder = context_.BackupFolder();
    BackupFolder->setText(folder.isEmpty()
                              ? QStringLiteral("No backups are kept for this diary.")
                              : QStringLiteral("The first save of each day keeps the diary as it was in %1")
                                    .arg(QDir::toNativeSeparators(folder)));
    // The blockers keep setValue from firing the valueChanged handlers, which would otherwise call
    // SetBackupDays and SetLockMinutes with the values just read.
    const QSignalBlocker quiet(BackupDays);
    BackupDays->setValue(context_.BackupDays());
    BackupDays->setEnabled(!folder.isEmpty());
    const QSignalBlocker quietLock(LockMinutes);
    LockMinutes->setValue(context_.LockMinutes());
}

// Rebuilds the list from the set-aside recovery files of the open diary, read with the table's
// key. Each row shows what the edits are and when they were saved, and keeps the file's path for
// Restore and Delete.
void SettingsPage::ShowSetAside() {
    SetAsideList->clear();
    const std::string diary = PathBytes(context_.DiaryPath());
    const QLocale locale = context_.Locale();
    for (const std::string& path : SetAsideRecoveryFiles(diary)) {
        QString text;
        try {
            const auto edits = ReadRecoveryFileAt(path, context_.Table().Encryption());
            // A file that reads as empty is left out of the list; one that throws is still listed.
            if (!edits) continue;
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(edits->savedAtMs);
            // Edits of kind kNone show a count, for example "3 new entries and attachments (date
            // time)"; other kinds show the record's title converted from the code page.
            const QString what = edits->kind == RecoveredEdits::kNone
                                     ? QStringLiteral("%1 new entries and attachments").arg(edits->added.size())
                                     : FromCodePage(edits->title);
            text = QStringLiteral("%1 (%2 %3)")
                       .arg(what, locale.toString(when.date(), QLocale::ShortFormat),
                            locale.toString(when.time(), QLocale::ShortFormat));
        } catch (const std::exception& error) {
            // Still listed, so that it can be deleted.
            text = QString::fromLocal8Bit(error.what());
        }
        auto* row = new QListWidgetItem(text, SetAsideList);
        // The path is stored in the row's UserRole data, where RestoreSetAsideClick and
        // DeleteSetAsideClick read it back.
        row->setData(Qt::UserRole, QString::fromLocal8Bit(path.c_str()));
    }
    // The first row is selected so that Restore and Delete act without a click in the list.
    if (SetAsideList->count() > 0) SetAsideList->setCurrentRow(0);
    SetAsideGroup->setVisible(SetAsideList->count() > 0);
}

void SettingsPage::RestoreSetAsideClick() {
    const QListWidgetItem* row = SetAsideList->currentItem();
    // With nothing selected, nothing happens.
    if (row == nullptr) return;
    context_.RestoreSetAsideEdits(row->data(Qt::UserRole).toString());
}

void SettingsPage::DeleteSetAsideClick() {
    const QListWidgetItem* row = SetAsideList->currentItem();
    if (row == nullptr) return;
    // Only a Yes answer goes on to delete the file.
    if (context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDeleteSetAsideQuestion), ibYesNo) != mrYes) {
        return;
    }
    const QString path = row->data(Qt::UserRole).toString();
    // When removal fails, DiaryError carries the path and the list is left as it was; on success
    // the list is rebuilt, and the group hides once it is empty.
    if (!QFile::remove(path)) throw DiaryError("Cannot delete " + PathBytes(path));
    ShowSetAside();
}

void SettingsPage::ShowPasswordSet(bool set) { checkbox2->SetChecked(set); }

// Forgetting the last handled tick makes the next click on the encryption box count whatever state
// it reports.
void SettingsPage::ShowEncryption() {
    handledEncryptionTick_.reset();
    UpdateEncryptionBox();
}

// Runs after every change of encryption: the encryption box and Change passphrase follow the
// table's Encrypted state.
void SettingsPage::UpdateEncryptionBox() {
    const bool encrypted = context_.Table().Encrypted();
    checkbox3->SetChecked(encrypted);
    ChangePassphrase->setVisible(encrypted);
    // The passphrase guards an encrypted diary; its password box stays
    // ticked, and only turning encryption off takes it away.
    if (encrypted) {
        checkbox2->SetChecked(true);
        handledTick_ = true;
        SetPasswordGroupExpanded(false);
    }
    // Disabled while encrypted, so the password box cannot be unticked from the page;
    // CheckBox2Click also re-ticks it if it is.
    checkbox2->setEnabled(!encrypted);
}

std::shared_ptr<const vault::DiaryKey> SettingsPage::AskNewKey(const QString& title) {
    // The program's password has stood in plain files as a fast digest; a
    // passphrase that starts as it does would be half given away.
    const std::string stored = ReadPasswordDigest(context_.Table());
    NewPassphraseDialog dialog(
        title,
        [stored](const vault::SecretBytes& passphrase) {
            // With no stored digest, or only the encrypted diary's marker in the password record,
            // there is no password the passphrase could repeat.
            if (stored.empty() || IsEncryptedDiaryMarker(stored)) return QString();
            std::string legacy = LegacyPasswordBytes(passphrase.view());
            // An empty legacy form never counts as reuse; otherwise it matches when its digest
            // equals the stored one. The legacy bytes are wiped either way.
            const bool reused = !legacy.empty() && PasswordDigest(legacy) == stored;
            vault::Wipe(legacy);
            return reused ? QString::fromLatin1(kPassphraseReusesPassword) : QString();
        },
        this);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    struct Making {
        vault::SecretBytes passphrase;
        vault::KdfLimits limits;
        std::shared_ptr<const vault::DiaryKey> key;
    };
    // The state is shared with the busy task's lambda, so the passphrase, the limits and the
    // result outlive this frame however RunWhileBusy runs it. The passphrase is dropped as soon as
    // the key is derived.
    auto making = std::make_shared<Making>(Making{dialog.TakePassphrase(), context_.NewKeyLimits(), nullptr});
    if (!RunWhileBusy(this, QStringLiteral("Making the diary's key\u2026"), [making] {
            making->key = std::make_shared<const vault::DiaryKey>(
                vault::DiaryKey::Derive(making->passphrase.view(), making->limits));
            making->passphrase = vault::SecretBytes();
        })) {
        // A failed or cancelled busy run gives null, as a cancelled dialog does.
        return nullptr;
    }
    return making->key;
}

bool SettingsPage::ConfirmPassphrase(const QString& text) {
    const std::shared_ptr<const vault::DiaryKey> current = context_.Table().Encryption();
    // A table without a key has no passphrase to check, so the answer is yes without asking.
    if (!current) return true;
    PassphrasePrompt prompt(text, this);
    if (prompt.exec() != QDialog::Accepted) return false;
    struct Checking {
        vault::SecretBytes passphrase;
        std::shared_ptr<const vault::DiaryKey> current;
        bool same = false;
    };
    auto checking = std::make_shared<Checking>(Checking{prompt.TakePassphrase(), current, false});
    if (!RunWhileBusy(this, QString::fromUtf8(kUnlockingText), [checking] {
            const vault::DiaryKey& key = *checking->current;
            // A diary of the first version took its key from the password as
            // the old boxes made it.
            std::string typed(checking->passphrase.view());
            // Keys of the password format were derived from the legacy form of the password, so
            // the typed text is converted the same way before deriving.
            if (key.Version() == vault::kPasswordFormatVersion) {
                std::string legacy = LegacyPasswordBytes(typed);
                vault::Wipe(typed);
                typed = std::move(legacy);
            }
            // The key is derived again with the open key's limits, salt and version and compared
            // with SameAs; an empty input never matches.
            checking->same = !typed.empty() &&
                             vault::DiaryKey::Derive(typed, key.Limits(), key.SaltBytes(), key.Version()).SameAs(key);
            vault::Wipe(typed);
            checking->passphrase = vault::SecretBytes();
        })) {
        return false;
    }
    // A wrong passphrase is told to the user and counts as a refusal.
    if (!checking->same) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kWrongPassphrase), ibOk);
        return false;
    }
    return true;
}

// The order is the marker in the password record, then the new key, then the save. If any step
// throws, the earlier key and password record are put back before the exception goes on, so the
// table matches the file on disk.
void SettingsPage::SaveEncryptedWith(const std::shared_ptr<const vault::DiaryKey>& key) {
    DiaryTable& table = context_.Table();
    const auto before = table.Encryption();
    const std::string digestBefore = ReadPasswordDigest(table);
    try {
        StorePasswordDigest(table, kEncryptedDiaryMarker, NowDateTime());
        table.SetEncryption(key);
        context_.SaveDiaryFile();
    } catch (...) {
        table.SetEncryption(before);
        // An empty earlier digest means there was no password record, so the record is cleared
        // rather than stored empty.
        if (digestBefore.empty()) ClearPassword(table);
        else StorePasswordDigest(table, digestBefore, NowDateTime());
        throw;
    }
}

// A cancelled passphrase dialog changes nothing. Otherwise the file is saved encrypted, the boxes
// are updated, and only then are the plain copies offered for encryption or deletion.
void SettingsPage::EncryptFile() {
    const auto key = AskNewKey(QStringLiteral("Encrypt the diary file"));
    if (!key) return;
    SaveEncryptedWith(key);
    UpdateEncryptionBox();
    DealWithPlainCopies(key);
}

void SettingsPage::DealWithPlainCopies(const std::shared_ptr<const vault::DiaryKey>& key) {
    const std::string diary = PathBytes(context_.DiaryPath());
    const QString folder = context_.BackupFolder();
    // Plain copies are looked for beside the diary and under the parent of the backup folder; with
    // no backup folder the root is empty.
    const std::string root = folder.isEmpty() ? std::string() : PathBytes(QFileInfo(folder).path());
    // The diary record's date goes to FindPlainCopies; a default RecordFields is used when that
    // record cannot be read.
    const double created = ReadFixedRecord(context_.Table(), rkDiary).value_or(RecordFields{}).date;
    const std::vector<PlainCopy> copies = FindPlainCopies(diary, root, created);
    if (copies.empty()) return;
    const QStringList choices{QString::fromLatin1(kEncryptThemChoice), QString::fromLatin1(kDeleteThemChoice),
                              QString::fromLatin1(kKeepThemChoice)};
    const int choice = context_.Dialogs().AskChoice(
        this, QStringLiteral("Dovrel"), QString::fromLatin1(kPlainCopiesQuestion).arg(copies.size()), choices, 0);
    // Choice 2 keeps every copy; 0 encrypts each with the new key, and the else branch deletes it.
    if (choice == 2) return;
    // Encrypted copies get the diary's own file mode, or 0600 when it cannot be read.
    const unsigned mode = FileModeOf(diary).value_or(0600);
    QStringList failed;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Each copy is tried on its own; a failure is collected with its path and message so the rest
    // still go ahead, and all failures are reported together at the end.
    for (const PlainCopy& copy : copies) {
        try {
            if (choice == 0) {
                EncryptPlainCopy(copy, key, mode);
            } else if (std::remove(copy.path.c_str()) != 0) {
                throw DiaryError(std::strerror(errno));
            }
        } catch (const std::exception& error) {
            failed.append(QString::fromLocal8Bit(copy.path.c_str()) + QStringLiteral(": ") +
                          QString::fromLocal8Bit(error.what()));
        }
    }
    QApplication::restoreOverrideCursor();
    if (!failed.isEmpty()) {
        context_.Dialogs().ReportError(
            this, QStringLiteral("These copies are still unencrypted:\n") + failed.join(QLatin1Char('\n')));
    }
}

// Asks three things in turn (store it plain, the current passphrase, then an optional program
// password) and stops at the first refusal. Only then does it change the password record and key,
// putting both back if the save throws.
void SettingsPage::DecryptFile() {
    if (context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kDecryptQuestion), ibYesNo) != mrYes) return;
    if (!ConfirmPassphrase(QStringLiteral("Enter the diary's passphrase to store it unencrypted."))) return;
    ProgramPasswordDialog chooser(this);
    if (chooser.exec() != QDialog::Accepted) return;
    const QString password = chooser.Password();
    // An empty password means the decrypted diary has no password; a non-empty one whose digest
    // comes out empty is refused.
    const std::string digest = password.isEmpty() ? std::string() : PasswordDigest(ToCodePage(password));
    if (!password.isEmpty() && digest.empty()) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordUnusable), ibOk);
        return;
    }
    DiaryTable& table = context_.Table();
    const auto before = table.Encryption();
    const std::string digestBefore = ReadPasswordDigest(table);
    try {
        if (digest.empty()) ClearPassword(table);
        else StorePasswordDigest(table, digest, NowDateTime());
        table.SetEncryption(nullptr);
        context_.SaveDiaryFile();
    } catch (...) {
        table.SetEncryption(before);
        StorePasswordDigest(table, digestBefore, NowDateTime());
        throw;
    }
    // The password box now shows whether a password guards the plain file; handledTick_ is set to
    // match, so the box's next report of the same state is ignored.
    checkbox2->SetChecked(!digest.empty());
    handledTick_ = !digest.empty();
}

void SettingsPage::ChangePassphraseClick() {
    // Only an encrypted diary has a passphrase to change; the current one must be confirmed before
    // a new key is made.
    if (!context_.Table().Encrypted()) return;
    if (!ConfirmPassphrase(QStringLiteral("Enter the diary's current passphrase."))) return;
    const auto key = AskNewKey(QStringLiteral("Change passphrase"));
    if (!key) return;
    // The file stays encrypted throughout: only the key changes.
    SaveEncryptedWith(key);
    context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPassphraseChanged), ibOk);
}

void SettingsPage::OfferPassphraseUpgrade() {
    const auto& key = context_.Table().Encryption();
    // Only keys of the password format version are offered a passphrase; newer keys and plain
    // diaries are left alone.
    if (!key || key->Version() != vault::kPasswordFormatVersion) return;
    if (context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kUpgradeQuestion), ibYesNo) != mrYes) return;
    const auto fresh = AskNewKey(QStringLiteral("Choose a passphrase"));
    if (!fresh) return;
    SaveEncryptedWith(fresh);
    UpdateEncryptionBox();
}

void SettingsPage::SetPasswordGroupExpanded(bool expanded) {
    // Besides the height, the two password rows and the Set button are shown or hidden together.
    PasswordGroup->setFixedHeight(expanded ? kExpandedHeight : kCollapsedHeight);
    for (QWidget* widget : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label6), static_cast<QWidget*>(Edit5),
                            static_cast<QWidget*>(Edit6), static_cast<QWidget*>(dsButton7)}) {
        widget->setVisible(expanded);
    }
}

void SettingsPage::LoadSettings() {
    // The stored quality goes to the context first and then to the slider, whose valueChanged
    // handler updates the caption and tooltip.
    context_.SetJpegQuality(ReadJpegQuality(context_.Table()));
    TrackBar1->setValue(context_.JpegQuality());
    ShowBackups();
}

// The slider's value goes into the table and the context, and the whole diary file is saved before
// the confirmation shows.
void SettingsPage::Button5Click() {
    StoreJpegQuality(context_.Table(), TrackBar1->value());
    context_.SetJpegQuality(TrackBar1->value());
    context_.SaveDiaryFile();
    context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kSettingsSaved), ibOk);
}

// Reset drops any unsaved slider change by reading the stored quality again, and shows the program
// settings anew.
void SettingsPage::Button6Click() { LoadSettings(); }

void SettingsPage::CheckBox2Click() {
    const bool ticked = checkbox2->Checked();
    // For example, a press that ticks the box reports true while handledTick_ holds false, so it
    // is handled and true is stored; the release then reports true again and returns here.
    if (handledTick_ == ticked) {
        // The release half of a click the press already handled.
        return;
    }
    if (!ticked && context_.Table().Encrypted()) {
        // An encrypted diary is guarded by its passphrase: removing the
        // password would mean writing it plain, which only the encryption
        // box does, after asking.
        checkbox2->SetChecked(true);
        handledTick_ = true;
        return;
    }
    // Ticking only opens the password rows; a password is stored by the Set button. Unticking
    // collapses them, clears the record and saves the file.
    handledTick_ = ticked;
    SetPasswordGroupExpanded(ticked);
    if (ticked) {
        return;
    }
    // Without a password record the diary has no password to remove; the
    // file is written all the same.
    ClearPassword(context_.Table());
    context_.SaveDiaryFile();
}

void SettingsPage::CheckBox3Click() {
    const bool ticked = checkbox3->Checked();
    // Also ignored when the reported tick already matches the table, so nothing is encrypted twice
    // or decrypted when plain.
    if (handledEncryptionTick_ == ticked || ticked == context_.Table().Encrypted()) {
        // The release half of a click the press already handled.
        return;
    }
    handledEncryptionTick_ = ticked;
    // Whatever happens, the box shows the file as it now is.
    struct Show {
        SettingsPage& page;
        ~Show() {
            page.UpdateEncryptionBox();
            page.handledEncryptionTick_ = page.context_.Table().Encrypted();
        }
    } show{*this};
    if (ticked) EncryptFile();
    else DecryptFile();
}

void SettingsPage::dsButton7Click() {
    const QString password = Edit5->text();
    const QString retyped = Edit6->text();
    // Both boxes must hold text and match before anything is stored.
    if (retyped.isEmpty() || password.isEmpty()) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordTooShort), ibOk);
        return;
    }
    if (password != retyped) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordsDiffer), ibOk);
        return;
    }
    // The digest is made from the code-page bytes of the typed password.
    const std::string digest = PasswordDigest(ToCodePage(retyped));
    if (digest.empty()) {
        // An empty digest means "no password": storing it would leave the
        // diary open although the user was told it is protected.
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordUnusable), ibOk);
        return;
    }
    // An encrypted diary is opened by its passphrase; the box is not shown.
    if (context_.Table().Encrypted()) return;
    StorePasswordDigest(context_.Table(), digest, NowDateTime());
    context_.SaveDiaryFile();
    context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordSet), ibOk);
}

}  // namespace dovrel
