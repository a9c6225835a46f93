// Answers the passphrase dialogs of a widget test as they come: each queued
// text is typed into the next dialog of its kind. A dialog with nothing
// queued for it, and other modal windows (the busy window while a key is
// made), are left alone, for another answerer or the test itself.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <deque>

#include "controls/passphrase_dialogs.h"
#include "tests/support/when_modal.h"

namespace dovrel::testing {

class PassphraseAnswers {
public:
    // A null QString closes the dialog with Cancel.
    void QueuePrompt(const QString& passphrase) { prompts_.push_back(passphrase); }
    // Types `passphrase` into both boxes (`retyped` into the second when
    // given) and presses OK; a null QString cancels.
    void QueueNewPassphrase(const QString& passphrase, const QString& retyped = {}) {
        newPassphrases_.push_back({passphrase, retyped.isNull() ? passphrase : retyped});
    }
    void QueueProgramPassword(const QString& password) { programPasswords_.push_back(password); }

    PassphraseAnswers() { Watch(); }

    int prompted = 0;
    int newAsked = 0;
    int programAsked = 0;
    // What the new-passphrase dialog showed as its problem when OK did not
    // close it.
    QStringList problems;

private:
    void Watch() {
        WhenModal(
            [this](QWidget* modal) {
                Answer(modal);
                Watch();
            },
            &owner_, 60000);
    }

    void Answer(QWidget* modal) {
        if (auto* prompt = qobject_cast<PassphrasePrompt*>(modal); prompt && handled_ != prompt && !prompts_.empty()) {
            handled_ = prompt;
            ++prompted;
            const QString text = prompts_.front();
            prompts_.pop_front();
            if (text.isNull()) {
                prompt->reject();
                return;
            }
            prompt->Passphrase->setText(text);
            prompt->OkButton->click();
        } else if (auto* dialog = qobject_cast<NewPassphraseDialog*>(modal);
                   dialog && handled_ != dialog && !newPassphrases_.empty()) {
            ++newAsked;
            const auto [text, retyped] = newPassphrases_.front();
            newPassphrases_.pop_front();
            if (text.isNull()) {
                handled_ = dialog;
                dialog->reject();
                return;
            }
            dialog->Passphrase->setText(text);
            dialog->Retyped->setText(retyped);
            dialog->OkButton->click();
            if (dialog->isVisible()) {
                // Refused: the next answer is tried on the same dialog.
                problems.append(dialog->Problem->text());
                if (newPassphrases_.empty()) {
                    handled_ = dialog;
                    dialog->reject();
                }
            } else {
                handled_ = dialog;
            }
        } else if (auto* chooser = qobject_cast<ProgramPasswordDialog*>(modal);
                   chooser && handled_ != chooser && !programPasswords_.empty()) {
            handled_ = chooser;
            ++programAsked;
            const QString text = programPasswords_.front();
            programPasswords_.pop_front();
            if (text.isNull()) {
                chooser->reject();
                return;
            }
            QTest::keyClicks(chooser->Edit5, text);
            QTest::keyClicks(chooser->Edit6, text);
            chooser->OkButton->click();
        }
    }

    std::deque<QString> prompts_;
    std::deque<std::pair<QString, QString>> newPassphrases_;
    std::deque<QString> programPasswords_;
    QPointer<QWidget> handled_;
    QObject owner_;
};

}  // namespace dovrel::testing
