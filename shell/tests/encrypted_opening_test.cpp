// Opening an encrypted diary: every way in asks for the password first; a
// wrong one, a closed prompt and a damaged file are refused; nothing of the
// diary's text reaches the program settings.
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>

#include "controls/skinned_button.h"
#include "shell/control_panel.h"
#include "shell/password_prompt.h"
#include "shell/tests/shell_fixture.h"
#include "store/diary_records.h"
#include "store/diary_table.h"
#include "store/errors.h"
#include "store/password_digest.h"
#include "tests/support/passphrase_answers.h"
#include "vault/vault.h"
#include "workspace/workspace_window.h"

#include <sodium.h>
#include <QTimer>

namespace dovrel {

using testing::ShellFixture;

namespace {

constexpr char kTitle[] = "Harbour journal";
const QString kPhrase = QStringLiteral("harbour lights at dusk");

// An encrypted diary: its key made from the passphrase, its password record
// holding the marker. With `firstVersion`, as an earlier Dovrel wrote it:
// the key from the 10-character password in capitals, its digest inside.
QString WriteEncryptedDiary(ShellFixture& fx, const QString& name, bool firstVersion = false) {
    const QString path = fx.WriteDiary(name, QString::fromLatin1(kTitle), QStringLiteral("ROSE"));
    DiaryTable table;
    table.ReadFromFile(PathBytes(path));
    if (firstVersion) {
        table.SetEncryption(std::make_shared<const vault::DiaryKey>(
            vault::DiaryKey::Derive("ROSE", vault::LowestLimits(), vault::kPasswordFormatVersion)));
    } else {
        StorePasswordDigest(table, kEncryptedDiaryMarker, 45000.0);
        table.SetEncryption(std::make_shared<const vault::DiaryKey>(
            vault::DiaryKey::Derive(kPhrase.toStdString(), vault::LowestLimits())));
    }
    table.WriteToFile(PathBytes(path));
    QFile::remove(path + QStringLiteral(".bak"));
    return path;
}

// Answers `count` passphrase prompts with `passphrase` (a null one closes
// them), and counts the password prompts, which must not come.
struct PromptAnswers {
    explicit PromptAnswers(const QString& passphrase, int count = 1) {
        for (int i = 0; i < count; ++i) answers.QueuePrompt(passphrase);
        WatchPasswordPrompt();
    }
    int Prompts() const { return answers.prompted; }
    testing::PassphraseAnswers answers;
    int passwordPrompts = 0;

private:
    void WatchPasswordPrompt() {
        testing::WhenModal(
            [this](QWidget* modal) {
                if (auto* prompt = qobject_cast<TForm5*>(modal)) {
                    ++passwordPrompts;
                    prompt->reject();
                }
                WatchPasswordPrompt();
            },
            &owner_, 20000);
    }
    QObject owner_;
};

}  // namespace

class EncryptedOpeningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lastDiaryIsNotReadAtStart();
    void commandLineAsksOnceAndListsTheFileName();
    void recentListAndLoadPageAsk();
    void refusals_data();
    void refusals();
    void firstVersionOpensWithItsPasswordAndOffersAPassphrase();
    void limitsOverTheCapsAreDamage();
};

void EncryptedOpeningTest::lastDiaryIsNotReadAtStart() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    fx.settings.WriteLastDiary(path);
    PromptAnswers answers(kPhrase);
    auto panel = fx.MakeControlPanel();
    QCOMPARE(answers.Prompts(), 0);
    QVERIFY(fx.dialogs.infos.empty());
    QCOMPARE(panel->Table1.RecordCount(), 0);
}

void EncryptedOpeningTest::commandLineAsksOnceAndListsTheFileName() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    PromptAnswers answers(kPhrase);
    auto panel = fx.MakeControlPanel(path);
    panel->show();
    QTRY_COMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(answers.Prompts(), 1);
    QCOMPARE(answers.passwordPrompts, 0);
    QCOMPARE(fx.opened[0].caption, QString::fromLatin1(kTitle));
    QVERIFY(fx.opened[0].passwordBox);
    QVERIFY(fx.dialogs.infos.empty());
    QVERIFY(panel->Table1.Encrypted());
    // The recent list and Dovrel.ini name the file, not the diary's title.
    QTRY_COMPARE(fx.StoredRecent(), QStringList{"private\\" + path});
    for (const QString& name : {QStringLiteral("settings.json"), QStringLiteral("Dovrel.ini")})
        QVERIFY2(!testing::FileBytes(fx.dir.filePath(name)).contains(kTitle), qPrintable(name));
}

void EncryptedOpeningTest::recentListAndLoadPageAsk() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    // Listed under its title before it was encrypted: the line goes.
    fx.settings.TopRecentList(QString::fromLatin1(kTitle) + u'\\' + path);
    fx.settings.TopRecentList("private\\" + path);
    QCOMPARE(fx.StoredRecent(), QStringList{"private\\" + path});
    PromptAnswers answers(kPhrase, 2);
    auto panel = fx.MakeControlPanel();
    QCOMPARE(panel->ListView1->item(0)->text(), QStringLiteral("private"));
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(answers.Prompts(), 1);

    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(2));
    QCOMPARE(answers.Prompts(), 2);
    QVERIFY(fx.dialogs.infos.empty());
}

void EncryptedOpeningTest::refusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("wrong passphrase") << QStringLiteral("harbour lights at dawn") << false
                                      << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("in capitals") << kPhrase.toUpper() << false
                                 << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("the program's password")
        << QStringLiteral("ROSE") << false << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("empty box") << QString("") << false << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("prompt closed") << QString() << false << QStringList();
    QTest::newRow("damaged file") << kPhrase << true
                                  << QStringList{QString::fromLatin1(kLoadErrorMessage) + QStringLiteral("\r\n") +
                                                 QString::fromLatin1(vault::kDamagedText)};
}

void EncryptedOpeningTest::refusals() {
    QFETCH(QString, password);
    QFETCH(bool, damaged);
    QFETCH(QStringList, messages);
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    if (damaged) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() - 3);
        file.write("xyz");
    }
    const QByteArray before = testing::FileBytes(path);
    PromptAnswers answers(password);
    auto panel = fx.MakeControlPanel();
    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(answers.Prompts(), 1);
    QVERIFY(fx.opened.empty());
    QCOMPARE(fx.dialogs.InfoTexts(), messages);
    QVERIFY(!panel->Table1.Encrypted());
    QCOMPARE(testing::FileBytes(path), before);
}

void EncryptedOpeningTest::firstVersionOpensWithItsPasswordAndOffersAPassphrase() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("old.brd"), true);
    // Typed in small letters, as the old box would have made capitals.
    PromptAnswers answers(QStringLiteral("rose"));
    answers.answers.QueueNewPassphrase(kPhrase);
    // The offer to choose a passphrase, then no recovery question.
    fx.dialogs.QueueInfoAnswer(mrYes);
    auto panel = fx.MakeControlPanel();
    bool upgraded = false;
    QObject::connect(panel.get(), &TForm1::WorkspaceOpening, panel.get(), [&](TForm2* workspace) {
        // The offer comes once the window is shown; the fixture closes the
        // window at once, so it is asked for here.
        workspace->OfferRecovery();
        upgraded = true;
        // The fixture's close ran inside the dialogs' own loops; close again.
        QTimer::singleShot(0, workspace, [workspace] { workspace->close(); });
    });
    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(answers.Prompts(), 1);
    QCOMPARE(answers.passwordPrompts, 0);
    QVERIFY(upgraded);
    QCOMPARE(answers.answers.newAsked, 1);
    // Now a diary of passphrases: the old password no longer opens it.
    DiaryTable table;
    table.ReadFromFile(PathBytes(path), kPhrase.toStdString());
    QCOMPARE(ReadPasswordDigest(table), std::string(kEncryptedDiaryMarker));
    QVERIFY_THROWS_EXCEPTION(WrongPasswordError, table.ReadFromFile(PathBytes(path), "ROSE"));
}

// A header asking for more work than a reader spends is refused as damage
// (before any key is made: the envelope's own test shows that).
void EncryptedOpeningTest::limitsOverTheCapsAreDamage() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("costly.brd"));
    QByteArray bytes = testing::FileBytes(path);
    for (int i = 0; i < 8; ++i) {
        bytes[12 + i] = static_cast<char>((std::uint64_t{64} >> (8 * i)) & 0xFF);
        bytes[20 + i] = static_cast<char>(((std::uint64_t{2} << 30) >> (8 * i)) & 0xFF);
    }
    crypto_generichash(reinterpret_cast<unsigned char*>(bytes.data()) + vault::kHeaderSize - 32, 32,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), vault::kHeaderSize - 32, nullptr, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    PromptAnswers answers(kPhrase);
    auto panel = fx.MakeControlPanel();
    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QVERIFY(fx.opened.empty());
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage) + QStringLiteral("\r\n") +
                                                 QString::fromLatin1(vault::kDamagedText)});
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EncryptedOpeningTest)
#include "encrypted_opening_test.moc"
