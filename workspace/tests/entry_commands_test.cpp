// New entries through the New Entry dialog, text and image attachments,
// deleting with its questions, renaming on the Entry page, and which
// commands write the diary file.
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTextEdit>
#include <QToolTip>

#include "controls/code_page_box.h"

#include "store/diary_records.h"
#include "workspace/new_entry_dialog.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::FileBytes;
using testing::FindRecord;
using testing::ReadRecords;
using testing::Record;
using testing::WhenModal;
using testing::WorkspaceFixture;

// Each private slot is one Qt Test case, and a slot ending in _data gives the rows for the slot of
// the same name without it. Every case builds its own WorkspaceFixture, so no diary, table or
// dialog queue carries over from one case to the next.
class EntryCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newEntryThroughTheDialog();
    void dialogCancelAddsNothing();
    void attachmentsGoToTheChosenEntry();
    void attachmentNeedsAnEntry_data();
    void attachmentNeedsAnEntry();
    void deleting_data();
    void deleting();
    void deleteNeedsYes();
    void renameOnTheEntryPage();
    void whichCommandsWriteTheFile_data();
    void whichCommandsWriteTheFile();
    void failedSaveIsReportedAndNothingIsInvented();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void boxesRefuseWhatTheDiaryCannotStore();
};

// The fake dialog handler queued by WhenModal checks the New Entry dialog's defaults, keeps its
// date label for a later check, then types a title and confirms with Return. Adding only changes
// the tree and the table in memory.
void EntryCommandsTest::newEntryThroughTheDialog() {
    WorkspaceFixture fx;
    const QByteArray before = FileBytes(fx.path);
    // Taken before the dialog runs, so the stored Date can be bounded from both sides. The 1e-6
    // day margin allows for rounding of the stored value.
    const double start = NowDateTime();
    QString dialogDate;
    WhenModal([&dialogDate](QWidget* modal) {
        auto* dialog = qobject_cast<TForm3*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Entry"));
        QCOMPARE(dialog->Edit3->text(), QStringLiteral("A catchy title"));
        dialogDate = dialog->Label3->text();
        dialog->Edit3->setText(QStringLiteral("First day"));
        QTest::keyClick(dialog->Edit3, Qt::Key_Return);
    });
    // Labels show the locale's own short date, not the four-digit-year form
    // of selection expressions.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The locale must be set before OpenDiary, because the labels are formatted while the diary
    // loads. The expected "5/1/24" is the US short form: month, day, two-digit year.
    fx.host.locale = us;
    fx.window->OpenDiary(fx.path);
    QVERIFY(fx.Get<QLabel>("Label10")->text().startsWith(QStringLiteral("5/1/24 at 10:00:00")));
    fx.Press(fx.Action("SpeedButton2"));
    QVERIFY(dialogDate.startsWith(us.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral(" at ")));

    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings", "First day"}));
    // The plain fixture diary holds three records (see dialogCancelAddsNothing), so the first new
    // entry takes key 4 and entry number 1.
    QCOMPARE(fx.SelectedKey(), 4);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QCOMPARE(fx.Box("Edit4")->text(), QStringLiteral("First day"));
    QCOMPARE(fx.window->FCurrentKey, 4);
    // Adding writes nothing.
    QCOMPARE(FileBytes(fx.path), before);

    DiaryTable& table = fx.host.table;
    // The filter narrows the table to the new record so that the reads below see only it. It is
    // turned off again so that later reads see every record.
    table.SetFilter("Key = 4");
    table.SetFiltered(true);
    QCOMPARE(table.ReadInt("eKey"), 1);
    QCOMPARE(table.ReadInt("Type"), 1);
    QVERIFY(table.ReadDateTime("Date") >= start - 1e-6 && table.ReadDateTime("Date") <= NowDateTime());
    QVERIFY(table.IsNull("Description"));
    QVERIFY(table.IsNull("Data"));
    table.SetFiltered(false);

    // A title over 100 characters is stored cut; the next entry takes the
    // next key and number.
    fx.window->AddEntry(QString(130, u'x'));
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.window->NodeData(fx.Node(5))->eKey, 2);
    QCOMPARE(fx.SelectedText(), QString(100, u'x'));
}

void EntryCommandsTest::dialogCancelAddsNothing() {
    WorkspaceFixture fx;
    WhenModal([](QWidget* modal) { WorkspaceFixture::Press(qobject_cast<TForm3*>(modal)->Button1); });
    fx.Press(fx.Action("SpeedButton2"));
    // Three is the record count of the unchanged fixture diary, so Cancel (Button1) added no
    // record.
    QCOMPARE(fx.host.table.RecordCount(), 3);
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings"}));
}

void EntryCommandsTest::attachmentsGoToTheChosenEntry() {
    std::vector<Record> records = testing::NewDiary();
    // A date a day in the past lets the checks below show that attachments take their entry's date
    // and not the current time.
    const double yesterday = NowDateTime() - 1.0;
    records.push_back({4, 1, rkEntry, yesterday, "Yesterday"});
    records.push_back({5, 2, rkEntry, DateTimeOf(2020, 1, 1), "Long ago"});
    WorkspaceFixture fx(records);

    // With entry 4 selected, the new text attachment takes key 6, one past the highest key (5).
    fx.Click(4);
    fx.Press(fx.Action("SpeedButton3"));
    QCOMPARE(fx.SelectedKey(), 6);
    QCOMPARE(fx.Page(), int(TForm2::kTextPage));
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Enter Title"));

    // With an attachment selected, the new one goes to the same entry, last.
    fx.Press(fx.Action("SpeedButton4"));
    QCOMPARE(fx.SelectedKey(), 7);
    QCOMPARE(fx.Page(), int(TForm2::kImagePage));
    QCOMPARE(fx.Box("Edit2")->text(), QStringLiteral("Enter Title"));
    // Attachments show indented by two spaces under their entry, in the order they were added.
    QCOMPARE(fx.TreeTexts(),
             QStringList({"Diary", "Settings", "Yesterday", "  Enter Title", "  Enter Title", "Long ago"}));

    DiaryTable& table = fx.host.table;
    table.SetFilter("eKey = 1");
    table.SetFiltered(true);
    // Filtering on eKey 1 gives the entry and its two attachments. Positions 2 and 3 come after
    // the entry at position 1.
    QCOMPARE(table.CountSelected(), 3);
    table.GoToRecord(2);
    QCOMPARE(table.ReadInt("Key"), 6);
    QCOMPARE(table.ReadInt("Type"), int(rkText));
    // The date is the entry's exact value, so it compares equal with no margin.
    QCOMPARE(table.ReadDateTime("Date"), yesterday);
    QCOMPARE(table.ReadBytes("Data"), std::string("Type here"));
    QVERIFY(table.IsNull("Description"));
    table.GoToRecord(3);
    QCOMPARE(table.ReadInt("Key"), 7);
    QCOMPARE(table.ReadInt("Type"), int(rkImage));
    QCOMPARE(table.ReadDateTime("Date"), yesterday);
    QCOMPARE(table.ReadText("Description"), std::string(kNewImageDescription));
    QVERIFY(table.IsNull("Data"));
    table.SetFiltered(false);

    // An attachment of the second entry takes the next key overall.
    fx.Click(5);
    fx.Press(fx.Action("SpeedButton3"));
    // Key 8 goes on from the highest key overall (7), although entry 2's own key is 5. eKey 2 is
    // what ties the attachment to its entry.
    QCOMPARE(fx.SelectedKey(), 8);
    QCOMPARE(fx.window->NodeData(fx.Node(8))->eKey, 2);
}

void EntryCommandsTest::attachmentNeedsAnEntry_data() {
    QTest::addColumn<int>("fixedPlace");  // -1: nothing selected
    QTest::addColumn<bool>("image");
    QTest::newRow("nothing, text") << -1 << false;
    QTest::newRow("Diary, image") << 0 << true;
    QTest::newRow("Settings, text") << 1 << false;
}

void EntryCommandsTest::attachmentNeedsAnEntry() {
    QFETCH(int, fixedPlace);
    QFETCH(bool, image);
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    // Row -1 clicks nothing, so no node is selected. Places 0 and 1 are the fixed Diary and
    // Settings nodes, neither of them an entry.
    if (fixedPlace >= 0) {
        fx.Click(fx.Fixed(fixedPlace));
    }
    fx.Press(image ? fx.Action("SpeedButton4") : fx.Action("SpeedButton3"));
    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({image ? kAddImageNoEntry : kAddTextNoEntry}));
    QCOMPARE(fx.host.dialogs.infos.front().buttons, int(ibOk));
    // DiaryWithEntries(1) gives six records, so an unchanged count shows that the refusal added
    // nothing.
    QCOMPARE(fx.host.table.RecordCount(), 6);
}

void EntryCommandsTest::deleting_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("gone");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<int>("page");
    // Entries 1 to 3: keys 4 (5, 6), 8 (9, 10, 11), 12 (13, 14).
    QTest::newRow("first entry") << 4 << QList<int>{4, 5, 6} << "Settings" << int(TForm2::kSettingsPage);
    QTest::newRow("middle entry") << 8 << QList<int>{8, 9, 10, 11} << "Entry 1 image" << int(TForm2::kImagePage);
    QTest::newRow("first attachment") << 9 << QList<int>{9} << "Entry 2" << int(TForm2::kEntryPage);
    QTest::newRow("last attachment") << 11 << QList<int>{11} << "Entry 2 image" << int(TForm2::kImagePage);
}

void EntryCommandsTest::deleting() {
    QFETCH(int, key);
    QFETCH(QList<int>, gone);
    QFETCH(QString, selectedAfter);
    QFETCH(int, page);
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    // Read before deleting, because the node is gone afterwards. It picks which question text is
    // expected.
    const bool entry = fx.window->NodeData(fx.Node(key))->Type == rkEntry;
    fx.Click(fx.Node(key));
    QVERIFY(fx.Action("SpeedButton5")->isVisible());
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    fx.Press(fx.Action("SpeedButton5"));

    QCOMPARE(fx.host.dialogs.InfoTexts(), QStringList({entry ? kDeleteEntryQuestion : kDeleteAttachmentQuestion}));
    QCOMPARE(fx.host.dialogs.infos.front().buttons, int(ibYesNo));
    const auto written = ReadRecords(fx.path);
    // Three fixed records plus ten records for the entries make 13. For the middle entry that
    // leaves 13 - 4 = 9.
    QCOMPARE(written.size(), std::size_t(13 - gone.size()));
    for (int removed : gone) {
        QVERIFY(!FindRecord(written, removed));
        QVERIFY(!fx.Node(removed).isValid());
    }
    QCOMPARE(fx.SelectedText(), selectedAfter);
    QCOMPARE(fx.Page(), page);
}

void EntryCommandsTest::deleteNeedsYes() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    const QByteArray before = FileBytes(fx.path);
    fx.Click(8);
    fx.host.dialogs.QueueInfoAnswer(mrNo);
    // This first press is answered No. The second press has no answer queued, so its question is
    // dismissed without Yes.
    fx.Press(fx.Action("SpeedButton5"));
    // No answer queued: the question is closed with its close box.
    fx.Press(fx.Action("SpeedButton5"));
    QCOMPARE(fx.host.dialogs.infos.size(), std::size_t(2));
    // Two entries give ten records, and all of them remain after both refusals.
    QCOMPARE(fx.host.table.RecordCount(), 10);
    QCOMPARE(FileBytes(fx.path), before);
    QCOMPARE(fx.SelectedKey(), 8);

    // Fixed nodes cannot be deleted; the button is hidden for them.
    fx.Click(fx.Fixed(1));
    QVERIFY(!fx.Action("SpeedButton5")->isVisible());
    // Calling the click handler directly gets past the hidden button. The unchanged info count
    // shows that it still asks nothing for a fixed node.
    fx.window->SpeedButton5Click();
    QCOMPARE(fx.host.dialogs.infos.size(), std::size_t(2));
}

void EntryCommandsTest::renameOnTheEntryPage() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    fx.Click(8);
    // This title is 128 characters long. The tree, the selection and the expanded state must
    // survive the rename.
    fx.Box("Edit4")->setText(QStringLiteral("Renamed ") + QString(120, u'y'));
    WorkspaceFixture::Press(fx.Button("Button3"));
    const QString stored = (QStringLiteral("Renamed ") + QString(120, u'y')).left(100);
    QCOMPARE(fx.Node(8).data().toString(), stored);
    QCOMPARE(fx.SelectedKey(), 8);
    QVERIFY(fx.Expanded(8));
    // The file holds the title cut to 100 characters and converted to the diary's code page.
    QCOMPARE(FindRecord(ReadRecords(fx.path), 8)->title, ToCodePage(stored));
    QVERIFY(fx.host.dialogs.infos.empty());
}

void EntryCommandsTest::whichCommandsWriteTheFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("writes");
    QTest::newRow("New Entry") << "new entry" << false;
    QTest::newRow("Add Text") << "add text" << false;
    QTest::newRow("Add Image") << "add image" << false;
    QTest::newRow("Delete item") << "delete" << true;
    QTest::newRow("Entry page Save") << "entry save" << true;
    QTest::newRow("Main page Save") << "main save" << true;
    QTest::newRow("Settings Save") << "settings save" << true;
    QTest::newRow("Settings Reset") << "settings reset" << false;
    QTest::newRow("password Set") << "password set" << true;
    QTest::newRow("password untick") << "password untick" << true;
}

void EntryCommandsTest::whichCommandsWriteTheFile() {
    QFETCH(QString, command);
    QFETCH(bool, writes);
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    // A text added earlier and not yet written goes out with the next save.
    fx.Click(8);
    // This text attachment is pending and unwritten. Whether it reaches the file shows if a
    // command saves the whole table, not only its own change.
    fx.Press(fx.Action("SpeedButton3"));
    const qint32 pending = fx.SelectedKey();
    // Moving to entry 4 makes delete and the add commands act on the first entry, away from the
    // pending text.
    fx.Click(4);
    const QByteArray before = FileBytes(fx.path);

    if (command == "new entry") {
        fx.window->AddEntry(QStringLiteral("new"));
    } else if (command == "add text") {
        fx.Press(fx.Action("SpeedButton3"));
    } else if (command == "add image") {
        fx.Press(fx.Action("SpeedButton4"));
    } else if (command == "delete") {
        fx.host.dialogs.QueueInfoAnswer(mrYes);
        fx.Press(fx.Action("SpeedButton5"));
    } else if (command == "entry save") {
        WorkspaceFixture::Press(fx.Button("Button3"));
    } else if (command == "main save") {
        WorkspaceFixture::Press(fx.Button("Button2"));
    } else if (command == "settings save") {
        fx.Get<QSlider>("TrackBar1")->setValue(40);
        WorkspaceFixture::Press(fx.Button("Button5"));
    } else if (command == "settings reset") {
        // The same slider change as Settings Save, but Reset must leave the file alone.
        fx.Get<QSlider>("TrackBar1")->setValue(40);
        WorkspaceFixture::Press(fx.Button("Button6"));
    } else if (command == "password set") {
        // Ticking the password box, typing the password twice and pressing dsButton7 sets a
        // password. Each of these steps is needed for the write.
        WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
        QTest::keyClicks(fx.Box("Edit5"), QStringLiteral("pass"));
        QTest::keyClicks(fx.Box("Edit6"), QStringLiteral("pass"));
        WorkspaceFixture::Press(fx.Button("dsButton7"));
    } else {
        // The box is ticked without a click first, so that the press below unticks it.
        fx.Get<TbrCheckV2>("checkbox2")->SetChecked(true);
        WorkspaceFixture::Press(fx.Get<TbrCheckV2>("checkbox2"));
    }
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    QCOMPARE(FileBytes(fx.path) != before, writes);
    QCOMPARE(FindRecord(ReadRecords(fx.path), pending) != nullptr, writes);
}

void EntryCommandsTest::failedSaveIsReportedAndNothingIsInvented() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    // Pointing the path into a folder that does not exist makes every save fail with "Cannot
    // create file".
    fx.window->FDiaryPath = fx.dir.filePath(QStringLiteral("missing/diary.brd"));
    fx.Click(8);
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    fx.Press(fx.Action("SpeedButton5"));
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.front().startsWith(QStringLiteral("Cannot create file ")));
    // The tree was not rebuilt: the deleted entry still shows, its records
    // are gone from the table.
    QVERIFY(fx.Node(8).isValid());
    // Deleting entry 8 removes its four records from the table (10 to 6), even though the write
    // failed.
    QCOMPARE(fx.host.table.RecordCount(), 6);

    // Renaming the entry that is no longer there makes no new record and
    // brings the tree up to date.
    fx.Click(8);
    fx.Box("Edit4")->setText(QStringLiteral("ghost"));
    WorkspaceFixture::Press(fx.Button("Button3"));
    QCOMPARE(fx.host.table.RecordCount(), 6);
    QVERIFY(!fx.Node(8).isValid());

    // Nor does adding a text to an entry that is no longer there.
    fx.Click(4);
    // Deleting entry 4 removes three more records (6 to 3) and fails to write a second time.
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    fx.Press(fx.Action("SpeedButton5"));
    QCOMPARE(fx.host.dialogs.errors.size(), 2);
    QCOMPARE(fx.host.table.RecordCount(), 3);
    // Key 5 was an attachment of the deleted entry 4. Adding a text under it adds no record and
    // raises no third error.
    fx.Click(5);
    fx.Press(fx.Action("SpeedButton3"));
    QCOMPARE(fx.host.table.RecordCount(), 3);
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings"}));
    QCOMPARE(fx.host.dialogs.errors.size(), 2);
}

void EntryCommandsTest::closingAsksAboutUnsavedChanges_data() {
    QTest::addColumn<QString>("change");  // what is done before closing
    // Row -1 queues no answer, and the test then expects no question at all.
    QTest::addColumn<int>("answer");      // -1: no question expected
    QTest::addColumn<bool>("failSave");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("writes");
    QTest::newRow("nothing changed") << "none" << -1 << false << true << false;
    // On the "saved" row the change is saved before the file is read, so closing leaves the bytes
    // alone even though writes is true.
    QTest::newRow("all saved") << "saved" << -1 << false << true << true;
    QTest::newRow("entry, Yes") << "entry" << int(Answer::Yes) << false << true << true;
    QTest::newRow("text, No") << "text" << int(Answer::No) << false << true << false;
    QTest::newRow("image, Cancel") << "image" << int(Answer::Cancel) << false << false << false;
    QTest::newRow("entry, Yes, save fails") << "entry" << int(Answer::Yes) << true << false << false;
    QTest::newRow("page edits, No") << "page" << int(Answer::No) << false << true << false;
    QTest::newRow("page edits, Yes") << "page" << int(Answer::Yes) << false << true << true;
}

void EntryCommandsTest::closingAsksAboutUnsavedChanges() {
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, failSave);
    QFETCH(bool, closes);
    QFETCH(bool, writes);
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    if (change == "entry" || change == "saved") {
        fx.window->AddEntry(QStringLiteral("not yet saved"));
    } else if (change == "text" || change == "image") {
        fx.Click(4);
        fx.Press(fx.Action(change == "text" ? "SpeedButton3" : "SpeedButton4"));
    } else if (change == "page") {
        // A saved text attachment, then a word typed on its page: only the
        // page holds an edit.
        fx.Click(4);
        fx.Press(fx.Action("SpeedButton3"));
        // The browse button saves the new text first, so the word typed next is the only unsaved
        // change.
        WorkspaceFixture::Press(fx.Button("browse"));
        QTest::keyClicks(fx.window->findChild<QTextEdit*>(QStringLiteral("Editor")), QStringLiteral("more"));
    }
    if (change == "saved") {
        WorkspaceFixture::Press(fx.Button("Button3"));
    }
    if (failSave) {
        // Set after the changes, so that only the save made while closing fails.
        fx.window->FDiaryPath = fx.dir.filePath(QStringLiteral("missing/diary.brd"));
    }
    const QByteArray before = testing::FileBytes(fx.path);
    if (answer >= 0) {
        fx.host.dialogs.QueueQuestionAnswer(static_cast<Answer>(answer));
    }

    fx.window->close();
    QCOMPARE(fx.host.dialogs.questions, answer >= 0 ? QStringList({kSaveBeforeClosingQuestion}) : QStringList());
    QCOMPARE(fx.host.dialogs.questionTitles, answer >= 0 ? QStringList({"Dovrel"}) : QStringList());
    QCOMPARE(fx.window->isVisible(), !closes);
    QCOMPARE(fx.host.closedWith.size(), closes ? 1 : 0);
    // The "saved" row is excluded because its write happened before `before` was read.
    QCOMPARE(testing::FileBytes(fx.path) != before, writes && change != "saved");
    QCOMPARE(fx.host.dialogs.errors.size(), failSave ? 1 : 0);
    if (writes) {
        // Seven is the six records of the one-entry diary plus the one record each row adds.
        QCOMPARE(ReadRecords(fx.path).size(), std::size_t(7));
    }
    // Escape never closes the workspace, changed or not.
    if (!closes) {
        // Only rows where the window stayed open get here. Escape must neither close it nor raise
        // a second question, which keeps the count at one.
        QTest::keyClick(fx.window.get(), Qt::Key_Escape);
        QVERIFY(fx.window->isVisible());
        QCOMPARE(fx.host.dialogs.questions.size(), 1);
    }
}

void EntryCommandsTest::boxesRefuseWhatTheDiaryCannotStore() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    const QString refusal = QString::fromLatin1(kCodePageRefusal);
    fx.Click(4);
    QLineEdit* title = fx.Box("Edit4");
    title->clear();
    title->setFocus();
    // ë is kept and ł is dropped: the box accepts only characters the diary's code page can store.
    testing::TypeText(title, QStringLiteral("Zoë ł"));
    QCOMPARE(title->text(), QStringLiteral("Zoë "));
    // The box says why, once, and keeps saying it as its tooltip.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), refusal);
    QCOMPARE(title->toolTip(), refusal);
    // It appears at the caret, not at the box's start.
    const QPoint caret = title->mapToGlobal(title->inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft());
    QVERIFY(caret.x() - title->mapToGlobal(QPoint(0, 0)).x() > 15);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) tip = widget;
    }
    QVERIFY(tip);
    // The tip must sit within 10 pixels of the caret horizontally.
    QVERIFY2(qAbs(tip->x() - caret.x()) <= 10,
             qPrintable(QStringLiteral("tip at %1, caret at %2").arg(tip->x()).arg(caret.x())));
    testing::TypeText(title, QStringLiteral(" €"));
    QCOMPARE(title->text(), QStringLiteral("Zoë  €"));
    WorkspaceFixture::Press(fx.Button("Button3"));
    QCOMPARE(FindRecord(ReadRecords(fx.path), 4)->title, ToCodePage(QStringLiteral("Zoë  €")));

    // Pasted text loses the same characters in every box bound to record
    // text; password letters still become capitals where the code page has
    // them.
    const QString pasted = QStringLiteral("aµł b\U0001F600c");
    for (const char* name : {"Edit3", "Edit1", "Edit2", "Edit5", "Edit6"}) {
        QLineEdit* box = fx.Box(name);
        box->clear();
        box->insert(pasted);
        const bool password = box->echoMode() == QLineEdit::Password;
        QCOMPARE(box->text(), password ? QStringLiteral("Aµ BC") : QStringLiteral("aµ bc"));
        QCOMPARE(box->toolTip(), refusal);
    }
    auto* notes = fx.Get<QTextEdit>("RichEdit2");
    notes->clear();
    // The multi-line notes box filters line by line and keeps the line break.
    notes->insertPlainText(QStringLiteral("one ł\ntwo \U0001F600!"));
    QCOMPARE(notes->toPlainText(), QStringLiteral("one \ntwo !"));
    QCOMPARE(notes->toolTip(), refusal);
    // A loaded title keeps every character the file holds.
    fx.Click(4);
    // Selecting the entry again reloads its stored title, and € and ë come back unchanged.
    QCOMPARE(title->text(), QStringLiteral("Zoë  €"));
}

}  // namespace dovrel

// QTEST_MAIN makes the application and runs every slot in order. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(dovrel::EntryCommandsTest)
#include "entry_commands_test.moc"
