// The dialogs of private diaries: asking for a passphrase, choosing a new
// one, and waiting for a key to be made without freezing the window.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "vault/vault.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dovrel {

inline constexpr char kPassphraseCaption[] = "Passphrase";
inline constexpr char kPassphraseTooShort[] = "A passphrase has at least 8 characters.";
inline constexpr char kPassphraseTooLong[] = "A passphrase has at most 256 characters.";
inline constexpr char kPassphrasesDiffer[] = "The passphrases you typed did not match each other.";
inline constexpr char kUnlockingText[] = "Unlocking\u2026";

// The typed text as a passphrase: Unicode's composed form (NFC) in UTF-8,
// in locked memory.
vault::SecretBytes PassphraseBytes(const QString& typed);

// A rough count of the guesses that would find `typed`, as a power of ten,
// and a word for it: "weak", "fair" or "strong". Counts the kinds of
// characters used and the length, and takes off for repeated characters.
struct PassphraseStrength {
    int powerOfTen = 0;
    QString word;
};
PassphraseStrength EstimateStrength(const QString& typed);

// Asks for the passphrase of an encrypted diary: one box that takes a long
// text, shown as bullets unless "Show" is ticked.
class PassphrasePrompt : public QDialog {
    Q_OBJECT

public:
    explicit PassphrasePrompt(const QString& text, QWidget* parent = nullptr);

    // The passphrase of the last "OK" (the box is emptied then).
    vault::SecretBytes TakePassphrase();

    QLineEdit* Passphrase = nullptr;
    QCheckBox* ShowPassphrase = nullptr;
    QPushButton* OkButton = nullptr;

private:
    QString accepted_;
};

// Chooses a new passphrase: typed twice, with the warning that a forgotten
// one cannot be recovered and a hint of its strength. "OK" checks the
// length and that both agree, and `refuse` (may be empty) for what else
// must not be used; each refusal says why in the dialog itself.
class NewPassphraseDialog : public QDialog {
    Q_OBJECT

public:
    using Refusal = std::function<QString(const vault::SecretBytes& passphrase)>;
    explicit NewPassphraseDialog(const QString& title, Refusal refuse = {}, QWidget* parent = nullptr);

    vault::SecretBytes TakePassphrase();

    QLineEdit* Passphrase = nullptr;
    QLineEdit* Retyped = nullptr;
    QCheckBox* ShowPassphrase = nullptr;
    QLabel* Strength = nullptr;
    QLabel* Problem = nullptr;
    QPushButton* OkButton = nullptr;

private:
    void Check();
    Refusal refuse_;
    QString accepted_;
};

// Asks for the program's password that guards a diary's opening once it is
// no longer encrypted: two boxes as on the Settings page (capitals, at most
// 10 characters), both left empty for no password.
class ProgramPasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit ProgramPasswordDialog(QWidget* parent = nullptr);

    // The password typed, empty for none.
    QString Password() const { return accepted_; }

    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLabel* Problem = nullptr;
    QPushButton* OkButton = nullptr;

private:
    QString accepted_;
};

// Runs `work` on a thread of its own while a small window says `text` (with
// a busy bar and Cancel) over `parent`, which keeps painting. Returns true
// once `work` has finished; an exception it raised is raised here. Returns
// false when the user cancels: the work then runs out on its own thread and
// whatever it makes is dropped, so it must own what it touches.
bool RunWhileBusy(QWidget* parent, const QString& text, std::function<void()> work);

}  // namespace dovrel
