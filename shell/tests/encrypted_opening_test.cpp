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
#include "store/diary_table.h"
#include "vault/vault.h"

namespace dovrel {

using testing::ShellFixture;

namespace {

constexpr char kTitle[] = "Harbour journal";

// A protected diary, encrypted with its password.
QString WriteEncryptedDiary(ShellFixture& fx, const QString& name, const char* password = "ROSE") {
    const QString path = fx.WriteDiary(name, QString::fromLatin1(kTitle), QString::fromLatin1(password));
    DiaryTable table;
    table.ReadFromFile(PathBytes(path));
    table.SetEncryption(
        std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive(password, vault::LowestLimits())));
    table.WriteToFile(PathBytes(path));
    QFile::remove(path + QStringLiteral(".bak"));
    return path;
}

// Answers every password prompt that comes while it lives: types `password`
// and presses Enter, or closes the prompt when `password` is null.
struct PromptAnswers {
    explicit PromptAnswers(QString password) : password_(std::move(password)) { Watch(); }
    int prompts = 0;

private:
    void Watch() {
        testing::WhenModal(
            [this](QWidget* modal) {
                if (auto* prompt = qobject_cast<TForm5*>(modal)) {
                    ++prompts;
                    if (password_.isNull()) {
                        prompt->reject();
                    } else {
                        QTest::keyClicks(prompt->Edit1, password_);
                        QTest::keyClick(prompt->Edit1, Qt::Key_Return);
                    }
                }
                Watch();
            },
            &owner_, 2000);
    }
    QString password_;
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
};

void EncryptedOpeningTest::lastDiaryIsNotReadAtStart() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    fx.settings.WriteLastDiary(path);
    PromptAnswers answers(QStringLiteral("rose"));
    auto panel = fx.MakeControlPanel();
    QCOMPARE(answers.prompts, 0);
    QVERIFY(fx.dialogs.infos.empty());
    QCOMPARE(panel->Table1.RecordCount(), 0);
}

void EncryptedOpeningTest::commandLineAsksOnceAndListsTheFileName() {
    ShellFixture fx;
    const QString path = WriteEncryptedDiary(fx, QStringLiteral("private.brd"));
    PromptAnswers answers(QStringLiteral("rose"));
    auto panel = fx.MakeControlPanel(path);
    panel->show();
    QTRY_COMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(answers.prompts, 1);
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
    fx.settings.TopRecentList("private\\" + path);
    PromptAnswers answers(QStringLiteral("rose"));
    auto panel = fx.MakeControlPanel();
    QCOMPARE(panel->ListView1->item(0)->text(), QStringLiteral("private"));
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(answers.prompts, 1);

    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(2));
    QCOMPARE(answers.prompts, 2);
    QVERIFY(fx.dialogs.infos.empty());
}

void EncryptedOpeningTest::refusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("wrong password") << QStringLiteral("tulip") << false
                                    << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("empty box") << QString("") << false << QStringList{QString::fromLatin1(kWrongPasswordMessage)};
    QTest::newRow("prompt closed") << QString() << false << QStringList();
    QTest::newRow("damaged file") << QStringLiteral("rose") << true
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
    QCOMPARE(answers.prompts, 1);
    QVERIFY(fx.opened.empty());
    QCOMPARE(fx.dialogs.InfoTexts(), messages);
    QVERIFY(!panel->Table1.Encrypted());
    QCOMPARE(testing::FileBytes(path), before);
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EncryptedOpeningTest)
#include "encrypted_opening_test.moc"
