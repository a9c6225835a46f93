// The control panel: start-up, the routes of "Next", the recent-diaries list,
// the command line and unreadable settings.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <sys/stat.h>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "shell/tests/shell_fixture.h"

namespace dovrel {

using testing::ShellFixture;

// Each private slot is one Qt Test case run by QTEST_MAIN. The fixture builds panels over its own
// data folder, settings store and recording dialog service.
class ControlPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstAndSecondRun();
    void createOptionUnchecksTheSample();
    void nextRoutesAndTheirMessages();
    void loadPage();
    void sampleDiaryOpens();
    void recentListOrderAndHiddenFiles();
    void openFromListTakesFirstRowWhenNoneSelected();
    void lastDiaryIsLoadedAtStart();
    void fatalSettings_data();
    void fatalSettings();
    void recentValueOfWrongTypeIsReported();
    void commandLineDiaryOpensOnce();
    void commandLineDiaryOpensStraightIntoTheWorkspace();
    void damagedCommandLineDiaryShowsOneMessage();
    void namedPipeIsRefused();
    void missingPathMeansTheDataFolder();
    void longRecentRowsAreElided();
    void sameTitlesAreToldApart();
};

void ControlPanelTest::firstAndSecondRun() {
    // With argument 0 the fixture gives a first run. The first panel shows the sample option
    // (Rad3) checked, hides the recent list and writes FirstRun = 1. Later panels from the same
    // fixture see a second run.
    ShellFixture fx(0);
    {
        auto panel = fx.MakeControlPanel();
        QVERIFY(!panel->Terminated());
        QCOMPARE(panel->windowTitle(), QStringLiteral("Control Panel"));
        // The control panel opens at a fixed 484 × 280 size.
        QCOMPARE(panel->size(), QSize(484, 280));
        QVERIFY(!panel->Rad3->isHidden());
        QVERIFY(panel->Rad3->Checked());
        QVERIFY(panel->Rad4->isHidden());
        QVERIFY(panel->ListView1->isHidden());
        QCOMPARE(fx.settings.iGetSetting(QStringLiteral("FirstRun")), 1);
        QVERIFY(panel->Table1.IsOpen());
        QCOMPARE(panel->Table1.RecordCount(), 0);
        QCOMPARE(panel->FAppPath, fx.dataFolder);
    }
    // The list is empty still: "Open from the list below" shows but is not
    // chosen over it; with a diary in the list it is.
    auto again = fx.MakeControlPanel();
    QVERIFY(again->Rad3->isHidden());
    QVERIFY(!again->Rad4->isHidden());
    QVERIFY(!again->Rad4->Checked());
    QVERIFY(again->Rad2->Checked());
    QVERIFY(!again->ListView1->isHidden());
    const QString diary = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    // Recent entries are stored as "Title\path". Once one exists on disk, the third panel checks
    // "Open from the list" (Rad4) instead of Rad2.
    fx.settings.TopRecentList("A\\" + diary);
    auto third = fx.MakeControlPanel();
    QVERIFY(third->Rad4->Checked());
    QVERIFY(!third->Rad2->Checked());
    QVERIFY(fx.dialogs.infos.empty());
}

void ControlPanelTest::createOptionUnchecksTheSample() {
    ShellFixture fx(0);
    auto panel = fx.MakeControlPanel();
    // The click at (5, 5) lands on the option's indicator rather than its caption. Checking Rad1
    // unchecks Rad3, so the options act as a group.
    QTest::mouseClick(panel->Rad1, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(panel->Rad1->Checked());
    QVERIFY(!panel->Rad3->Checked());
    // Cancelling the new-diary dialog does nothing more.
    testing::WhenModal([](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject"); });
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QVERIFY(fx.dialogs.infos.empty());
    QVERIFY(fx.opened.empty());
    QVERIFY(!QDir(fx.dataFolder).exists(QStringLiteral("Diaries/MyDiary.brd")));
}

void ControlPanelTest::nextRoutesAndTheirMessages() {
    ShellFixture fx(0);
    auto panel = fx.MakeControlPanel();

    // The sample is not installed in this data folder.
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    // Under fx(0) the sample option is checked, but the data folder has no Samples copy. The
    // message carries a "\r\n" line break, shows a single OK button, and the panel stays on its
    // main page.
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QStringLiteral("Error\r\nSample diary file is not present.")});
    QCOMPARE(fx.dialogs.infos[0].buttons, int(ibOk));
    QCOMPARE(panel->Notebook1->currentIndex(), int(TForm1::MainPage));

    // Over an empty list "Open from the list below" is not chosen for the
    // user; chosen by hand, it says why nothing opens.
    auto second = fx.MakeControlPanel();
    QVERIFY(!second->Rad4->Checked());
    QVERIFY(second->Rad2->Checked());
    fx.dialogs.Clear();
    // The second panel is a second run with an empty recent list, so Rad4 shows but Rad2 is
    // preselected. Checking Rad4 by hand and pressing Next reports the empty list.
    QTest::mouseClick(second->Rad4, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(second->Rad4->Checked());
    QTest::mouseClick(second->Button8, Qt::LeftButton);
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QStringLiteral("There are no recently opened diaries in the list.")});

    // No option checked: nothing happens.
    fx.dialogs.Clear();
    // A second click on the checked Rad4 unchecks it, leaving no option chosen. Next then neither
    // reports, changes page nor opens anything.
    QTest::mouseClick(second->Rad4, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!second->Rad4->Checked());
    QTest::mouseClick(second->Button8, Qt::LeftButton);
    QVERIFY(fx.dialogs.infos.empty());
    QCOMPARE(second->Notebook1->currentIndex(), int(TForm1::MainPage));
    QVERIFY(fx.opened.empty());
}

void ControlPanelTest::loadPage() {
    ShellFixture fx;
    auto panel = fx.MakeControlPanel();
    // With no recent diaries, opening another is what is chosen.
    QVERIFY(panel->Rad2->Checked());
    // With Rad2 chosen, Next moves to the Load page instead of opening anything.
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(panel->Notebook1->currentIndex(), int(TForm1::LoadPage));

    // One file name is queued for the file dialog. The second click on SpeedButton1 finds nothing
    // queued and acts as a cancel.
    fx.dialogs.QueueFileName(fx.Path(QStringLiteral("nowhere.brd")));
    QTest::mouseClick(panel->SpeedButton1, Qt::LeftButton);
    // The filter passed to the dialog service keeps the "description|pattern" form.
    QCOMPARE(fx.dialogs.fileDialogs.at(0).filter, QStringLiteral("Diary Files (*.brd)|*.brd"));
    QCOMPARE(panel->Edit1->text(), fx.Path(QStringLiteral("nowhere.brd")));
    // Cancelling the file dialog keeps the text.
    QTest::mouseClick(panel->SpeedButton1, Qt::LeftButton);
    QCOMPARE(panel->Edit1->text(), fx.Path(QStringLiteral("nowhere.brd")));

    // Button13 on the Load page checks the typed path exists before loading. The missing file
    // gives a message and keeps the Load page.
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QStringLiteral("The file whose name you gave does not exist.")});
    QCOMPARE(panel->Notebook1->currentIndex(), int(TForm1::LoadPage));

    // A click into the box selects the whole path, so a new one replaces it.
    panel->show();
    panel->activateWindow();
    // The click only gets keyboard focus in an active window. QTRY waits because the whole-text
    // selection may be applied after the focus event.
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
    QTest::mouseClick(panel->Edit1, Qt::LeftButton, {}, QPoint(20, 5));
    QTRY_COMPARE(panel->Edit1->selectedText(), fx.Path(QStringLiteral("nowhere.brd")));

    // "Back" keeps the options and the typed path.
    QTest::mouseClick(panel->Button12, Qt::LeftButton);
    QCOMPARE(panel->Notebook1->currentIndex(), int(TForm1::MainPage));
    QVERIFY(panel->Rad2->Checked());
    QCOMPARE(panel->Edit1->text(), fx.Path(QStringLiteral("nowhere.brd")));

    const QString diary = fx.WriteDiary(QStringLiteral("real.brd"), QStringLiteral("Real"));
    // Rad2 is still checked, so Next returns to the Load page, where the real diary's path is
    // typed and loaded.
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    panel->Edit1->setText(diary);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(fx.opened[0].caption, QStringLiteral("Real"));
    // Opening returns the control panel to its first page and shows it again.
    QCOMPARE(panel->Notebook1->currentIndex(), int(TForm1::MainPage));
    QVERIFY(panel->isVisible());
}

void ControlPanelTest::sampleDiaryOpens() {
    ShellFixture fx(0);
    // DOVREL_SAMPLE_DIARY is a path supplied to the build. The sample is copied to kSampleDiary
    // under the data folder, where the panel looks for it.
    QDir(fx.dataFolder).mkpath(QStringLiteral("Samples"));
    QVERIFY(QFile::copy(QStringLiteral(DOVREL_SAMPLE_DIARY),
                        QDir(fx.dataFolder).filePath(QString::fromLatin1(kSampleDiary))));
    auto panel = fx.MakeControlPanel();
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QVERIFY(fx.dialogs.infos.empty());
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(fx.opened[0].caption, QStringLiteral("The Diary of Brellin"));
    QVERIFY(fx.opened[0].notes.startsWith(QStringLiteral("The travels of Brellin")));
    QVERIFY(!fx.opened[0].passwordBox);
    // Entries, texts and pictures came along.
    panel->Table1.SetFilter("Type = 3");
    panel->Table1.SetFiltered(true);
    QCOMPARE(panel->Table1.CountSelected(), 2);
    QVERIFY(panel->Table1.ReadBytes("Data").starts_with("\xFF\xD8"));
    panel->Table1.SetFiltered(false);
    // The sample is now the top recent diary.
    QCOMPARE(panel->ListView1->count(), 1);
    QCOMPARE(panel->ListView1->item(0)->text(), QStringLiteral("The Diary of Brellin"));
}

void ControlPanelTest::recentListOrderAndHiddenFiles() {
    ShellFixture fx;
    const QString a = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    const QString b = fx.WriteDiary(QStringLiteral("b.brd"), QStringLiteral("B"));
    const QString c = fx.WriteDiary(QStringLiteral("c.brd"), QStringLiteral("C"));
    auto panel = fx.MakeControlPanel();
    // Loading b a second time moves its entry to the top without duplicating it. A, B, C, B
    // therefore ends as B, C, A, newest first.
    for (const QString& path : {a, b, c, b}) {
        QVERIFY(panel->LoadDiary(path));
        panel->StartDiary();
    }
    QCOMPARE(fx.StoredRecent(), (QStringList{"B\\" + b, "C\\" + c, "A\\" + a}));
    // Each row is rendered as "shown title=path", the path coming from the item's UserRole data.
    auto rows = [&] {
        QStringList texts;
        for (int i = 0; i < panel->ListView1->count(); ++i) {
            texts.append(panel->ListView1->item(i)->text() + u'=' +
                         panel->ListView1->item(i)->data(Qt::UserRole).toString());
        }
        return texts;
    };
    QCOMPARE(rows(), (QStringList{"B=" + b, "C=" + c, "A=" + a}));
    QCOMPARE(panel->ListView1->currentRow(), 0);

    // A deleted diary is hidden but stays stored.
    QVERIFY(QFile::remove(b));
    // PopulateRecent rebuilds the visible rows from the stored list, skipping files that no longer
    // exist. The stored list keeps all three entries, and the first visible row is still selected.
    panel->PopulateRecent();
    QCOMPARE(rows(), (QStringList{"C=" + c, "A=" + a}));
    QCOMPARE(panel->ListView1->currentRow(), 0);
    QCOMPARE(fx.StoredRecent().size(), 3);

    // The same file under another title gives a second item; six diaries
    // leave five.
    const QString d = fx.WriteDiary(QStringLiteral("d.brd"), QStringLiteral("D"));
    const QString e = fx.WriteDiary(QStringLiteral("e.brd"), QStringLiteral("E"));
    // a.brd is rewritten with the title A2. "A2\a" is a new entry rather than a replacement of
    // "A\a", so the stored list reaches six entries.
    const QString renamed = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A2"));
    for (const QString& path : {d, e, renamed}) {
        QVERIFY(panel->LoadDiary(path));
        panel->StartDiary();
    }
    // Six entries are cut to five by dropping the oldest ("A\a"). B stays stored but is hidden, so
    // four rows show.
    QCOMPARE(fx.StoredRecent(), (QStringList{"A2\\" + a, "E\\" + e, "D\\" + d, "B\\" + b, "C\\" + c}));
    QCOMPARE(rows(), (QStringList{"A2=" + a, "E=" + e, "D=" + d, "C=" + c}));
}

void ControlPanelTest::openFromListTakesFirstRowWhenNoneSelected() {
    ShellFixture fx;
    const QString a = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    const QString b = fx.WriteDiary(QStringLiteral("b.brd"), QStringLiteral("B"));
    fx.settings.TopRecentList("A\\" + a);
    fx.settings.TopRecentList("B\\" + b);
    auto panel = fx.MakeControlPanel();
    // With no current item, Next in open-from-list mode falls back to row 0. Row 0 is B, the most
    // recently topped entry.
    panel->ListView1->clearSelection();
    panel->ListView1->setCurrentItem(nullptr);
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(fx.opened[0].path, b);

    // Clicking a row chooses to open from the list, whatever was chosen.
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QTest::mouseClick(panel->Rad1, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(panel->Rad1->Checked() && !panel->Rad4->Checked());
    // Clicking the centre of row 1 on the viewport selects that row and switches the options to
    // Rad4, even though Rad1 was checked.
    QTest::mouseClick(panel->ListView1->viewport(), Qt::LeftButton, {},
                      panel->ListView1->visualItemRect(panel->ListView1->item(1)).center());
    QVERIFY(panel->Rad4->Checked() && !panel->Rad1->Checked());
    QCOMPARE(panel->ListView1->currentRow(), 1);

    // A chosen row opens its diary.
    panel->ListView1->setCurrentRow(1);
    QCOMPARE(panel->ListView1->item(1)->text(), QStringLiteral("A"));
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(fx.opened.size(), size_t(2));
    QCOMPARE(fx.opened[1].path, a);
}

void ControlPanelTest::lastDiaryIsLoadedAtStart() {
    ShellFixture fx;
    const QString a = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    fx.settings.WriteLastDiary(a);
    {
        auto panel = fx.MakeControlPanel();
        // The last diary named in the settings is loaded while the panel is built. WriteDiary's
        // file holds three records here.
        QCOMPARE(panel->Table1.RecordCount(), 3);
        QCOMPARE(panel->FCurrentFile, a);
    }
    // A damaged last diary shows the load message at every start.
    QFile file(a);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a diary");
    file.close();
    // The damaged file gives the load message on each of two starts: the failure is not
    // remembered. The table stays closed.
    for (int start = 0; start < 2; ++start) {
        fx.dialogs.Clear();
        auto panel = fx.MakeControlPanel();
        QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage)});
        QVERIFY(!panel->Table1.IsOpen());
    }
    // A missing one loads nothing.
    QFile::remove(a);
    fx.dialogs.Clear();
    auto panel = fx.MakeControlPanel();
    QVERIFY(fx.dialogs.infos.empty());
    QCOMPARE(panel->Table1.RecordCount(), 0);
}

// Three kinds of damage, each applied before the panel is built: no store at all, FirstRun stored
// as text, and Path stored as an integer.
void ControlPanelTest::fatalSettings_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("no store") << "remove";
    QTest::newRow("FirstRun as text") << "firstrun-text";
    QTest::newRow("Path as integer") << "path-integer";
}

void ControlPanelTest::fatalSettings() {
    QFETCH(QString, damage);
    ShellFixture fx;
    if (damage == QLatin1String("remove")) {
        QFile::remove(fx.store.FilePath());
    } else if (damage == QLatin1String("firstrun-text")) {
        fx.store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Text(QStringLiteral("1")));
    } else {
        fx.store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Integer(1));
    }
    fx.settings.WriteLastDiary(fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A")));
    auto panel = fx.MakeControlPanel();
    // Each kind of damage ends start-up with the same fatal message and Terminated() set.
    QVERIFY(panel->Terminated());
    QCOMPARE(fx.dialogs.InfoTexts(),
             QStringList{QStringLiteral(
                 "Fatal error. Registry data corrupt or not present. \r\nThis application will now terminate.")});
    // Nothing further of the start-up ran.
    QVERIFY(!panel->Table1.IsOpen());
    // In the "remove" case the store file is still absent afterwards: start-up did not recreate it
    // before stopping.
    QVERIFY(!QFile::exists(fx.store.FilePath()) || damage != QLatin1String("remove"));
}

void ControlPanelTest::recentValueOfWrongTypeIsReported() {
    ShellFixture fx;
    // A recent-list value with the wrong type is reported through the error channel
    // (dialogs.errors, not infos). Start-up still opens the table.
    fx.store.SetValue(kRecentKey, QStringLiteral("1"), StoreValue::Integer(5));
    auto panel = fx.MakeControlPanel();
    QVERIFY(!panel->Terminated());
    QCOMPARE(fx.dialogs.errors, QStringList{QStringLiteral("Invalid data type for '1'")});
    // Start-up goes on.
    QVERIFY(panel->Table1.IsOpen());
}

void ControlPanelTest::commandLineDiaryOpensOnce() {
    ShellFixture fx;
    const QString a = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    auto panel = fx.MakeControlPanel(a);
    QVERIFY(fx.opened.empty());  // not before the first paint
    // The command-line diary opens only after the panel is shown, so QTRY waits for it.
    panel->show();
    QTRY_COMPARE(fx.opened.size(), size_t(1));
    QTRY_VERIFY(panel->isVisible());
    // Repainting and hiding and showing again must not open the diary a second time. The 50 ms
    // wait lets any queued opening run before counting.
    panel->repaint();
    panel->hide();
    panel->show();
    QTest::qWait(50);
    QCOMPARE(fx.opened.size(), size_t(1));
    QVERIFY(panel->CommandLineHandled);
    // Opening from the command line also tops the recent list.
    QCOMPARE(fx.StoredRecent(), QStringList{"A\\" + a});
}

// Started with a diary, the program shows the workspace first: the control
// panel appears only once the workspace closes, or when the diary does not
// open.
void ControlPanelTest::commandLineDiaryOpensStraightIntoTheWorkspace() {
    ShellFixture fx;
    const QString a = fx.WriteDiary(QStringLiteral("a.brd"), QStringLiteral("A"));
    auto panel = fx.MakeControlPanel(a);
    bool panelShownFirst = false;
    // WorkspaceOpening fires as a workspace (TForm2) is about to open. The lambda records whether
    // the panel was already visible at that moment.
    QObject::connect(panel.get(), &TForm1::WorkspaceOpening, panel.get(),
                     [&](TForm2*) { panelShownFirst = panelShownFirst || panel->isVisible(); });
    QVERIFY(!panel->isVisible());
    // Start() is called directly rather than show(). The panel must stay hidden while the diary is
    // opened.
    panel->Start();
    QVERIFY(!panel->isVisible());
    QTRY_COMPARE(fx.opened.size(), size_t(1));
    QVERIFY(!panelShownFirst);
    QCOMPARE(fx.opened[0].path, a);
    // The panel appears once the workspace has finished with it.
    QTRY_VERIFY(panel->isVisible());
    // Whatever was queued has run: no second opening follows.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(fx.opened.size(), size_t(1));

    // A diary that does not open leaves the panel to show its message.
    const QString missing = fx.Path(QStringLiteral("damaged.brd"));
    QFile file(missing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a diary");
    file.close();
    // A file that fails to load makes the panel show itself with the load message. The opened
    // count stays at one from the first part.
    auto second = fx.MakeControlPanel(missing);
    second->Start();
    QTRY_VERIFY(second->isVisible());
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage)});
    QCOMPARE(fx.opened.size(), size_t(1));
}

void ControlPanelTest::damagedCommandLineDiaryShowsOneMessage() {
    ShellFixture fx;
    const QString bad = fx.Path(QStringLiteral("bad.brd"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length 11 is passed explicitly because the text contains zero bytes. Without it the
    // write would stop at the first of them.
    file.write("\x96\x19\x00\x00garbage", 11);
    file.close();
    auto panel = fx.MakeControlPanel(bad);
    panel->show();
    // The message is waited for once; the repaint and the 50 ms wait then show that no second
    // message follows.
    QTRY_COMPARE(fx.dialogs.infos.size(), size_t(1));
    panel->repaint();
    QTest::qWait(50);
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage)});
    QVERIFY(fx.opened.empty());
    QVERIFY(panel->isVisible());
    // The command-line path becomes the stored last diary even though it failed to load.
    QCOMPARE(fx.settings.ReadLastDiary(), bad);
}

void ControlPanelTest::namedPipeIsRefused() {
    ShellFixture fx;
    const QString pipe = fx.Path(QStringLiteral("pipe.brd"));
    // mkfifo makes a named pipe with owner-only permissions 0600. A plain read on it would block
    // until a writer appears.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A read that waits on the pipe ends the test instead of hanging it.
    alarm(20);
    // As the last diary at start-up, named on the command line and typed on
    // the Load page: each time the load message, nothing opened.
    fx.settings.WriteLastDiary(pipe);
    auto panel = fx.MakeControlPanel(pipe);
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage)});
    panel->show();
    // The first message came from the last diary while the panel was built, the second from the
    // command line after show().
    QTRY_COMPARE(fx.dialogs.infos.size(), size_t(2));
    // Checking Rad2 and pressing Next reaches the Load page, where typing the pipe and pressing
    // Button13 gives the third message.
    panel->Rad2->SetChecked(true);
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    panel->Edit1->setText(pipe);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    alarm(0);
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList(3, QString::fromLatin1(kLoadErrorMessage)));
    QVERIFY(fx.opened.empty());
    QVERIFY(!panel->Table1.IsOpen());
}

void ControlPanelTest::missingPathMeansTheDataFolder() {
    // Two stores: one with no Path value at all, one with an empty Path text. Both must lead to
    // UserDataFolder.
    for (const bool empty : {false, true}) {
        ShellFixture fx;
        // The fixture's store is removed and rebuilt by hand, so Path is the only difference from
        // a working store.
        QFile::remove(fx.store.FilePath());
        fx.store.CreateKey(kProgramKey);
        fx.store.SetValue(kProgramKey, QStringLiteral("FirstRun"), StoreValue::Integer(1));
        if (empty) {
            fx.store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(QString()));
        }
        fx.store.CreateKey(kRecentKey);
        auto panel = fx.MakeControlPanel();
        QVERIFY(!panel->Terminated());
        QCOMPARE(panel->FAppPath, UserDataFolder());
        // Guards against a data folder that resolves to nothing or to the file-system root.
        QVERIFY(!UserDataFolder().isEmpty() && UserDataFolder() != QLatin1String("/"));
    }
}

void ControlPanelTest::longRecentRowsAreElided() {
    ShellFixture fx;
    // A 70-character title is wider than the list, so its row must be shortened rather than
    // widened.
    const QString path = fx.WriteDiary(QStringLiteral("long.brd"), QString(70, u'W'));
    fx.settings.TopRecentList(QString(70, u'W') + u'\\' + path);
    auto panel = fx.MakeControlPanel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QListWidget* list = panel->ListView1;
    QCOMPARE(list->count(), 1);
    // QTRY waits until the list has laid the row out with a real width.
    QTRY_VERIFY(list->visualItemRect(list->item(0)).width() > 0);
    // The row fits the list, so its text is drawn with an ellipsis.
    QVERIFY(list->visualItemRect(list->item(0)).right() < list->viewport()->width());
    // No horizontal scrolling is possible. The text is elided on the right instead.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->textElideMode(), Qt::ElideRight);
}

void ControlPanelTest::sameTitlesAreToldApart() {
    ShellFixture fx;
    QVERIFY(QDir().mkpath(fx.Path(QStringLiteral("home"))) && QDir().mkpath(fx.Path(QStringLiteral("work"))));
    const QString home = fx.WriteDiary(QStringLiteral("home/trip.brd"), QStringLiteral("Trip"));
    const QString work = fx.WriteDiary(QStringLiteral("work/trip.brd"), QStringLiteral("Trip"));
    // Added in this order, home's entry ends up on top: row 0 is home and row 1 is work.
    fx.settings.TopRecentList(QStringLiteral("Trip\\") + work);
    fx.settings.TopRecentList(QStringLiteral("Trip\\") + home);
    auto panel = fx.MakeControlPanel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QListWidget* list = panel->ListView1;
    QCOMPARE(list->count(), 2);
    // No row is current, so the selection highlight cannot by itself make the rows' pixels differ.
    list->setCurrentRow(-1);
    QTRY_VERIFY(list->visualItemRect(list->item(1)).height() > 0);
    // Grabs a row's drawn pixels, so rows with equal text can be told apart by what is painted.
    const auto rowPixels = [list](int row) {
        return list->viewport()->grab(list->visualItemRect(list->item(row))).toImage();
    };
    // The same title in two folders: each row shows its folder, so the two
    // look different, and the tooltip gives the whole path.
    QCOMPARE(list->item(0)->text(), list->item(1)->text());
    QVERIFY(rowPixels(0) != rowPixels(1));
    QCOMPARE(list->item(0)->toolTip(), home);
    QCOMPARE(list->item(1)->toolTip(), work);

    // A copy saved beside its diary shares the folder too: the two rows
    // show their file names instead.
    const QString copy = fx.WriteDiary(QStringLiteral("home/trip (copy).brd"), QStringLiteral("Trip"));
    // The copy shares home's folder and title, so only the file name can separate them. It goes on
    // top: copy, home, work.
    fx.settings.TopRecentList(QStringLiteral("Trip\\") + copy);
    panel->PopulateRecent();
    QCOMPARE(list->count(), 3);
    list->setCurrentRow(-1);
    QTRY_VERIFY(list->visualItemRect(list->item(2)).height() > 0);
    QCOMPARE(list->item(0)->toolTip(), copy);
    QCOMPARE(list->item(1)->toolTip(), home);
    QVERIFY(rowPixels(0) != rowPixels(1));
    QVERIFY(rowPixels(1) != rowPixels(2));
    // All three rows must look different from one another.
    QVERIFY(rowPixels(0) != rowPixels(2));
}

}  // namespace dovrel

// QTEST_MAIN builds the application object these widget tests need and runs every private slot.
QTEST_MAIN(dovrel::ControlPanelTest)
#include "control_panel_test.moc"
