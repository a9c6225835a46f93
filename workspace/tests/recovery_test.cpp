// Unsaved edits survive a crash: the shown page's edits are kept beside the
// diary and offered back when it is opened again. And a save never
// overwrites what another program wrote to the diary file unasked.
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "imaging/jpeg.h"
#include "richtext/rtf.h"
#include "store/diary_records.h"
#include "store/file_identity.h"
#include "store/recovery_file.h"
#include "vault/vault.h"
#include "workspace/edits_keeper.h"
#include "workspace/image_page.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using namespace testing;

namespace {

using namespace std::chrono_literals;

constexpr qint32 kFirstText = 5;   // "Entry 1 text" of DiaryWithEntries
constexpr qint32 kFirstImage = 6;  // "Entry 1 image"

// Time that moves only when told, so the keeper's quiet time passes without
// being waited for.
class ManualClock : public KeeperClock {
public:
    TimePoint Now() const override { return now_; }
    void Start(std::chrono::milliseconds delay, std::function<void()> timeout) override {
        due_ = now_ + delay;
        timeout_ = std::move(timeout);
    }
    void Stop() override { due_.reset(); }
    bool Active() const override { return due_.has_value(); }

    // Moves on by `step`, calling the timer at the moment it falls due.
    void Advance(std::chrono::milliseconds step) {
        const TimePoint until = now_ + step;
        while (due_ && *due_ <= until) {
            now_ = *due_;
            due_.reset();
            const auto timeout = timeout_;  // may start the timer anew
            timeout();
        }
        now_ = until;
    }

private:
    TimePoint now_{};
    std::optional<TimePoint> due_;
    std::function<void()> timeout_;
};

ManualClock& UseManualClock(EditsKeeper& keeper) {
    auto clock = std::make_unique<ManualClock>();
    ManualClock& used = *clock;
    keeper.SetClock(std::move(clock));
    return used;
}

struct RecoveryFixture : WorkspaceFixture {
    RecoveryFixture() : WorkspaceFixture(DiaryWithEntries(2)) { Settle(); }

    // The window asks about a recovery file once it is on screen.
    void Settle() { QTRY_VERIFY(window->Keeper().Started()); }
    void Reopen(const QString& password = {}) {
        Open(password);
        Settle();
    }
    // The program ends without closing the window, as in a crash: nothing
    // that closing does happens.
    void Crash() {
        window->Keeper().WaitUntilWritten();
        window.reset();
    }

    QTextEdit* Editor() const { return Get<QTextEdit>("Editor"); }
    void Type(const QString& text) {
        Editor()->setFocus();
        QTest::keyClicks(Editor(), text);
    }
    // Keeps the edits now rather than after the quiet time.
    void Keep() {
        window->Keeper().KeepNow();
        QVERIFY(!window->Keeper().WaitUntilWritten());
    }
    std::string Recovery() const { return RecoveryPathFor(PathBytes(path)); }
    bool HasRecovery() const { return QFileInfo::exists(QString::fromStdString(Recovery())); }
    RecoveredEdits Kept() const { return ReadRecoveryFile(PathBytes(path), host.table.Encryption()).value(); }
    std::string Plain(qint32 key) const {
        QTextDocument document;
        richtext::LoadRtf(FindRecord(ReadRecords(path), key)->data, document);
        return document.toPlainText().toStdString();
    }
};

QString PlainText(const std::string& rtf) {
    QTextDocument document;
    richtext::LoadRtf(rtf, document);
    return document.toPlainText();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keptAfterTheQuietTimeOrAtAPauseOnceTheLongestHasPassed_data();
    void keptAfterTheQuietTimeOrAtAPauseOnceTheLongestHasPassed();
    void typedTextIsKeptAfterAPauseAndRestored();
    void restoredPictureAndDescription();
    void editsOfARecordNoLongerThereBecomeANewEntry();
    void anEncryptedDiarysEditsAreKeptEncrypted();
    void setAsideEditsComeBackFromSettings();
    void addedEntriesSurviveACrash();
    void whenTheFileGoes_data();
    void whenTheFileGoes();
    void killedWhileTyping();
    void changedElsewhereAsksBeforeSaving();
    void touchedFileIsNoConflict();
};

void RecoveryTest::keptAfterTheQuietTimeOrAtAPauseOnceTheLongestHasPassed_data() {
    QTest::addColumn<int>("typingEveryMs");
    QTest::addColumn<int>("earliestMs");  // -1: not kept within a minute
    QTest::addColumn<int>("latestMs");
    const int quiet = int(EditsKeeper::kQuiet.count());
    const int longest = int(EditsKeeper::kLongest.count());
    // Quiet from the start: kept as the quiet time ends.
    QTest::newRow("one change") << 0 << quiet << quiet;
    // Never quiet for long, but pausing longer than kPause: kept at a pause
    // once the longest wait has passed.
    QTest::newRow("pausing") << 400 << longest << longest + quiet;
    // Never pausing that long: nothing is kept while the typing goes on.
    QTest::newRow("never pausing") << 250 << -1 << -1;
}

void RecoveryTest::keptAfterTheQuietTimeOrAtAPauseOnceTheLongestHasPassed() {
    QFETCH(int, typingEveryMs);
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    QTemporaryDir dir;
    const std::string diary = PathBytes(dir.filePath(QStringLiteral("diary.brd")));
    auto owned = std::make_unique<ManualClock>();
    ManualClock& clock = *owned;
    const auto msSinceStart = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count());
    };
    int keptAt = -1;
    EditsKeeper keeper(
        [&] {
            if (keptAt < 0) keptAt = msSinceStart();
            return EditsSnapshot([] { return RecoveredEdits{}; });
        },
        nullptr, std::move(owned));
    keeper.Start(diary, nullptr);
    keeper.Changed();
    for (int elapsed = 0; elapsed < 60000 && keptAt < 0; elapsed += 10) {
        if (typingEveryMs > 0 && elapsed > 0 && elapsed % typingEveryMs == 0) keeper.Changed();
        clock.Advance(10ms);
    }
    QVERIFY2(keptAt >= earliestMs && keptAt <= latestMs, qPrintable(QString::number(keptAt)));
    QVERIFY(!keeper.WaitUntilWritten());
    QCOMPARE(QFileInfo::exists(QString::fromStdString(RecoveryPathFor(diary))), keptAt >= 0);
}

void RecoveryTest::typedTextIsKeptAfterAPauseAndRestored() {
    RecoveryFixture fx;
    ManualClock& clock = UseManualClock(fx.window->Keeper());
    fx.Click(kFirstText);
    fx.Type(QStringLiteral("Dear diary, "));
    // Nothing before the quiet time.
    clock.Advance(EditsKeeper::kQuiet - 1ms);
    fx.window->Keeper().WaitUntilWritten();
    QVERIFY(!fx.HasRecovery());
    // Kept by itself once typing has paused for the quiet time.
    clock.Advance(1ms);
    fx.window->Keeper().WaitUntilWritten();
    QVERIFY(fx.HasRecovery());
    RecoveredEdits kept = fx.Kept();
    QCOMPARE(kept.kind, RecoveredEdits::kText);
    QCOMPARE(kept.key, kFirstText);
    QCOMPARE(kept.title, std::string("Entry 1 text"));
    QCOMPARE(PlainText(kept.body), QStringLiteral("Dear diary, Type here"));
    QVERIFY(std::abs(kept.savedAtMs - QDateTime::currentMSecsSinceEpoch()) < 60000);

    fx.Box("Edit1")->setText(QStringLiteral("Renamed"));
    fx.Keep();
    fx.Crash();
    QCOMPARE(fx.Plain(kFirstText), std::string("Type here"));

    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Reopen();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(fx.Kept().savedAtMs);
    QCOMPARE(fx.host.dialogs.questions,
             QStringList(QStringLiteral("Dovrel closed without saving changes to \"Renamed\" (%1 %2). Restore them?")
                             .arg(fx.host.locale.toString(when.date(), QLocale::ShortFormat),
                                  fx.host.locale.toString(when.time(), QLocale::ShortFormat))));
    QCOMPARE(fx.Page(), int(TForm2::kTextPage));
    QCOMPARE(fx.SelectedKey(), kFirstText);
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Dear diary, Type here"));
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Renamed"));
    QVERIFY(fx.window->HasUnsavedChanges());
    // Still kept until a save: another crash loses nothing either.
    QVERIFY(fx.HasRecovery());

    // One save keeps the text, and the recovery file goes.
    WorkspaceFixture::Press(fx.Button("browse"));
    QCOMPARE(fx.Plain(kFirstText), std::string("Dear diary, Type here"));
    QCOMPARE(FindRecord(ReadRecords(fx.path), kFirstText)->title, std::string("Renamed"));
    QTRY_VERIFY(!fx.HasRecovery());
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void RecoveryTest::restoredPictureAndDescription() {
    RecoveryFixture fx;
    fx.Click(kFirstImage);
    QCOMPARE(fx.Page(), int(TForm2::kImagePage));
    imaging::RgbImage pattern{40, 30, std::vector<std::uint8_t>(40 * 30 * 3)};
    for (std::size_t i = 0; i < pattern.pixels.size(); ++i) pattern.pixels[i] = static_cast<std::uint8_t>(i * 7);
    const std::string photo = imaging::EncodeJpeg(pattern, 90);
    const QString file = fx.dir.filePath(QStringLiteral("photo.jpg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(photo.data(), static_cast<qint64>(photo.size()));
    out.close();
    fx.host.dialogs.QueueFileName(file);
    Child<QAction>(fx.Get<ImagePage>("ImagePage"), "ToolButton4")->trigger();
    auto* description = Child<QTextEdit>(fx.Get<ImagePage>("ImagePage"), "RichEdit1");
    description->setPlainText(QStringLiteral("Two lines\nof it"));
    fx.Box("Edit2")->setText(QStringLiteral("Harbour"));
    const std::string imported = fx.Get<ImagePage>("ImagePage")->PictureStream();
    QVERIFY(!imported.empty());
    fx.Keep();
    fx.Crash();

    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Reopen();
    QCOMPARE(fx.Page(), int(TForm2::kImagePage));
    ImagePage* page = fx.Get<ImagePage>("ImagePage");
    QCOMPARE(page->PictureStream(), imported);
    QVERIFY(!page->Picture().isNull());
    QCOMPARE(Child<QTextEdit>(page, "RichEdit1")->toPlainText(), QStringLiteral("Two lines\nof it"));
    QCOMPARE(fx.Box("Edit2")->text(), QStringLiteral("Harbour"));
    QVERIFY(page->HasUnsavedEdits());

    WorkspaceFixture::Press(Child<TbrButtonV2>(page, "SpeedButton1"));
    const std::vector<Record> records = ReadRecords(fx.path);
    const Record* saved = FindRecord(records, kFirstImage);
    QCOMPARE(saved->data, imported);
    QCOMPARE(saved->title, std::string("Harbour"));
    QCOMPARE(saved->description, std::string("Two lines\r\nof it"));
    QTRY_VERIFY(!fx.HasRecovery());
}

void RecoveryTest::editsOfARecordNoLongerThereBecomeANewEntry() {
    // An attachment since deleted, and one of another diary made since under
    // the same name (same key, another creation date): neither is offered
    // to a record of this diary, and neither is dropped.
    const struct {
        qint32 key;
        double created;
    } cases[] = {{999, DateTimeOf(2024, 5, 1, 10, 0)}, {kFirstText, DateTimeOf(2020, 1, 1, 0, 0)}};
    for (const auto& c : cases) {
        RecoveryFixture fx;
        fx.Crash();
        RecoveredEdits orphan;
        orphan.kind = RecoveredEdits::kText;
        orphan.key = c.key;
        orphan.title = "Lost letter";
        orphan.body = "{\\rtf1\\ansi Never dropped.\\par}";
        orphan.savedAtMs = QDateTime(QDate(2026, 3, 4), QTime(5, 6)).toMSecsSinceEpoch();
        orphan.diaryCreated = c.created;
        WriteRecoveryFile(PathBytes(fx.path), orphan, nullptr);

        fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
        fx.Reopen();
        QCOMPARE(fx.host.dialogs.questions.value(0),
                 QStringLiteral("Dovrel closed without saving changes to \"Lost letter\" (04/03/2026 05:06), which is "
                                "no longer in the diary. Keep them as an attachment of a new entry?"));
        QCOMPARE(fx.Page(), int(TForm2::kTextPage));
        QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Never dropped."));
        QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Lost letter"));
        QCOMPARE(fx.Tree()->SelectedNode().parent().data().toString(), QStringLiteral("Recovered: Lost letter"));
        QVERIFY(fx.window->HasUnsavedChanges());

        WorkspaceFixture::Press(fx.Button("browse"));
        const auto records = ReadRecords(fx.path);
        const Record& text = records.back();
        QCOMPARE(text.kind, rkText);
        QCOMPARE(text.title, std::string("Lost letter"));
        QCOMPARE(PlainText(text.data), QStringLiteral("Never dropped."));
        QCOMPARE(records[records.size() - 2].title, std::string("Recovered: Lost letter"));
        QCOMPARE(fx.Plain(kFirstText), std::string("Type here"));
        QTRY_VERIFY(!fx.HasRecovery());
    }
}

void RecoveryTest::anEncryptedDiarysEditsAreKeptEncrypted() {
    RecoveryFixture fx;
    fx.host.table.SetEncryption(
        std::make_shared<const vault::DiaryKey>(vault::DiaryKey::Derive("ROSE", vault::LowestLimits())));
    fx.window->SaveDiaryFile();
    fx.Click(kFirstText);
    fx.Type(QStringLiteral("secret words "));
    fx.Keep();
    QFile kept(QString::fromStdString(fx.Recovery()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    QVERIFY(vault::HasSignature(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    QVERIFY(!bytes.contains("secret"));
    QVERIFY(!bytes.contains("Entry 1 text"));
    fx.Crash();

    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Reopen(QStringLiteral("ROSE"));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("secret words Type here"));
    fx.Crash();

    // A plain recovery file planted beside the encrypted diary is never
    // offered: it is moved aside, and the user told.
    RecoveredEdits planted;
    planted.key = kFirstText;
    planted.title = "Entry 1 text";
    planted.body = "{\\rtf1 planted words}";
    WriteRecoveryFile(PathBytes(fx.path), planted, nullptr);
    fx.host.dialogs.Clear();
    fx.Reopen(QStringLiteral("ROSE"));
    QCOMPARE(fx.host.dialogs.questions.size(), 0);
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.front().contains(QStringLiteral("not encrypted")));
    QVERIFY(QFileInfo::exists(QString::fromStdString(fx.Recovery() + ".damaged")));
}

// Entries and attachments added and not yet saved come back after a crash,
// with the typing in the new attachment.
void RecoveryTest::addedEntriesSurviveACrash() {
    RecoveryFixture fx;
    fx.window->AddEntry(QStringLiteral("Walk by the harbour"));
    fx.Keep();
    fx.Crash();
    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Reopen();
    QCOMPARE(fx.host.dialogs.questions.size(), 1);
    QVERIFY(fx.host.dialogs.questions.front().contains(QStringLiteral("1 new entries and attachments")));
    QVERIFY(!fx.TreeTexts().filter(QStringLiteral("Walk by the harbour")).isEmpty());
    QVERIFY(fx.window->HasUnsavedChanges());

    // Now an attachment of it, typed into, and a crash again.
    fx.window->SpeedButton3Click();
    QCOMPARE(fx.Page(), static_cast<int>(TForm2::kTextPage));
    fx.Type(QStringLiteral("gulls "));
    fx.Keep();
    fx.Crash();
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.Reopen();
    QCOMPARE(fx.host.dialogs.questions.size(), 1);
    QCOMPARE(fx.Page(), static_cast<int>(TForm2::kTextPage));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("gulls Type here"));
    QCOMPARE(fx.TreeTexts().filter(QStringLiteral("Walk by the harbour")).size(), 1);

    // One save keeps them all, and the file goes.
    WorkspaceFixture::Press(fx.Button("browse"));
    QTRY_VERIFY(!fx.HasRecovery());
    bool found = false;
    for (const Record& record : ReadRecords(fx.path)) found = found || record.title == "Walk by the harbour";
    QVERIFY(found);
}

// Edits declined at the restore question stay, each set aside under its
// own name, and come back from the Settings page as a new entry.
void RecoveryTest::setAsideEditsComeBackFromSettings() {
    RecoveryFixture fx;
    for (const QString& words : {QStringLiteral("first lost "), QStringLiteral("second lost ")}) {
        fx.Click(kFirstText);
        fx.Type(words);
        fx.Keep();
        fx.Crash();
        fx.host.dialogs.Clear();
        fx.host.dialogs.QueueQuestionAnswer(Answer::No);
        fx.Reopen();
    }
    QCOMPARE(SetAsideRecoveryFiles(PathBytes(fx.path)).size(), std::size_t{2});
    fx.Click(fx.Fixed(1));
    QVERIFY(fx.Get<GroupFrame>("SetAsideGroup")->isVisible());
    auto* list = fx.Get<QListWidget>("SetAsideList");
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Entry 1 text (")));

    // The newest comes back, unsaved, in an entry of its own.
    WorkspaceFixture::Press(fx.Button("RestoreSetAside"));
    QCOMPARE(fx.Page(), static_cast<int>(TForm2::kTextPage));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("second lost Type here"));
    QVERIFY(!fx.TreeTexts().filter(QStringLiteral("Recovered: Entry 1 text")).isEmpty());
    QVERIFY(fx.window->HasUnsavedChanges());
    QCOMPARE(fx.Plain(kFirstText), std::string("Type here"));
    QCOMPARE(SetAsideRecoveryFiles(PathBytes(fx.path)).size(), std::size_t{1});

    // "Delete" asks, then removes the other.
    fx.Click(fx.Fixed(1));
    fx.host.dialogs.Clear();
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    WorkspaceFixture::Press(fx.Button("DeleteSetAside"));
    QCOMPARE(SetAsideRecoveryFiles(PathBytes(fx.path)).size(), std::size_t{0});
    QVERIFY(!fx.Get<GroupFrame>("SetAsideGroup")->isVisible());
}

// Exactly when the recovery file goes and when it stays.
void RecoveryTest::whenTheFileGoes_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("kept");
    QTest::newRow("restore answered No") << "reopen, No" << false;
    QTest::newRow("close question: No") << "close, No" << false;
    QTest::newRow("close question: Cancel") << "close, Cancel" << true;
    QTest::newRow("close question: Yes") << "close, Yes" << false;
    QTest::newRow("Clear Document") << "clear" << false;
    QTest::newRow("Clear on the Image page") << "clear image" << false;
    QTest::newRow("another node shown") << "other node" << false;
    QTest::newRow("a save of another kind") << "settings save" << true;
}

void RecoveryTest::whenTheFileGoes() {
    QFETCH(QString, step);
    QFETCH(bool, kept);
    RecoveryFixture fx;
    const bool image = step == QLatin1String("clear image");
    fx.Click(image ? kFirstImage : kFirstText);
    if (image) {
        fx.Box("Edit2")->setText(QStringLiteral("Renamed"));
    } else {
        fx.Type(QStringLiteral("unsaved "));
    }
    fx.Keep();
    QVERIFY(fx.HasRecovery());

    if (step == QLatin1String("reopen, No")) {
        fx.Crash();
        fx.host.dialogs.QueueQuestionAnswer(Answer::No);
        fx.Reopen();
        QCOMPARE(fx.host.dialogs.questions.size(), 1);
        // Set aside, not deleted: a stray Escape answers "No" too.
        QCOMPARE(SetAsideRecoveryFiles(PathBytes(fx.path)).size(), std::size_t{1});
        QCOMPARE(fx.Plain(kFirstText), std::string("Type here"));
    } else if (step.startsWith(QLatin1String("close, "))) {
        const Answer answer = step.endsWith(QLatin1String("No"))    ? Answer::No
                              : step.endsWith(QLatin1String("Yes")) ? Answer::Yes
                                                                    : Answer::Cancel;
        fx.host.dialogs.QueueQuestionAnswer(answer);
        fx.window->close();
        QCOMPARE(fx.window->isVisible(), answer == Answer::Cancel);
    } else if (step == QLatin1String("clear")) {
        fx.window->findChild<QAction*>(QStringLiteral("ToolButton1"))->trigger();
    } else if (image) {
        Child<QAction>(fx.Get<ImagePage>("ImagePage"), "ToolButton3")->trigger();
    } else if (step == QLatin1String("other node")) {
        fx.Click(kFirstImage);
        QTRY_VERIFY_WITH_TIMEOUT(!fx.HasRecovery(), 5000);
    } else if (step == QLatin1String("settings save")) {
        // Saving the table alone leaves the page's edits unsaved, and kept.
        fx.window->SaveDiaryFile();
        QTest::qWait(10);
    }
    fx.window->Keeper().WaitUntilWritten();
    QCOMPARE(fx.HasRecovery(), kept);
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

namespace {

// The child of killedWhileTyping: opens the diary, types into the first
// text and goes on typing until it is killed.
int TypingChild(const QString& diary) {
    TestHost host;
    host.table.ReadFromFile(PathBytes(diary));
    TForm2 window(host);
    window.OpenDiary(diary);
    window.show();
    while (!window.Keeper().Started()) QTest::qWait(10);
    ManualClock& clock = UseManualClock(window.Keeper());
    window.SelectNode(window.FindNodeByKey(kFirstText));
    window.UpdateSelection();
    auto* editor = window.findChild<QTextEdit*>(QStringLiteral("Editor"));
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("Written before the crash. "));
    std::puts("typed");
    std::fflush(stdout);
    for (;;) {
        QTest::keyClicks(editor, QStringLiteral("more "));
        clock.Advance(500ms);
        QTest::qWait(10);
    }
}

}  // namespace

void RecoveryTest::killedWhileTyping() {
    QTemporaryDir dir;
    const QString diary = dir.filePath(QStringLiteral("diary.brd"));
    WriteDiaryFile(diary, DiaryWithEntries(2));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DOVREL_TYPING_CHILD"), diary);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(60000));
    QCOMPARE(child.readAll().trimmed(), QByteArray("typed"));
    // The text is kept within the longest wait even though typing goes on.
    const QString recovery = QString::fromStdString(RecoveryPathFor(PathBytes(diary)));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(recovery), 60000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    TestHost host;
    host.table.ReadFromFile(PathBytes(diary));
    host.dialogs.QueueQuestionAnswer(Answer::Yes);
    TForm2 window(host);
    window.OpenDiary(diary);
    window.show();
    QTRY_VERIFY(window.Keeper().Started());
    QCOMPARE(host.dialogs.questions.size(), 1);
    const QString text = window.findChild<QTextEdit*>(QStringLiteral("Editor"))->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Written before the crash. ")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("Type here")));
    QVERIFY(window.HasUnsavedChanges());
}

void RecoveryTest::changedElsewhereAsksBeforeSaving() {
    RecoveryFixture fx;
    fx.Click(kFirstText);
    fx.Type(QStringLiteral("mine "));
    // Another computer's copy, synced over the file.
    auto theirs = DiaryWithEntries(2);
    theirs[0].title = "Their diary";
    const QString synced = fx.dir.filePath(QStringLiteral("synced.tmp"));
    WriteDiaryFile(synced, theirs);
    QVERIFY(QFile::remove(fx.path));
    QVERIFY(QFile::rename(synced, fx.path));
    const QByteArray theirBytes = FileBytes(fx.path);

    // Cancel: nothing is written, the edits stay, nothing is reported.
    fx.host.dialogs.QueueChoice(QString::fromLatin1(kCancelChoice));
    WorkspaceFixture::Press(fx.Button("browse"));
    QCOMPARE(fx.host.dialogs.choices, QStringList(QString::fromLatin1(kChangedElsewhere)));
    QCOMPARE(fx.host.dialogs.choiceButtons.at(0), QStringList({"Overwrite", "Save as copy", "Cancel"}));
    QCOMPARE(FileBytes(fx.path), theirBytes);
    QVERIFY(fx.window->HasUnsavedChanges());
    QVERIFY(fx.host.dialogs.errors.isEmpty());

    // Save as copy: beside the file, which stays theirs; says where.
    fx.host.dialogs.QueueChoice(QString::fromLatin1(kSaveAsCopyChoice));
    WorkspaceFixture::Press(fx.Button("browse"));
    QCOMPARE(FileBytes(fx.path), theirBytes);
    const QStringList copies = QDir(fx.dir.path()).entryList({QStringLiteral("diary (conflict *).brd")});
    QCOMPARE(copies.size(), 1);
    QVERIFY(
        QRegularExpression(QStringLiteral("^diary \\(conflict \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\)\\.brd$"))
            .match(copies[0])
            .hasMatch());
    const QString copy = fx.dir.filePath(copies[0]);
    QCOMPARE(FindRecord(ReadRecords(copy), 1)->title, std::string("My Diary"));
    QTextDocument document;
    richtext::LoadRtf(FindRecord(ReadRecords(copy), kFirstText)->data, document);
    QCOMPARE(document.toPlainText(), QStringLiteral("mine Type here"));
    QVERIFY(fx.host.dialogs.InfoTexts().last().contains(QDir::toNativeSeparators(copy)) ||
            fx.host.dialogs.InfoTexts().last().contains(copy));
    // The diary file is still not saved: closing asks, and a save asks
    // again.
    QVERIFY(fx.window->HasUnsavedChanges());

    // Overwrite: the file is ours, and the next save asks nothing.
    fx.host.dialogs.QueueChoice(QString::fromLatin1(kOverwriteChoice));
    fx.window->SaveDiaryFile();
    QCOMPARE(FindRecord(ReadRecords(fx.path), 1)->title, std::string("My Diary"));
    QCOMPARE(fx.Plain(kFirstText), std::string("mine Type here"));
    fx.window->SaveDiaryFile();
    QCOMPARE(fx.host.dialogs.choices.size(), 3);
    QVERIFY(!fx.window->HasUnsavedChanges());
}

void RecoveryTest::touchedFileIsNoConflict() {
    RecoveryFixture fx;
    fx.window->SaveDiaryFile();
    // The saved bytes are known before the file changes, as they are after
    // any pause; a change before that counts as a change.
    fx.window->DiskFile().Settle();
    // Copied back byte for byte and touched, as sync tools do: a later
    // time, set rather than waited for, so no clock step can hide it.
    const QByteArray bytes = FileBytes(fx.path);
    const QDateTime saved = QFileInfo(fx.path).lastModified();
    const QString synced = fx.dir.filePath(QStringLiteral("synced.tmp"));
    QFile out(synced);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    QVERIFY(out.flush());
    QVERIFY(out.setFileTime(saved.addSecs(2), QFileDevice::FileModificationTime));
    out.close();
    QCOMPARE(QFileInfo(synced).lastModified(), saved.addSecs(2));
    QVERIFY(QFile::remove(fx.path));
    QVERIFY(QFile::rename(synced, fx.path));
    fx.window->SaveDiaryFile();
    QVERIFY(fx.host.dialogs.choices.isEmpty());
}

}  // namespace dovrel

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (const QString diary = qEnvironmentVariable("DOVREL_TYPING_CHILD"); !diary.isEmpty()) {
        return dovrel::TypingChild(diary);
    }
    dovrel::RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "recovery_test.moc"
