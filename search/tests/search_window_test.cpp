// The search window on a real workspace: opening and closing beside it, the
// date and kind filters relisting the tree in several locales, the text
// search with its results list, and showing a result.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "platform/file_system.h"
#include "platform/system_locale.h"
#include "search/search_window.h"
#include "store/date_time.h"
#include "tests/support/diary_builder.h"
#include "tests/support/test_host.h"
#include "tests/support/widgets.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_window.h"

namespace dovrel {
namespace {

using testing::Child;
using testing::Record;

// A host that opens the search window as the control panel does, in a
// locale of the test's choosing; the table reads dates in the same locale,
// as the program's table does.
class SearchTestHost : public testing::TestHost {
public:
    // The table reads the filter's date strings in a diary locale built from the same QLocale. The
    // window writes those strings, so both sides agree on day and month order.
    explicit SearchTestHost(const QLocale& locale) : locale_(locale) { table.SetLocale(MakeDiaryLocale(locale)); }
    QLocale Locale() const override { return locale_; }
    void OpenSearchWindow(SearchHost& search, QDialog& owner) override { ShowSearchWindow(search, owner); }

private:
    QLocale locale_;
};

// The visible words are "A sunny beach" and "day by the sea". "sunny" sits in a bold group, and a
// paragraph break comes before "day". The font name and control words are there to be not found.
constexpr char kBeachRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\pard\\f0\\fs16 A {\\b sunny} beach\\par\\cf1 day by the sea\\par}";
// The word "bold" is set in italics, so a body search for it must find the text, not the
// formatting.
constexpr char kMeetingRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}\\pard Minutes of the {\\i bold} plan\\par}";

// Entries 1 to 5 around the first days of March 2003; attachments carry
// their entry's date.
std::vector<Record> SearchDiary() {
    // Each record is key, entry number, kind, date, title, then description and body. Attachments
    // share their entry's number; entry 3, for example, owns keys 10 and 13.
    std::vector<Record> records = testing::NewDiary();
    // The dates straddle a 1-to-3 March range by one second at each end: 28 Feb 23:59:59 and 4 Mar
    // 00:00:00 lie outside it, while 3 Mar 23:59:59 lies inside.
    const double march1 = DateTimeOf(2003, 3, 1, 0, 0, 0);
    const double march3 = DateTimeOf(2003, 3, 3, 23, 59, 59);
    const double march4 = DateTimeOf(2003, 3, 4, 0, 0, 0);
    const double feb28 = DateTimeOf(2003, 2, 28, 23, 59, 59);
    const double march2 = DateTimeOf(2003, 3, 2, 12, 0, 0);
    records.push_back({4, 1, rkEntry, march1, "Summer Holiday"});
    records.push_back({5, 1, rkText, march1, "Beach notes", {}, kBeachRtf});
    records.push_back({6, 1, rkImage, march1, "HOLIDAY PICS", "Sand castles"});
    records.push_back({7, 2, rkEntry, march3, "Work"});
    records.push_back({8, 2, rkText, march3, "Meeting", {}, kMeetingRtf});
    records.push_back({9, 3, rkEntry, march4, "Later"});
    records.push_back({10, 3, rkImage, march4, "Hill walk", "holiday snaps on the hill"});
    // The earliest record is added late, so the first listed date must come from the smallest date
    // and not from the first record.
    records.push_back({11, 4, rkEntry, feb28, "Earlier"});
    records.push_back({12, 5, rkEntry, march2, "Empty day"});
    // A body with no RTF header at all, its lines split by CR LF.
    records.push_back({13, 3, rkText, march4, "Plain", {}, "just plain words\r\nline two"});
    return records;
}

struct SearchFixture {
    QTemporaryDir dir;
    // Members initialise in declaration order: dir must exist before path is made from it. host
    // must outlive workspace, which is built from it and destroyed first.
    QString path = dir.filePath(QStringLiteral("diary.brd"));
    SearchTestHost host;
    std::unique_ptr<TForm2> workspace;

    explicit SearchFixture(const std::vector<Record>& records = SearchDiary(),
                           const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedKingdom))
        : host(locale) {
        testing::WriteDiaryFile(path, records);
        host.table.ReadFromFile(PathBytes(path));
        workspace = std::make_unique<TForm2>(host);
        workspace->OpenDiary(path);
        workspace->show();
        QVERIFY(QTest::qWaitForWindowExposed(workspace.get()));
    }

    // "Search / Filter" on the workspace's toolbar.
    TForm7* Open() {
        QAction* action = Child<QAction>(workspace.get(), "SpeedButton6");
        // Clicks the toolbar's widget for the action as a user would, rather than triggering the
        // action directly.
        QTest::mouseClick(Child<QToolBar>(workspace.get(), "ToolBar1")->widgetForAction(action), Qt::LeftButton);
        TForm7* window = OpenWindow();
        if (window) {
            (void)QTest::qWaitForWindowExposed(window);
        }
        return window;
    }
    TForm7* OpenWindow() const {
        // A closed window lingers as a child until it is discarded; IsOpen skips it so only the
        // live window is returned.
        for (TForm7* window : workspace->findChildren<TForm7*>()) {
            if (window->IsOpen()) return window;
        }
        return nullptr;
    }

    // The tree filter as the table reads it.
    QString Filter() const { return QString::fromStdString(workspace->FSearchFilter); }
    EntryTreeModel* Model() const { return Child<EntryTree>(workspace.get(), "TreeView1")->Model(); }
    // Keys of the listed records in the tree's order, children after their
    // entry.
    std::vector<qint32> TreeKeys() const {
        std::vector<qint32> keys;
        // Positions below 2 are left out, so the list starts with the first of the test's own
        // records.
        for (int position = 2; position < Model()->NodeCount(); ++position) {
            keys.push_back(workspace->NodeData(Model()->NodeAtPosition(position))->Key);
        }
        return keys;
    }
    qint32 SelectedKey() const {
        const TNodeData* data = workspace->NodeData(Child<EntryTree>(workspace.get(), "TreeView1")->SelectedNode());
        // -100 stands for "nothing selected", a key no record here has.
        return data ? data->Key : -100;
    }
    int Page() const { return Child<QStackedWidget>(workspace.get(), "PageControl1")->currentIndex(); }
};

// This is the tree order, not key order. Entries follow their entry numbers, so key 11 (entry 4,
// dated 28 Feb) comes after entry 3's children, 10 and 13.
const std::vector<qint32> kAllKeys = {4, 5, 6, 7, 8, 9, 10, 13, 11, 12};

// A "Filter On / Off" box, clicked on its own tab.
void Click(TbrCheckV2* box) {
    // Switches to the filter tab first, because a box on a hidden tab would not take the click.
    if (auto* window = qobject_cast<TForm7*>(box->window())) {
        window->PageControl1->setCurrentIndex(0);
    }
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, 6));
}
void Click(TbrButtonV2* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8)); }

// field is the ComboBox2 index: 0 Title, 1 Description, 2 Body.
void Search(TForm7* window, int field, const QString& text) {
    window->PageControl1->setCurrentIndex(1);
    window->ComboBox2->setCurrentIndex(field);
    window->Edit1->setText(text);
    Click(window->Button1);
}

// Each row after the status row as "date|title".
QStringList Rows(const TForm7* window) {
    QStringList rows;
    // Row 0 is the status row, so result rows start at 1.
    for (int row = 1; row < window->ListView1->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = window->ListView1->topLevelItem(row);
        rows.append(item->text(0) + u'|' + item->text(1));
    }
    return rows;
}
QString Status(const TForm7* window) { return window->ListView1->topLevelItem(0)->text(1); }

void SelectRow(TForm7* window, int row) { window->ListView1->setCurrentItem(window->ListView1->topLevelItem(row)); }

// A search host without a workspace: the table, and a log of what the
// window asked of the tree.
class RecordingSearchHost : public SearchHost {
public:
    RecordingSearchHost() { table.SetLocale(MakeDiaryLocale(locale)); }
    DiaryTable& Table() override { return table; }
    DialogService& Dialogs() override { return dialogs; }
    QLocale Locale() const override { return locale; }
    void SetSearchOpen(bool open) override { calls.append(open ? "open" : "closed"); }
    void SetTreeFilter(std::string filter) override { calls.append("filter " + QString::fromStdString(filter)); }
    // These two dates become the window's initial date range, as worksOnANarrowHost checks.
    double FirstListedDate() const override { return DateTimeOf(2003, 3, 1); }
    double LastListedDate() const override { return DateTimeOf(2003, 3, 4); }
    // Key 8 (Meeting) counts as unlisted, so a search must skip it.
    bool HasNode(std::int32_t key) const override { return key != 8; }
    void ShowRecord(std::int32_t key) override { calls.append("show " + QString::number(key)); }
    void Relist() override { calls.append("relist"); }

    QLocale locale{QLocale::English, QLocale::UnitedKingdom};
    DiaryTable table{DiaryLocale::English()};
    ScriptedDialogs dialogs;
    QStringList calls;
};

}  // namespace

class SearchWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAndControls();
    void opensOnceBesideTheWorkspaceAndClosesWithIt();
    void dateFilterInEachLocale_data();
    void dateFilterInEachLocale();
    void kindFilter_data();
    void kindFilter();
    void bothFiltersCombine();
    void searchesEachField_data();
    void searchesEachField();
    void laterBodySearchesSeeChangedBodies();
    void malformedMaskIsReported();
    void searchFindsOnlyWhatTheTreeLists();
    void emptySelectionLeavesTheStatusRowEmpty();
    void displayResult();
    void statusRowIsNotRepaintedPerRecord();
    void resultDatesInTheLocalesScript_data();
    void resultDatesInTheLocalesScript();
    void escapeActsAsTheCloseBox();
    void typedDates_data();
    void typedDates();
    void worksOnANarrowHost();
};

void SearchWindowTest::layoutAndControls() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Filter Items"));
    QCOMPARE(window->minimumWidth(), TForm7::kWidth);
    QCOMPARE(window->maximumWidth(), TForm7::kWidth);
    QCOMPARE(window->width(), 437);
    QCOMPARE(window->minimumHeight(), 245);
    // Only the height may grow, whereas the width is held at kWidth by equal minimum and maximum.
    QVERIFY(window->maximumHeight() > 245);
    QVERIFY(window->isWindow());
    QVERIFY(!window->isModal());
    QCOMPARE(window->parentWidget(), fx.workspace.get());
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(window->font().pointSize(), 8);

    QCOMPARE(window->PageControl1->count(), 2);
    QCOMPARE(window->PageControl1->tabText(0), QStringLiteral("Date / Type Filter"));
    QCOMPARE(window->PageControl1->tabText(1), QStringLiteral("Text Search"));
    QCOMPARE(window->checkbox1->Caption(), QStringLiteral("Filter On / Off"));
    QCOMPARE(window->checkbox2->Caption(), QStringLiteral("Filter On / Off"));
    QVERIFY(window->Date1->calendarPopup());
    const QStringList kinds = {"Entries", "Text", "Images"};
    const QStringList fields = {"Title", "Description", "Body"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(window->ComboBox1->itemText(i), kinds[i]);
        QCOMPARE(window->ComboBox2->itemText(i), fields[i]);
    }
    QCOMPARE(window->ComboBox1->currentText(), QStringLiteral("Entries"));
    QCOMPARE(window->ComboBox2->currentText(), QStringLiteral("Title"));
    QCOMPARE(window->Button1->Caption(), QStringLiteral("Search"));

    QTreeWidget* list = window->ListView1;
    QVERIFY(list->isHeaderHidden());
    QCOMPARE(list->columnCount(), 2);
    QCOMPARE(list->columnWidth(0), 110);
    QCOMPARE(list->columnWidth(1), 290);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QList<QAction*> menu = Child<QMenu>(window, "PopupMenu1")->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu[0]->text(), QStringLiteral("Display Result"));
    QCOMPARE(menu[0]->objectName(), QStringLiteral("DisplayResult1"));

    // Only the height follows the user; the results list grows with it.
    window->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    const int listHeight = list->height();
    // Asks for 600 wide, but the fixed width keeps 437 while the height follows the request.
    window->resize(600, 500);
    QApplication::processEvents();
    QCOMPARE(window->width(), 437);
    QCOMPARE(window->height(), 500);
    QVERIFY(list->height() > listHeight);
}

void SearchWindowTest::opensOnceBesideTheWorkspaceAndClosesWithIt() {
    SearchFixture fx;
    // A filter left from before must be cleared when the window opens.
    fx.workspace->FSearchFilter = "(Type = 1)";
    QPointer<TForm7> window = fx.Open();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(fx.workspace->FSearchOpen);
    QVERIFY(fx.Filter().isEmpty());
    // The earliest and the latest date the tree lists, whatever the order
    // of the records (the diary's own records, made in 2024, do not count);
    // the filter on them keeps every listed record, and so does a range
    // picked the other way round.
    QCOMPARE(window->Date1->date(), QDate(2003, 2, 28));
    QCOMPARE(window->Date2->date(), QDate(2003, 3, 4));
    // The whole listed range as a date filter keeps every record. The next click turns the filter
    // off again.
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), kAllKeys);
    Click(window->checkbox1);
    // The range is picked backwards, from 4 March to 3 March. It still covers entry 2 (3 Mar
    // 23:59:59) and entry 3 (4 Mar 00:00:00) with their attachments, so the two ends are put in
    // order.
    window->Date1->setDate(QDate(2003, 3, 4));
    window->Date2->setDate(QDate(2003, 3, 3));
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{7, 8, 9, 10, 13}));
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), kAllKeys);

    // A second click brings the same window back.
    window->showMinimized();
    QCOMPARE(fx.Open(), window.data());
    QCOMPARE(fx.workspace->findChildren<TForm7*>().size(), 1);
    QVERIFY(!window->isMinimized());

    // Closing the window lists every record again.
    Click(window->checkbox2);
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{4, 7, 9, 11, 12}));
    window->close();
    // QTRY_VERIFY waits for the deferred deletion to null the QPointer.
    QTRY_VERIFY(!window);
    QVERIFY(!fx.workspace->FSearchOpen);
    QCOMPARE(fx.TreeKeys(), kAllKeys);

    // A new window starts afresh; closing the workspace closes it too and
    // leaves the workspace's tree as it was.
    window = fx.Open();
    QVERIFY(window);
    Click(window->checkbox2);
    QCOMPARE(fx.TreeKeys().size(), 5u);
    // The tree keeps its five filtered rows after the workspace closes, since the window leaves
    // the workspace alone.
    fx.workspace->close();
    QTRY_VERIFY(!window);
    QCOMPARE(fx.host.closedWith.size(), 1);
    QCOMPARE(fx.TreeKeys().size(), 5u);
    QVERIFY(!fx.workspace->FSearchOpen);
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void SearchWindowTest::dateFilterInEachLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expression");
    // Each locale writes its own short date: the US one without leading zeros and month first,
    // German with dots, French with slashes. Date2 always ends at 23:59:59.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << "(Date >= '3/1/2003 00:00:00') AND (Date <= '3/3/2003 23:59:59')";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << "(Date >= '01.03.2003 00:00:00') AND (Date <= '03.03.2003 23:59:59')";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France)
                            << "(Date >= '01/03/2003 00:00:00') AND (Date <= '03/03/2003 23:59:59')";
}

void SearchWindowTest::dateFilterInEachLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, expression);
    SearchFixture fx(SearchDiary(), locale);
    TForm7* window = fx.Open();
    QVERIFY(window);
    // The date boxes take the locale's short date pattern.
    QCOMPARE(window->Date1->displayFormat(), ShortDatePattern(locale));
    window->Date1->setDate(QDate(2003, 3, 1));
    window->Date2->setDate(QDate(2003, 3, 3));
    Click(window->checkbox1);
    QVERIFY(window->checkbox1->Checked());
    QCOMPARE(fx.Filter(), expression);
    // 1 March 00:00:00 to 3 March 23:59:59, each entry with all its
    // attachments; 28 February 23:59:59 and 4 March 00:00:00 are out.
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{4, 5, 6, 7, 8, 12}));

    // Other dates take effect only when the box is clicked off and on.
    window->Date1->setDate(QDate(2003, 2, 1));
    window->Date2->setDate(QDate(2003, 3, 31));
    QCOMPARE(fx.Filter(), expression);
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), kAllKeys);
    QVERIFY(fx.Filter().isEmpty());
    // Turned back on, the new range from 1 Feb to 31 Mar covers every record.
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), kAllKeys);
    // With Date2 on 2 March the box is clicked off and on to apply it. Keys 4, 5, 6, 11 and 12
    // pass; entries 2 and 3, dated 3 and 4 March, drop out.
    window->Date2->setDate(QDate(2003, 3, 2));
    Click(window->checkbox1);
    Click(window->checkbox1);
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{4, 5, 6, 11, 12}));
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void SearchWindowTest::kindFilter_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<std::vector<qint32>>("keys");
    // Kinds map to types 1, 2 and 3. Text and Images also keep type 1, so their attachments still
    // have an entry to hang under.
    QTest::newRow("Entries") << 0 << "(Type = 1)" << std::vector<qint32>{4, 7, 9, 11, 12};
    QTest::newRow("Text") << 1 << "((Type = 2) OR (Type = 1))" << std::vector<qint32>{4, 5, 7, 8, 9, 13, 11, 12};
    QTest::newRow("Images") << 2 << "((Type = 3) OR (Type = 1))" << std::vector<qint32>{4, 6, 7, 9, 10, 11, 12};
}

void SearchWindowTest::kindFilter() {
    QFETCH(int, kind);
    QFETCH(QString, expression);
    QFETCH(std::vector<qint32>, keys);
    SearchFixture fx;
    TForm7* window = fx.Open();
    window->ComboBox1->setCurrentIndex(kind);
    Click(window->checkbox2);
    QCOMPARE(fx.Filter(), expression);
    QCOMPARE(fx.TreeKeys(), keys);
    // A kind chosen later waits for the box.
    window->ComboBox1->setCurrentIndex((kind + 1) % 3);
    QCOMPARE(fx.TreeKeys(), keys);
    // The second click turns the filter off, so everything is listed again.
    Click(window->checkbox2);
    QCOMPARE(fx.TreeKeys(), kAllKeys);
}

void SearchWindowTest::bothFiltersCombine() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    window->Date1->setDate(QDate(2003, 3, 1));
    window->Date2->setDate(QDate(2003, 3, 4));
    window->ComboBox1->setCurrentIndex(2);
    Click(window->checkbox2);
    Click(window->checkbox1);
    // The date part first, whatever the order of the clicks.
    QCOMPARE(fx.Filter(), QStringLiteral("(Date >= '01/03/2003 00:00:00') AND (Date <= '04/03/2003 23:59:59') AND "
                                         "((Type = 3) OR (Type = 1))"));
    // Images from 1 to 4 March: entries 4, 7, 9 and 12, with pictures 6 and 10. Key 11 falls
    // before the range, and text attachments are not the chosen kind.
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{4, 6, 7, 9, 10, 12}));
    // Turning the date filter off leaves the kind part alone.
    Click(window->checkbox1);
    QCOMPARE(fx.Filter(), QStringLiteral("((Type = 3) OR (Type = 1))"));
}

void SearchWindowTest::searchesEachField_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    // The search wraps the text in stars and ignores case. "?" stands for one character, [a-h] for
    // a range and [!x] for any character but x.
    QTest::newRow("title, either case") << 0 << "holiday"
                                        << QStringList{"1 Mar 2003|Summer Holiday", "1 Mar 2003|HOLIDAY PICS"};
    QTest::newRow("title, ?") << 0 << "h?liday" << QStringList{"1 Mar 2003|Summer Holiday", "1 Mar 2003|HOLIDAY PICS"};
    // "Summer Holiday" ends after "Holiday", so nothing follows the space for [!x] to match.
    // "HOLIDAY PICS" has " P" there.
    QTest::newRow("title, set and range") << 0 << "[a-h]oliday [!x]" << QStringList{"1 Mar 2003|HOLIDAY PICS"};
    // "w*k" matches "Work" and the "walk" in "Hill walk".
    QTest::newRow("title, star inside") << 0 << "w*k" << QStringList{"3 Mar 2003|Work", "4 Mar 2003|Hill walk"};
    // Only pictures have descriptions. "Sand castles" lacks the word, and an empty search text
    // matches every description.
    QTest::newRow("description: pictures only") << 1 << "holiday" << QStringList{"4 Mar 2003|Hill walk"};
    QTest::newRow("description, whole text")
        << 1 << "" << QStringList{"1 Mar 2003|HOLIDAY PICS", "4 Mar 2003|Hill walk"};
    QTest::newRow("body, formatted words") << 2 << "sunny beach" << QStringList{"1 Mar 2003|Beach notes"};
    QTest::newRow("body, across paragraphs") << 2 << "beach?\?day" << QStringList{"1 Mar 2003|Beach notes"};
    QTest::newRow("body, plain text") << 2 << "words?\?line" << QStringList{"4 Mar 2003|Plain"};
    // Control words and the font table are not body text, so neither is found.
    QTest::newRow("body, not in control words") << 2 << "ansi" << QStringList{};
    QTest::newRow("body, not in the font table") << 2 << "Verdana" << QStringList{};
    QTest::newRow("body, italic word") << 2 << "BOLD" << QStringList{"3 Mar 2003|Meeting"};
}

void SearchWindowTest::searchesEachField() {
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    SearchFixture fx;
    TForm7* window = fx.Open();
    Search(window, field, text);
    QCOMPARE(Rows(window), rows);
    QCOMPARE(Status(window), QStringLiteral("Found %1 results.").arg(rows.size()));
    // The status row has neither a date nor an icon, while every result row has a kind icon.
    QCOMPARE(window->ListView1->topLevelItem(0)->text(0), QString());
    QVERIFY(window->ListView1->topLevelItem(0)->icon(0).isNull());
    QCOMPARE(window->SearchResults().size(), std::size_t(rows.size()));
    for (int row = 1; row <= rows.size(); ++row) {
        QVERIFY(!window->ListView1->topLevelItem(row)->icon(0).isNull());
    }
    // The search box and field list must be enabled again once the search ends.
    QVERIFY(window->Edit1->isEnabled());
    QVERIFY(window->ComboBox2->isEnabled());
    QVERIFY(fx.host.dialogs.errors.isEmpty());

    // Enter in the search box searches again, with the same result.
    window->Edit1->setFocus();
    QTest::keyClick(window->Edit1, Qt::Key_Return);
    QCOMPARE(Rows(window), rows);
}

void SearchWindowTest::laterBodySearchesSeeChangedBodies() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    Search(window, 2, QStringLiteral("sea"));
    QCOMPARE(Rows(window), QStringList{"1 Mar 2003|Beach notes"});

    // The window keeps the bodies' texts; a body stored anew is read again.
    DiaryTable& table = fx.host.table;
    // Points the table at the Meeting record alone, so the new body is stored on key 8.
    table.SetFilter("Key = 8");
    table.SetFiltered(true);
    table.GoToRecord(1);
    table.StartEdit();
    table.StoreBytes("Data", "{\\rtf1\\ansi Minutes by the {\\b sea}\\par}");
    table.PostRecord();
    Search(window, 2, QStringLiteral("sea"));
    // The cached Meeting text is replaced by the body stored anew: "sea" now finds it, and "plan"
    // no longer does.
    QCOMPARE(Rows(window), (QStringList{"1 Mar 2003|Beach notes", "3 Mar 2003|Meeting"}));
    QCOMPARE(window->SearchResults().back().Text, std::string("Minutes by the sea"));
    Search(window, 2, QStringLiteral("plan"));
    QCOMPARE(Rows(window), QStringList{});
}

void SearchWindowTest::malformedMaskIsReported() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    Search(window, 0, QStringLiteral("holiday"));
    QCOMPARE(Rows(window).size(), 2);
    for (int field = 0; field < 3; ++field) {
        Search(window, field, QStringLiteral("["));
        // The typed "[" is reported as the wrapped mask "*[*". The same message comes for every
        // field.
        QCOMPARE(fx.host.dialogs.errors, QStringList{QStringLiteral("'*[*' is an invalid mask at (4)")});
        fx.host.dialogs.errors.clear();
        // A failed search leaves only an empty status row and no results, and the controls stay
        // usable.
        QCOMPARE(window->ListView1->topLevelItemCount(), 1);
        QCOMPARE(Status(window), QString());
        QVERIFY(window->SearchResults().empty());
        QVERIFY(window->Edit1->isEnabled());
        QVERIFY(window->ComboBox2->isEnabled());
    }
    // 29 typed stars and the two the search adds are one too many.
    Search(window, 0, QString(29, u'*'));
    QCOMPARE(fx.host.dialogs.errors,
             QStringList{QStringLiteral("'%1' is an invalid mask at (31)").arg(QString(31, u'*'))});
    // The window goes on working.
    Search(window, 0, QStringLiteral("work"));
    QCOMPARE(Rows(window), QStringList{"3 Mar 2003|Work"});
}

void SearchWindowTest::searchFindsOnlyWhatTheTreeLists() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    window->ComboBox1->setCurrentIndex(2);
    Click(window->checkbox2);
    // An empty title search finds every listed record, in tree order. Under the Images kind that
    // is the entries and the two pictures.
    Search(window, 0, QString());
    std::vector<qint32> keys;
    for (const query::TResult& result : window->SearchResults()) keys.push_back(result.Key);
    QCOMPARE(keys, (std::vector<qint32>{4, 6, 7, 9, 10, 11, 12}));
    // A Body search when no text attachment is listed.
    Search(window, 2, QString());
    QCOMPARE(Rows(window), QStringList());
    QCOMPARE(Status(window), QStringLiteral("Found 0 results."));
}

void SearchWindowTest::emptySelectionLeavesTheStatusRowEmpty() {
    std::vector<Record> records = testing::NewDiary();
    records.push_back({4, 1, rkEntry, DateTimeOf(2003, 3, 5), "Only an entry"});
    SearchFixture fx(records);
    TForm7* window = fx.Open();
    // The diary has no picture at all, so a Description search yields no status text, unlike the
    // zero count above.
    Search(window, 1, QStringLiteral("x"));
    QCOMPARE(window->ListView1->topLevelItemCount(), 1);
    QCOMPARE(Status(window), QString());
    Search(window, 0, QStringLiteral("entry"));
    QCOMPARE(Rows(window), QStringList{"5 Mar 2003|Only an entry"});
}

void SearchWindowTest::displayResult() {
    SearchFixture fx;
    TForm7* window = fx.Open();
    Search(window, 0, QStringLiteral("holiday"));
    QAction* display = Child<QAction>(window, "DisplayResult1");

    // Nothing selected, or the status row: nothing happens.
    display->trigger();
    QCOMPARE(fx.SelectedKey(), -100);
    SelectRow(window, 0);
    display->trigger();
    QCOMPARE(fx.SelectedKey(), -100);
    QCOMPARE(fx.Page(), int(TForm2::kMainPage));

    // Row 2 is "HOLIDAY PICS", key 6, which opens on the image page.
    SelectRow(window, 2);
    display->trigger();
    QCOMPARE(fx.SelectedKey(), 6);
    QCOMPARE(fx.Page(), int(TForm2::kImagePage));

    // A double click shows the row it lands on.
    QTreeWidget* list = window->ListView1;
    window->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    const QPoint first = list->visualItemRect(list->topLevelItem(1)).center();
    // The single click selects the row before the double click lands on it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(fx.SelectedKey(), 4);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QCOMPARE(fx.workspace->FCurrentKey, 4);

    // A result the tree no longer lists is not shown.
    Click(window->checkbox2);  // kind "Entries"
    SelectRow(window, 2);
    display->trigger();
    QCOMPARE(fx.SelectedKey(), 4);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void SearchWindowTest::statusRowIsNotRepaintedPerRecord() {
    std::vector<Record> records = testing::NewDiary();
    // 3000 matching entries make a search long enough for the repaint limit to matter.
    for (qint32 entry = 1; entry <= 3000; ++entry) {
        records.push_back({3 + entry, entry, rkEntry, DateTimeOf(2003, 3, 1), "Entry " + std::to_string(entry)});
    }
    SearchFixture fx(records);
    TForm7* window = fx.Open();
    window->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();

    // Counts the list's paints and notes the status each one shows.
    struct PaintCounter : QObject {
        QTreeWidget* list = nullptr;
        int paints = 0;
        QStringList shown;
        // Returning false lets every paint go through; the filter only counts them and notes the
        // status shown at each.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++paints;
                shown.append(list->topLevelItem(0)->text(1));
            }
            return false;
        }
    } counter;
    counter.list = window->ListView1;
    // The rows are painted on the viewport, not on the tree widget itself.
    window->ListView1->viewport()->installEventFilter(&counter);
    QElapsedTimer timer;
    timer.start();
    Search(window, 0, QStringLiteral("entry"));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(Status(window), QStringLiteral("Found 3000 results."));
    QCOMPARE(window->ListView1->topLevelItemCount(), 3001);
    // The first paint comes with the first record.
    QVERIFY(!counter.shown.isEmpty());
    QCOMPARE(counter.shown.first(), QStringLiteral("Searching... (0%)"));
    // A 600 ms search, for example, allows 600 / 30 + 2 = 22 paints.
    QVERIFY2(counter.paints <= elapsed / TForm7::kStatusRepaintMs + 2,
             qPrintable(QStringLiteral("%1 paints in %2 ms").arg(counter.paints).arg(elapsed)));
}

void SearchWindowTest::resultDatesInTheLocalesScript_data() {
    QTest::addColumn<QLocale>("locale");
    // Polish, Russian and Greek write month names outside the Latin-1 range.
    QTest::newRow("Polish") << QLocale(QLocale::Polish, QLocale::Poland);
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia);
    QTest::newRow("Greek") << QLocale(QLocale::Greek, QLocale::Greece);
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
}

void SearchWindowTest::resultDatesInTheLocalesScript() {
    QFETCH(QLocale, locale);
    SearchFixture fx(SearchDiary(), locale);
    TForm7* window = fx.Open();
    Search(window, 0, QStringLiteral("work"));
    // The month's short name as the locale writes it, never passed through
    // the code page.
    QCOMPARE(Rows(window),
             QStringList{QStringLiteral("3 %1 2003|Work").arg(locale.monthName(3, QLocale::ShortFormat))});
    // A ? would be what a lossy code-page conversion leaves in place of a letter.
    QVERIFY(!Rows(window).front().contains(u'?'));
}

void SearchWindowTest::escapeActsAsTheCloseBox() {
    SearchFixture fx;
    QPointer<TForm7> window = fx.Open();
    Click(window->checkbox2);
    QCOMPARE(fx.TreeKeys().size(), 5u);
    window->activateWindow();
    window->Edit1->setFocus();
    // Escape in the search box must close only the search window. The workspace stays visible and
    // lists everything again.
    QTest::keyClick(window->Edit1, Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QVERIFY(!fx.workspace->FSearchOpen);
    QCOMPARE(fx.TreeKeys(), kAllKeys);
    QVERIFY(fx.workspace->isVisible());
}

void SearchWindowTest::typedDates_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom);
}

void SearchWindowTest::typedDates() {
    QFETCH(QLocale, locale);
    SearchFixture fx(SearchDiary(), locale);
    TForm7* window = fx.Open();
    window->activateWindow();
    // Dates typed whole, in the box's own form, as a user types them: after
    // a click at the start of the box, or over the selected text.
    const auto type = [](QDateEdit* box, const QDate& date, bool click) {
        if (click) {
            auto* field = box->findChild<QLineEdit*>();
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
        } else {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        }
        QTest::keyClicks(box, date.toString(box->displayFormat()));
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->date(), date);
    };
    type(window->Date1, QDate(2003, 3, 1), true);
    type(window->Date2, QDate(2003, 3, 3), false);
    QCOMPARE(window->Date1->date(), QDate(2003, 3, 1));
    QCOMPARE(window->Date2->date(), QDate(2003, 3, 3));
    // Two-digit fields and a box with nothing selected.
    type(window->Date2, QDate(2003, 12, 25), true);
    type(window->Date2, QDate(2003, 3, 3), true);
    Click(window->checkbox1);
    // The same six keys as in dateFilterInEachLocale for 1 to 3 March.
    QCOMPARE(fx.TreeKeys(), (std::vector<qint32>{4, 5, 6, 7, 8, 12}));
}

void SearchWindowTest::worksOnANarrowHost() {
    RecordingSearchHost host;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("diary.brd"));
    testing::WriteDiaryFile(path, SearchDiary());
    host.table.ReadFromFile(PathBytes(path));
    QDialog owner;
    QPointer<TForm7> window = ShowSearchWindow(host, owner);
    // Opening clears the tree filter before saying the window is open.
    QCOMPARE(host.calls, (QStringList{"filter ", "open"}));
    QCOMPARE(window->Date1->date(), QDate(2003, 3, 1));
    QCOMPARE(window->Date2->date(), QDate(2003, 3, 4));
    host.calls.clear();

    window->ComboBox1->setCurrentIndex(0);
    Click(window->checkbox2);
    // Each filter change is followed by a relist request.
    QCOMPARE(host.calls, (QStringList{"filter (Type = 1)", "relist"}));
    host.calls.clear();
    // Only records the tree lists are found; showing one goes to the host.
    Search(window, 0, QStringLiteral("e"));
    QVERIFY(Rows(window).contains(QStringLiteral("3 Mar 2003|Work")) == false);
    QVERIFY(Rows(window).contains(QStringLiteral("1 Mar 2003|Beach notes")));
    QVERIFY(!Rows(window).contains(QStringLiteral("3 Mar 2003|Meeting")));
    SelectRow(window, 1);
    // Showing a result goes to the host's ShowRecord, with the key of the first result.
    window->DisplayResult1Click();
    QCOMPARE(host.calls, QStringList{"show " + QString::number(window->SearchResults().front().Key)});
    host.calls.clear();

    // Closing gives the tree back; the owner finishing closes the window
    // without relisting.
    window->close();
    QCOMPARE(host.calls, (QStringList{"closed", "relist"}));
    QPointer<TForm7> again = ShowSearchWindow(host, owner);
    host.calls.clear();
    // When the owner finishes, the window closes and reports only "closed", with no relist.
    owner.done(0);
    QTRY_VERIFY(!again);
    QCOMPARE(host.calls, QStringList{"closed"});
}

}  // namespace dovrel

// QTEST_MAIN builds the QApplication that the widgets need.
QTEST_MAIN(dovrel::SearchWindowTest)
#include "search_window_test.moc"
