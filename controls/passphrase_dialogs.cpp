/*
 * Dialogs for entering passphrases and passwords, and a busy dialog that runs work on another
 * thread. PassphrasePrompt and NewPassphraseDialog keep the accepted text in accepted_ until
 * TakePassphrase turns it into SecretBytes through PassphraseBytes (NFC, then UTF-8) and
 * overwrites it, so TakePassphrase belongs after acceptance. NewPassphraseDialog shows
 * EstimateStrength while the passphrase is typed, and Check decides whether the dialog may close.
 * ProgramPasswordDialog only requires its two boxes to agree. RunWhileBusy shows an indeterminate
 * bar until a detached thread sets its done flag.
 */
#include "controls/passphrase_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

#include "controls/password_box.h"
#include "store/password_digest.h"

namespace dovrel {
namespace {

void WipeText(QString& text) {
    // The characters are overwritten before the string is emptied; clear alone would release the
    // buffer with the text still in it.
    text.fill(u'\0');
    text.clear();
}

// A box for a passphrase: long text, bullets.
QLineEdit* MakePassphraseBox(const char* name, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    // QLineEdit counts UTF-16 units, and a character outside the BMP takes two, so the box allows
    // twice the limit; Check enforces the exact count.
    box->setMaxLength(static_cast<int>(kMaxPassphraseLength) * 2);
    box->setMinimumWidth(320);
    return box;
}

// Counts code points, not UTF-16 units.
int Characters(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

}  // namespace

vault::SecretBytes PassphraseBytes(const QString& typed) {
    // NFC makes a passphrase typed in composed or decomposed form give the same bytes.
    QString normal = typed.normalized(QString::NormalizationForm_C);
    QByteArray bytes = normal.toUtf8();
    vault::SecretBytes out(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The UTF-8 copy is zeroed once its bytes are in SecretBytes.
    bytes.fill('\0');
    WipeText(normal);
    return out;
}

PassphraseStrength EstimateStrength(const QString& typed) {
    const QList<uint> points = typed.toUcs4();
    bool lower = false, upper = false, digit = false, sign = false, other = false;
    QSet<uint> distinct;
    for (const uint c : points) {
        distinct.insert(c);
        if (c >= 'a' && c <= 'z') lower = true;
        else if (c >= 'A' && c <= 'Z') upper = true;
        else if (c >= '0' && c <= '9') digit = true;
        else if (c < 0x80) sign = true;
        else other = true;
    }
    // Each class of character present adds to the pool: 26 lowercase, 26 uppercase, 10 digits, 33
    // for other ASCII and 100 for anything above ASCII.
    const double pool = 26.0 * lower + 26.0 * upper + 10.0 * digit + 33.0 * sign + 100.0 * other;
    // Repeated characters add little: "aaaaaaaa" is not eight letters' worth.
    const double counted =
        static_cast<double>(distinct.size()) + 0.25 * static_cast<double>(points.size() - distinct.size());
    // An empty text gives 0 digits and "weak".
    const double digits = pool > 0 ? counted * std::log10(pool) : 0.0;
    PassphraseStrength strength;
    strength.powerOfTen = static_cast<int>(std::floor(digits));
    strength.word = digits < 12   ? QStringLiteral("weak")
                    : digits < 18 ? QStringLiteral("fair")
                                  : QStringLiteral("strong");
    return strength;
}

PassphrasePrompt::PassphrasePrompt(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PassphrasePrompt"));
    setWindowTitle(QString::fromLatin1(kPassphraseCaption));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    Passphrase = MakePassphraseBox("Passphrase", this);
    layout->addWidget(Passphrase);
    ShowPassphrase = new QCheckBox(QStringLiteral("Show"), this);
    ShowPassphrase->setObjectName(QStringLiteral("ShowPassphrase"));
    layout->addWidget(ShowPassphrase);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(ShowPassphrase, &QCheckBox::toggled, this,
            [this](bool shown) { Passphrase->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The text is kept for TakePassphrase and the box is emptied before the dialog closes.
        accepted_ = Passphrase->text();
        Passphrase->clear();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        Passphrase->clear();
        reject();
    });
}

vault::SecretBytes PassphrasePrompt::TakePassphrase() {
    // A second call finds accepted_ emptied and returns the bytes of an empty string.
    vault::SecretBytes bytes = PassphraseBytes(accepted_);
    WipeText(accepted_);
    return bytes;
}

NewPassphraseDialog::NewPassphraseDialog(const QString& title, Refusal refuse, QWidget* parent)
    : QDialog(parent),
      refuse_(std::move(refuse)) {
    setObjectName(QStringLiteral("NewPassphraseDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(
        QStringLiteral("The passphrase is the only way into the encrypted diary: if it is forgotten, nobody can "
                       "open the diary again, and it cannot be recovered.\n\nA phrase of several words is best, "
                       "easy to remember and hard to guess (8 to 256 characters; capitals count)."),
        this);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addWidget(new QLabel(QStringLiteral("Passphrase :"), this));
    Passphrase = MakePassphraseBox("Passphrase", this);
    layout->addWidget(Passphrase);
    layout->addWidget(new QLabel(QStringLiteral("Re-typed :"), this));
    Retyped = MakePassphraseBox("Retyped", this);
    layout->addWidget(Retyped);
    ShowPassphrase = new QCheckBox(QStringLiteral("Show"), this);
    ShowPassphrase->setObjectName(QStringLiteral("ShowPassphrase"));
    layout->addWidget(ShowPassphrase);
    Strength = new QLabel(this);
    Strength->setObjectName(QStringLiteral("Strength"));
    layout->addWidget(Strength);
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));
    Problem->setWordWrap(true);
    layout->addWidget(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    connect(ShowPassphrase, &QCheckBox::toggled, this, [this](bool shown) {
        const auto mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        Passphrase->setEchoMode(mode);
        Retyped->setEchoMode(mode);
    });
    connect(Passphrase, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            Strength->clear();
            return;
        }
        const PassphraseStrength strength = EstimateStrength(text);
        Strength->setText(QStringLiteral("Strength: %1 (about 10^%2 guesses to find it)")
                              .arg(strength.word)
                              .arg(strength.powerOfTen));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &NewPassphraseDialog::Check);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        Passphrase->clear();
        Retyped->clear();
        reject();
    });
}

void NewPassphraseDialog::Check() {
    const QString typed = Passphrase->text();
    // Length is counted after NFC, matching the bytes PassphraseBytes produces.
    const int length = Characters(typed.normalized(QString::NormalizationForm_C));
    QString problem;
    if (length < static_cast<int>(kMinPassphraseLength)) problem = QString::fromLatin1(kPassphraseTooShort);
    else if (length > static_cast<int>(kMaxPassphraseLength)) problem = QString::fromLatin1(kPassphraseTooLong);
    else if (typed != Retyped->text()) problem = QString::fromLatin1(kPassphrasesDiffer);
    else if (refuse_) problem = refuse_(PassphraseBytes(typed));
    if (!problem.isEmpty()) {
        // The dialog stays open with the reason shown.
        Problem->setText(problem);
        return;
    }
    accepted_ = typed;
    Passphrase->clear();
    Retyped->clear();
    accept();
}

vault::SecretBytes NewPassphraseDialog::TakePassphrase() {
    vault::SecretBytes bytes = PassphraseBytes(accepted_);
    WipeText(accepted_);
    return bytes;
}

ProgramPasswordDialog::ProgramPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProgramPasswordDialog"));
    setWindowTitle(QStringLiteral("Password"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The diary will be stored unencrypted. Choose the password Dovrel asks "
                                           "for when it is opened, or leave both boxes empty for none."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("Password :"), this));
    Edit5 = new QLineEdit(this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    MakePasswordBox(Edit5, 10);
    layout->addWidget(Edit5);
    layout->addWidget(new QLabel(QStringLiteral("Re-typed :"), this));
    Edit6 = new QLineEdit(this);
    Edit6->setObjectName(QStringLiteral("Edit6"));
    MakePasswordBox(Edit6, 10);
    layout->addWidget(Edit6);
    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(Problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Two empty boxes match and are accepted, which leaves accepted_ empty.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Edit5->text() != Edit6->text()) {
            Problem->setText(QStringLiteral("The passwords you typed did not match each other."));
            return;
        }
        accepted_ = Edit5->text();
        accept();
    });
}

bool RunWhileBusy(QWidget* parent, const QString& text, std::function<void()> work) {
    // Shared is held by shared_ptr because the thread can outlive this function after a cancel and
    // still writes into it.
    struct Shared {
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    // The thread is detached and never joined; after a cancel, work keeps running, so whatever it
    // uses must outlive this call.
    std::thread([shared, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            shared->error = std::current_exception();
        }
        // done is set after error is stored, and the atomic store makes error visible to the
        // reader that sees done.
        shared->done = true;
    }).detach();

    QDialog busy(parent);
    busy.setObjectName(QStringLiteral("BusyDialog"));
    busy.setWindowTitle(QStringLiteral("Dovrel"));
    auto* layout = new QVBoxLayout(&busy);
    auto* label = new QLabel(text, &busy);
    label->setObjectName(QStringLiteral("BusyText"));
    layout->addWidget(label);
    auto* bar = new QProgressBar(&busy);
    // A range of 0 to 0 makes the bar show activity without progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &busy);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &busy, &QDialog::reject);
    QTimer poll;
    // Every 10 ms the timer checks done and closes the dialog as accepted.
    QObject::connect(&poll, &QTimer::timeout, &busy, [&busy, &shared] {
        if (shared->done) busy.accept();
    });
    poll.start(10);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Work that has already finished skips the dialog; Cancel returns false while the work goes
    // on.
    const bool finished = shared->done || busy.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    if (!finished) return false;
    // An exception from work is rethrown in the caller's thread.
    if (shared->error) std::rethrow_exception(shared->error);
    return true;
}

}  // namespace dovrel
