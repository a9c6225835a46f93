// Spell checking on the Text page: the marks and what they leave alone, the
// context menu's suggestions, the personal word list and "Ignore", the
// choice kept per diary, and a system without dictionaries.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "platform/program_settings.h"
#include "richtext/rtf.h"
#include "spelling/dictionaries.h"
#include "store/diary_records.h"
#include "workspace/spell_highlighter.h"
#include "workspace/spell_words.h"
#include "workspace/spelling_service.h"
#include "workspace/tests/workspace_fixture.h"
#include "workspace/text_page.h"

namespace dovrel {

using testing::FileBytes;
using testing::FindRecord;
using testing::ReadRecords;
using testing::Record;
using testing::WorkspaceFixture;

namespace {

constexpr qint32 kEntryKey = 4;
constexpr qint32 kTextKey = 5;
const QString kSystemDictionaries = QStringLiteral("/usr/share/hunspell");
const QStringList kPlainMenu = {"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"};

std::vector<Record> DiaryWithText(const std::string& body) {
    std::vector<Record> records = testing::NewDiary();
    const double date = DateTimeOf(2024, 6, 1, 9, 30);
    records.push_back({kEntryKey, 1, rkEntry, date, "Holiday"});
    records.push_back({kTextKey, 1, rkText, date, "Notes", {}, body});
    return records;
}

// A diary with one text shown on the Text page, checked with the test
// dictionary (xx_LATIN, in ISO 8859-1) and the installed ones, a personal
// word list and a choices file of its own.
struct SpellFixture : WorkspaceFixture {
    explicit SpellFixture(const std::string& body, QStringList folders = {}) : WorkspaceFixture(DiaryWithText(body)) {
        if (folders.isEmpty()) folders = {QStringLiteral(DOVREL_SPELLING_DATA), kSystemDictionaries};
        for (const QString& folder : folders) folders_.push_back(folder.toStdString());
        Restart();
    }

    QString WordsPath() const { return dir.filePath(QStringLiteral("config/words.dic")); }
    QString ChoicesPath() const { return dir.filePath(QStringLiteral("config/spelling.json")); }
    QString SettingsPath() const { return dir.filePath(QStringLiteral("config/settings.json")); }

    // As after the program was started again: spelling state read anew.
    void Restart() {
        window.reset();
        service = std::make_unique<SpellingService>(folders_, WordsPath(), ChoicesPath());
        host.spelling = service.get();
        Open();
        // Wide enough for the whole text toolbar.
        window->resize(1100, 600);
        Tree()->expandAll();
        Click(Node(kTextKey));
        WaitChecked();
    }
    static bool Installed(const char* code) {
        for (const auto& dictionary : spelling::FindDictionaries({kSystemDictionaries.toStdString()})) {
            if (dictionary.code == code) return true;
        }
        return false;
    }

    TextPage* Text() const { return Get<TextPage>("TextPage"); }
    QTextEdit* Editor() const { return testing::Child<QTextEdit>(Text(), "Editor"); }
    QTextDocument* Document() const { return Editor()->document(); }
    SpellHighlighter* Highlighter() const { return testing::Child<SpellHighlighter>(Text(), "SpellHighlighter"); }
    QAction* Toggle() const { return testing::Child<QAction>(Text(), "SpellCheck"); }
    QComboBox* Language() const { return testing::Child<QComboBox>(Text(), "SpellLanguage"); }
    QMenu* Menu() const { return testing::Child<QMenu>(Text(), "PopupMenu1"); }

    void WaitChecked() const { QTRY_VERIFY(!Highlighter()->Busy()); }

    // The marked words in the document's order.
    QStringList Marked() const {
        QStringList words;
        for (QTextBlock block = Document()->begin(); block.isValid(); block = block.next()) {
            for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
                if (range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
                    words.append(block.text().mid(range.start, range.length));
                }
            }
        }
        return words;
    }
    int Find(const QString& word) const { return static_cast<int>(Editor()->toPlainText().indexOf(word)); }

    void ChooseLanguage(const QString& code) {
        const int index = Language()->findData(code);
        QVERIFY(index >= 0);
        Language()->setCurrentIndex(index);
        Q_EMIT Language()->activated(index);
        WaitChecked();
    }
    void ClickToggle() {
        QWidget* button = testing::Child<QToolBar>(Text(), "ToolBar2")->widgetForAction(Toggle());
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        WaitChecked();
    }

    // A right click inside the word that starts at `position`; the menu's
    // items as the user sees them ("-" for a divider).
    QStringList RightClick(int position) {
        QTextCursor cursor(Document());
        cursor.setPosition(position + 1);
        const QPoint at = Editor()->cursorRect(cursor).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Editor()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Editor()->viewport(), &event);
        return MenuItems();
    }
    QStringList MenuItems() const {
        QStringList items;
        for (QAction* action : Menu()->actions()) items.append(action->isSeparator() ? "-" : action->text());
        return items;
    }
    QAction* MenuItem(const QString& text) const {
        for (QAction* action : Menu()->actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }
    void CloseMenu() {
        Menu()->hide();
        QTRY_COMPARE(MenuItems(), kPlainMenu);
    }

    std::unique_ptr<SpellingService> service;

private:
    std::vector<std::string> folders_;
};

// The choices file as the user could read it: diary path to choice.
QHash<QString, QString> Choices(const QString& path) {
    QFile file(path);
    QHash<QString, QString> choices;
    if (!file.open(QIODevice::ReadOnly)) return choices;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) choices.insert(it.key(), it.value().toString());
    return choices;
}

}  // namespace

class SpellingPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void marksOnlyMisspeltWordsAndNeverTheDocument();
    void suggestionReplacesTheWordInOneStep();
    void addedWordsLastIgnoredOnesDoNot();
    void choiceIsKeptPerDiaryOutsideTheFile();
    void noDictionaryInstalled();
    void wordsOfAParagraph();
    void overflowMenuOffersTheLanguages();
};

// Digits, addresses and words of the language are left alone; the marks
// are not in what is saved, exported or undone.
void SpellingPageTest::marksOnlyMisspeltWordsAndNeverTheDocument() {
    if (!SpellFixture::Installed("en_US")) QSKIP("the English dictionary is not installed");
    const std::string body =
        "Teh lake was calm, dya after dya.\n"
        "See www.exampel.org, https://exampel.org/pagge or <anna@exampel.org>.\n"
        "On the 3rd dya we read A4 pagges and mp3s.\n"
        "It's the diary's end; Brellinn wrote it.";
    SpellFixture fx(body);
    QCOMPARE(fx.Language()->currentData().toString(), QStringLiteral("en_US"));
    QVERIFY(fx.Toggle()->isChecked());
    QCOMPARE(fx.Marked(), QStringList({"Teh", "dya", "dya", "dya", "pagges", "Brellinn"}));
    QVERIFY(!fx.Document()->isModified());
    QVERIFY(!fx.Document()->isUndoAvailable());

    // Saved and exported as the same text without checking would be.
    fx.Press(fx.Button("browse"));
    const std::string saved = FindRecord(ReadRecords(fx.path), kTextKey)->data;
    fx.ClickToggle();
    QCOMPARE(fx.Marked(), QStringList());
    const std::string expected = richtext::WriteRtf(*fx.Document());
    QCOMPARE(saved, expected);
    fx.ClickToggle();
    QCOMPARE(fx.Marked().size(), 6);
    const QString exported = fx.dir.filePath(QStringLiteral("export.rtf"));
    fx.host.dialogs.QueueFileName(exported);
    QTest::mouseClick(testing::Child<QToolBar>(fx.Text(), "ToolBar2")
                          ->widgetForAction(testing::Child<QAction>(fx.Text(), "SaveButton")),
                      Qt::LeftButton);
    QCOMPARE(FileBytes(exported), QByteArray::fromStdString(expected));

    // A typed word is checked at once, without waiting for idle time.
    QTextCursor end(fx.Document());
    end.movePosition(QTextCursor::End);
    fx.Editor()->setTextCursor(end);
    testing::TypeText(fx.Editor(), QStringLiteral(" Wrnog"));
    QCOMPARE(fx.Marked().last(), QStringLiteral("Wrnog"));
    // Undo takes back the typing only; the marks were never a step.
    fx.Editor()->undo();
    QCOMPARE(fx.Editor()->toPlainText(), QString::fromStdString(body));
    QVERIFY(!fx.Document()->isUndoAvailable());
}

// The menu over a marked word, with the test dictionary written in ISO
// 8859-1: text typed in Unicode is converted for it, and a character that
// code page lacks still leaves the word checked and marked.
void SpellingPageTest::suggestionReplacesTheWordInOneStep() {
    SpellFixture fx("cafe and lake");
    fx.ChooseLanguage(QStringLiteral("xx_LATIN"));
    QTextCursor cursor(fx.Document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromUtf8(" garçon cafč"));
    fx.Document()->setModified(false);
    fx.WaitChecked();
    QCOMPARE(fx.Marked(), QStringList({"cafe", "and", "cafč"}));

    QStringList items = fx.RightClick(fx.Find(QStringLiteral("cafe")));
    const qsizetype divider = items.indexOf(QStringLiteral("-"));
    QVERIFY(divider >= 1 && divider <= kMaxSuggestions);
    QVERIFY(items.mid(0, divider).contains(QString::fromUtf8("café")));
    QCOMPARE(items.mid(divider), QStringList({"-", "Add to dictionary", "Ignore", "-"}) + kPlainMenu);
    fx.MenuItem(QString::fromUtf8("café"))->trigger();
    fx.CloseMenu();
    QCOMPARE(fx.Editor()->toPlainText(), QString::fromUtf8("café and lake garçon cafč"));
    QVERIFY(fx.Document()->isModified());
    QVERIFY(!fx.Marked().contains(QString::fromUtf8("café")));
    fx.Editor()->undo();
    QCOMPARE(fx.Editor()->toPlainText(), QString::fromUtf8("cafe and lake garçon cafč"));

    // č is not in the dictionary's code page: converted for the
    // suggestions, not dropped.
    items = fx.RightClick(fx.Find(QString::fromUtf8("cafč")));
    QVERIFY(items.contains(QString::fromUtf8("café")));
    fx.CloseMenu();

    // Over a word spelt right, and over blank space: the page's own menu.
    QCOMPARE(fx.RightClick(fx.Find(QString::fromUtf8("garçon"))), kPlainMenu);
    fx.CloseMenu();
}

// "Add to dictionary" writes the personal list, which the next start reads;
// "Ignore" lasts until the program ends.
void SpellingPageTest::addedWordsLastIgnoredOnesDoNot() {
    SpellFixture fx("Brellinn met Mikkelsenn at the lake");
    fx.ChooseLanguage(QStringLiteral("xx_LATIN"));
    QCOMPARE(fx.Marked(), QStringList({"Brellinn", "met", "Mikkelsenn", "at", "the"}));

    fx.RightClick(fx.Find(QStringLiteral("Brellinn")));
    fx.MenuItem(QStringLiteral("Add to dictionary"))->trigger();
    fx.CloseMenu();
    fx.RightClick(fx.Find(QStringLiteral("Mikkelsenn")));
    fx.MenuItem(QStringLiteral("Ignore"))->trigger();
    fx.CloseMenu();
    fx.WaitChecked();
    QCOMPARE(fx.Marked(), QStringList({"met", "at", "the"}));
    QCOMPARE(FileBytes(fx.WordsPath()), QByteArray("Brellinn\n"));
    QVERIFY(!fx.Document()->isModified());

    fx.Restart();
    QCOMPARE(fx.Language()->currentData().toString(), QStringLiteral("xx_LATIN"));
    QCOMPARE(fx.Marked(), QStringList({"met", "Mikkelsenn", "at", "the"}));

    // A list that cannot be written is reported; the word stays marked.
    QFile::remove(fx.WordsPath());
    QVERIFY(QDir().mkpath(fx.WordsPath()));
    fx.Restart();
    fx.RightClick(fx.Find(QStringLiteral("Mikkelsenn")));
    fx.MenuItem(QStringLiteral("Add to dictionary"))->trigger();
    fx.CloseMenu();
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.front().contains(fx.WordsPath()));
    QVERIFY(fx.Marked().contains(QStringLiteral("Mikkelsenn")));
}

// Language and on/off are kept in the settings store under the diary's
// path; the diary file is not touched.
void SpellingPageTest::choiceIsKeptPerDiaryOutsideTheFile() {
    // Tiny English and German dictionaries of the tests' own.
    SpellFixture fx("Teh Tagebuch lake", {QStringLiteral(DOVREL_SPELLING_DATA), QStringLiteral(DOVREL_DICTIONARIES)});
    const QByteArray settings = FileBytes(fx.SettingsPath());
    const QByteArray diary = FileBytes(fx.path);
    QStringList names;
    for (int i = 0; i < fx.Language()->count(); ++i) names.append(fx.Language()->itemText(i));
    QVERIFY(names.contains(QStringLiteral("English (United States)")));
    QVERIFY(names.contains(QStringLiteral("German (Germany)")));
    QVERIFY(names.contains(QStringLiteral("xx_LATIN")));  // no language of that name
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    QCOMPARE(names, sorted);
    // The user's locale, else the language, else the first listed.
    for (const auto& [locale, code] :
         {std::pair{QLocale(QLocale::German, QLocale::Germany), "de_DE"},
          std::pair{QLocale(QLocale::English, QLocale::Ireland), "en_US"},
          std::pair{QLocale(QLocale::French, QLocale::France), "en_US"}, std::pair{QLocale::c(), "en_US"}}) {
        QCOMPARE(fx.service->DefaultCode(locale), QString::fromLatin1(code));
    }
    QVERIFY(fx.service->DefaultCode(QLocale(QLocale::German, QLocale::Austria)).startsWith(QStringLiteral("de_")));
    QCOMPARE(fx.Language()->currentText(), QStringLiteral("English (United States)"));
    QCOMPARE(fx.Marked(), QStringList({"Teh", "Tagebuch"}));

    fx.ChooseLanguage(QStringLiteral("de_DE"));
    QCOMPARE(fx.Marked(), QStringList({"Teh", "lake"}));
    fx.ClickToggle();
    QVERIFY(!fx.Toggle()->isChecked());
    QCOMPARE(fx.Marked(), QStringList());
    QCOMPARE(Choices(fx.ChoicesPath()).value(fx.path), QStringLiteral("off de_DE"));
    QCOMPARE(FileBytes(fx.path), diary);

    fx.Restart();
    QVERIFY(!fx.Toggle()->isChecked());
    QCOMPARE(fx.Language()->currentData().toString(), QStringLiteral("de_DE"));
    QCOMPARE(fx.Marked(), QStringList());
    fx.ClickToggle();
    QCOMPARE(fx.Marked(), QStringList({"Teh", "lake"}));
    QCOMPARE(Choices(fx.ChoicesPath()).value(fx.path), QStringLiteral("on de_DE"));
    // Another diary starts from the default: on, in the user's language.
    QCOMPARE(fx.service->ChoiceFor(fx.dir.filePath(QStringLiteral("other.brd")), fx.host.locale),
             (SpellingService::Choice{true, QStringLiteral("en_US")}));
    QCOMPARE(FileBytes(fx.path), diary);
    // The program's settings store is the program's, not a place for new keys.
    QCOMPARE(FileBytes(fx.SettingsPath()), settings);
}

void SpellingPageTest::noDictionaryInstalled() {
    QTemporaryDir empty;
    SpellFixture fx("Teh lake", {empty.path()});
    QVERIFY(!fx.Toggle()->isEnabled());
    QVERIFY(!fx.Toggle()->isChecked());
    QCOMPARE(fx.Toggle()->toolTip(), QStringLiteral("No spelling dictionary is installed"));
    QCOMPARE(fx.Language()->count(), 0);
    QVERIFY(!fx.Language()->isEnabled());
    QCOMPARE(fx.Marked(), QStringList());
    QCOMPARE(fx.RightClick(0), kPlainMenu);
    fx.CloseMenu();
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

// What the checker looks at: apostrophes inside a word belong to it, quotes
// and hyphens do not; words with digits and addresses are skipped whole.
void SpellingPageTest::wordsOfAParagraph() {
    const auto words = [](const QString& text) {
        QStringList found;
        for (const WordSpan& span : FindWords(text)) found.append(text.mid(span.start, span.length));
        return found;
    };
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("It's the diary\u2019s end."), {"It's", "the", "diary\u2019s", "end"}},
        {QStringLiteral("'quoted' rock-solid \"text\""), {"quoted", "rock", "solid", "text"}},
        {QStringLiteral("the 3rd day, A4 paper, mp3s"), {"the", "day", "paper"}},
        {QStringLiteral("see https://exampel.org/pagge, (www.exampel.org) or <anna@exampel.org>."), {"see", "or"}},
        {QStringLiteral("caf\u00e9 na\u0131ve \u0441\u043b\u043e\u0432\u043e"),
         {"caf\u00e9", "na\u0131ve", "\u0441\u043b\u043e\u0432\u043e"}},
        {QStringLiteral("a\uFFFCpicture\u00A0between"), {"a", "picture", "between"}},
        {QString(), {}},
    };
    for (const auto& [text, expected] : cases) QCOMPARE(words(text), expected);
    QCOMPARE(DictionaryForm(QStringLiteral("diary\u2019s")), QStringLiteral("diary's"));
}

// At the window's first size the spelling controls sit in the toolbar's
// overflow menu: it offers the languages too, and choosing one there is
// choosing it in the box.
void SpellingPageTest::overflowMenuOffersTheLanguages() {
    SpellFixture fx("Teh Tagebuch lake", {QStringLiteral(DOVREL_SPELLING_DATA), QStringLiteral(DOVREL_DICTIONARIES)});
    fx.window->resize(758, 485);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* toolBar = testing::Child<QToolBar>(fx.Text(), "ToolBar2");
    QTRY_VERIFY(!toolBar->widgetForAction(fx.Toggle())->isVisible());
    auto* overflow = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(overflow && overflow->isVisible());
    // The menu runs while the button is pressed; it is read and closed then.
    QStringList items;
    QMenu* languages = nullptr;
    QTimer::singleShot(0, overflow, [&] {
        QMenu* menu = overflow->menu();
        const auto closer = qScopeGuard([menu] {
            if (menu) menu->close();
        });
        QVERIFY(menu && menu->isVisible());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            items.append(action->text());
            if (action->menu()) languages = action->menu();
        }
    });
    QTest::mouseClick(overflow, Qt::LeftButton);
    QVERIFY2(items.contains(QStringLiteral("Check Spelling")), qPrintable(items.join(u',')));
    QVERIFY2(items.contains(QStringLiteral("Spelling Language")), qPrintable(items.join(u',')));
    QVERIFY(languages);
    Q_EMIT languages->aboutToShow();
    QStringList names;
    for (QAction* action : languages->actions()) names.append(action->text() + (action->isChecked() ? "*" : ""));
    QCOMPARE(names, (QStringList{"English (United States)*", "German (Germany)", "xx_LATIN"}));
    languages->actions().at(1)->trigger();
    fx.WaitChecked();
    QCOMPARE(fx.Language()->currentData().toString(), QStringLiteral("de_DE"));
    QCOMPARE(fx.Marked(), QStringList({"Teh", "lake"}));
    QCOMPARE(Choices(fx.ChoicesPath()).value(fx.path), QStringLiteral("on de_DE"));
}

}  // namespace dovrel

QTEST_MAIN(dovrel::SpellingPageTest)
#include "spelling_page_test.moc"
