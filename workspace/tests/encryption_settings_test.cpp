// Encrypting the diary file from the Settings page: a passphrase of its
// own, no plain copy left anywhere whatever the answer about the old ones,
// modes, turning it off (passphrase, then a password), changing the
// passphrase, and the question before an HTML export.
#include <sys/stat.h>

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "controls/passphrase_dialogs.h"
#include "shell/password_prompt.h"
#include "shell/tests/shell_fixture.h"
#include "store/daily_backup.h"
#include "store/diary_records.h"
#include "store/encrypted_file.h"
#include "store/recovery_file.h"
#include "tests/support/passphrase_answers.h"
#include "vault/vault.h"
#include "workspace/edits_keeper.h"
#include "workspace/export_group.h"
#include "workspace/settings_page.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::FileBytes;
using testing::PassphraseAnswers;
using testing::WorkspaceFixture;

namespace {

constexpr char kTitle[] = "Harbour journal";
const QString kPhrase = QStringLiteral("gulls over the grey harbour");
// Not ASCII, and not in Unicode's composed form: stored composed.
const QString kOtherPhrase = QStringLiteral("Z\u0301o\u0142w nad zatok\u0105 \u2014 \u6D77");

std::vector<testing::Record> GuardedDiary(const char* password = "ROSE") {
    std::vector<testing::Record> records = testing::NewDiary(PasswordDigest(password), kTitle);
    records[0].description = "Gulls everywhere";
    return records;
}

TbrCheckV2* EncryptBox(WorkspaceFixture& fx) { return fx.Get<TbrCheckV2>("checkbox3"); }

void ShowSettings(WorkspaceFixture& fx) {
    if (fx.Page() != TForm2::kSettingsPage) fx.Click(fx.Fixed(1));
}

void ClickEncryptBox(WorkspaceFixture& fx) {
    ShowSettings(fx);
    WorkspaceFixture::Press(EncryptBox(fx));
}

bool Encrypted(const QString& path) { return IsEncryptedDiaryFile(PathBytes(path)); }

bool HoldsDiaryText(const QByteArray& bytes) {
    return bytes.contains(kTitle) || bytes.contains("Gulls") || bytes.contains("Walk by the harbour") ||
           bytes.contains("kept words");
}

// Every file under `folder`, hidden ones too.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    return files;
}

unsigned Mode(const QString& path) {
    struct stat st {};
    ::stat(PathBytes(path).c_str(), &st);
    return st.st_mode & 07777;
}

struct Opening {
    bool opened = false;
    int prompts = 0;
    QStringList messages;
};

// Opens the diary through the control panel, typing `passphrase` at the
// passphrase prompt (and `password` at the password prompt of a plain one).
Opening OpenThroughControlPanel(const QString& path, const QString& passphrase, const QString& password = {}) {
    testing::ShellFixture shell;
    auto panel = shell.MakeControlPanel();
    Opening result;
    PassphraseAnswers answers;
    answers.QueuePrompt(passphrase);
    testing::WhenModal([&](QWidget* modal) {
        if (auto* prompt = qobject_cast<TForm5*>(modal)) {
            ++result.prompts;
            QTest::keyClicks(prompt->Edit1, password);
            QTest::keyClick(prompt->Edit1, Qt::Key_Return);
        }
    });
    if (panel->LoadDiary(path)) panel->StartDiary();
    result.prompts += answers.prompted;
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
    void turnedOnLeavesNoPlainCopy_data();
    void turnedOnLeavesNoPlainCopy();
    void passphraseMustBeNewAndLongEnough();
    void turnedOffAsksThePassphraseThenAPassword();
    void changingThePassphraseNeverWritesPlain();
    void exportAsksFirst();
    void lockedWhenIdle_data();
    void lockedWhenIdle();
};

void EncryptionSettingsTest::turnedOnLeavesNoPlainCopy_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("plainLeft");
    QTest::newRow("encrypt them") << QString::fromLatin1(kEncryptThemChoice) << false;
    QTest::newRow("delete them") << QString::fromLatin1(kDeleteThemChoice) << false;
    QTest::newRow("keep them") << QString::fromLatin1(kKeepThemChoice) << true;
}

void EncryptionSettingsTest::turnedOnLeavesNoPlainCopy() {
    QFETCH(QString, answer);
    QFETCH(bool, plainLeft);
    WorkspaceFixture fx(GuardedDiary());
    const QString backups = fx.dir.filePath(QStringLiteral("data/Backups"));
    fx.host.backupsFolder = backups;
    fx.host.SetBackupDays(14);
    // Whatever the diary's own permission bits, its copies get the same.
    QFile::setPermissions(fx.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    fx.Open();
    fx.window->AddEntry(QStringLiteral("Walk by the harbour"));
    // Yesterday's and today's backups, and a plain .bak.
    fx.host.today = QDate::currentDate().addDays(-1);
    fx.window->SaveDiaryFile();
    fx.host.today = QDate::currentDate();
    fx.window->SaveDiaryFile();
    fx.window->SaveDiaryFile();
    // A backup from before backups had folders of their own, and edits set
    // aside at the restore question.
    const std::string diary = PathBytes(fx.path);
    const QString oldFolder = QString::fromStdString(OldBackupFolderFor(PathBytes(backups), diary));
    QDir().mkpath(oldFolder);
    QFile::copy(fx.path, oldFolder + QStringLiteral("/diary 2020-01-01.brd"));
    RecoveredEdits edits;
    edits.title = "Walk by the harbour";
    edits.body = "{\\rtf1 kept words}";
    WriteRecoveryFile(diary, edits, nullptr);
    SetAsideRecoveryFile(diary, 1000);
    const QStringList folders{fx.dir.path(), backups};
    QVERIFY(HoldsDiaryText(FileBytes(fx.path + QStringLiteral(".bak"))));
    QCOMPARE(QDir(QString::fromStdString(BackupFolderFor(PathBytes(backups), diary))).entryList(QDir::Files).size(), 2);

    PassphraseAnswers answers;
    answers.QueueNewPassphrase(kPhrase);
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueChoice(answer);
    ClickEncryptBox(fx);
    QCOMPARE(answers.newAsked, 1);
    QVERIFY(EncryptBox(fx)->Checked());
    QVERIFY(Encrypted(fx.path));
    // Backups, the .bak, the set-aside edits: four plain copies.
    QCOMPARE(fx.host.dialogs.choices, QStringList({QString::fromLatin1(kPlainCopiesQuestion).arg(4)}));

    QStringList plain;
    for (const QString& folder : folders) {
        for (const QString& file : FilesUnder(folder)) {
            if (HoldsDiaryText(FileBytes(file))) plain.append(file);
        }
    }
    QVERIFY2(plain.isEmpty() != plainLeft, qPrintable(plain.join(u' ')));
    QVERIFY(!Encrypted(oldFolder + QStringLiteral("/diary 2020-01-01.brd")) == plainLeft ||
            !QFile::exists(oldFolder + QStringLiteral("/diary 2020-01-01.brd")));

    // The password record inside holds no digest of anything.
    DiaryTable reread;
    reread.ReadFromFile(diary, kPhrase.toStdString());
    QCOMPARE(ReadPasswordDigest(reread), std::string(kEncryptedDiaryMarker));
    // The password box belongs to the passphrase now.
    QVERIFY(fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QVERIFY(!fx.Get<TbrCheckV2>("checkbox2")->isEnabled());

    // Files about a private diary are as private as the diary.
    QCOMPARE(Mode(fx.path), 0640u);
    for (const QString& file : FilesUnder(backups)) {
        if (file.startsWith(oldFolder)) continue;  // copied here by the test
        QCOMPARE(Mode(file), 0640u);
    }
    QCOMPARE(Mode(backups), 0700u);
    QCOMPARE(Mode(QString::fromStdString(BackupFolderFor(PathBytes(backups), diary))), 0700u);

    // Opening asks for the passphrase once; the program's old password does
    // not open it, nor does the passphrase in capitals.
    const Opening right = OpenThroughControlPanel(fx.path, kPhrase);
    QVERIFY2(right.opened, qPrintable(right.messages.join(u'|')));
    QCOMPARE(right.prompts, 1);
    QCOMPARE(right.messages, QStringList());
    for (const QString& wrong : {QStringLiteral("ROSE"), kPhrase.toUpper()}) {
        const Opening refused = OpenThroughControlPanel(fx.path, wrong);
        QVERIFY(!refused.opened);
        QCOMPARE(refused.messages, QStringList({QStringLiteral("Password incorrect.")}));
    }
}

void EncryptionSettingsTest::passphraseMustBeNewAndLongEnough() {
    WorkspaceFixture fx(GuardedDiary("HARBOURMAN"));
    fx.Open();
    const QByteArray before = FileBytes(fx.path);
    PassphraseAnswers answers;
    answers.QueueNewPassphrase(QStringLiteral("short"));
    answers.QueueNewPassphrase(kPhrase, kPhrase + u'!');
    // The first ten characters are the program's password, whose digest a
    // plain copy may hold.
    answers.QueueNewPassphrase(QStringLiteral("harbourman and his boat"));
    ClickEncryptBox(fx);
    QCOMPARE(answers.problems,
             QStringList({QString::fromLatin1(kPassphraseTooShort), QString::fromLatin1(kPassphrasesDiffer),
                          QString::fromLatin1(kPassphraseReusesPassword)}));
    QVERIFY(!EncryptBox(fx)->Checked());
    QCOMPARE(FileBytes(fx.path), before);

    // A passphrase in any language, composed or not, opens the file as typed.
    answers.QueueNewPassphrase(kOtherPhrase);
    ClickEncryptBox(fx);
    QVERIFY(Encrypted(fx.path));
    DiaryTable reread;
    reread.ReadFromFile(PathBytes(fx.path), kOtherPhrase.normalized(QString::NormalizationForm_C).toStdString());
    QVERIFY(OpenThroughControlPanel(fx.path, kOtherPhrase).opened);
}

void EncryptionSettingsTest::turnedOffAsksThePassphraseThenAPassword() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open();
    PassphraseAnswers answers;
    answers.QueueNewPassphrase(kPhrase);
    ClickEncryptBox(fx);
    QVERIFY(Encrypted(fx.path));
    fx.Open(kPhrase);
    QVERIFY(EncryptBox(fx)->Checked());
    const QByteArray sealed = FileBytes(fx.path);

    // Declined question, wrong passphrase, cancelled password: nothing changes.
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(mrNo);
    ClickEncryptBox(fx);
    answers.QueuePrompt(QStringLiteral("gulls over the grey harbor"));
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    fx.host.dialogs.QueueInfoAnswer(mrOk);
    ClickEncryptBox(fx);
    QCOMPARE(fx.host.dialogs.InfoTexts(),
             QStringList({QString::fromLatin1(kDecryptQuestion), QString::fromLatin1(kDecryptQuestion),
                          QString::fromLatin1(kWrongPassphrase)}));
    answers.QueuePrompt(kPhrase);
    answers.QueueProgramPassword(QString());
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    ClickEncryptBox(fx);
    QVERIFY(EncryptBox(fx)->Checked());
    QCOMPARE(FileBytes(fx.path), sealed);

    // Then the plain file, guarded by the new password.
    answers.QueuePrompt(kPhrase);
    answers.QueueProgramPassword(QStringLiteral("tulip"));
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    ClickEncryptBox(fx);
    QVERIFY(!EncryptBox(fx)->Checked());
    QVERIFY(!Encrypted(fx.path));
    QVERIFY(fx.Get<TbrCheckV2>("checkbox2")->isEnabled());
    QVERIFY(!OpenThroughControlPanel(fx.path, {}, QStringLiteral("rose")).opened);
    const Opening opened = OpenThroughControlPanel(fx.path, {}, QStringLiteral("tulip"));
    QVERIFY(opened.opened);
    QCOMPARE(opened.prompts, 1);
}

void EncryptionSettingsTest::changingThePassphraseNeverWritesPlain() {
    WorkspaceFixture fx(GuardedDiary());
    fx.Open();
    PassphraseAnswers answers;
    answers.QueueNewPassphrase(kPhrase);
    ClickEncryptBox(fx);
    const QByteArray first = FileBytes(fx.path);
    auto* change = fx.Get<QPushButton>("ChangePassphrase");
    QVERIFY(change->isVisible());

    answers.QueuePrompt(kPhrase);
    answers.QueueNewPassphrase(kOtherPhrase);
    fx.host.dialogs.Clear();
    change->click();
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QString::fromLatin1(kPassphraseChanged)}));
    const QByteArray second = FileBytes(fx.path);
    QVERIFY(vault::HasSignature(second.toStdString()));
    // The salt sits after the signature, version and limits.
    QVERIFY(first.mid(28, 16) != second.mid(28, 16));
    // The old file kept as the .bak is the encrypted one.
    QVERIFY(!HoldsDiaryText(FileBytes(fx.path + QStringLiteral(".bak"))));
    QVERIFY(!OpenThroughControlPanel(fx.path, kPhrase).opened);
    QVERIFY(OpenThroughControlPanel(fx.path, kOtherPhrase).opened);
}

void EncryptionSettingsTest::exportAsksFirst() {
    WorkspaceFixture fx(GuardedDiary());
    PassphraseAnswers answers;
    answers.QueueNewPassphrase(kPhrase);
    ClickEncryptBox(fx);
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

void EncryptionSettingsTest::lockedWhenIdle_data() {
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("encrypted") << true;
    QTest::newRow("password only") << false;
}

// Left alone, the workspace locks: the page's edits go to the recovery
// file, nothing of the diary stays on screen or (without unsaved changes of
// the table) in memory; the right password or passphrase goes on where the
// user was.
void EncryptionSettingsTest::lockedWhenIdle() {
    QFETCH(bool, encrypted);
    std::vector<testing::Record> records = testing::DiaryWithEntries(1);
    records[1].title = PasswordDigest("ROSE");
    WorkspaceFixture fx(records);
    PassphraseAnswers answers;
    if (encrypted) {
        answers.QueueNewPassphrase(kPhrase);
        ClickEncryptBox(fx);
        fx.Open(kPhrase);
    }
    // The setting is the program's.
    ShowSettings(fx);
    fx.Get<QSpinBox>("LockMinutes")->setValue(5);
    QCOMPARE(fx.host.LockMinutes(), 5);

    constexpr qint32 kText = 5;
    fx.Click(fx.window->FindNodeByKey(kText));
    auto* editor = fx.Get<QTextEdit>("Editor");
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("idle words "));
    fx.window->LockWorkspace();
    QVERIFY(fx.window->Locked());
    QVERIFY(fx.Get<QWidget>("LockPanel")->isVisible());
    QVERIFY(!fx.Get<QWidget>("Splitter1")->isVisible());
    QCOMPARE(fx.Model()->NodeCount(), 0);
    QCOMPARE(editor->toPlainText(), QString());
    QVERIFY(!fx.host.table.IsOpen());
    const QByteArray kept = FileBytes(QString::fromStdString(RecoveryPathFor(PathBytes(fx.path))));
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept.contains("idle words"), !encrypted);

    // A wrong one leaves it locked; the right one goes on.
    const QString right = encrypted ? kPhrase : QStringLiteral("rose");
    answers.QueuePrompt(encrypted ? QStringLiteral("gulls over the grey harbor") : QStringLiteral("tulip"));
    fx.host.dialogs.Clear();
    fx.Get<QPushButton>("UnlockButton")->click();
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({QStringLiteral("Password incorrect.")}));
    QVERIFY(fx.window->Locked());
    answers.QueuePrompt(right);
    fx.Get<QPushButton>("UnlockButton")->click();
    QVERIFY(!fx.window->Locked());
    QVERIFY(fx.Model()->NodeCount() > 2);
    QCOMPARE(fx.Page(), static_cast<int>(TForm2::kTextPage));
    QCOMPARE(editor->toPlainText(), QStringLiteral("idle words Type here"));
    QVERIFY(fx.window->HasUnsavedChanges());

    // Closed while locked: the edits and a new entry stay for the next
    // opening, without a question, and an encrypted diary is listed by its
    // file's name, never its title.
    fx.window->AddEntry(QStringLiteral("Evening walk"));
    fx.window->LockWorkspace();
    QVERIFY(fx.window->Locked());
    fx.host.dialogs.Clear();
    fx.window->close();
    QCOMPARE(fx.host.dialogs.questions.size(), 0);
    QVERIFY(QFileInfo::exists(QString::fromStdString(RecoveryPathFor(PathBytes(fx.path)))));
    QCOMPARE(fx.host.closedWith.constLast().section(u'\\', 0, 0),
             encrypted ? QStringLiteral("diary") : QStringLiteral("My Diary"));
    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Open(encrypted ? kPhrase : QString());
    QTRY_VERIFY(fx.window->Keeper().Started());
    QCOMPARE(fx.host.dialogs.questions.size(), 1);
    QCOMPARE(fx.TreeTexts().filter(QStringLiteral("Evening walk")).size(), 1);
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EncryptionSettingsTest)
#include "encryption_settings_test.moc"
