// The Settings page: password protection and the diary's picture quality.
#pragma once

#include <QWidget>
#include <optional>

#include "workspace/workspace_page.h"

class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace dovrel {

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
inline constexpr char kEncryptWarning[] =
    "If the password is forgotten, nobody can open the diary again.\r\nEncrypt the diary file?";
inline constexpr char kDecryptQuestion[] =
    "Anyone with a copy of the file will be able to read it.\r\nStore the diary file unencrypted?";
inline constexpr char kRemovePasswordDecrypts[] =
    "Without a password the diary file is stored unencrypted.\r\nRemove the password?";

class SettingsPage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit SettingsPage(WorkspaceContext& context, QWidget* parent = nullptr);

    // Ticks the password box without acting on it, as opening a protected
    // diary does.
    void ShowPasswordSet(bool set);
    // The encryption box as the opened diary is: ticked when its file is
    // encrypted, usable only while it has a password. `password` is the one
    // the diary was opened with.
    void ShowEncryption(const QString& password);
    // The quality from the settings record into the slider and the window.
    void LoadSettings();
    // The daily backups' folder and days, as the program settings have them.
    void ShowBackups();

    // Quality "Save" and "Reset".
    void Button5Click();
    void Button6Click();
    // The password box was ticked or unticked.
    void CheckBox2Click();
    // Password "Set".
    void dsButton7Click();
    // The encryption box was ticked or unticked.
    void CheckBox3Click();

private:
    void SetPasswordGroupExpanded(bool expanded);
    // Ticks and enables the encryption box as the table and password are.
    void UpdateEncryptionBox();
    // The key of the session's password with a new salt.
    void EncryptWithSessionPassword();

    WorkspaceContext& context_;
    GroupFrame* PasswordGroup = nullptr;
    GroupFrame* BackupGroup = nullptr;
    QLabel* BackupFolder = nullptr;
    QSpinBox* BackupDays = nullptr;
    TbrCheckV2* checkbox2 = nullptr;
    TbrCheckV2* checkbox3 = nullptr;  // "Encrypt the diary file"
    QLabel* Label5 = nullptr;         // "Password :"
    QLabel* Label6 = nullptr;         // "Re-typed :"
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    TbrButtonV2* dsButton7 = nullptr;
    GroupFrame* SettingsGroup = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* QualityValue = nullptr;  // the slider's number
    TbrButtonV2* Button5 = nullptr;
    TbrButtonV2* Button6 = nullptr;
    // The tick state CheckBox2Click last acted on: the box reports every
    // click twice, on the press and on the release.
    std::optional<bool> handledTick_;
    std::optional<bool> handledEncryptionTick_;
    // The diary's password in this session: the one it was opened with, or
    // the one "Set" stored since.
    QString sessionPassword_;
};

}  // namespace dovrel
