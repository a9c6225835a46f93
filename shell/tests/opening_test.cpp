// Opening a diary through the password gate, creating a new diary, the
// workspace's first page, and the message dialog and About window.
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QSysInfo>
#include <QTest>
#include <QTextEdit>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "platform/diary_lock.h"
#include "shell/about_window.h"
#include "shell/link_label.h"
#include "shell/message_dialog.h"
#include "shell/new_diary_dialog.h"
#include "shell/password_prompt.h"
#include "shell/tests/shell_fixture.h"

namespace dovrel {

using testing::ShellFixture;
using testing::WhenModal;

// Qt Test runs these private slots in the order they are declared, each with its own ShellFixture,
// and feeds every _data slot's rows to the test slot of the same name, which then runs once per
// row.
class OpeningTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void diaryWithoutPasswordOpensAtOnce();
    void passwordGate_data();
    void passwordGate();
    void closedPromptKeepsItsText();
    void promptTakesTenCapitals();
    void failedLoadLeavesTheTableClosed();
    void workspaceSavesTitleAndNotes();
    void calendarChoiceLastsBetweenRuns();
    void newDiaryWithPresets();
    void newDiaryTitleChecks();
    void newDiaryOverwriteQuestion();
    void newDiaryThatCannotBeWrittenIsReported();
    void messageDialogButtons_data();
    void messageDialogButtons();
    void aboutWindow();
    void escapeActsAsTheCloseBox();
    void newDiaryAfterADamagedOne();
    void boxesRefuseWhatTheDiaryCannotStore();
    void diaryOpenElsewhereIsRefused();
};

// The fixture's diary has no password, so LoadDiary then StartDiary opens the workspace with no
// prompt; the created time 2003-03-05 14:07:09 shows day first as "05/03/2003 at 14:07:09", and
// the recent entry is the title, a backslash, then the path.
void OpeningTest::diaryWithoutPasswordOpensAtOnce() {
    ShellFixture fx;
    const double when = DateTimeOf(2003, 3, 5, 14, 7, 9);
    const QString path =
        fx.WriteDiary(QStringLiteral("plain.brd"), QStringLiteral("Plain \u201Cquoted\u201D"), {}, when);
    auto panel = fx.MakeControlPanel();
    QVERIFY(panel->LoadDiary(path));
    panel->StartDiary();
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(fx.opened[0].caption, QStringLiteral("Plain \u201Cquoted\u201D"));
    QCOMPARE(fx.opened[0].createdOn, QStringLiteral("05/03/2003 at 14:07:09"));
    QCOMPARE(fx.opened[0].notes, QStringLiteral("First line\nSecond line"));
    QVERIFY(!fx.opened[0].passwordBox);
    QVERIFY(!panel->Table1.Filtered());
    QCOMPARE(fx.settings.ReadLastDiary(), path);
    QCOMPARE(fx.StoredRecent(), QStringList{QStringLiteral("Plain \u201Cquoted\u201D\\") + path});
}

// The prompt turns letters into capitals as they are typed, so "rose" matches the stored "ROSE"
// whether the OK button or Enter ends the prompt.
void OpeningTest::passwordGate_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enterKey");
    QTest::addColumn<bool>("opens");
    QTest::newRow("right, typed small") << "rose" << false << true;
    QTest::newRow("right, Enter key") << "rose" << true << true;
    QTest::newRow("wrong") << "nope" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

// The hook is set before StartDiary because the prompt runs modally inside that call and would
// block the test; it types, records what the box shows, then ends the prompt by Enter or by
// Button1.
void OpeningTest::passwordGate() {
    QFETCH(QString, typed);
    QFETCH(bool, enterKey);
    QFETCH(bool, opens);
    ShellFixture fx;
    const QString path = fx.WriteDiary(QStringLiteral("locked.brd"), QStringLiteral("Locked"), QStringLiteral("ROSE"));
    auto panel = fx.MakeControlPanel();
    QVERIFY(panel->LoadDiary(path));
    QString shown;
    WhenModal([&](QWidget* modal) {
        auto* prompt = qobject_cast<TForm5*>(modal);
        QVERIFY(prompt);
        QTest::keyClicks(prompt->Edit1, typed);
        shown = prompt->Edit1->text();
        if (enterKey) {
            QTest::keyClick(prompt->Edit1, Qt::Key_Return);
        } else {
            QTest::mouseClick(prompt->Button1, Qt::LeftButton);
        }
    });
    panel->StartDiary();
    QCOMPARE(shown, typed.toUpper());
    // Whatever the outcome, the prompt's box is emptied after a submitted password.
    QCOMPARE(panel->PasswordPrompt()->Edit1->text(), QString());
    if (opens) {
        QCOMPARE(fx.opened.size(), size_t(1));
        QVERIFY(fx.opened[0].passwordBox);
        QVERIFY(fx.dialogs.infos.empty());
        QCOMPARE(panel->FPassword, QStringLiteral("ROSE"));
    } else {
        // On a refusal the diary stays loaded with its three records, but nothing opens and the
        // recent list stays empty.
        QVERIFY(fx.opened.empty());
        QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QStringLiteral("Password incorrect.")});
        // The diary stays in the table; nothing was recorded as recent.
        QCOMPARE(panel->Table1.RecordCount(), 3);
        QVERIFY(fx.StoredRecent().isEmpty());
    }
}

// Closing the prompt is not a wrong password: no message, nothing opened, and the typed "ke" stays
// in the box as "KE".
void OpeningTest::closedPromptKeepsItsText() {
    ShellFixture fx;
    const QString path = fx.WriteDiary(QStringLiteral("locked.brd"), QStringLiteral("Locked"), QStringLiteral("KEY"));
    auto panel = fx.MakeControlPanel();
    QVERIFY(panel->LoadDiary(path));
    WhenModal([](QWidget* modal) {
        auto* prompt = qobject_cast<TForm5*>(modal);
        QTest::keyClicks(prompt->Edit1, QStringLiteral("ke"));
        prompt->close();
    });
    panel->StartDiary();
    QVERIFY(fx.dialogs.infos.empty());
    QVERIFY(fx.opened.empty());
    QCOMPARE(panel->PasswordPrompt()->Edit1->text(), QStringLiteral("KE"));

    // The next prompt still shows the kept text, and can go on from it.
    QString shown;
    WhenModal([&](QWidget* modal) {
        auto* prompt = qobject_cast<TForm5*>(modal);
        shown = prompt->Edit1->text();
        // end(false) moves the cursor to the end without selecting, so the typed "y" is added to
        // the kept "KE" to make "KEY" rather than replacing it.
        prompt->Edit1->end(false);
        QTest::keyClicks(prompt->Edit1, QStringLiteral("y"));
        QTest::mouseClick(prompt->Button1, Qt::LeftButton);
    });
    panel->StartDiary();
    QCOMPARE(shown, QStringLiteral("KE"));
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList());
    QCOMPARE(panel->FPassword, QStringLiteral("KEY"));
    QCOMPARE(fx.opened.size(), size_t(1));
}

// Twelve letters are typed but only the first ten are kept, each as a capital; the box hides them
// with U+2022 bullets.
void OpeningTest::promptTakesTenCapitals() {
    TForm5 prompt;
    QTest::keyClicks(prompt.Edit1, QStringLiteral("abcdefghijkl"));
    QCOMPARE(prompt.Edit1->text(), QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(prompt.Edit1->echoMode(), QLineEdit::Password);
    QCOMPARE(prompt.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, prompt.Edit1), 0x2022);
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Password"));
}

// The eight bytes "nonsense" are not a diary, so LoadDiary fails and leaves the table closed, yet
// the last-diary setting and FCurrentFile still name the bad file.
void OpeningTest::failedLoadLeavesTheTableClosed() {
    ShellFixture fx;
    const QString bad = fx.Path(QStringLiteral("bad.brd"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("nonsense");
    file.close();
    auto panel = fx.MakeControlPanel();
    QVERIFY(!panel->LoadDiary(bad));
    QVERIFY(!panel->Table1.IsOpen());
    QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kLoadErrorMessage)});
    QCOMPARE(fx.settings.ReadLastDiary(), bad);
    QCOMPARE(panel->FCurrentFile, bad);
}

void OpeningTest::workspaceSavesTitleAndNotes() {
    ShellFixture fx;
    const QString path = fx.WriteDiary(QStringLiteral("notes.brd"), QStringLiteral("Old"));
    auto panel = fx.MakeControlPanel();
    QVERIFY(panel->LoadDiary(path));
    // Dropping every other slot on WorkspaceOpening leaves this one as the only handler of the
    // window.
    QObject::disconnect(panel.get(), &TForm1::WorkspaceOpening, nullptr, nullptr);
    connect(panel.get(), &TForm1::WorkspaceOpening, panel.get(), [&](TForm2* workspace) {
        // The zero-delay timer runs once the workspace's modal loop is turning, so the edits
        // happen on the shown window, which must then be closed for StartDiary to return.
        QTimer::singleShot(0, workspace, [&, workspace] {
            QCOMPARE(testing::Child<QStackedWidget>(workspace, "PageControl1")->currentIndex(), int(TForm2::kMainPage));
            QCOMPARE(workspace->FCurrentKey, -1);
            testing::Child<QLineEdit>(workspace, "Edit3")->setText(QStringLiteral("New title"));
            testing::Child<QTextEdit>(workspace, "RichEdit2")->setPlainText(QStringLiteral("One\nTwo"));
            QTest::mouseClick(testing::Child<TbrButtonV2>(workspace, "Button2"), Qt::LeftButton);
            QCOMPARE(workspace->windowTitle(), QStringLiteral("New title"));
            workspace->close();
        });
    });
    panel->StartDiary();
    QVERIFY(fx.dialogs.errors.isEmpty());

    DiaryTable reread;
    reread.ReadFromFile(PathBytes(path));
    // The record with Type 0 holds the diary's title and description; the newline typed in the box
    // is stored as "\r\n", and no change is left pending.
    reread.SetFilter("Type = 0");
    reread.SetFiltered(true);
    QCOMPARE(reread.ReadText("Title"), std::string("New title"));
    QCOMPARE(reread.ReadText("Description"), std::string("One\r\nTwo"));
    QCOMPARE(reread.PendingChangeCount(), 0);
    // The recent list names the diary by the title it was opened with.
    QCOMPARE(fx.StoredRecent(), QStringList{QStringLiteral("Old\\") + path});
}

// Three runs with fresh panels share fx.store: hidden at first, pressing Calendar stores 1, the
// second run starts shown and turns it off, so the third starts hidden again.
void OpeningTest::calendarChoiceLastsBetweenRuns() {
    ShellFixture fx;
    const QString path = fx.WriteDiary(QStringLiteral("days.brd"), QStringLiteral("Days"));
    // Each run notes whether the workspace showed its calendar, then presses
    // its "Calendar" button.
    bool shown = false;
    auto run = [&] {
        auto panel = fx.MakeControlPanel();
        QVERIFY(panel->LoadDiary(path));
        QObject::disconnect(panel.get(), &TForm1::WorkspaceOpening, nullptr, nullptr);
        connect(panel.get(), &TForm1::WorkspaceOpening, panel.get(), [&](TForm2* workspace) {
            QTimer::singleShot(0, workspace, [&, workspace] {
                shown = testing::Child<QWidget>(workspace, "EntryCalendar")->isVisible();
                testing::Child<QAction>(workspace, "ShowCalendar")->trigger();
                workspace->close();
            });
        });
        panel->StartDiary();
    };
    run();
    QVERIFY(!shown);
    const auto stored = fx.store.Value(kProgramKey, QStringLiteral("Calendar"));
    QVERIFY(stored);
    QCOMPARE(stored->integer, 1);
    run();
    QVERIFY(shown);
    run();
    QVERIFY(!shown);
    QVERIFY(fx.dialogs.errors.isEmpty());
}

// Rad1 checked with Rad4 cleared makes Button8 open the new-diary dialog; accepting its defaults
// writes MyDiary.brd under the data folder's Diaries folder and opens it.
void OpeningTest::newDiaryWithPresets() {
    ShellFixture fx;
    auto panel = fx.MakeControlPanel();
    panel->Rad1->SetChecked(true);
    panel->Rad4->SetChecked(false);
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TForm9*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create new diary"));
        QCOMPARE(dialog->Edit1->text(), QStringLiteral("MyDiary"));
        QCOMPARE(dialog->Edit1->maxLength(), 80);
        QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    });
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    const QString path = fx.dataFolder + QStringLiteral("/Diaries/MyDiary.brd");
    QVERIFY(QFile::exists(path));
    QCOMPARE(fx.opened.size(), size_t(1));
    QCOMPARE(fx.opened[0].caption, QStringLiteral("MyDiary"));
    QCOMPARE(fx.opened[0].path, path);
    QCOMPARE(panel->FNewDescription, QStringLiteral("What is your name?\r\n\r\nWhat is the purpose of this diary?"));

    DiaryTable reread;
    reread.ReadFromFile(PathBytes(path));
    // A new diary holds three records, Types 0, -1 and -2 with Keys 1, 2 and 3; none has a value
    // in eKey or Data.
    QCOMPARE(reread.RecordCount(), 3);
    struct Expected {
        const char* filter;
        int key;
        const char* title;
    };
    for (const Expected e :
         {Expected{"Type = 0", 1, "MyDiary"}, Expected{"Type = -1", 2, ""}, Expected{"Type = -2", 3, "100"}}) {
        reread.SetFilter(e.filter);
        reread.SetFiltered(true);
        QCOMPARE(reread.ReadInt("Key"), e.key);
        QCOMPARE(reread.ReadText("Title"), std::string(e.title));
        QVERIFY(reread.IsNull("eKey"));
        QVERIFY(reread.IsNull("Data"));
    }
    // Filtering is still on from the loop, so changing the filter alone selects the Type 0 record
    // again.
    reread.SetFilter("Type = 0");
    QCOMPARE(reread.ReadText("Description"),
             std::string("What is your name?\r\n\r\nWhat is the purpose of this diary?"));
}

// Each refused title shows the same message and stays in the box for correction; the empty title
// is refused too, while a colon and a title of only spaces are accepted.
void OpeningTest::newDiaryTitleChecks() {
    ShellFixture fx;
    struct Case {
        const char* title;
        bool accepted;
    };
    for (const Case c : {Case{"My/Diary", false}, Case{"Why?", false}, Case{"a*b", false}, Case{"x|y", false},
                         Case{"Say \"hi\"", false}, Case{"<tag>", false}, Case{"back\\slash", false},
                         Case{"line\nbreak", false}, Case{"carriage\rreturn", false}, Case{"tab\there", false},
                         Case{"", false}, Case{"Notes: spring", true}, Case{"  ", true}}) {
        fx.dialogs.Clear();
        TForm9 dialog(fx.dialogs, fx.dataFolder);
        dialog.Edit1->setText(QString::fromUtf8(c.title));
        dialog.Button2Click();
        QCOMPARE(dialog.result() == QDialog::Accepted, c.accepted);
        if (!c.accepted) {
            QCOMPARE(fx.dialogs.InfoTexts(),
                     QStringList{QStringLiteral(
                         "Your title cannot contain the following characters\r\n\r\n* \\ / < > ? \" |")});
            QCOMPARE(dialog.Edit1->text(), QString::fromUtf8(c.title));
        } else {
            QVERIFY(fx.dialogs.infos.empty());
            QCOMPARE(dialog.Title(), QString::fromUtf8(c.title));
        }
    }
    // After these checks a Diaries folder exists under the data folder.
    QVERIFY(QFileInfo(fx.dataFolder + QStringLiteral("/Diaries")).isDir());

    // The description box holds at most 500 characters.
    TForm9 dialog(fx.dialogs, fx.dataFolder);
    dialog.RichEdit1->clear();
    // With 498 characters in the box only two of the five inserted ones fit, which brings the
    // length to exactly 500.
    QTest::keyClicks(dialog.RichEdit1->viewport(), QString(498, u'x'));
    dialog.RichEdit1->setFocus();
    QTextCursor cursor = dialog.RichEdit1->textCursor();
    cursor.movePosition(QTextCursor::End);
    dialog.RichEdit1->setTextCursor(cursor);
    dialog.RichEdit1->insertPlainText(QStringLiteral("12345"));
    QCOMPARE(dialog.RichEdit1->toPlainText().size(), 500);
}

// The queued answers No, Cancel and Yes are used in that order by the three presses of Button2;
// only Yes lets the dialog close and the old file be replaced by a fresh three-record diary.
void OpeningTest::newDiaryOverwriteQuestion() {
    ShellFixture fx;
    QDir(fx.dataFolder).mkpath(QStringLiteral("Diaries"));
    const QString path = fx.dataFolder + QStringLiteral("/Diaries/Taken.brd");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    auto panel = fx.MakeControlPanel();
    panel->Rad1->SetChecked(true);
    panel->Rad4->SetChecked(false);

    // "No" and the close box leave the dialog open; "Yes" goes on.
    fx.dialogs.QueueInfoAnswer(mrNo);
    fx.dialogs.QueueInfoAnswer(mrCancel);
    fx.dialogs.QueueInfoAnswer(mrYes);
    QList<bool> openAfterAnswer;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm9*>(modal);
        dialog->Edit1->setText(QStringLiteral("Taken"));
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(dialog->Button2, Qt::LeftButton);
            openAfterAnswer.append(dialog->result() != QDialog::Accepted);
        }
    });
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(openAfterAnswer, (QList<bool>{true, true, false}));
    QCOMPARE(fx.dialogs.infos.size(), size_t(3));
    QCOMPARE(fx.dialogs.infos[0].text,
             QStringLiteral("A diary by this name already exists. \r\nDo you wish to overwrite?"));
    QCOMPARE(fx.dialogs.infos[0].buttons, int(ibYesNo));
    QCOMPARE(fx.opened.size(), size_t(1));
    DiaryTable reread;
    reread.ReadFromFile(PathBytes(path));
    QCOMPARE(reread.RecordCount(), 3);
}

// The Path setting points the data folder below a missing "gone" folder, so the new diary cannot
// be created; one "Cannot create file" error is shown, nothing opens, and the panel is either
// hidden or not terminated.
void OpeningTest::newDiaryThatCannotBeWrittenIsReported() {
    ShellFixture fx;
    // The data folder's parent is missing, so "Diaries" cannot be made.
    fx.store.SetValue(kProgramKey, QStringLiteral("Path"), StoreValue::Text(fx.Path(QStringLiteral("gone/data"))));
    auto panel = fx.MakeControlPanel();
    panel->Rad1->SetChecked(true);
    panel->Rad4->SetChecked(false);
    WhenModal([](QWidget* modal) { QTest::mouseClick(qobject_cast<TForm9*>(modal)->Button2, Qt::LeftButton); });
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    QCOMPARE(fx.dialogs.errors.size(), 1);
    QVERIFY(fx.dialogs.errors[0].startsWith(QStringLiteral("Cannot create file ")));
    QVERIFY(fx.opened.empty());
    QVERIFY(panel->isHidden() || !panel->Terminated());
}

// A press is a comma-separated list of steps: "close" closes the dialog, a key name sends that
// key, and any other word is the object name of a button to click.
void OpeningTest::messageDialogButtons_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << int(ibOk) << "ok" << int(mrOk);
    QTest::newRow("Yes") << int(ibYesNo) << "yes" << int(mrYes);
    QTest::newRow("No") << int(ibYesNo) << "no" << int(mrNo);
    QTest::newRow("close box") << int(ibYesNo) << "close" << int(mrCancel);
    QTest::newRow("all three") << int(ibYesNo | ibOk) << "ok" << int(mrOk);
    // The keyboard: Enter answers with the default button, Tab moves on,
    // Space presses the button that has the focus, Escape is the close box.
    QTest::newRow("Enter, OK") << int(ibOk) << "enter" << int(mrOk);
    QTest::newRow("Enter, Yes") << int(ibYesNo) << "enter" << int(mrYes);
    // Tab moves the focus from the default Yes to No, and Space presses No.
    QTest::newRow("Tab, Space") << int(ibYesNo) << "tab,space" << int(mrNo);
    QTest::newRow("Escape") << int(ibYesNo) << "escape" << int(mrCancel);
    // With no buttons Enter does nothing and the following Escape answers with mrCancel, as the
    // close box does.
    QTest::newRow("no buttons, Enter then Escape") << 0 << "enter,escape" << int(mrCancel);
    QTest::newRow("no buttons, close box") << 0 << "close" << int(mrCancel);
}

void OpeningTest::messageDialogButtons() {
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);
    QStringList visible;
    QString text;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TForm8*>(modal);
        QVERIFY(dialog);
        // Captions are gathered in Yes, No, OK order from the buttons that are not hidden, to
        // match the list built from the flags below.
        for (TbrButtonV2* button : {dialog->yes, dialog->no, dialog->ok}) {
            if (!button->isHidden()) {
                visible.append(button->Caption());
            }
        }
        text = dialog->RichEdit1->toPlainText();
        const QMap<QString, Qt::Key> keys = {
            {"enter", Qt::Key_Return}, {"escape", Qt::Key_Escape}, {"tab", Qt::Key_Tab}, {"space", Qt::Key_Space}};
        for (const QString& step : press.split(u',')) {
            // The focus is looked up again at each step because Tab moves it; with no focused
            // widget the key goes to the dialog.
            QWidget* focused = QApplication::focusWidget();
            if (step == QLatin1String("close")) {
                dialog->close();
            } else if (keys.contains(step)) {
                QTest::keyClick(focused ? focused : dialog, keys[step]);
            } else {
                QTest::mouseClick(dialog->findChild<TbrButtonV2*>(step), Qt::LeftButton);
            }
        }
    });
    QCOMPARE(RunInfoDialog(nullptr, QStringLiteral("First part\r\nSecond part"), buttons), result);
    QStringList expected;
    if (buttons & ibYesNo) {
        expected << "Yes"
                 << "No";
    }
    if (buttons & ibOk) {
        expected << "OK";
    }
    QCOMPARE(visible, expected);
    // The dialog's text box turns each "\r\n" into a plain newline.
    QCOMPARE(text, QStringLiteral("First part\nSecond part"));
}

// Clicking Label4 opens the About window; its Label9 asks fx.dialogs to open kProductPage, and
// Button1 closes the window, leaving no modal widget.
void OpeningTest::aboutWindow() {
    ShellFixture fx;
    auto panel = fx.MakeControlPanel();
    QString caption;
    WhenModal([&](QWidget* modal) {
        auto* about = qobject_cast<TForm6*>(modal);
        QVERIFY(about);
        caption = about->windowTitle();
        QTest::mouseClick(about->Label9, Qt::LeftButton);
        QTest::mouseClick(about->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(panel->Label4, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("About Dovrel"));
    QCOMPARE(fx.dialogs.opened.size(), size_t(1));
    QCOMPARE(fx.dialogs.opened[0], QUrl(QString::fromLatin1(kProductPage)));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Each of the four dialogs is shown twice, once ended by Escape on the focused widget and once by
// close(); both runs must return the same result and leave the dialog hidden.
void OpeningTest::escapeActsAsTheCloseBox() {
    ShellFixture fx;
    const std::vector<std::function<std::unique_ptr<QDialog>()>> dialogs = {
        [&] { return std::make_unique<TForm9>(fx.dialogs, fx.dataFolder); },
        [] { return std::make_unique<TForm5>(); },
        [&] { return std::make_unique<TForm6>(fx.dialogs); },
        [] { return std::make_unique<TForm8>(); },
    };
    for (const auto& make : dialogs) {
        QList<int> results;
        for (const bool escape : {true, false}) {
            std::unique_ptr<QDialog> dialog = make();
            WhenModal([escape](QWidget* modal) {
                if (escape) {
                    QWidget* focused = QApplication::focusWidget();
                    QTest::keyClick(focused ? focused : modal, Qt::Key_Escape);
                } else {
                    modal->close();
                }
            });
            results.append(dialog->exec());
            QVERIFY(dialog->isHidden());
        }
        QCOMPARE(results[0], results[1]);
    }
}

void OpeningTest::newDiaryAfterADamagedOne() {
    ShellFixture fx;
    // A diary whose column names are damaged loads, then fails to open.
    const QString path = fx.WriteDiary(QStringLiteral("damaged.brd"), QStringLiteral("Damaged"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("Type");
    QVERIFY(at >= 0);
    // "Tipe" has the same length as "Type", so only the column name changes and the rest of the
    // file keeps its offsets.
    bytes.replace(at, 4, "Tipe");
    file.seek(0);
    file.write(bytes);
    file.close();

    auto panel = fx.MakeControlPanel();
    panel->Rad2->SetChecked(true);
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    panel->Edit1->setText(path);
    QTest::mouseClick(panel->Button13, Qt::LeftButton);
    // The damaged diary loads from the load page but cannot be opened, and reports the missing
    // column.
    QCOMPARE(fx.dialogs.errors, QStringList{QStringLiteral("Field 'Type' not found")});
    QVERIFY(fx.opened.empty());

    // Creating a diary starts from the program's own fields.
    QTest::mouseClick(panel->Button12, Qt::LeftButton);
    panel->Rad1->SetChecked(true);
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TForm9*>(modal);
        QVERIFY(dialog);
        dialog->Edit1->setText(QStringLiteral("Fresh"));
        dialog->Button2Click();
    });
    QTest::mouseClick(panel->Button8, Qt::LeftButton);
    // The error count stays at one: the new diary "Fresh" is built with the program's own columns,
    // not the damaged file's, and it opens.
    QCOMPARE(fx.dialogs.errors.size(), 1);
    QCOMPARE(fx.opened.size(), std::size_t(1));
    QCOMPARE(fx.opened[0].caption, QStringLiteral("Fresh"));
}

void OpeningTest::boxesRefuseWhatTheDiaryCannotStore() {
    ShellFixture fx;
    TForm9 dialog(fx.dialogs, fx.dataFolder);
    dialog.Edit1->clear();
    // Characters the diary's code page cannot hold are dropped as they are typed: "ł" vanishes
    // from the title, and "Ω" from the description, which then shows kCodePageRefusal as its
    // tooltip.
    testing::TypeText(dialog.Edit1, QStringLiteral("Dziennik ł"));
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("Dziennik "));
    dialog.RichEdit1->clear();
    dialog.RichEdit1->insertPlainText(QStringLiteral("Ωmega ok"));
    QCOMPARE(dialog.RichEdit1->toPlainText(), QStringLiteral("mega ok"));
    QCOMPARE(dialog.RichEdit1->toolTip(), QString::fromLatin1(kCodePageRefusal));

    // Passwords that differ only in such characters can no longer be typed.
    TForm5 prompt;
    testing::TypeText(prompt.Edit1, QStringLiteral("łódź"));
    // In "łódź" the "ł" and "ź" are dropped and the others become capitals, leaving "ÓD".
    QCOMPARE(prompt.Edit1->text(), QStringLiteral("ÓD"));
}

void OpeningTest::diaryOpenElsewhereIsRefused() {
    ShellFixture fx;
    const QString path = fx.WriteDiary(QStringLiteral("shared.brd"), QStringLiteral("Shared"));
    const QByteArray before = testing::FileBytes(path);
    auto panel = fx.MakeControlPanel();
    QVERIFY(panel->LoadDiary(path));
    // What a save cut off by a crash left beside the diary, and look-alikes
    // that are not this diary's.
    const QString folder = QFileInfo(path).absolutePath();
    // Only a name of the form ".<diary file>.saving-" followed by exactly six characters counts as
    // this diary's leftover; a shorter or longer suffix, or another diary's name, is kept.
    const QString leftover = folder + QStringLiteral("/.shared.brd.saving-a1B2c3");
    const QStringList kept{folder + QStringLiteral("/.shared.brd.saving-a1B2"),
                           folder + QStringLiteral("/.other.brd.saving-a1B2c3"),
                           folder + QStringLiteral("/.shared.brd.saving-a1B2c3x")};
    const QStringList written = QStringList(kept) << leftover;
    for (const QString& file : written) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half a save");
    }
    {
        // Another Dovrel holds the diary: this one says so and opens nothing,
        // and leaves that Dovrel's save alone.
        QLockFile other(DiaryLock::LockPathFor(path));
        // While this QLockFile holds the diary's lock, StartDiary shows kDiaryInUse with the path,
        // opens nothing and leaves the leftover alone; the lock is released when the block ends.
        QVERIFY(other.tryLock(0));
        panel->StartDiary();
        QCOMPARE(fx.opened.size(), size_t(0));
        QCOMPARE(fx.dialogs.InfoTexts(), QStringList{QString::fromLatin1(kDiaryInUse).arg(path)});
        QVERIFY(QFile::exists(leftover));
    }
    QCOMPARE(testing::FileBytes(path), before);

    // A lock left by a process that has ended is taken over, and the lock
    // goes when the workspace closes.
    {
        QFile stale(DiaryLock::LockPathFor(path));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The file is written in QLockFile's layout of process id, program name and host name,
        // naming this host, so the lock is treated as stale and taken over.
        stale.write("2147483000\ndovrel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    panel->StartDiary();
    QCOMPARE(fx.opened.size(), size_t(1));
    // The lock file is gone once the workspace closes, and taking the lock deleted the
    // six-character leftover but no look-alike, with the diary's bytes unchanged.
    QVERIFY(!QFile::exists(DiaryLock::LockPathFor(path)));
    // Taking the lock cleared the crashed save's leftover, and only that.
    QVERIFY(!QFile::exists(leftover));
    for (const QString& file : kept) QVERIFY2(QFile::exists(file), qPrintable(file));
    QCOMPARE(testing::FileBytes(path), before);
}

}  // namespace dovrel

// QTEST_MAIN supplies main, which makes the application and runs the slots; including the moc
// output is needed because Q_OBJECT is declared in this source file.
QTEST_MAIN(dovrel::OpeningTest)
#include "opening_test.moc"
