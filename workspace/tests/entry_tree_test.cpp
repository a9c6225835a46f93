// The entry tree: listing, order, expansion and selection over rebuilds,
// pages chosen by selection, the Entry page and the Main page's "Save".
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTextEdit>

#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::Record;
using testing::WorkspaceFixture;

class EntryTreeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newDiaryListsOnlyTheFixedNodes();
    void listedByKeyWhateverTheTableOrder();
    void expansionAndSelectionSurviveARebuild();
    void singleExpandAndKeyboard();
    void onlyTheLeftButtonSelects();
    void iconsLookTheSameWhenSelected();
    void longTitlesShowTheirStart();
    void dockingLeavesNoStaleHover();
    void selectionChoosesThePage();
    void clickingAgainReloadsThePage();
    void entryDateForms_data();
    void entryDateForms();
    void entryDateInOtherScripts();
    void mainPageSaveKeepsDiarySelected();
    void closingWritesNothing();
};

void EntryTreeTest::newDiaryListsOnlyTheFixedNodes() {
    WorkspaceFixture fx;
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings"}));
    QVERIFY(!fx.window->CheckSelection());
    // Taking the focus marks no node; the Down arrow then starts at the top.
    fx.Tree()->setFocus();
    QVERIFY(!fx.Tree()->currentIndex().isValid());
    QCOMPARE(fx.Page(), int(TForm2::kMainPage));
    fx.Key(Qt::Key_Down);
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedText(), QStringLiteral("Settings"));
    QCOMPARE(fx.Page(), int(TForm2::kSettingsPage));
    QVERIFY(!fx.Action("SpeedButton5")->isVisible());
    QCOMPARE(fx.window->FCurrentKey, -1);
    for (int place = 0; place < 2; ++place) {
        QCOMPARE(fx.window->NodeData(fx.Fixed(place))->Type, rkFixedNode);
        QCOMPARE(fx.window->NodeData(fx.Fixed(place))->Key, -1);
        QVERIFY(!fx.Fixed(place).data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    const QStringList tips = {"New Entry", "Add Text", "Add Image", "Search / Filter", "Delete item"};
    const QList<QAction*> actions = fx.Get<QToolBar>("ToolBar1")->actions();
    QCOMPARE(actions.size(), tips.size());
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions[i]->toolTip(), tips[i]);
        QCOMPARE(fx.Get<QToolBar>("ToolBar1")->widgetForAction(actions[i])->size(), QSize(30, 30));
    }
}

void EntryTreeTest::listedByKeyWhateverTheTableOrder() {
    // Attachments before their entries, entries out of key order, an
    // attachment of a missing entry, and an entry whose number another
    // entry already has.
    std::vector<Record> records = {
        {9, 2, rkImage, DateTimeOf(2024, 6, 2), "b-image"},      {20, 2, rkEntry, DateTimeOf(2024, 6, 2), "second"},
        {3, 0, rkSettings, DateTimeOf(2024, 1, 1), "100"},       {5, 1, rkText, DateTimeOf(2024, 6, 1), "a-text-5"},
        {8, 2, rkText, DateTimeOf(2024, 6, 2), "b-text"},        {1, 0, rkDiary, DateTimeOf(2024, 1, 1), "Title"},
        {4, 1, rkEntry, DateTimeOf(2024, 6, 1), "first"},        {30, 7, rkText, DateTimeOf(2024, 6, 3), "orphan"},
        {2, 0, rkPassword, DateTimeOf(2024, 1, 1), ""},          {6, 1, rkText, DateTimeOf(2024, 6, 1), "a-text-6"},
        {25, 2, rkEntry, DateTimeOf(2024, 6, 4), "same number"}, {21, 1, rkImage, DateTimeOf(2024, 6, 1), "a-image-21"},
        {15, 3, rkEntry, DateTimeOf(2024, 7, 9), "third"},
    };
    WorkspaceFixture fx(records);
    QCOMPARE(fx.TreeTexts(), QStringList({"Diary", "Settings", "first", "  a-text-5", "  a-text-6", "  a-image-21",
                                          "third", "second", "  b-text", "  b-image", "same number"}));
    // The earliest and the latest listed date, whatever the table's order.
    QCOMPARE(fx.window->FFirstDate, DateTimeOf(2024, 6, 1));
    QCOMPARE(fx.window->FLastDate, DateTimeOf(2024, 7, 9));
    // The lookups.
    QCOMPARE(fx.window->NodeData(fx.window->GetNode(2))->Key, 20);
    QVERIFY(!fx.window->GetNode(7).isValid());
    QCOMPARE(fx.window->FindNodeByKey(21).data().toString(), QStringLiteral("a-image-21"));
    QVERIFY(!fx.window->FindNodeByKey(30).isValid());
    QVERIFY(!fx.window->FindNodeByKey(-1).isValid());
    QCOMPARE(fx.window->NodeData(fx.Node(20))->Date, DateTimeOf(2024, 6, 2));
}

void EntryTreeTest::expansionAndSelectionSurviveARebuild() {
    WorkspaceFixture fx(testing::DiaryWithEntries(3));
    fx.Click(8);   // entry 2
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
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.Page(), int(TForm2::kTextPage));

    // The keyboard does what the mouse does: the branch left closes, the
    // node reached opens.
    fx.Key(Qt::Key_Down);
    fx.Key(Qt::Key_Down);
    QCOMPARE(fx.SelectedKey(), 8);
    QVERIFY(!fx.Expanded(4));
    QVERIFY(fx.Expanded(8));
    fx.Key(Qt::Key_Up);
    QCOMPARE(fx.SelectedKey(), 4);
    QVERIFY(fx.Expanded(4));
    QVERIFY(!fx.Expanded(8));
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    fx.Key(Qt::Key_End);
    QCOMPARE(fx.SelectedKey(), 12);
    QVERIFY(!fx.Expanded(4));
    QVERIFY(fx.Expanded(12));
}

void EntryTreeTest::onlyTheLeftButtonSelects() {
    WorkspaceFixture fx(testing::DiaryWithEntries(2));
    fx.Click(8);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        fx.Click(fx.Node(4), button);
        QCOMPARE(fx.SelectedKey(), 8);
        QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
        QCOMPARE(fx.Box("Edit4")->text(), QStringLiteral("Entry 2"));
        QVERIFY(!fx.Expanded(4));
    }
    // The commands act on the node the page shows.
    fx.Press(fx.Action("SpeedButton3"));
    QCOMPARE(fx.window->NodeData(fx.Tree()->SelectedNode())->eKey, 2);
}

void EntryTreeTest::iconsLookTheSameWhenSelected() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    for (const QModelIndex& node : {fx.Fixed(0), fx.Fixed(1), fx.Node(4), fx.Node(5), fx.Node(6)}) {
        const QIcon icon = node.data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(icon.pixmap(QSize(20, 20), QIcon::Selected).toImage(),
                 icon.pixmap(QSize(20, 20), QIcon::Normal).toImage());
    }
}

void EntryTreeTest::longTitlesShowTheirStart() {
    std::vector<Record> records = testing::NewDiary("", std::string(80, 'd'));
    records.push_back({4, 1, rkEntry, DateTimeOf(2020, 1, 1), std::string(100, 'e')});
    records.push_back({5, 1, rkText, DateTimeOf(2020, 1, 1), std::string(100, 't'), "", "Type here"});
    records.push_back({6, 1, rkImage, DateTimeOf(2020, 1, 1), std::string(100, 'i')});
    WorkspaceFixture fx(records);
    fx.window->resize(500, 400);
    QCOMPARE(fx.Box("Edit3")->cursorPosition(), 0);
    for (const auto& [key, box] : {std::pair{4, "Edit4"}, std::pair{5, "Edit1"}, std::pair{6, "Edit2"}}) {
        fx.Click(key);
        QCOMPARE(fx.Box(box)->text().size(), 100);
        QCOMPARE(fx.Box(box)->cursorPosition(), 0);
    }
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
        {fx.Node(4), TForm2::kEntryPage, true, "Entry 1"},       {fx.Fixed(0), TForm2::kMainPage, false, {}},
        {fx.Node(5), TForm2::kTextPage, true, "Entry 1 text"},   {fx.Fixed(1), TForm2::kSettingsPage, false, {}},
        {fx.Node(6), TForm2::kImagePage, true, "Entry 1 image"},
    };
    for (const Case& c : cases) {
        fx.Click(c.node);
        QCOMPARE(fx.Page(), int(c.page));
        QCOMPARE(fx.Action("SpeedButton5")->isVisible(), c.deleteShown);
        if (c.deleteShown) {
            QCOMPARE(fx.window->FCurrentKey, fx.window->NodeData(c.node)->Key);
        }
    }
    QCOMPARE(fx.Box("Edit4")->text(), QStringLiteral("Entry 1"));
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Entry 1 text"));
    QCOMPARE(fx.Box("Edit2")->text(), QStringLiteral("Entry 1 image"));
    // Loading a page leaves the table unfiltered.
    QVERIFY(!fx.host.table.Filtered());
}

void EntryTreeTest::clickingAgainReloadsThePage() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    fx.Click(5);
    fx.Box("Edit1")->setText(QStringLiteral("typed, not saved"));
    fx.Click(5);
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Entry 1 text"));
    // A click on empty space below the nodes reloads the selected one too.
    fx.Box("Edit1")->setText(QStringLiteral("typed again"));
    QTest::mouseClick(fx.Tree()->viewport(), Qt::LeftButton, {}, QPoint(20, fx.Tree()->viewport()->height() - 5));
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Entry 1 text"));
}

void EntryTreeTest::entryDateForms_data() {
    QTest::addColumn<double>("date");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::newRow("evening") << DateTimeOf(2026, 12, 8, 21, 5) << "Tuesday 8 December 2026"
                             << "21:05";
    QTest::newRow("midnight") << DateTimeOf(2024, 2, 29, 0, 0) << "Thursday 29 February 2024"
                              << "00:00";
    QTest::newRow("noon") << DateTimeOf(2003, 3, 5, 12, 30, 59) << "Wednesday 5 March 2003"
                          << "12:30";
    QTest::newRow("morning") << DateTimeOf(1999, 10, 10, 9, 59) << "Sunday 10 October 1999"
                             << "09:59";
}

void EntryTreeTest::entryDateForms() {
    QFETCH(double, date);
    QFETCH(QString, day);
    QFETCH(QString, time);
    std::vector<Record> records = testing::NewDiary();
    records.push_back({4, 1, rkEntry, date, "dated"});
    WorkspaceFixture fx(records);
    fx.Click(4);
    QCOMPARE(fx.Get<QLabel>("Label12")->text(), day);
    QCOMPARE(fx.Get<QLabel>("Label8")->text(), time);
}

void EntryTreeTest::entryDateInOtherScripts() {
    // The names come from the locale as it writes them, in any script, and
    // so does the time, with the locale's clock and am/pm texts.
    struct Case {
        QLocale locale;
        QString day;
        QString time;
    };
    const Case cases[] = {
        {QLocale(QLocale::Polish), QStringLiteral("wtorek 8 grudnia 2026"), QStringLiteral("21:05")},
        {QLocale(QLocale::Russian), QStringLiteral("вторник 8 декабря 2026"), QStringLiteral("21:05")},
        {QLocale(QLocale::Greek), QStringLiteral("Τρίτη 8 Δεκεμβρίου 2026"), QStringLiteral("9:05 Μ.Μ.")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Tuesday 8 December 2026"),
         QStringLiteral("9:05 PM")},
        // Hours and minutes only, where the locale's form has seconds too.
        {QLocale::c(), QStringLiteral("Tuesday 8 December 2026"), QStringLiteral("21:05")}};
    std::vector<Record> records = testing::NewDiary();
    records.push_back({4, 1, rkEntry, DateTimeOf(2026, 12, 8, 21, 5), "dated"});
    WorkspaceFixture fx(records);
    for (const Case& c : cases) {
        fx.host.locale = c.locale;
        fx.Click(4);
        QCOMPARE(fx.Get<QLabel>("Label12")->text(), c.day);
        QCOMPARE(fx.Get<QLabel>("Label8")->text(), c.time);
    }
}

void EntryTreeTest::mainPageSaveKeepsDiarySelected() {
    WorkspaceFixture fx(testing::DiaryWithEntries(1));
    fx.Click(fx.Fixed(0));
    fx.Box("Edit3")->setText(QStringLiteral("Renamed diary"));
    fx.Get<QTextEdit>("RichEdit2")->setPlainText(QStringLiteral("line one\nline two"));
    WorkspaceFixture::Press(fx.Button("Button2"));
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
    fx.Press(fx.Action("SpeedButton3"));
    QCOMPARE(fx.host.table.RecordCount(), 8);
    fx.host.dialogs.QueueQuestionAnswer(Answer::No);
    fx.window->close();
    QCOMPARE(testing::FileBytes(fx.path), before);
    QCOMPARE(fx.host.closedWith.size(), 1);
}

void EntryTreeTest::dockingLeavesNoStaleHover() {
    WorkspaceFixture fx;
    auto* bar = fx.Get<QToolBar>("ToolBar1");
    QWidget* button = bar->widgetForAction(fx.Action("SpeedButton4"));
    QCursor::setPos(fx.window->mapToGlobal(QPoint(fx.window->width() - 5, fx.window->height() - 5)));
    // The test platform cannot drag a toolbar, so the state a drag leaves
    // behind is made by hand: the toolbar docked on the tree's left edge and
    // a button still marked as under the pointer, which is elsewhere.
    fx.Get<QMainWindow>("Dock97")->addToolBar(Qt::LeftToolBarArea, bar);
    QCOMPARE(bar->orientation(), Qt::Vertical);
    button->setAttribute(Qt::WA_UnderMouse, true);
    QTRY_VERIFY(!button->underMouse());
    // The end of a drag on the handle clears it as well.
    button->setAttribute(Qt::WA_UnderMouse, true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), bar->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    QTRY_VERIFY(!button->underMouse());
}

}  // namespace dovrel

QTEST_MAIN(dovrel::EntryTreeTest)
#include "entry_tree_test.moc"
