// The calendar under the entry tree and the Main page's "On this day": bold
// days that follow the listing, clicks, double clicks and keys on days, the
// calendar following the tree, and the years "On this day" lists.
#include <QListWidget>
#include <QTableView>
#include <QToolButton>

#include "store/tree_listing.h"
#include "workspace/entry_calendar.h"
#include "workspace/entry_days.h"
#include "workspace/main_page.h"
#include "workspace/new_entry_dialog.h"
#include "workspace/tests/workspace_fixture.h"

namespace dovrel {

using testing::Record;
using testing::WhenModal;
using testing::WorkspaceFixture;

namespace {

// February 2026 has no 29th; the 28th is a Saturday.
const QDate kToday(2026, 2, 28);

// Two entries on the 10th, the one with the lower key written later in the
// day, an entry on 1 March (shown in February's last week), and entries on
// this day in earlier years, 29 February 2024 among them.
std::vector<Record> February() {
    std::vector<Record> records = testing::NewDiary();
    records.push_back({4, 1, rkEntry, DateTimeOf(2026, 2, 3, 9, 0), "Market day"});
    records.push_back({5, 1, rkText, DateTimeOf(2026, 2, 3, 9, 0), "Prices"});
    records.push_back({6, 2, rkEntry, DateTimeOf(2026, 2, 10, 21, 0), "Late walk"});
    records.push_back({7, 3, rkEntry, DateTimeOf(2026, 2, 10, 7, 0), "Early start"});
    records.push_back({8, 4, rkEntry, DateTimeOf(2026, 3, 1, 12, 0), "Spring"});
    records.push_back({9, 5, rkEntry, DateTimeOf(2025, 2, 28, 8, 0), "A year before"});
    records.push_back({10, 6, rkEntry, DateTimeOf(2024, 2, 29, 8, 0), "Leap day"});
    records.push_back({11, 7, rkEntry, DateTimeOf(2024, 2, 28, 8, 0), "Eve of the leap day"});
    records.push_back({12, 8, rkEntry, DateTimeOf(2026, 2, 28, 8, 0), "This very day"});
    return records;
}

struct CalendarFixture : WorkspaceFixture {
    explicit CalendarFixture(bool shown = true, QDate today = kToday) : WorkspaceFixture(February()) {
        host.today = today;
        host.SetCalendarShown(shown);
        Open();
        // The calendar opens on the latest entry; the tests look at today's
        // month.
        openedOn = Calendar()->selectedDate();
        Calendar()->ShowDay(today);
    }

    QDate openedOn;

    EntryCalendar* Calendar() const { return Get<EntryCalendar>("EntryCalendar"); }
    QTableView* View() const { return Calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")); }

    // The cell of a day of the shown month: the cells from the first "1" up
    // to the next "1" are the month's own.
    QModelIndex Cell(int day) const {
        QAbstractItemModel* model = View()->model();
        bool inMonth = false;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                bool isNumber = false;
                const int number = cell.data().toInt(&isNumber);
                if (!isNumber) continue;
                if (number == 1) inMonth = !inMonth;
                if (inMonth && number == day) return cell;
            }
        }
        return {};
    }
    // The shown month's days that are drawn bold.
    QList<int> BoldDays() const {
        QList<int> bold;
        const int days = QDate(Calendar()->yearShown(), Calendar()->monthShown(), 1).daysInMonth();
        for (int day = 1; day <= days; ++day) {
            if (Cell(day).data(Qt::FontRole).value<QFont>().bold()) bold.append(day);
        }
        return bold;
    }
    void ClickDay(int day) {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, View()->visualRect(Cell(day)).center());
    }
    void DoubleClickDay(int day) {
        const QPoint at = View()->visualRect(Cell(day)).center();
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(View()->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList PastEntries() const {
        QStringList texts;
        auto* list = Get<QListWidget>("PastEntries");
        for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
        return texts;
    }
};

}  // namespace

class CalendarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boldDaysFollowTheListing();
    void hiddenCalendarCatchesUpAndIsRemembered();
    void windowKeepsItsSizesWithTheCalendar();
    void clickingADay();
    void doubleClickOnAnEmptyDayAddsAnEntryThere();
    void keyboard();
    void calendarFollowsTheTree();
    void localeDecidesNamesAndFirstDay();
    void onThisDayOnTheMainPage();
    void onThisDayYears_data();
    void onThisDayYears();
};

void CalendarTest::boldDaysFollowTheListing() {
    CalendarFixture fx;
    EntryCalendar* calendar = fx.Calendar();
    QVERIFY(calendar->isVisible());
    // The calendar opened on the latest entry's day, in the next month, not
    // on today; today is marked.
    QCOMPARE(fx.openedOn, QDate(2026, 3, 1));
    QCOMPARE(calendar->selectedDate(), kToday);
    QCOMPARE(calendar->dateTextFormat(kToday).background().color(), QColor(0xFF, 0xEC, 0xB3));
    QCOMPARE(fx.BoldDays(), QList<int>({3, 10, 28}));
    // A day of the next month in the last week of the page.
    QCOMPARE(calendar->dateTextFormat(QDate(2026, 3, 1)).fontWeight(), int(QFont::Bold));

    fx.window->AddEntry(QStringLiteral("Added"), DateTimeOf(2026, 2, 14, 10, 0));
    QCOMPARE(fx.BoldDays(), QList<int>({3, 10, 14, 28}));

    fx.Click(4);
    fx.host.dialogs.QueueInfoAnswer(mrYes);
    fx.Press("SpeedButton5");
    QCOMPARE(fx.BoldDays(), QList<int>({10, 14, 28}));

    // The search window's filter: the 10th stays bold while one of its two
    // entries is listed.
    SearchHost& search = *fx.window;
    search.SetSearchOpen(true);
    search.SetTreeFilter("Key <> 6");
    search.Relist();
    QCOMPARE(fx.BoldDays(), QList<int>({10, 14, 28}));
    search.SetTreeFilter("Key > 7");
    search.Relist();
    QCOMPARE(fx.BoldDays(), QList<int>({14, 28}));
    const QString selected = fx.SelectedText();
    fx.ClickDay(10);
    QCOMPARE(fx.SelectedText(), selected);
    search.SetSearchOpen(false);
    search.SetTreeFilter({});
    search.Relist();
    QCOMPARE(fx.BoldDays(), QList<int>({10, 14, 28}));
}

void CalendarTest::hiddenCalendarCatchesUpAndIsRemembered() {
    CalendarFixture fx(false);
    QVERIFY(!fx.Calendar()->isVisible());
    // Its switch is the bar at the foot of the left panel, not a button of
    // the toolbar.
    auto* bar = fx.Get<QToolButton>("CalendarBar");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("Calendar"));
    QCOMPARE(bar->arrowType(), Qt::UpArrow);
    QVERIFY(!fx.Action("ShowCalendar")->isChecked());
    QVERIFY(!fx.Get<QToolBar>("ToolBar1")->actions().contains(fx.Action("ShowCalendar")));
    const QWidget* panel = fx.Get<QWidget>("LeftPanel");
    QCOMPARE(bar->mapTo(panel, QPoint(0, bar->height())).y(), panel->height());

    // Entries added while it was hidden are bold once it shows, above the bar.
    fx.window->AddEntry(QStringLiteral("While hidden"), DateTimeOf(2026, 2, 20, 10, 0));
    QTest::mouseClick(bar, Qt::LeftButton);
    QCOMPARE(bar->arrowType(), Qt::DownArrow);
    QVERIFY(fx.Calendar()->mapTo(panel, QPoint(0, 0)).y() < bar->mapTo(panel, QPoint(0, 0)).y());
    QVERIFY(fx.Calendar()->isVisible());
    QVERIFY(fx.host.CalendarShown());
    QCOMPARE(fx.BoldDays(), QList<int>({3, 10, 20, 28}));

    fx.Open();
    QVERIFY(fx.Calendar()->isVisible());
    QVERIFY(fx.Action("ShowCalendar")->isChecked());
    QTest::mouseClick(fx.Get<QToolButton>("CalendarBar"), Qt::LeftButton);
    QVERIFY(!fx.Calendar()->isVisible());
    QVERIFY(!fx.host.CalendarShown());
}

// The window opens 758 x 485 with a left panel of 180 pixels, shown
// calendar or not; the calendar fits the panel whole.
void CalendarTest::windowKeepsItsSizesWithTheCalendar() {
    for (const bool shown : {false, true}) {
        CalendarFixture fx(shown);
        QCOMPARE(fx.window->size(), QSize(758, 485));
        const QWidget* panel = fx.Get<QWidget>("LeftPanel");
        QCOMPARE(panel->width(), 180);
        QCOMPARE(fx.Calendar()->isVisible(), shown);
        if (shown) {
            const QRect inPanel(fx.Calendar()->mapTo(panel, QPoint(0, 0)), fx.Calendar()->size());
            QVERIFY(panel->rect().contains(inPanel));
            // Every column of days shows whole.
            QTableView* view = fx.View();
            const int columns = view->model()->columnCount();
            QVERIFY(view->columnViewportPosition(columns - 1) + view->columnWidth(columns - 1) <=
                    view->viewport()->width());
        }
    }
}

void CalendarTest::clickingADay() {
    CalendarFixture fx;
    // The first of the day's entries in the tree is the lower key, whatever
    // the time of day.
    fx.ClickDay(10);
    QCOMPARE(fx.SelectedKey(), 6);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QCOMPARE(fx.Box("Edit4")->text(), QStringLiteral("Late walk"));
    QVERIFY(fx.Action("SpeedButton5")->isVisible());

    // A day without entries changes nothing and asks nothing.
    fx.ClickDay(11);
    QCOMPARE(fx.SelectedKey(), 6);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QVERIFY(QApplication::activeModalWidget() == nullptr);

    // A double click on a day with entries shows them, no dialog.
    fx.DoubleClickDay(3);
    QCOMPARE(fx.SelectedKey(), 4);
    QCOMPARE(fx.host.table.RecordCount(), int(February().size()));
}

void CalendarTest::doubleClickOnAnEmptyDayAddsAnEntryThere() {
    CalendarFixture fx;
    QString createdOn;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm3*>(modal);
        QVERIFY(dialog);
        createdOn = dialog->Label3->text();
        dialog->Edit3->setText(QStringLiteral("Skating"));
        WorkspaceFixture::Press(dialog->Button2);
    });
    fx.DoubleClickDay(17);
    QVERIFY(createdOn.startsWith(QStringLiteral("17/02/2026 at ")));
    QCOMPARE(fx.SelectedText(), QStringLiteral("Skating"));
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    const TNodeData* added = fx.window->NodeData(fx.Tree()->SelectedNode());
    QCOMPARE(CalendarDay::Of(added->Date), std::optional(CalendarDay{2026, 2, 17}));
    QCOMPARE(fx.BoldDays(), QList<int>({3, 10, 17, 28}));
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 17));

    // Cancelled, nothing is added.
    const int records = fx.host.table.RecordCount();
    WhenModal([](QWidget* modal) { WorkspaceFixture::Press(qobject_cast<TForm3*>(modal)->Button1); });
    fx.DoubleClickDay(18);
    QCOMPARE(fx.host.table.RecordCount(), records);
    QCOMPARE(fx.SelectedText(), QStringLiteral("Skating"));
}

void CalendarTest::keyboard() {
    CalendarFixture fx;
    QTableView* view = fx.View();
    view->setFocus();
    // Arrows and Page Down move the day and the page; nothing is opened on
    // the way.
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 20));
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 6));
    QVERIFY(!fx.window->CheckSelection());
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 3));
    QVERIFY(!fx.window->CheckSelection());

    // Enter on a day with entries shows the first; the keys stay in the
    // calendar.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(fx.SelectedKey(), 4);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));
    QVERIFY(view->hasFocus());

    // A digit opens no date box that would take the keys after it.
    QTest::keyClick(view, Qt::Key_1);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 28));
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 1));
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(fx.Calendar()->monthShown(), 3);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 3, 1));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(fx.SelectedKey(), 4);
    // Enter on a day without entries (2 March) asks for a new one there.
    QString title;
    WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        WorkspaceFixture::Press(qobject_cast<TForm3*>(modal)->Button1);
    });
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(title, QStringLiteral("New Entry"));
    QCOMPARE(fx.SelectedKey(), 4);

    // No day before the year 1, which a diary date cannot hold.
    fx.Calendar()->setSelectedDate(QDate(1, 1, 2));
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(1, 1, 1));
}

void CalendarTest::calendarFollowsTheTree() {
    CalendarFixture fx;
    fx.Click(8);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 3, 1));
    QCOMPARE(fx.Calendar()->monthShown(), 3);
    // An attachment takes its entry's day.
    fx.Click(4);
    fx.Click(5);
    QCOMPARE(fx.SelectedKey(), 5);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2026, 2, 3));
    fx.Click(10);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2024, 2, 29));
    QCOMPARE(fx.BoldDays(), QList<int>({28, 29}));
    // The fixed nodes leave it where it is.
    fx.Click(fx.Fixed(0));
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2024, 2, 29));
    // Keys in the tree too.
    fx.Click(12);
    fx.Key(Qt::Key_Up);
    QCOMPARE(fx.SelectedKey(), 11);
    QCOMPARE(fx.Calendar()->selectedDate(), QDate(2024, 2, 28));
}

void CalendarTest::localeDecidesNamesAndFirstDay() {
    // (locale, first day of the week, name on the month button)
    const struct {
        QLocale locale;
        Qt::DayOfWeek firstDay;
        QString month;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), Qt::Sunday, QStringLiteral("March")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), Qt::Monday, QStringLiteral("March")},
        {QLocale(QLocale::German, QLocale::Germany), Qt::Monday, QStringLiteral("März")},
    };
    for (const auto& c : cases) {
        WorkspaceFixture fx(February());
        fx.host.locale = c.locale;
        fx.host.today = kToday;
        fx.host.SetCalendarShown(true);
        fx.Open();
        EntryCalendar* calendar = fx.Get<EntryCalendar>("EntryCalendar");
        QCOMPARE(calendar->firstDayOfWeek(), c.firstDay);
        QCOMPARE(calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"))->text(), c.month);
    }
}

void CalendarTest::onThisDayOnTheMainPage() {
    CalendarFixture fx;
    QVERIFY(fx.Get<QListWidget>("PastEntries")->isVisible());
    QVERIFY(!fx.Get<QLabel>("NoPastEntries")->isVisible());
    QCOMPARE(fx.PastEntries(), QStringList({"2025   A year before", "2024   Eve of the leap day", "2024   Leap day"}));

    // A click shows the entry as a click in the tree would.
    auto* list = fx.Get<QListWidget>("PastEntries");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(fx.SelectedKey(), 10);
    QCOMPARE(fx.Page(), int(TForm2::kEntryPage));

    // It follows the listing.
    SearchHost& search = *fx.window;
    search.SetSearchOpen(true);
    search.SetTreeFilter("Key <> 9");
    search.Relist();
    QCOMPARE(fx.PastEntries(), QStringList({"2024   Eve of the leap day", "2024   Leap day"}));

    CalendarFixture summer(true, QDate(2026, 7, 4));
    summer.Click(summer.Fixed(0));
    QVERIFY(!summer.Get<QListWidget>("PastEntries")->isVisible());
    QCOMPARE(summer.Get<QLabel>("NoPastEntries")->text(), QStringLiteral("Nothing on this day in earlier years."));
    QVERIFY(summer.Get<QLabel>("NoPastEntries")->isVisible());
}

void CalendarTest::onThisDayYears_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("listed");
    // Entries on 28 and 29 February and 1 March of 1996, 2000, 2096 and
    // 2099, and on 28 February 2100 (2100 and 2099 have no 29th).
    QTest::newRow("28 Feb, no 29th this year")
        << QDate(2099, 2, 28)
        << QStringList({"2096-02-28", "2096-02-29", "2000-02-28", "2000-02-29", "1996-02-28", "1996-02-29"});
    QTest::newRow("28 Feb of a leap year") << QDate(2096, 2, 28) << QStringList({"2000-02-28", "1996-02-28"});
    QTest::newRow("29 Feb") << QDate(2096, 2, 29) << QStringList({"2000-02-29", "1996-02-29"});
    QTest::newRow("century without a 29th") << QDate(2100, 2, 28)
                                            << QStringList({"2099-02-28", "2096-02-28", "2096-02-29", "2000-02-28",
                                                            "2000-02-29", "1996-02-28", "1996-02-29"});
    QTest::newRow("century with a 29th") << QDate(2000, 2, 28) << QStringList({"1996-02-28"});
    QTest::newRow("1 March") << QDate(2099, 3, 1) << QStringList({"2096-03-01", "2000-03-01", "1996-03-01"});
    QTest::newRow("first year") << QDate(1996, 2, 28) << QStringList();
}

void CalendarTest::onThisDayYears() {
    QFETCH(QDate, today);
    QFETCH(QStringList, listed);
    // Written in a shuffled order; the listing puts them in key order.
    std::vector<Record> records = testing::NewDiary();
    qint32 key = 100;
    for (const int year : {2000, 2099, 1996, 2096}) {
        for (const QDate day : {QDate(year, 3, 1), QDate(year, 2, 28), QDate(year, 2, 29)}) {
            if (!day.isValid()) continue;
            const std::string title = day.toString(Qt::ISODate).toStdString();
            records.push_back({key, key, rkEntry, DateTimeOf(day.year(), day.month(), day.day(), 12), title});
            ++key;
        }
    }
    records.push_back({key, key, rkEntry, DateTimeOf(2100, 2, 28, 12), "2100-02-28"});
    DiaryTable table(DiaryLocale::English());
    testing::FillTable(table, records);
    const TreeListing listing = TreeListing::FromTable(table);
    const EntryDays days = EntryDays::FromListing(listing);

    QStringList found;
    for (const PastEntry& entry : days.OnThisDay({today.year(), today.month(), today.day()})) {
        found.append(QString::fromStdString(listing.entries[static_cast<std::size_t>(entry.row)].entry.title));
    }
    QCOMPARE(found, listed);
}

}  // namespace dovrel

QTEST_MAIN(dovrel::CalendarTest)
#include "calendar_test.moc"
