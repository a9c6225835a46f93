// The entry tree: listing, order, expansion and selection over rebuilds,
// pages chosen by selection, the Entry page and the Main page's "Save".
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include "workspace/entry_dates.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::At;
using testing::Record;
using testing::WorkspaceFixture;

class EntryTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newDiaryListsOnlyTheFixedNodes();
    void listedByKeyWhateverTheTableOrder();
    void expansionAndSelectionSurviveARebuild();
    void singleExpandAndKeyboard();
    void selectionChoosesThePage();
    void clickingAgainReloadsThePage();
    void entryDateForms_data();
    void entryDateForms();
    void mainPageSaveKeepsDiarySelected();
    void closingWritesNothing();
};

void EntryTreeTest::newDiaryListsOnlyTheFixedNodes() {
    WorkspaceFixture fx;
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings"}));
    QVERIFY(!fx.window->CheckSelection());
    // Taking the focus marks no node; the Down arrow then starts at the top.
    fx.window->TreeView1->setFocus();
    QVERIFY(!fx.window->TreeView1->currentIndex().isValid());
    QCOMPARE(fx.Page(), int(TForm2::MainPage));
    fx.Key(Qt::Key_Down);
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedText(), QStringLiteral("Settings"));
    QCOMPARE(fx.Page(), int(TForm2::SettingsPage));
    QVERIFY(!fx.window->SpeedButton5->isVisible());
    QCOMPARE(fx.window->FCurrentKey, -1);
    for (int place = 0; place < 2; ++place) {
        QCOMPARE(fx.window->NodeData(fx.Fixed(place))->Type, rkFixedNode);
        QCOMPARE(fx.window->NodeData(fx.Fixed(place))->Key, -1);
        QVERIFY(!fx.Fixed(place).data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    const QStringList tips = {"New Entry", "Add Text", "Add Image", "Search / Filter", "Delete item"};
    const QList<QAction*> actions = fx.window->ToolBar1->actions();
    QCOMPARE(actions.size(), tips.size());
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->toolTip(), tips[i]);
        QCOMPARE(fx.window->ToolBar1->widgetForAction(actions[i])->size(), QSize(30, 30));
    }
}

void EntryTreeTest::listedByKeyWhateverTheTableOrder() {
    // Attachments before their entries, entries out of key order, an
    // attachment of a missing entry, and an entry whose number another
    // entry already has.
    std::vector<Record> records = {
        {9, 2, rkImage, At(2024, 6, 2), "b-image"},
        {20, 2, rkEntry, At(2024, 6, 2), "second"},
        {3, 0, rkSettings, At(2024, 1, 1), "100"},
        {5, 1, rkText, At(2024, 6, 1), "a-text-5"},
        {8, 2, rkText, At(2024, 6, 2), "b-text"},
        {1, 0, rkDiary, At(2024, 1, 1), "Title"},
        {4, 1, rkEntry, At(2024, 6, 1), "first"},
        {30, 7, rkText, At(2024, 6, 3), "orphan"},
        {2, 0, rkPassword, At(2024, 1, 1), ""},
        {6, 1, rkText, At(2024, 6, 1), "a-text-6"},
        {25, 2, rkEntry, At(2024, 6, 4), "same number"},
        {21, 1, rkImage, At(2024, 6, 1), "a-image-21"},
        {15, 3, rkEntry, At(2024, 7, 9), "third"},
    };
    WorkspaceFixture fx(records);
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings", "first", "  a-text-5", "  a-text-6", "  a-image-21",
                                          "third", "second", "  b-text", "  b-image", "same number"}));
    QCOMPARE(fx.window->FFirstDate, At(2024, 6, 2));
    QCOMPARE(fx.window->FLastDate, At(2024, 7, 9));
    // The lookups.
    QCOMPARE(fx.window->NodeData(fx.window->GetNode(2))->Key, 20);
    QVERIFY(!fx.window->GetNode(7).isValid());
    QCOMPARE(fx.window->FindNodeByKey(21).data().toString(), QStringLiteral("a-image-21"));
    QVERIFY(!fx.window->FindNodeByKey(30).isValid());
    QVERIFY(!fx.window->FindNodeByKey(-1).isValid());
    QCOMPARE(fx.window->NodeData(fx.Node(20))->Date, At(2024, 6, 2));
}

void EntryTreeTest::expansionAndSelectionSurviveARebuild() {
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    fx.Click(8);  // entry 2
    fx.Click(10);  // its image
    QVERIFY(fx.Expanded(8));
    fx.window->ListEntries();
    QCOMPARE(fx.SelectedKey(), 10);
    QVERIFY(fx.Expanded(8));
    QVERIFY(!fx.Expanded(4));

    // A fixed node is kept by its place.
    fx.Click(fx.Fixed(1));
    fx.window->ListEntries();
    QCOMPARE(fx.SelectedText(), QStringLiteral("Settings"));

    // A node whose record has gone leaves nothing selected.
    fx.Click(12);
    DiaryTable& table = fx.host.table;
    table.SetFilter("Key = 12");
    table.SetFiltered(true);
    table.DeleteCurrent();
    table.SetFiltered(false);
    fx.window->ListEntries();
    QVERIFY(!fx.window->CheckSelection());
    QVERIFY(!fx.Node(12).isValid());
}

void EntryTreeTest::singleExpandAndKeyboard() {
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    fx.Click(4);
    QVERIFY(fx.Expanded(4));
    fx.Click(6);  // an attachment of the open entry keeps it open
    QVERIFY(fx.Expanded(4));
    // The open entry closes above the clicked one, which stays selected.
    fx.Click(8);
    QCOMPARE(fx.SelectedKey(), 8);
    QVERIFY(fx.Expanded(8));
    QVERIFY(!fx.Expanded(4));

    // The Down arrow opens the entry it lands on when the key comes up.
    fx.Click(fx.Fixed(1));
    QVERIFY(!fx.Expanded(8));
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedKey(), 4);
    QVERIFY(fx.Expanded(4));
    QCOMPARE(fx.Page(), int(TForm2::EntryPage));
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.Page(), int(TForm2::TextPage));
}

void EntryTreeTest::selectionChoosesThePage() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    struct Case {
        QModelIndex node;
        TForm2::Page page;
        bool deleteShown;
        QString title;
    };
    const Case cases[] = {
        {fx.Node(4), TForm2::EntryPage, true, "Entry 1"},
        {fx.Fixed(0), TForm2::MainPage, false, {}},
        {fx.Node(5), TForm2::TextPage, true, "Entry 1 text"},
        {fx.Fixed(1), TForm2::SettingsPage, false, {}},
        {fx.Node(6), TForm2::ImagePage, true, "Entry 1 image"},
    };
    for (const Case& c : cases) {
        fx.Click(c.node);
        QCOMPARE(fx.Page(), int(c.page));
        QCOMPARE(fx.window->SpeedButton5->isVisible(), c.deleteShown);
        if (c.deleteShown) {
            QCOMPARE(fx.window->FCurrentKey, fx.window->NodeData(c.node)->Key);
        }
    }
    QCOMPARE(fx.window->Edit4->text(), QStringLiteral("Entry 1"));
    QCOMPARE(fx.window->Edit1->text(), QStringLiteral("Entry 1 text"));
    QCOMPARE(fx.window->Edit2->text(), QStringLiteral("Entry 1 image"));
    // Loading a page leaves the table unfiltered.
    QVERIFY(!fx.host.table.Filtered());
}

void EntryTreeTest::clickingAgainReloadsThePage() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    fx.Click(5);
    fx.window->Edit1->setText(QStringLiteral("typed, not saved"));
    fx.Click(5);
    QCOMPARE(fx.window->Edit1->text(), QStringLiteral("Entry 1 text"));
    // A click on empty space below the nodes reloads the selected one too.
    fx.window->Edit1->setText(QStringLiteral("typed again"));
    QTest::mouseClick(fx.window->TreeView1->viewport(), Qt::LeftButton, {},
                      QPoint(20, fx.window->TreeView1->viewport()->height() - 5));
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.window->Edit1->text(), QStringLiteral("Entry 1 text"));
}

void EntryTreeTest::entryDateForms_data() {
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::newRow("evening") << At(2026, 12, 8, 21, 5) << "Tuesday 8 December 2026" << "9:05 pm";
    QTest::newRow("midnight") << At(2024, 2, 29, 0, 0) << "Thursday 29 February 2024" << "12:00 am";
    QTest::newRow("noon") << At(2003, 3, 5, 12, 30, 59) << "Wednesday 5 March 2003" << "12:30 pm";
    QTest::newRow("morning") << At(1999, 10, 10, 9, 59) << "Sunday 10 October 1999" << "9:59 am";
}

void EntryTreeTest::entryDateForms() {
    QFETCH(double, date);
    QFETCH(QString, day);
    QFETCH(QString, time);
    std::vector<Record> records = testing::NewDiary();
    records.push_back({4, 1, rkEntry, date, "dated"});
    WorkspaceFixture fx(records);
    fx.Click(4);
    QCOMPARE(fx.window->Label12->text(), day);
    QCOMPARE(fx.window->Label8->text(), time);

    // Names come from the locale.
    DiaryLocale french = DiaryLocale::English();
    french.longDayNames[2] = "mardi";
    french.longMonthNames[11] = "d\xE9" "cembre";
    QCOMPARE(FormatEntryDate(At(2026, 12, 8), french), std::string("mardi 8 d\xE9" "cembre 2026"));
}

void EntryTreeTest::mainPageSaveKeepsDiarySelected() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    fx.Click(fx.Fixed(0));
    fx.window->Edit3->setText(QStringLiteral("Renamed diary"));
    fx.window->RichEdit2->setPlainText(QStringLiteral("line one\nline two"));
    WorkspaceFixture::Press(fx.window->Button2);
    QCOMPARE(fx.window->windowTitle(), QStringLiteral("Renamed diary"));
    QCOMPARE(fx.SelectedText(), QStringLiteral("Diary"));
    const auto records = testing::ReadRecords(fx.path);
    QCOMPARE(testing::FindRecord(records, 1)->title, std::string("Renamed diary"));
    QCOMPARE(testing::FindRecord(records, 1)->description, std::string("line one\r\nline two"));
    QVERIFY(fx.host.dialogs.infos.empty());
    // The recent list keeps the title the diary was opened with.
    fx.window->close();
    QCOMPARE(fx.host.closedWith, QStringList({"My Diary\\" + fx.path}));
}

void EntryTreeTest::closingWritesNothing() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    const QByteArray before = testing::FileBytes(fx.path);
    fx.window->AddEntry(QStringLiteral("never saved"));
    fx.Click(4);
    fx.Press(fx.window->SpeedButton3);
    QCOMPARE(fx.host.table.RecordCount(), 8);
    fx.window->close();
    QCOMPARE(testing::FileBytes(fx.path), before);
    QCOMPARE(fx.host.closedWith.size(), 1);
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EntryTreeTest)
#include "entry_tree_test.moc"
