#include "workspace/settings_page.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include "controls/password_box.h"
#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "controls/window_style.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "store/date_time.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/password_digest.h"
#include "vault/vault.h"
#include "workspace/group_frame.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The encryption box adds a row under the password box.
constexpr int kEncryptionRow = 22;
constexpr int kCollapsedHeight = 44 + kEncryptionRow;
constexpr int kExpandedHeight = 101 + kEncryptionRow;

}  // namespace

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
    checkbox3->setGeometry(8, 1 + kEncryptionRow, 220, checkbox3->height());
    checkbox3->setToolTip(
        QStringLiteral("Keeps the diary file, its copies and backups unreadable without the password"));
    checkbox3->setEnabled(false);
    connect(checkbox3, &TbrCheckV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { CheckBox3Click(); }); });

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
    passwordRow(Label5, "Label5", QStringLiteral("Password :"), Edit5, "Edit5", 26 + kEncryptionRow, 10);
    passwordRow(Label6, "Label6", QStringLiteral("Re-typed :"), Edit6, "Edit6", 51 + kEncryptionRow, 0);
    dsButton7 = MakeCommandButton(QStringLiteral("Set"), "dsButton7", body);
    dsButton7->move(250, 50 + kEncryptionRow);
    connect(dsButton7, &TbrButtonV2::OnClick, this,
            [this] { RunReported(context_.Dialogs(), this, [this] { dsButton7Click(); }); });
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
    connect(BackupDays, &QSpinBox::valueChanged, this, [this](int days) {
        if (days == context_.BackupDays()) return;
        RunReported(context_.Dialogs(), this, [this, days] { context_.SetBackupDays(days); });
    });
    pageLayout->addWidget(BackupGroup);
    pageLayout->addStretch(1);
}

// The folder a diary's backups go in and the days kept: the first save of
// each day keeps the file it replaces there.
void SettingsPage::ShowBackups() {
    const QString folder = context_.BackupFolder();
    BackupFolder->setText(folder.isEmpty()
                              ? QStringLiteral("No backups are kept for this diary.")
                              : QStringLiteral("The first save of each day keeps the diary as it was in %1")
                                    .arg(QDir::toNativeSeparators(folder)));
    const QSignalBlocker quiet(BackupDays);
    BackupDays->setValue(context_.BackupDays());
    BackupDays->setEnabled(!folder.isEmpty());
}

void SettingsPage::ShowPasswordSet(bool set) { checkbox2->SetChecked(set); }

void SettingsPage::ShowEncryption(const QString& password) {
    sessionPassword_ = password;
    handledEncryptionTick_.reset();
    UpdateEncryptionBox();
}

void SettingsPage::UpdateEncryptionBox() {
    const std::string stored = ReadPasswordDigest(context_.Table());
    // Only the password the stored digest confirms can be the key's.
    const bool usable = !stored.empty() && PasswordDigest(ToCodePage(sessionPassword_)) == stored;
    checkbox3->SetChecked(context_.Table().Encrypted());
    checkbox3->setEnabled(usable || context_.Table().Encrypted());
}

void SettingsPage::EncryptWithSessionPassword() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string password = ToCodePage(sessionPassword_);
    try {
        context_.Table().SetEncryption(
            std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(password, vault::DefaultLimits())));
    } catch (...) {
        vault::Wipe(password);
        QApplication::restoreOverrideCursor();
        throw;
    }
    vault::Wipe(password);
    QApplication::restoreOverrideCursor();
}

void SettingsPage::SetPasswordGroupExpanded(bool expanded) {
    PasswordGroup->setFixedHeight(expanded ? kExpandedHeight : kCollapsedHeight);
    for (QWidget* widget : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label6), static_cast<QWidget*>(Edit5),
                            static_cast<QWidget*>(Edit6), static_cast<QWidget*>(dsButton7)}) {
        widget->setVisible(expanded);
    }
}

void SettingsPage::LoadSettings() {
    context_.SetJpegQuality(ReadJpegQuality(context_.Table()));
    TrackBar1->setValue(context_.JpegQuality());
    ShowBackups();
}

void SettingsPage::Button5Click() {
    StoreJpegQuality(context_.Table(), TrackBar1->value());
    context_.SetJpegQuality(TrackBar1->value());
    context_.SaveDiaryFile();
    context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kSettingsSaved), ibOk);
}

void SettingsPage::Button6Click() { LoadSettings(); }

void SettingsPage::CheckBox2Click() {
    const bool ticked = checkbox2->Checked();
    if (handledTick_ == ticked) {
        // The release half of a click the press already handled.
        return;
    }
    if (!ticked && context_.Table().Encrypted()) {
        if (context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kRemovePasswordDecrypts), ibYesNo) != mrYes) {
            checkbox2->SetChecked(true);
            handledTick_ = true;
            return;
        }
        context_.Table().SetEncryption(nullptr);
    }
    handledTick_ = ticked;
    SetPasswordGroupExpanded(ticked);
    if (ticked) {
        return;
    }
    // Without a password record the diary has no password to remove; the
    // file is written all the same.
    ClearPassword(context_.Table());
    sessionPassword_.clear();
    UpdateEncryptionBox();
    context_.SaveDiaryFile();
}

void SettingsPage::CheckBox3Click() {
    const bool ticked = checkbox3->Checked();
    if (handledEncryptionTick_ == ticked || ticked == context_.Table().Encrypted()) {
        // The release half of a click the press already handled.
        return;
    }
    handledEncryptionTick_ = ticked;
    const char* question = ticked ? kEncryptWarning : kDecryptQuestion;
    if (context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(question), ibYesNo) != mrYes) {
        checkbox3->SetChecked(!ticked);
        handledEncryptionTick_ = !ticked;
        return;
    }
    // A failed save puts the box and the table back as the file still is.
    const auto before = context_.Table().Encryption();
    try {
        if (ticked) EncryptWithSessionPassword();
        else context_.Table().SetEncryption(nullptr);
        context_.SaveDiaryFile();
    } catch (...) {
        context_.Table().SetEncryption(before);
        checkbox3->SetChecked(!ticked);
        handledEncryptionTick_ = !ticked;
        throw;
    }
}

void SettingsPage::dsButton7Click() {
    const QString password = Edit5->text();
    const QString retyped = Edit6->text();
    if (retyped.isEmpty() || password.isEmpty()) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordTooShort), ibOk);
        return;
    }
    if (password != retyped) {
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordsDiffer), ibOk);
        return;
    }
    const std::string digest = PasswordDigest(ToCodePage(retyped));
    if (digest.empty()) {
        // An empty digest means "no password": storing it would leave the
        // diary open although the user was told it is protected.
        context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordUnusable), ibOk);
        return;
    }
    StorePasswordDigest(context_.Table(), digest, NowDateTime());
    sessionPassword_ = retyped.left(10);
    // An encrypted diary takes the new password's key, with a new salt.
    if (context_.Table().Encrypted()) EncryptWithSessionPassword();
    UpdateEncryptionBox();
    context_.SaveDiaryFile();
    context_.Dialogs().ShowInfoDialog(this, QString::fromLatin1(kPasswordSet), ibOk);
}

}  // namespace dovrel
