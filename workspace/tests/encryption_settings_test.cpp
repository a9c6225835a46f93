// Encrypting the diary file from the Settings page: the box, its questions,
// the encrypted file, reopening it through the control panel, a new password
// and the question before an HTML export.
#include <QFile>
#include <QLineEdit>
#include <QSettings>

#include "shell/password_prompt.h"
#include "shell/tests/shell_fixture.h"
#include "store/encrypted_file.h"
#include "vault/vault.h"
#include "workspace/export_group.h"
#include "workspace/settings_page.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::FileBytes;
using testing::WorkspaceFixture;

namespace {

constexpr char kTitle[] = "Harbour journal";

std::vector<testing::Record> GuardedDiary(const char* password = "ROSE") {
    std::vector<testing::Record> records = testing::NewDiary(PasswordDigest(password), kTitle);
    records[0].description = "Gulls everywhere";
    return records;
}

TbrCheckV2* EncryptBox(WorkspaceFixture& fx) { return fx.Get<TbrCheckV2>("checkbox3"); }

void ShowSettings(WorkspaceFixture& fx) {
    if (fx.Page() != TForm2::kSettingsPage) fx.Click(fx.Fixed(1));
}

// Clicks the encryption box, answering its question with `answer`.
void ClickEncryptBox(WorkspaceFixture& fx, int answer) {
    ShowSettings(fx);
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(answer);
    WorkspaceFixture::Press(EncryptBox(fx));
}

bool Encrypted(const QString& path) { return IsEncryptedDiaryFile(PathBytes(path)); }

bool HoldsDiaryText(const QByteArray& bytes) { return bytes.contains(kTitle) || bytes.contains("Gulls"); }

struct Opening {
    bool opened = false;
    int prompts = 0;
    QStringList messages;
};

// Opens the diary through the control panel, typing `password` at every
// prompt.
Opening OpenThroughControlPanel(const QString& path, const QString& password) {
    testing::ShellFixture shell;
    auto panel = shell.MakeControlPanel();
    Opening result;
    testing::WhenModal([&](QWidget* modal) {
        if (auto* prompt = qobject_cast<TForm5*>(modal)) {
            ++result.prompts;
            QTest::keyClicks(prompt->Edit1, password);
            QTest::keyClick(prompt->Edit1, Qt::Key_Return);
        }
    });
    if (panel->LoadDiary(path)) panel->StartDiary();
    result.opened = shell.opened.size() == 1;
    result.messages = shell.dialogs.InfoTexts();
    // The recent list is a plain file too.
    const QByteArray settings = FileBytes(shell.dir.filePath(QStringLiteral("settings.json")));
    if (HoldsDiaryText(settings)) result.messages.append(QStringLiteral("title in settings.json"));
    return result;
}

}  // namespace

class EncryptionSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boxNeedsAPassword();
    void turnedOnReopenedAndTurnedOff();
    void declinedQuestionsChangeNothing();
    void newPasswordReencryptsWithANewSalt();
    void removingThePasswordAsksAndDecrypts();
    void exportAsksFirst();
};

void EncryptionSettingsTest::boxNeedsAPassword() {
    WorkspaceFixture fx;
    ShowSettings(fx);
    QVERIFY(!EncryptBox(fx)->isEnabled());
    QVERIFY(!EncryptBox(fx)->Checked());
    // "Set" makes it usable.
    WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
    QTest::keyClicks(fx.Box("Edit5"), QStringLiteral("rose"));
    QTest::keyClicks(fx.Box("Edit6"), QStringLiteral("rose"));
    WorkspaceFixture::Press(fx.Button("dsButton7"));
    QVERIFY(EncryptBox(fx)->isEnabled());
    QVERIFY(!Encrypted(fx.path));

    // A protected diary opened without its password (not through the
    // prompt) has nothing to make a key from.
    WorkspaceFixture guarded(GuardedDiary());
    QVERIFY(!EncryptBox(guarded)->isEnabled());
    guarded.Open(QStringLiteral("ROSE"));
    QVERIFY(EncryptBox(guarded)->isEnabled());
}

void EncryptionSettingsTest::turnedOnReopenedAndTurnedOff() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open(QStringLiteral("ROSE"));
    fx.window->AddEntry(QStringLiteral("Walk by the harbour"));
    fx.window->SaveDiaryFile();
    fx.window->SaveDiaryFile();  // a plain .bak beside it
    QVERIFY(HoldsDiaryText(FileBytes(fx.path + QStringLiteral(".bak"))));

    ClickEncryptBox(fx, mrYes);
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kEncryptWarning)}));
    QVERIFY(EncryptBox(fx)->Checked());
    QVERIFY(Encrypted(fx.path));
    // Neither the diary nor anything beside it holds the plain text.
    for (const QString& name : QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray bytes = FileBytes(fx.dir.filePath(name));
        QVERIFY2(!HoldsDiaryText(bytes) && !bytes.contains("Walk by the harbour"), qPrintable(name));
    }

    // Opening asks once; the right password opens, a wrong one is refused.
    Opening right = OpenThroughControlPanel(fx.path, QStringLiteral("rose"));
    QVERIFY(right.opened);
    QCOMPARE(right.prompts, 1);
    QCOMPARE(right.messages, QStringList());
    Opening wrong = OpenThroughControlPanel(fx.path, QStringLiteral("tulip"));
    QVERIFY(!wrong.opened);
    QCOMPARE(wrong.prompts, 1);
    QCOMPARE(wrong.messages, QStringList({QStringLiteral("Password incorrect.")}));

    // Reopened, the box shows it; turning it off asks, then writes the plain
    // file, byte for byte what a plain save writes.
    fx.Open(QStringLiteral("ROSE"));
    QVERIFY(EncryptBox(fx)->Checked());
    QVERIFY(fx.host.table.Encrypted());
    ClickEncryptBox(fx, mrYes);
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kDecryptQuestion)}));
    QVERIFY(!EncryptBox(fx)->Checked());
    QVERIFY(!Encrypted(fx.path));
    QVERIFY(HoldsDiaryText(FileBytes(fx.path)));
    Opening plain = OpenThroughControlPanel(fx.path, QStringLiteral("rose"));
    QVERIFY(plain.opened);
    QCOMPARE(plain.prompts, 1);
}

void EncryptionSettingsTest::declinedQuestionsChangeNothing() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open(QStringLiteral("ROSE"));
    const QByteArray before = FileBytes(fx.path);
    ClickEncryptBox(fx, mrNo);
    QVERIFY(!EncryptBox(fx)->Checked());
    QCOMPARE(FileBytes(fx.path), before);

    ClickEncryptBox(fx, mrYes);
    const QByteArray sealed = FileBytes(fx.path);
    ClickEncryptBox(fx, mrNo);
    QVERIFY(EncryptBox(fx)->Checked());
    QCOMPARE(FileBytes(fx.path), sealed);
    // The next click asks again.
    ClickEncryptBox(fx, mrNo);
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kDecryptQuestion)}));
}

void EncryptionSettingsTest::newPasswordReencryptsWithANewSalt() {
    // While the password group is open, "Set" changes the password of the
    // encrypted diary.
    WorkspaceFixture fresh;
    ShowSettings(fresh);
    WorkspaceFixture::Press(fresh.Get<TbrCheckV2>("checkbox2"));
    QTest::keyClicks(fresh.Box("Edit5"), QStringLiteral("rose"));
    QTest::keyClicks(fresh.Box("Edit6"), QStringLiteral("rose"));
    WorkspaceFixture::Press(fresh.Button("dsButton7"));
    ClickEncryptBox(fresh, mrYes);
    const QByteArray first = FileBytes(fresh.path);
    QVERIFY(vault::HasSignature(first.toStdString()));

    fresh.Box("Edit5")->clear();
    fresh.Box("Edit6")->clear();
    QTest::keyClicks(fresh.Box("Edit5"), QStringLiteral("tulip"));
    QTest::keyClicks(fresh.Box("Edit6"), QStringLiteral("tulip"));
    WorkspaceFixture::Press(fresh.Button("dsButton7"));
    const QByteArray second = FileBytes(fresh.path);
    QVERIFY(vault::HasSignature(second.toStdString()));
    // The salt sits after the signature, version and limits.
    QVERIFY(first.mid(28, 16) != second.mid(28, 16));
    QVERIFY(!OpenThroughControlPanel(fresh.path, QStringLiteral("rose")).opened);
    const Opening opened = OpenThroughControlPanel(fresh.path, QStringLiteral("tulip"));
    QVERIFY(opened.opened);
    QCOMPARE(opened.prompts, 1);
}

void EncryptionSettingsTest::removingThePasswordAsksAndDecrypts() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open(QStringLiteral("ROSE"));
    ClickEncryptBox(fx, mrYes);
    const QByteArray sealed = FileBytes(fx.path);

    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(mrNo);
    WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kRemovePasswordDecrypts)}));
    QVERIFY(fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(FileBytes(fx.path), sealed);

    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
    QVERIFY(!fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QVERIFY(!EncryptBox(fx)->Checked());
    QVERIFY(!EncryptBox(fx)->isEnabled());
    QVERIFY(!Encrypted(fx.path));
    const Opening opened = OpenThroughControlPanel(fx.path, {});
    QVERIFY(opened.opened);
    QCOMPARE(opened.prompts, 0);
}

void EncryptionSettingsTest::exportAsksFirst() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open(QStringLiteral("ROSE"));
    ClickEncryptBox(fx, mrYes);
    const QString site = fx.dir.filePath(QStringLiteral("site"));
    QDir().mkpath(site);
    fx.host.SetOutputFolder(site);
    fx.Click(fx.Fixed(0));
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(mrNo);
    WorkspaceFixture::Press(fx.Button("Buttonx"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kExportNotEncrypted)}));
    QVERIFY(QDir(site).isEmpty());
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EncryptionSettingsTest)
#include "encryption_settings_test.moc"
