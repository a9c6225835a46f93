// The Settings page: password protection and the diary's picture quality.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "workspace/workspace_page.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;

namespace dovrel {

namespace vault {
class DiaryKey;
}

class GroupFrame;
class TbrButtonV2;
class TbrCheckV2;
class WorkspaceContext;

inline constexpr char kSettingsSaved[] = "Settings have been saved.";
inline constexpr char kPasswordTooShort[] = "Password must be at least 1 letter long.";
inline constexpr char kPasswordsDiffer[] = "The passwords you typed did not match each other.";
inline constexpr char kPasswordSet[] = "Password has been set.";
// A password whose digest comes out empty would leave the diary open to
// anyone, so it is refused.
inline constexpr char kPasswordUnusable[] =
    "This password cannot be used to protect the diary. Please choose a different password.";
inline constexpr char kDecryptQuestion[] =
    "Anyone with a copy of the file will be able to read it.\r\nStore the diary file unencrypted?";
inline constexpr char kWrongPassphrase[] = "The passphrase is not correct.";
inline constexpr char kPassphraseChanged[] = "The passphrase has been changed.";
inline constexpr char kPassphraseReusesPassword[] =
    "This passphrase starts with the diary's password, whose digest has been stored in the unencrypted file. "
    "Please choose another.";
// %1: how many.
inline constexpr char kPlainCopiesQuestion[] =
    "Dovrel keeps %1 unencrypted copies of this diary (daily backups, the .bak, set-aside recovery files). "
    "Encrypt them with the new passphrase?";
inline constexpr char kEncryptThemChoice[] = "Encrypt them";
inline constexpr char kDeleteThemChoice[] = "Delete them";
inline constexpr char kKeepThemChoice[] = "Keep them";
inline constexpr char kDeleteSetAsideQuestion[] = "Delete these edits for good?";
inline constexpr char kUpgradeQuestion[] =
    "This diary was encrypted by an earlier Dovrel with its 10-character password. Choose a passphrase for it "
    "now?";

class SettingsPage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit SettingsPage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Ticks the password box without acting on it, as opening a protected
    // diary does.
    void ShowPasswordSet(bool set);
    // The encryption box and "Change passphrase…" as the opened diary is:
    // an encrypted diary is opened by its passphrase, so its password box is
    // ticked and cannot be unticked (turning encryption off asks for a
    // password instead).
    void ShowEncryption();
    // For a diary encrypted with the 10-character password of an earlier
    // Dovrel: offers to choose a passphrase.
    void OfferPassphraseUpgrade();
    // The quality from the settings record into the slider and the window.
    void LoadSettings();
    // The daily backups' folder and days, as the program settings have them;
    // the minutes before the workspace locks.
    void ShowBackups();
    // The edits set aside at the restore question, newest first; the group
    // shows only while there are some.
    void ShowSetAside();
    // "Restore" and "Delete" of the set-aside edits selected in the list.
    void RestoreSetAsideClick();
    void DeleteSetAsideClick();

    // Quality "Save" and "Reset".
    void Button5Click();
    void Button6Click();
    // The password box was ticked or unticked.
    void CheckBox2Click();
    // Password "Set".
    void dsButton7Click();
    // The encryption box was ticked or unticked.
    void CheckBox3Click();
    // "Change passphrase…".
    void ChangePassphraseClick();

private:
    void SetPasswordGroupExpanded(bool expanded);
    // Ticks and enables the boxes as the table is.
    void UpdateEncryptionBox();
    // Asks for a new passphrase and makes its key (with a new salt) off the
    // window's thread; null when the user cancels.
    std::shared_ptr<const vault::DiaryKey> AskNewKey(const QString& title);
    // Asks for the passphrase of the open diary and checks it; false when it
    // is wrong (told) or the user cancels.
    bool ConfirmPassphrase(const QString& text);
    void EncryptFile();
    void DecryptFile();
    // Writes the table with `key` and the encrypted diary's marker in its
    // password record; the table is put back as it was when the save fails.
    void SaveEncryptedWith(const std::shared_ptr<const vault::DiaryKey>& key);
    // After turning encryption on: the plain copies kept of the diary.
    void DealWithPlainCopies(const std::shared_ptr<const vault::DiaryKey>& key);

    WorkspaceContext& context_;
    GroupFrame* PasswordGroup = nullptr;
    GroupFrame* BackupGroup = nullptr;
    QLabel* BackupFolder = nullptr;
    QSpinBox* BackupDays = nullptr;
    TbrCheckV2* checkbox2 = nullptr;
    TbrCheckV2* checkbox3 = nullptr;  // "Encrypt the diary file"
    QPushButton* ChangePassphrase = nullptr;
    QLabel* Label5 = nullptr;  // "Password :"
    QLabel* Label6 = nullptr;  // "Re-typed :"
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    TbrButtonV2* dsButton7 = nullptr;
    GroupFrame* SettingsGroup = nullptr;
    GroupFrame* SetAsideGroup = nullptr;
    GroupFrame* LockGroup = nullptr;
    QSpinBox* LockMinutes = nullptr;
    QListWidget* SetAsideList = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* QualityValue = nullptr;  // the slider's number
    TbrButtonV2* Button5 = nullptr;
    TbrButtonV2* Button6 = nullptr;
    // The tick state CheckBox2Click last acted on: the box reports every
    // click twice, on the press and on the release.
    std::optional<bool> handledTick_;
    std::optional<bool> handledEncryptionTick_;
};

}  // namespace dovrel
