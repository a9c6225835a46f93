// The Settings page: picture quality "Save" and "Reset", the password group,
// "Set" with its messages, and removing the password.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QToolTip>

#include "shell/password_prompt.h"
#include "shell/tests/shell_fixture.h"
#include "store/daily_backup.h"
#include "workspace/group_frame.h"
#include "workspace/settings_page.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::FileBytes;
using testing::FindRecord;
using testing::ReadRecords;
using testing::Record;
using testing::WorkspaceFixture;

namespace {

std::vector<Record> WithQuality(const std::string& stored) {
    std::vector<Record> records = testing::NewDiary();
    records[2].title = stored;
    return records;
}

void TickPasswordBox(WorkspaceFixture& fx) {
    if (fx.Page() != TForm2::kSettingsPage) {
        fx.Click(fx.Fixed(1));
    }
    WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
}

void SetPassword(WorkspaceFixture& fx, const QString& password, const QString& retyped) {
    fx.Box("Edit5")->clear();
    fx.Box("Edit6")->clear();
    QTest::keyClicks(fx.Box("Edit5"), password);
    QTest::keyClicks(fx.Box("Edit6"), retyped);
    WorkspaceFixture::Press(fx.Button("dsButton7"));
}

// Opens the diary through the control panel, typing `password` if it asks
// for one; returns whether the workspace opened, and whether a prompt came.
std::pair<bool, bool> OpenThroughControlPanel(const QString& path, const QString& password) {
    testing::ShellFixture shell;
    auto panel = shell.MakeControlPanel();
    bool prompted = false;
    testing::WhenModal([&](QWidget* modal) {
        if (auto* prompt = qobject_cast<TForm5*>(modal)) {
            prompted = true;
            QTest::keyClicks(prompt->Edit1, password);
            QTest::keyClick(prompt->Edit1, Qt::Key_Return);
        }
    });
    if (!panel->LoadDiary(path)) {
        return {false, prompted};
    }
    panel->StartDiary();
    return {shell.opened.size() == 1, prompted};
}

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newDiaryDefaults();
    void storedQualityIsRead_data();
    void storedQualityIsRead();
    void qualitySavedAndReset();
    void missingSettingsRecordIsMadeWhole();
    void passwordMessages_data();
    void passwordMessages();
    void passwordSetUntickedAndReopened();
    void failedSavesAreReportedOnce();
    void dailyBackupsOnTheFirstSaveOfADay();
};

void SettingsPageTest::newDiaryDefaults() {
    WorkspaceFixture fx;
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->value(), 100);
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->minimum(), 1);
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->maximum(), 100);
    QCOMPARE(fx.window->FJpegQuality, 100);
    QVERIFY(!fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(fx.Get<GroupFrame>("GroupBox3")->height(), 66);
    QVERIFY(!fx.Box("Edit5")->isVisible());
    QCOMPARE(fx.Box("Edit5")->maxLength(), 10);
}

void SettingsPageTest::storedQualityIsRead_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("quality");
    QTest::newRow("number") << "55" << 55;
    QTest::newRow("not a number") << "abc" << 100;
    QTest::newRow("empty") << "" << 100;
    QTest::newRow("above the range") << "500" << 100;
    QTest::newRow("below the range") << "0" << 1;
}

void SettingsPageTest::storedQualityIsRead() {
    QFETCH(QString, stored);
    QFETCH(int, quality);
    WorkspaceFixture fx(WithQuality(stored.toStdString()));
    QCOMPARE(fx.window->FJpegQuality, quality);
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->value(), quality);
}

void SettingsPageTest::qualitySavedAndReset() {
    WorkspaceFixture fx;
    fx.Click(fx.Fixed(1));
    // Moving the slider alone changes nothing.
    QCOMPARE(fx.Get<QLabel>("QualityValue")->text(), QStringLiteral("100"));
    fx.Get<QSlider>("TrackBar1")->setValue(30);
    QCOMPARE(fx.window->FJpegQuality, 100);
    // The slider says where it stands, beside it and in its tooltip while
    // dragged.
    QCOMPARE(fx.Get<QLabel>("QualityValue")->text(), QStringLiteral("30"));
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->toolTip(), QStringLiteral("30"));
    fx.Get<QSlider>("TrackBar1")->setSliderDown(true);
    fx.Get<QSlider>("TrackBar1")->setSliderPosition(55);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("55"));
    fx.Get<QSlider>("TrackBar1")->setSliderDown(false);
    QCOMPARE(fx.Get<QLabel>("QualityValue")->text(), QStringLiteral("55"));
    fx.Get<QSlider>("TrackBar1")->setValue(30);

    WorkspaceFixture::Press(fx.Button("Button5"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({kSettingsSaved}));
    QCOMPARE(fx.window->FJpegQuality, 30);
    QCOMPARE(FindRecord(ReadRecords(fx.path), 3)->title, std::string("30"));

    const QByteArray saved = FileBytes(fx.path);
    fx.Get<QSlider>("TrackBar1")->setValue(70);
    WorkspaceFixture::Press(fx.Button("Button6"));
    QCOMPARE(fx.Get<QSlider>("TrackBar1")->value(), 30);
    QCOMPARE(fx.window->FJpegQuality, 30);
    QCOMPARE(FileBytes(fx.path), saved);
    QCOMPARE(fx.host.dialogs.infos.size(), std::size_t(1));
}

void SettingsPageTest::missingSettingsRecordIsMadeWhole() {
    std::vector<Record> records = testing::DiaryWithEntries(1);
    records.erase(records.begin() + 2);
    WorkspaceFixture fx(records);
    QCOMPARE(fx.window->FJpegQuality, 100);
    fx.Get<QSlider>("TrackBar1")->setValue(45);
    WorkspaceFixture::Press(fx.Button("Button5"));
    const auto written = ReadRecords(fx.path);
    const Record* settings = FindRecord(written, 7);
    QVERIFY(settings);
    QCOMPARE(settings->kind, rkSettings);
    QCOMPARE(settings->title, std::string("45"));
    fx.Open();
    QCOMPARE(fx.window->FJpegQuality, 45);
}

void SettingsPageTest::passwordMessages_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<QString>("message");
    QTest::newRow("both empty") << ""
                                << "" << kPasswordTooShort;
    QTest::newRow("only the first") << "rose"
                                    << "" << kPasswordTooShort;
    QTest::newRow("only the second") << ""
                                     << "rose" << kPasswordTooShort;
    QTest::newRow("different") << "rose"
                               << "rise" << kPasswordsDiffer;
    QTest::newRow("case is the same") << "Rose"
                                      << "rosE" << kPasswordSet;
    QTest::newRow("retyped past ten") << "abcdefghijk"
                                      << "abcdefghijk" << kPasswordsDiffer;
    // Its digest starts with a zero byte: stored, it would mean no password.
    QTest::newRow("empty digest") << "secret"
                                  << "SECRET" << kPasswordUnusable;
}

void SettingsPageTest::passwordMessages() {
    QFETCH(QString, password);
    QFETCH(QString, retyped);
    QFETCH(QString, message);
    WorkspaceFixture fx;
    const QByteArray before = FileBytes(fx.path);
    TickPasswordBox(fx);
    SetPassword(fx, password, retyped);
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({message}));
    QCOMPARE(fx.host.dialogs.infos.front().buttons, int(ibOk));
    const bool stored = message == QLatin1String(kPasswordSet);
    QCOMPARE(FileBytes(fx.path) != before, stored);
    // The boxes keep what was typed, in capitals.
    QCOMPARE(fx.Box("Edit6")->text(), retyped.toUpper());
    QCOMPARE(fx.Box("Edit5")->text(), password.toUpper().left(10));
    if (stored) {
        QCOMPARE(FindRecord(ReadRecords(fx.path), 2)->title, PasswordDigest("ROSE"));
    }
}

void SettingsPageTest::passwordSetUntickedAndReopened() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    // An entry added before is written with the password.
    fx.window->AddEntry(QStringLiteral("added"));
    const double before = NowDateTime();

    TickPasswordBox(fx);
    QVERIFY(fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(fx.Get<GroupFrame>("GroupBox3")->height(), 123);
    QVERIFY(fx.Box("Edit5")->isVisible());
    QVERIFY(fx.Button("dsButton7")->isVisible());
    SetPassword(fx, QStringLiteral("harbour7"), QStringLiteral("harbour7"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({kPasswordSet}));
    auto written = ReadRecords(fx.path);
    QCOMPARE(FindRecord(written, 2)->title, PasswordDigest("HARBOUR7"));
    QVERIFY(FindRecord(written, 2)->date >= before - 1e-6);
    QCOMPARE(FindRecord(written, 2)->kind, rkPassword);
    QVERIFY(FindRecord(written, 7));

    // Opening asks for it now; the right one opens the diary.
    QCOMPARE(OpenThroughControlPanel(fx.path, QStringLiteral("harbour7")), std::make_pair(true, true));

    // Unticking removes the password at once, without a question.
    fx.host.dialogs.Clear();
    TickPasswordBox(fx);
    QVERIFY(!fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(fx.Get<GroupFrame>("GroupBox3")->height(), 66);
    QVERIFY(!fx.Box("Edit5")->isVisible());
    QVERIFY(fx.host.dialogs.infos.empty());
    QCOMPARE(FindRecord(ReadRecords(fx.path), 2)->title, std::string());
    QCOMPARE(OpenThroughControlPanel(fx.path, {}), std::make_pair(true, false));

    // A diary opened with its password shows the box ticked, the group
    // closed; unticking it there removes the password as well.
    TickPasswordBox(fx);
    SetPassword(fx, QStringLiteral("x"), QStringLiteral("x"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({kPasswordSet}));
    fx.Open();
    QVERIFY(fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(fx.Get<GroupFrame>("GroupBox3")->height(), 66);
    TickPasswordBox(fx);
    QVERIFY(!fx.Get<TbrCheckV2>("checkbox2")->Checked());
    QCOMPARE(FindRecord(ReadRecords(fx.path), 2)->title, std::string());
}

void SettingsPageTest::failedSavesAreReportedOnce() {
    WorkspaceFixture fx(testing::NewDiary(PasswordDigest("ROSE")));
    fx.window->FDiaryPath = fx.dir.filePath(QStringLiteral("gone/diary.brd"));
    fx.Click(fx.Fixed(1));
    // The box reports a click twice, on the press and on the release; the
    // password is removed, and a failure reported, once.
    WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.front().startsWith(QStringLiteral("Cannot create file ")));

    TickPasswordBox(fx);
    SetPassword(fx, QStringLiteral("rose"), QStringLiteral("rose"));
    WorkspaceFixture::Press(fx.Button("Button5"));
    QCOMPARE(fx.host.dialogs.errors.size(), 3);
    QVERIFY(fx.host.dialogs.infos.empty());
}

// The page shows where the backups go and how many days are kept; the first
// save of each day (by the host's clock) keeps the file it replaces, the
// days past the limit go, and 0 keeps none.
void SettingsPageTest::dailyBackupsOnTheFirstSaveOfADay() {
    WorkspaceFixture fx;
    fx.host.backupsFolder = fx.dir.filePath(QStringLiteral("Backups"));
    fx.host.SetBackupDays(2);
    fx.host.today = QDate(2026, 12, 1);
    fx.Open();
    fx.Click(fx.Fixed(1));
    const QString folder =
        QString::fromStdString(BackupFolderFor(PathBytes(fx.host.backupsFolder), PathBytes(fx.path)));
    QVERIFY(QFileInfo(folder).fileName().startsWith(QStringLiteral("diary ")));
    QVERIFY(fx.Get<QLabel>("BackupFolder")->text().contains(QDir::toNativeSeparators(folder)));
    QCOMPARE(fx.Get<QSpinBox>("BackupDays")->value(), 2);
    const auto backup = [&](const char* day) {
        return folder + QStringLiteral("/diary %1.brd").arg(QLatin1String(day));
    };

    const QByteArray before = FileBytes(fx.path);
    WorkspaceFixture::Press(fx.Button("Button5"));
    QCOMPARE(FileBytes(backup("2026-12-01")), before);
    // Later saves that day keep the first one as it was.
    fx.Get<QSlider>("TrackBar1")->setValue(40);
    WorkspaceFixture::Press(fx.Button("Button5"));
    QCOMPARE(FileBytes(backup("2026-12-01")), before);
    // Another diary of the same file name, in another folder, saved the same
    // day, gets a backup of its own, and leaves this one's alone.
    {
        WorkspaceFixture other(testing::NewDiary({}, "Another diary"));
        other.host.backupsFolder = fx.host.backupsFolder;
        other.host.SetBackupDays(2);
        other.host.today = fx.host.today;
        other.Open();
        const QByteArray otherBefore = FileBytes(other.path);
        other.Click(other.Fixed(1));
        WorkspaceFixture::Press(other.Button("Button5"));
        const QString otherFolder =
            QString::fromStdString(BackupFolderFor(PathBytes(other.host.backupsFolder), PathBytes(other.path)));
        QVERIFY(otherFolder != folder);
        QCOMPARE(FileBytes(otherFolder + QStringLiteral("/diary 2026-12-01.brd")), otherBefore);
        QCOMPARE(FileBytes(backup("2026-12-01")), before);
    }
    // Two days kept: on the 3rd, the 1st goes.
    fx.host.today = QDate(2026, 12, 3);
    const QByteArray third = FileBytes(fx.path);
    WorkspaceFixture::Press(fx.Button("Button5"));
    QVERIFY(!QFileInfo::exists(backup("2026-12-01")));
    QCOMPARE(FileBytes(backup("2026-12-03")), third);
    // 0 keeps none, and the host keeps the number.
    fx.Get<QSpinBox>("BackupDays")->setValue(0);
    QCOMPARE(fx.host.BackupDays(), 0);
    fx.host.today = QDate(2026, 12, 4);
    WorkspaceFixture::Press(fx.Button("Button5"));
    QVERIFY(!QFileInfo::exists(backup("2026-12-04")));
    // A backup that cannot be kept is told; the save itself goes on.
    fx.Get<QSpinBox>("BackupDays")->setValue(14);
    QDir(folder).removeRecursively();
    QFile blocker(fx.dir.filePath(QStringLiteral("Backups")));
    QDir(fx.dir.filePath(QStringLiteral("Backups"))).removeRecursively();
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fx.host.dialogs.errors.clear();
    fx.Get<QSlider>("TrackBar1")->setValue(60);
    WorkspaceFixture::Press(fx.Button("Button5"));
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.front().contains(QStringLiteral("daily backup")));
    QCOMPARE(FindRecord(ReadRecords(fx.path), 3)->title, std::string("60"));
}

}  // namespace dovrel

QTEST_MAIN(dovrel::SettingsPageTest)
#include "settings_page_test.moc"
