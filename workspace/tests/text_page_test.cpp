// The Text page: loading a body (RTF or plain text), the formatting toolbar
// and how it follows the caret, "Save", import, export with its overwrite
// question, printing, the clipboard commands and the context menu.
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "richtext/rtf.h"
#include "store/diary_records.h"
#include "workspace/tests/workspace_fixture.h"
#include "workspace/text_page.h"

namespace dovrel {

using testing::FileBytes;
using testing::FindRecord;
using testing::ReadRecords;
using testing::Record;
using testing::WorkspaceFixture;

namespace {

// Record keys of the entry and its text attachment. The tests click tree nodes by these keys, and
// StoredBody looks up the saved text by kTextKey.
constexpr qint32 kEntryKey = 4;
constexpr qint32 kTextKey = 5;

// The records of a new diary, plus an entry titled "Holiday" and a text titled "Notes" whose data
// is the given body. Both records share one timestamp.
std::vector<Record> DiaryWithText(const std::string& body) {
    std::vector<Record> records = testing::NewDiary();
    const double date = DateTimeOf(2024, 6, 1, 9, 30);
    records.push_back({kEntryKey, 1, rkEntry, date, "Holiday"});
    records.push_back({kTextKey, 1, rkText, date, "Notes", {}, body});
    return records;
}

// Gives an empty array when the file cannot be opened. A target that was never written therefore
// compares as empty instead of stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// If the open fails, QVERIFY records the failure and returns from this helper only; the calling
// test carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The page of a diary with one text attachment, shown as a click shows it.
struct TextFixture : WorkspaceFixture {
    // Expands every node before the click, so the text node can be clicked by its key. Reopen
    // repeats the same two steps after Open.
    explicit TextFixture(const std::string& body = kNewTextBody) : WorkspaceFixture(DiaryWithText(body)) {
        Tree()->expandAll();
        Click(kTextKey);
    }

    // The page is looked up by object name on each call, so it is found again after Reopen.
    TextPage* Text() const { return Get<TextPage>("TextPage"); }
    // A control of the Text page: the Image page uses some of the same names.
    template <class T>
    T* In(const char* name) const {
        return testing::Child<T>(Text(), name);
    }
    // Lets a test check what the stored file shows after the diary is opened again, with the same
    // expand and click as the constructor.
    void Reopen() {
        Open();
        Tree()->expandAll();
        Click(kTextKey);
    }
    QTextEdit* Editor() const { return In<QTextEdit>("Editor"); }
    QComboBox* FontName() const { return In<QComboBox>("FontName"); }
    QLineEdit* FontSize() const { return In<QLineEdit>("FontSize"); }
    QAction* Tool(const char* name) const { return In<QAction>(name); }
    // A click on a toolbar button, as the user makes it.
    void Click(const char* name) {
        // The QVERIFY makes a hidden button fail the test instead of being clicked through its
        // action. A button that has overflowed the toolbar counts as hidden.
        QWidget* button = In<QToolBar>("ToolBar2")->widgetForAction(Tool(name));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    using WorkspaceFixture::Click;
    // The anchor goes to from and the position to to, so from greater than to gives a backward
    // selection. Caret passes the same value twice for an empty selection.
    void Select(int from, int to) {
        QTextCursor cursor = Editor()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        Editor()->setTextCursor(cursor);
    }
    void Caret(int at) { Select(at, at); }
    // charFormat() gives the format of the character before the cursor, so moving to position + 1
    // reads the character at position. FormatAt(7) on "Plain words" reads the "o" of "words".
    QTextCharFormat FormatAt(int position) const {
        QTextCursor cursor(Editor()->document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    // Reads the diary file on every call, so it sees only what Save wrote, not the editor's state.
    std::string StoredBody() const {
        const std::vector<Record> records = ReadRecords(path);
        return FindRecord(records, kTextKey)->data;
    }
    // Whether the toolbar action is checked, which is how the toggle buttons show the caret's
    // format.
    bool Down(const char* name) const { return Tool(name)->isChecked(); }
};

}  // namespace

// Each private slot is one test case. A slot ending in _data supplies the rows for the slot of the
// same name without the suffix.
class TextPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newTextIsPlainTextUntilSaved();
    void toolbarOrderAndFontList();
    void formattingFollowsTheCaretAndSurvivesSave();
    void formattingWithoutSelectionIsForTypedText();
    void fontSizeBox_data();
    void fontSizeBox();
    void typedFontName();
    void importRtfAndPlainText();
    void importIsOneStepUndoTakesBack_data();
    void importIsOneStepUndoTakesBack();
    void fileErrorsKeepTheText();
    void importPastTheLimitIsRefused();
    void exportAndOverwriteQuestion_data();
    void exportAndOverwriteQuestion();
    void printsOneJobToPdf();
    void printedPagesSplitNoLine();
    void editingCommandsAndMenu();
    void menuOffersOnlyWhatCanBeDone();
    void addImageDisablesCopyButton();
    void closingSavesThePagesEditsOnYes();
    void showingTheSameTextAgainKeepsItsEdits();
    void pastingWithinAParagraphInsertsAtTheCaret();
};

void TextPageTest::newTextIsPlainTextUntilSaved() {
    TextFixture fx;
    // Clicking the text node shows the Text page, with the record's title in Edit1 and its plain
    // body in the editor.
    QCOMPARE(fx.Page(), int(TForm2::kTextPage));
    QCOMPARE(fx.Box("Edit1")->text(), QStringLiteral("Notes"));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
    // Shown in the editor's default font, set when the diary opened.
    QCOMPARE(fx.Editor()->document()->defaultFont().family(), QStringLiteral("Verdana"));
    QCOMPARE(fx.Editor()->document()->defaultFont().pointSize(), 8);
    QCOMPARE(fx.FontName()->currentText(), QStringLiteral("Verdana"));
    QCOMPARE(fx.FontSize()->text(), QStringLiteral("8"));
    // A body that has just been loaded counts as unedited.
    QVERIFY(!fx.Text()->HasUnsavedEdits());

    // An edit, then another click on the node: the edit is dropped. On
    // another page it counts no more either.
    QTest::keyClicks(fx.Editor(), "More ");
    QVERIFY(fx.Text()->HasUnsavedEdits());
    fx.Click(kEntryKey);
    QVERIFY(!fx.Text()->HasUnsavedEdits());
    fx.Click(kTextKey);
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
    QVERIFY(!fx.Text()->HasUnsavedEdits());

    // Save stores RTF and the new title and writes the file; the tree shows
    // the title and keeps the selection.
    // A loaded title shows its start; the words go after its end.
    QTest::keyClick(fx.Box("Edit1"), Qt::Key_End);
    QTest::keyClicks(fx.Box("Edit1"), " on the lake");
    QVERIFY(fx.Text()->HasUnsavedEdits());
    // The button named "browse" is pressed as Save. It is expected to write the record at once,
    // with no message either way.
    fx.Press(fx.Button("browse"));
    const std::vector<Record> records = ReadRecords(fx.path);
    const Record* stored = FindRecord(records, kTextKey);
    QCOMPARE(QString::fromStdString(stored->title), QStringLiteral("Notes on the lake"));
    // The body started as plain text; after Save it is stored as RTF that reads back as the same
    // words.
    QVERIFY(richtext::LooksLikeRtf(stored->data));
    QCOMPARE(richtext::RtfToPlainText(stored->data), QStringLiteral("Type here"));
    QCOMPARE(fx.SelectedKey(), kTextKey);
    QCOMPARE(fx.SelectedText(), QStringLiteral("Notes on the lake"));
    QVERIFY(!fx.Text()->HasUnsavedEdits());
    QVERIFY(fx.host.dialogs.infos.empty());
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void TextPageTest::toolbarOrderAndFontList() {
    TextFixture fx;
    QStringList tips;
    // Walks the toolbar in order. Only widgets with a tooltip, and separators (recorded as "|"),
    // make up the list compared below.
    for (QAction* action : fx.In<QToolBar>("ToolBar2")->actions()) {
        if (QWidget* widget = fx.In<QToolBar>("ToolBar2")->widgetForAction(action)) {
            // Every formatting control of the toolbar is in view at the
            // window's size; spell checking, last, may overflow.
            QVERIFY2(widget->isVisible() || action->objectName().startsWith(QStringLiteral("Spell")),
                     qPrintable(action->objectName()));
            // A widget without a tooltip is left out of the list. That is why the colour button
            // checked below does not appear between "Underline" and "Align Left".
            if (!widget->toolTip().isEmpty() || action->isSeparator()) {
                tips.append(action->isSeparator() ? QStringLiteral("|") : widget->toolTip());
            }
        }
    }
    QCOMPARE(tips, QStringList({"Clear Document",
                                "Import Document",
                                "Export Document to File",
                                "Print Document",
                                "|",
                                "Cut",
                                "Copy",
                                "Paste",
                                "Undo",
                                "Font Name",
                                "Font Size",
                                "Bold",
                                "Italic",
                                "Underline",
                                "|",
                                "Align Left",
                                "Center",
                                "Align Right",
                                "|",
                                "Bullets",
                                "|",
                                "Check Spelling",
                                "Spelling Language"}));
    // ToolButton19, the colour button, has no tooltip, which is why it is absent from the list
    // above.
    QVERIFY(fx.In<QToolBar>("ToolBar2")->widgetForAction(fx.Tool("ToolButton19"))->toolTip().isEmpty());

    // The installed families, sorted, each once.
    QStringList names;
    for (int i = 0; i < fx.FontName()->count(); ++i) {
        names.append(fx.FontName()->itemText(i));
    }
    QVERIFY(!names.isEmpty());
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(names, sorted);
    // The set has as many members as the list has entries only if no family is listed twice.
    QCOMPARE(names.size(), QSet<QString>(names.begin(), names.end()).size());
    // Each installed family is offered, except private families, which the list may leave out.
    for (const QString& family : QFontDatabase::families()) {
        QVERIFY(QFontDatabase::isPrivateFamily(family) || names.contains(family));
    }
    QCOMPARE(fx.FontName()->maxVisibleItems(), 10);
}

void TextPageTest::formattingFollowsTheCaretAndSurvivesSave() {
    // \fs16 is in half points, so this text is 8 point Verdana. That is what the size box shows
    // for it below.
    TextFixture fx(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Verdana;}}\pard\fs16 Plain words\par Second line\par})");
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Plain words\nSecond line"));
    // A family from the middle of the list; any installed family will do for the checks.
    const QString family = fx.FontName()->itemText(fx.FontName()->count() / 2);

    // "words" gets every character format the toolbar makes.
    fx.Select(6, 11);
    fx.Click("BoldButton");
    fx.Click("ItalicButton");
    fx.Click("UnderlineButton");
    fx.FontSize()->selectAll();
    // The size is typed without Return and is still applied. The font name below is applied on
    // Return.
    QTest::keyClicks(fx.FontSize(), "14");
    fx.FontName()->setFocus();
    fx.FontName()->lineEdit()->selectAll();
    QTest::keyClicks(fx.FontName()->lineEdit(), family);
    QTest::keyClick(fx.FontName()->lineEdit(), Qt::Key_Return);
    // The queued colour answers the next colour dialog, which ToolButton19 opens once.
    fx.host.dialogs.QueueColor(QColor(200, 0, 0));
    fx.Click("ToolButton19");
    QCOMPARE(fx.host.dialogs.colourDialogs, 1);
    // The second paragraph is centred and bulleted.
    fx.Caret(14);
    fx.Click("CenterAlign");
    fx.Click("BulletsButton");
    QVERIFY(fx.host.dialogs.errors.isEmpty());

    // Position 7 is inside "words", which carries every format; position 2 is in "Plain", which
    // stays normal.
    const QTextCharFormat words = fx.FormatAt(7);
    QCOMPARE(words.fontWeight(), int(QFont::Bold));
    QVERIFY(words.fontItalic());
    QVERIFY(words.fontUnderline());
    QCOMPARE(words.fontPointSize(), 14.0);
    QCOMPARE(words.fontFamilies().toStringList().value(0), family);
    QCOMPARE(words.foreground().color(), QColor(200, 0, 0));
    QCOMPARE(fx.FormatAt(2).fontWeight(), int(QFont::Normal));

    // The toolbar follows the caret, and following it changes nothing.
    const std::string before = richtext::WriteRtf(*fx.Editor()->document());
    // Position 3 is in "Plain": nothing down, left aligned, and Verdana at 8 points.
    fx.Caret(3);
    QVERIFY(!fx.Down("BoldButton") && !fx.Down("ItalicButton") && !fx.Down("UnderlineButton"));
    QVERIFY(fx.Down("LeftAlign") && !fx.Down("CenterAlign") && !fx.Down("BulletsButton"));
    QCOMPARE(fx.FontSize()->text(), QStringLiteral("8"));
    QCOMPARE(fx.FontName()->currentText(), QStringLiteral("Verdana"));
    fx.Select(6, 11);
    QVERIFY(fx.Down("BoldButton") && fx.Down("ItalicButton") && fx.Down("UnderlineButton"));
    QCOMPARE(fx.FontSize()->text(), QStringLiteral("14"));
    QCOMPARE(fx.FontName()->currentText(), family);
    // Position 15 is inside "Second", the centred bulleted paragraph.
    fx.Caret(15);
    QVERIFY(fx.Down("CenterAlign") && !fx.Down("LeftAlign") && fx.Down("BulletsButton"));
    QCOMPARE(richtext::WriteRtf(*fx.Editor()->document()), before);
    // Right, then left again: exactly one alignment is down.
    fx.Click("RightAlign");
    QVERIFY(fx.Down("RightAlign") && !fx.Down("CenterAlign"));
    // Right alignment is set as absolute right, so it does not flip with the layout direction. The
    // mask keeps only the horizontal bits.
    QCOMPARE(fx.Editor()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    // Centre is restored so that the document saved next matches the earlier snapshot.
    fx.Click("CenterAlign");

    // Save, close, open again: the same document.
    fx.Press(fx.Button("browse"));
    // Save stores exactly what WriteRtf makes of the editor's document.
    QCOMPARE(fx.StoredBody(), before);
    fx.Reopen();
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Plain words\nSecond line"));
    QCOMPARE(richtext::WriteRtf(*fx.Editor()->document()), before);
    fx.Select(6, 11);
    QVERIFY(fx.Down("BoldButton") && fx.Down("ItalicButton") && fx.Down("UnderlineButton"));
    QCOMPARE(fx.FontSize()->text(), QStringLiteral("14"));
    const QTextBlock second = fx.Editor()->document()->findBlockByNumber(1);
    // After the reopen, the second paragraph is still centred and is a disc-bulleted list item.
    QCOMPARE(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(second.textList() && second.textList()->format().style() == QTextListFormat::ListDisc);

    // Bullets up: the paragraph leaves the list.
    fx.Caret(15);
    // Clicking Bullets on a paragraph that already has them takes it out of the list.
    fx.Click("BulletsButton");
    QVERIFY(!fx.Editor()->document()->findBlockByNumber(1).textList());
    QVERIFY(!fx.Down("BulletsButton"));
}

void TextPageTest::formattingWithoutSelectionIsForTypedText() {
    TextFixture fx;
    // Position 4 is between "Type" and " here", with nothing selected.
    fx.Caret(4);
    fx.Click("BoldButton");
    fx.FontSize()->selectAll();
    QTest::keyClicks(fx.FontSize(), "20");
    // The existing text keeps its format; what is typed next takes the new one.
    QCOMPARE(fx.FormatAt(3).fontWeight(), int(QFont::Normal));
    QCOMPARE(fx.FormatAt(4).fontWeight(), int(QFont::Normal));
    // The editor gets the focus back from the size box before typing.
    fx.Editor()->setFocus();
    QTest::keyClicks(fx.Editor(), "XY");
    // The typed "X" lands at position 4 and "Y" at 5, both bold at 20 points. Position 7 is the
    // "h" of "here", still normal.
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("TypeXY here"));
    QCOMPARE(fx.FormatAt(4).fontWeight(), int(QFont::Bold));
    QCOMPARE(fx.FormatAt(5).fontPointSize(), 20.0);
    QCOMPARE(fx.FormatAt(7).fontWeight(), int(QFont::Normal));
    // Bold stays down because the caret now follows the bold "Y".
    QVERIFY(fx.Down("BoldButton"));
}

void TextPageTest::fontSizeBox_data() {
    QTest::addColumn<QString>("start");
    // Each row gives the box's starting text, the steps, the text expected afterwards and the
    // expected error, where an empty string means no error.
    QTest::addColumn<QString>("keys");  // U, D: arrow buttons; u, d: keys
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");
    QTest::newRow("up arrow") << "8"
                              << "UU"
                              << "10"
                              << "";
    QTest::newRow("down key") << "8"
                              << "dd"
                              << "6"
                              << "";
    // Starting at 99: the first up click gives 100, and the next click and key leave it at 100.
    QTest::newRow("stops at 100") << "99"
                                  << "UUu"
                                  << "100"
                                  << "";
    // Starting at 1: the first down click gives 0, and the next key and click leave it at 0.
    QTest::newRow("stops at 0") << "1"
                                << "DdD"
                                << "0"
                                << "";
    QTest::newRow("not a number") << "abc"
                                  << ""
                                  << "abc"
                                  << "'abc' is not a valid integer value";
    QTest::newRow("empty box") << ""
                               << ""
                               << ""
                               << "'' is not a valid integer value";
}

void TextPageTest::fontSizeBox() {
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    TextFixture fx;
    // Positions 0 to 4 select "Type", the text whose size the box sets.
    fx.Select(0, 4);
    QLineEdit* box = fx.FontSize();
    // Backspace on the selected box empties it, which may raise an error. The second Clear drops
    // that error whenever a start value is typed, so only the "empty box" row keeps it.
    box->selectAll();
    fx.host.dialogs.Clear();
    QTest::keyClick(box, Qt::Key_Backspace);
    if (!start.isEmpty()) {
        fx.host.dialogs.Clear();
        QTest::keyClicks(box, start);
    }
    for (QChar key : keys) {
        if (key == u'U' || key == u'D') {
            // U and D click the arrow widgets beside the box; u and d send arrow keys to the box
            // itself.
            QTest::mouseClick(fx.In<QWidget>(key == u'U' ? "UpDown1Up" : "UpDown1Down"), Qt::LeftButton);
        } else {
            QTest::keyClick(box, key == u'u' ? Qt::Key_Up : Qt::Key_Down);
        }
    }
    QCOMPARE(box->text(), shown);
    // Position 1 is the "y" of the selected "Type".
    const qreal size = fx.FormatAt(1).fontPointSize();
    if (error.isEmpty()) {
        QVERIFY(fx.host.dialogs.errors.isEmpty());
        // Zero is no size: the text keeps the last real one.
        QCOMPARE(size, shown == u"0" ? 1.0 : shown.toDouble());
    } else {
        QCOMPARE(fx.host.dialogs.errors.constLast(), error);
        // After an error the text has either no point size of its own (0) or the document's 8.
        QVERIFY(size == 0 || size == 8);  // unchanged
    }
}

void TextPageTest::typedFontName() {
    TextFixture fx;
    // The first listed family; it is typed in upper case to show that case is ignored.
    const QString family = fx.FontName()->itemText(0);
    QLineEdit* typed = fx.FontName()->lineEdit();
    // An installed family typed in another case is applied as listed.
    fx.Select(0, 4);
    typed->selectAll();
    QTest::keyClicks(typed, family.toUpper());
    QTest::keyClick(typed, Qt::Key_Return);
    QCOMPARE(fx.FormatAt(1).fontFamilies().toStringList().value(0), family);
    // A name that is not installed changes nothing; the box shows the
    // selection's family again.
    fx.Select(5, 9);
    typed->selectAll();
    QTest::keyClicks(typed, "No Such Family");
    QTest::keyClick(typed, Qt::Key_Return);
    // An empty family list counts as Verdana, the document's default, so either way the text must
    // still be Verdana.
    QCOMPARE(fx.FormatAt(6).fontFamilies().toStringList().value(0, QStringLiteral("Verdana")),
             QStringLiteral("Verdana"));
    QCOMPARE(fx.FontName()->currentText(), QStringLiteral("Verdana"));
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void TextPageTest::importRtfAndPlainText() {
    TextFixture fx;
    const QByteArray before = FileBytes(fx.path);
    // A document LibreOffice wrote: its text and formatting show.
    fx.host.dialogs.QueueFileName(QStringLiteral(DOVREL_RICHTEXT_DATA "/libreoffice.rtf"));
    fx.Click("OpenButton");
    // Descriptions and patterns alternate, separated by "|": RTF first, then plain text.
    QCOMPARE(fx.host.dialogs.fileDialogs.back().filter,
             QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT"));
    const QString text = fx.Editor()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Ferien\nFerien am See\n")));
    QVERIFY(text.contains(QStringLiteral("Greek: καλημέρα. Russian: привет.")));
    QVERIFY(text.contains(QStringLiteral("second bullet with bold")));
    // find returns the first "bold" in the document; it must carry bold weight.
    QTextCursor found = fx.Editor()->document()->find(QStringLiteral("bold"));
    QVERIFY(!found.isNull());
    QCOMPARE(found.charFormat().fontWeight(), int(QFont::Bold));
    QVERIFY(fx.Editor()->document()->find(QStringLiteral("first bullet")).block().textList());
    // The import makes the page edited but leaves the diary file alone.
    QVERIFY(fx.Text()->HasUnsavedEdits());
    // Only "Save" writes the file.
    QCOMPARE(FileBytes(fx.path), before);

    // Plain text: its lines, unformatted.
    const QString plain = fx.dir.filePath(QStringLiteral("notes.txt"));
    // A .txt file with CR LF endings and RTF-like braces. The braces and control word must stay as
    // literal characters.
    WriteFile(plain, "first line\r\nsecond {\\b line}\r\n");
    fx.host.dialogs.QueueFileName(plain);
    fx.Click("OpenButton");
    // CR LF becomes a paragraph break, and the final CR LF leaves an empty last paragraph.
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("first line\nsecond {\\b line}\n"));
    QCOMPARE(FileBytes(fx.path), before);
    fx.Press(fx.Button("browse"));
    // Once saved and converted back to plain text, the paragraphs end in CR LF again.
    QCOMPARE(richtext::RtfToPlainText(fx.StoredBody()), QStringLiteral("first line\r\nsecond {\\b line}\r\n"));
}

void TextPageTest::importIsOneStepUndoTakesBack_data() {
    QTest::addColumn<QString>("file");
    // One row per sample file in DOVREL_RICHTEXT_DATA; the last is plain text.
    for (const char* name : {"libreoffice.rtf", "abiword.rtf", "structure-docx.rtf", "tables-libreoffice.rtf",
                             "pandoc.rtf", "pandoc.txt"}) {
        QTest::newRow(name) << QStringLiteral(DOVREL_RICHTEXT_DATA "/") + QString::fromLatin1(name);
    }
}

// Import replaces the text as one step: the page then shows what loading
// the file shows, and Undo brings back what was typed, pictures and all.
void TextPageTest::importIsOneStepUndoTakesBack() {
    // The starting body has a picture group between "before" and "after", so Undo has to bring a
    // picture back, not only text.
    QFETCH(QString, file);
    TextFixture fx(
        "{\\rtf1\\ansi before {\\pict\\pngblip\\picw1\\pich1 "
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763"
        "f8cfc0000003010100c9fe92ef0000000049454e44ae426082} after\\par}");
    const QByteArray stored = FileBytes(fx.path);
    fx.Editor()->setFocus();
    // Typing at position 0 puts "Typed first. " ahead of "before".
    fx.Caret(0);
    QTest::keyClicks(fx.Editor(), QStringLiteral("Typed first. "));
    const std::string typed = richtext::WriteRtf(*fx.Editor()->document());

    fx.host.dialogs.QueueFileName(file);
    fx.Click("OpenButton");
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    QTextDocument loaded;
    // The reference document gets the editor's default font, so both documents are written out
    // from the same defaults. LoadRtf reads every row's file, the .txt one included.
    loaded.setDefaultFont(fx.Editor()->document()->defaultFont());
    richtext::LoadRtf(ReadFile(file).toStdString(), loaded);
    // After the import, the editor serialises exactly as the reference document does.
    QCOMPARE(richtext::WriteRtf(*fx.Editor()->document()), richtext::WriteRtf(loaded));
    QVERIFY(fx.Text()->HasUnsavedEdits());
    QCOMPARE(FileBytes(fx.path), stored);

    // A single Undo returns the whole document, picture included, to its state before the import.
    fx.Click("UndoButton");
    QCOMPARE(richtext::WriteRtf(*fx.Editor()->document()), typed);
    QVERIFY(fx.Editor()->toPlainText().startsWith(QStringLiteral("Typed first. before ")));
    // The record still changes only on Save.
    QCOMPARE(FileBytes(fx.path), stored);
    fx.Press(fx.Button("browse"));
    QCOMPARE(fx.StoredBody(), typed);
}

void TextPageTest::fileErrorsKeepTheText() {
    TextFixture fx;
    // Importing a file that does not exist gives one error naming it and leaves the text
    // unchanged.
    fx.host.dialogs.QueueFileName(fx.dir.filePath(QStringLiteral("missing.rtf")));
    fx.Click("OpenButton");
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QVERIFY(fx.host.dialogs.errors.constFirst().contains(QStringLiteral("missing.rtf")));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
    // A folder that is not there: the error names the file; nothing is made.
    const QString nowhere = fx.dir.filePath(QStringLiteral("no/such/folder/out.rtf"));
    fx.host.dialogs.QueueFileName(nowhere);
    // SaveButton is the export; its file dialog gets the path inside the missing folders.
    fx.Click("SaveButton");
    QCOMPARE(fx.host.dialogs.errors.size(), 2);
    QVERIFY(fx.host.dialogs.errors.constLast().contains(QStringLiteral("out.rtf")));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
    // Cancelled: nothing happens.
    fx.Click("OpenButton");
    fx.Click("SaveButton");
    QCOMPARE(fx.host.dialogs.errors.size(), 2);
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
}

// Import takes a document up to 256 MB and refuses a larger one, naming the
// limit, with the text left as it was.
void TextPageTest::importPastTheLimitIsRefused() {
    TextFixture fx;
    // 256 << 20 is 268435456 bytes, that is 256 MB.
    constexpr qint64 kLimit = qint64{256} << 20;
    // The padding between head and tail sits inside an ignorable \* group, so the document's only
    // text is "ok".
    const QByteArray head = "{\\rtf1 ok{\\*\\skipped ", tail = "}}";
    const QString atLimit = fx.dir.filePath(QStringLiteral("at-limit.rtf"));
    const QString past = fx.dir.filePath(QStringLiteral("past-limit.rtf"));
    // One file is exactly at the limit and the other is one byte over.
    for (const auto& [path, size] : {std::pair{atLimit, kLimit}, std::pair{past, kLimit + 1}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(head);
        // resize pads the file with zero bytes. For the file at the limit it grows to 268435454
        // bytes, and the two tail bytes bring it to exactly 268435456.
        QVERIFY(file.resize(size - tail.size()));  // zero bytes in the skipped group
        QVERIFY(file.seek(size - tail.size()));
        file.write(tail);
    }
    fx.host.dialogs.QueueFileName(past);
    fx.Click("OpenButton");
    // The message shows the path with the platform's native separators.
    QCOMPARE(fx.host.dialogs.errors,
             QStringList{QStringLiteral("The file \"%1\" is larger than 256 MB, the largest document the editor takes.")
                             .arg(QDir::toNativeSeparators(past))});
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));
    fx.host.dialogs.QueueFileName(atLimit);
    fx.Click("OpenButton");
    // The error count is still 1, so the file of exactly 256 MB is accepted.
    QCOMPARE(fx.host.dialogs.errors.size(), 1);
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("ok"));
}

void TextPageTest::exportAndOverwriteQuestion_data() {
    // An answer of -1 means no answer is queued, because a new file raises no question.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << -1 << true;
    QTest::newRow("existing, yes") << true << int(Answer::Yes) << true;
    QTest::newRow("existing, no") << true << int(Answer::No) << false;
    QTest::newRow("existing, cancel") << true << int(Answer::Cancel) << false;
}

void TextPageTest::exportAndOverwriteQuestion() {
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, written);
    TextFixture fx(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Verdana;}}\pard\fs16 Some {\b bold} words\par})");
    const QString target = fx.dir.filePath(QStringLiteral("out.rtf"));
    if (exists) {
        WriteFile(target, "old");
    }
    if (answer >= 0) {
        fx.host.dialogs.QueueQuestionAnswer(static_cast<Answer>(answer));
    }
    fx.host.dialogs.QueueFileName(target);
    fx.Click("SaveButton");
    // The export dialog offers RTF only, with "rtf" as the default extension.
    const FileDialogOptions& options = fx.host.dialogs.fileDialogs.back();
    QCOMPARE(options.filter, QStringLiteral("Rich Text Files (*.RTF)|*.RTF"));
    QCOMPARE(options.defaultExtension, QStringLiteral("rtf"));
    // The question is asked only when the target already exists, and it names the full path.
    QCOMPARE(fx.host.dialogs.questions,
             exists ? QStringList{QStringLiteral("OK to overwrite ") + target} : QStringList());
    // Yes and a new file both write WriteRtf of the document. No and Cancel leave the old bytes.
    if (written) {
        const QByteArray rtf = ReadFile(target);
        QCOMPARE(rtf.toStdString(), richtext::WriteRtf(*fx.Editor()->document()));
        QCOMPARE(richtext::RtfToPlainText(rtf.toStdString()), QStringLiteral("Some bold words"));
    } else {
        QCOMPARE(ReadFile(target), QByteArray("old"));
    }
    QVERIFY(fx.host.dialogs.errors.isEmpty());
}

void TextPageTest::printsOneJobToPdf() {
    TextFixture fx;
    QTextCursor cursor(fx.Editor()->document());
    cursor.movePosition(QTextCursor::End);
    // 200 extra lines make the text run past one page.
    for (int line = 0; line < 200; ++line) {
        cursor.insertText(QStringLiteral("\nLine %1 of a long text").arg(line));
    }
    // The title is set in the box without Save; printing takes it from the box.
    fx.Box("Edit1")->setText(QStringLiteral("Lake notes"));
    const QString pdf = fx.dir.filePath(QStringLiteral("printed.pdf"));
    // onPrint receives the printer the page prints to. Here it sends the output to a PDF file and
    // returns true to go ahead.
    fx.host.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    fx.Click("PrintButton");
    QCOMPARE(fx.host.dialogs.printDialogs, 1);
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    const QByteArray printed = ReadFile(pdf);
    QVERIFY(printed.startsWith("%PDF"));
    // One document with as many pages as the text needs, titled as the box.
    QVERIFY(printed.count("/Type /Page") - printed.count("/Type /Pages") >= 2);
    QByteArray title;
    for (QChar c : QStringLiteral("Lake notes")) {
        // Each character is written high byte first. "L" becomes 0x00 then 0x4C, which is UTF-16
        // big-endian as in the PDF title string.
        title.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The document's title, in UTF-16 with its byte-order mark.
    QVERIFY(printed.contains(QByteArray("/Title (\xFE\xFF") + title + ')'));

    // Cancelled: nothing printed.
    QFile::remove(pdf);
    // With no hook the print dialog counts as refused, so no PDF is written.
    fx.host.dialogs.onPrint = nullptr;
    fx.Click("PrintButton");
    QVERIFY(!QFile::exists(pdf));
}

// Each page ends between lines: no line is printed half on one page and
// half on the next, whatever the lines' sizes, and the text keeps off the
// paper's edge.
void TextPageTest::printedPagesSplitNoLine() {
    // The test reads word boxes from the PDF with pdftotext and is skipped when that tool is not
    // found.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QSKIP("pdftotext (poppler-utils) is needed to read the printed pages");
    }
    TextFixture fx;
    QTextDocument* document = fx.Editor()->document();
    document->clear();
    QTextCursor cursor(document);
    // One-line paragraphs of sizes that do not divide a page evenly, and
    // paragraphs that wrap over several lines, every word its own.
    constexpr int kLines = 400;
    int words = 0;
    for (int line = 0; line < kLines; ++line) {
        QTextCharFormat format;
        format.setFontPointSize(8 + (line * 7) % 13);
        // A paragraph break goes before every line but the first, so the document does not start
        // with an empty paragraph.
        if (line > 0) cursor.insertBlock();
        cursor.insertText(QStringLiteral("Line%1 whole").arg(line), format);
        // Every tenth line is followed by a 120-word paragraph. The words counter numbers every z
        // word in the document once, so each can be counted below.
        if (line % 10 == 0) {
            cursor.insertBlock();
            QString paragraph;
            for (int word = 0; word < 120; ++word) paragraph += QStringLiteral("z%1 ").arg(words++);
            // A default format, so the long paragraph does not take the size of the line before
            // it.
            cursor.insertText(paragraph, QTextCharFormat());
        }
        if (line % 100 == 50) {
            // A table whose rows run over a page break.
            QTextTable* table = cursor.insertTable(40, 2);
            for (int cell = 0; cell < 80; ++cell) {
                // Cell numbers run row by row: cell 5 is row 2, column 1.
                QTextCursor in = table->cellAt(cell / 2, cell % 2).firstCursorPosition();
                QString text;
                for (int word = 0; word < 9; ++word) text += QStringLiteral("z%1 ").arg(words++);
                in.insertText(text, QTextCharFormat());
            }
            // After insertTable the cursor sits in the first cell. Moving to the end puts the next
            // line after the table.
            cursor.movePosition(QTextCursor::End);
        }
    }
    const QString pdf = fx.dir.filePath(QStringLiteral("long.pdf"));
    QRectF area;  // the page setup's printable area, in points
    fx.host.dialogs.onPrint = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The printable area is read inside the hook, from the printer the page actually uses.
        area = printer.pageLayout().paintRect(QPageLayout::Point);
        return true;
    };
    fx.Click("PrintButton");
    QVERIFY(fx.host.dialogs.errors.isEmpty());
    QVERIFY(area.top() > 0 && area.left() > 0);

    // Every word with its box, page by page. A word wholly outside the
    // printable area is text the page clips from sight; a word across its
    // edge is a line cut in two.
    QProcess boxes;
    // -bbox makes pdftotext write HTML with one box per word to standard output, which is what "-"
    // names. The wait allows up to 60 seconds.
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished(60000));
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression box(QStringLiteral(
        "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    // Half a point of tolerance on each edge, for rounding in the printed coordinates.
    constexpr double kSlack = 0.5;
    QHash<QString, int> seen;
    int pages = 0;
    // The text before the first "<page " is the header and is dropped, so each piece is one page.
    for (const QString& page : html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
        ++pages;
        for (auto match = box.globalMatch(page); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const double top = found.captured(2).toDouble(), bottom = found.captured(4).toDouble();
            // A word wholly above or below the printable area is skipped and not counted. A line
            // clipped from sight therefore shows up below as seen 0 times.
            if (bottom <= area.top() + kSlack || top >= area.bottom() - kSlack) continue;
            QVERIFY2(top >= area.top() - kSlack && bottom <= area.bottom() + kSlack,
                     qPrintable(QStringLiteral("\"%1\" is cut by the edge of page %2 (%3 to %4 points)")
                                    .arg(found.captured(5))
                                    .arg(pages)
                                    .arg(top)
                                    .arg(bottom)));
            QVERIFY2(found.captured(1).toDouble() >= area.left() - kSlack,
                     qPrintable(QStringLiteral("\"%1\" is in the left margin").arg(found.captured(5))));
            // Words are counted by their exact text, so "Line5" and "Line50" are counted apart.
            ++seen[found.captured(5)];
        }
    }
    QVERIFY(pages >= 3);
    // Each line whole on exactly one page.
    for (int line = 0; line < kLines; ++line) {
        // Each "LineN" word must appear on exactly one page, not zero times (clipped) and not
        // twice (repeated across a break).
        QCOMPARE(seen.value(QStringLiteral("Line%1").arg(line)), 1);
    }
    for (int word = 0; word < words; ++word) {
        const QString whole = QStringLiteral("z%1").arg(word);
        QVERIFY2(seen.value(whole) == 1,
                 qPrintable(whole + QStringLiteral(" printed %1 times").arg(seen.value(whole))));
    }
}

void TextPageTest::editingCommandsAndMenu() {
    TextFixture fx;
    QMenu* menu = fx.In<QMenu>("PopupMenu1");
    QStringList items;
    for (QAction* action : menu->actions()) {
        // Each entry is the action's text and shortcut; separators are recorded as "-".
        items.append(action->isSeparator() ? QStringLiteral("-")
                                           : action->text() + u' ' + action->shortcut().toString());
    }
    QCOMPARE(items, QStringList({"Undo Ctrl+Z", "-", "Cut Ctrl+X", "Copy Ctrl+C", "Paste Ctrl+V", "Delete Del", "-",
                                 "Select All Ctrl+A"}));

    const QByteArray before = FileBytes(fx.path);
    // Positions 0 to 5 are "Type ", so Delete leaves "here".
    fx.Select(0, 5);
    fx.In<QAction>("Delete1")->trigger();
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("here"));
    fx.Click("UndoButton");
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type here"));

    fx.Select(0, 4);
    fx.Click("CutButton");
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral(" here"));
    // Position 5 is the end of " here", so the paste gives " hereType".
    fx.Caret(5);
    fx.Click("PasteButton");
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral(" hereType"));
    fx.In<QAction>("SelectAll1")->trigger();
    fx.Click("CopyButton");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(" hereType"));

    // Clear at once, without a question, as one step Undo takes back.
    fx.Click("ToolButton1");
    QVERIFY(fx.Editor()->document()->isEmpty());
    QVERIFY(fx.host.dialogs.infos.empty() && fx.host.dialogs.questions.isEmpty());
    // The menu's Undo brings back the whole text the clear removed, and the file stays as it was
    // throughout.
    fx.In<QAction>("Undo1")->trigger();
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral(" hereType"));
    QCOMPARE(FileBytes(fx.path), before);
}

// Cut, Copy and Delete want a selection, Paste something to paste; the menu
// follows the caret and the clipboard.
void TextPageTest::menuOffersOnlyWhatCanBeDone() {
    TextFixture fx;
    QMenu* menu = fx.In<QMenu>("PopupMenu1");
    // Object names of the enabled menu actions in menu order, with separators skipped.
    const auto enabled = [&] {
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) names.append(action->objectName());
        }
        return names;
    };
    // An empty clipboard, so Paste starts disabled.
    QApplication::clipboard()->clear();
    fx.Caret(2);
    QCOMPARE(enabled(), QStringList({"Undo1", "SelectAll1"}));

    fx.Select(0, 4);
    QCOMPARE(enabled(), QStringList({"Undo1", "Cut1", "Copy1", "Delete1", "SelectAll1"}));
    // Copying fills the clipboard, and Paste becomes enabled while the selection keeps Cut, Copy
    // and Delete on.
    fx.In<QAction>("Copy1")->trigger();
    QCOMPARE(enabled(), QStringList({"Undo1", "Cut1", "Copy1", "Paste1", "Delete1", "SelectAll1"}));
    // Position 9 is the end of "Type here": no selection, so only Undo, Paste and Select All
    // remain.
    fx.Caret(9);
    QCOMPARE(enabled(), QStringList({"Undo1", "Paste1", "SelectAll1"}));
    fx.In<QAction>("Paste1")->trigger();
    QCOMPARE(fx.Editor()->toPlainText(), QStringLiteral("Type hereType"));

    // Shown at the caret: the menu the user sees has the same state.
    QApplication::clipboard()->clear();
    QVERIFY(!fx.In<QAction>("Paste1")->isEnabled());
    menu->popup(fx.Editor()->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(enabled(), QStringList({"Undo1", "SelectAll1"}));
    menu->hide();
}

void TextPageTest::addImageDisablesCopyButton() {
    TextFixture fx;
    QVERIFY(fx.Tool("CopyButton")->isEnabled());
    fx.Click(kEntryKey);
    // SpeedButton4, pressed with the entry selected, brings up the Image page.
    fx.Press("SpeedButton4");
    QCOMPARE(fx.Page(), int(TForm2::kImagePage));
    // The toolbar's Copy action is disabled from then on, even back on the Text page.
    QVERIFY(!fx.Tool("CopyButton")->isEnabled());
    // For the rest of the window's life; the menu's Copy still works.
    fx.Click(kTextKey);
    QVERIFY(!fx.Tool("CopyButton")->isEnabled());
    fx.Select(0, 4);
    // The menu's Copy is a separate action, so it is still enabled by the selection and copies
    // "Type".
    QVERIFY(fx.In<QAction>("Copy1")->isEnabled());
    fx.In<QAction>("Copy1")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Type"));
}

void TextPageTest::closingSavesThePagesEditsOnYes() {
    {
        // Edits dropped by selecting another node are not asked about.
        TextFixture fx;
        QTest::keyClicks(fx.Editor(), "Dropped ");
        fx.Click(kEntryKey);
        const QByteArray before = testing::FileBytes(fx.path);
        // The edits were already dropped by the node click, so closing asks nothing and the file
        // is unchanged.
        fx.window->close();
        QVERIFY(fx.host.dialogs.questions.isEmpty());
        QCOMPARE(testing::FileBytes(fx.path), before);
    }
    TextFixture fx;
    QTest::keyClicks(fx.Editor(), "Kept ");
    // The queued Yes answers the one question asked on close, and the page's edits are saved
    // before the window goes.
    fx.host.dialogs.QueueQuestionAnswer(Answer::Yes);
    fx.window->close();
    QCOMPARE(fx.host.dialogs.questions.size(), 1);
    QVERIFY(!fx.window->isVisible());
    const Record* stored = FindRecord(ReadRecords(fx.path), kTextKey);
    QVERIFY(richtext::RtfToPlainText(stored->data).contains(QStringLiteral("Kept ")));
}

void TextPageTest::showingTheSameTextAgainKeepsItsEdits() {
    TextFixture fx;
    const QByteArray before = ReadFile(fx.path);
    fx.Editor()->setFocus();
    QTest::keyClicks(fx.Editor(), QStringLiteral("kept "));
    const QString typed = fx.Editor()->toPlainText();
    // Escape closing a dialog and released in the tree, and a second click
    // on the same node, reload nothing.
    QTest::keyClick(fx.Tree(), Qt::Key_Escape);
    QCOMPARE(fx.Editor()->toPlainText(), typed);
    // The base class's Click by key, the same click the fixture uses elsewhere.
    fx.WorkspaceFixture::Click(kTextKey);
    QCOMPARE(fx.Editor()->toPlainText(), typed);
    QVERIFY(fx.Text()->HasUnsavedEdits());
    QCOMPARE(ReadFile(fx.path), before);
    // Another node drops the edits, as before.
    fx.WorkspaceFixture::Click(kEntryKey);
    fx.WorkspaceFixture::Click(kTextKey);
    QVERIFY(!fx.Editor()->toPlainText().contains(QStringLiteral("kept")));
}

// A word cut from a list item and pasted into a plain paragraph goes in at
// the caret with its character format; whole paragraphs still come as
// paragraphs.
void TextPageTest::pastingWithinAParagraphInsertsAtTheCaret() {
    TextFixture fx;
    QTextDocument* document = fx.Editor()->document();
    document->clear();
    // The document is rebuilt: "plain" fills positions 0 to 4, the break is at 5, and the bulleted
    // "item " and bold "word" follow from 6.
    QTextCursor cursor(document);
    cursor.insertText(QStringLiteral("plain"));
    cursor.insertBlock();
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cursor.createList(bullets);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("item "));
    cursor.insertText(QStringLiteral("word"), bold);

    // "item " covers 6 to 10, so the bold "word" is 11 to 15.
    fx.Select(11, 15);  // "word"
    fx.Click("CutButton");
    fx.Caret(5);  // the end of "plain"
    fx.Click("PasteButton");
    // The paste makes no new paragraph and does not turn the first paragraph into a list item. The
    // word takes positions 5 to 8, and the caret ends after it at 9.
    QCOMPARE(document->blockCount(), 2);
    const QTextBlock first = document->begin();
    QCOMPARE(first.text(), QStringLiteral("plainword"));
    QCOMPARE(first.textList(), nullptr);
    // Position 6 is the "o" of the pasted word, still bold; position 2, in "plain", stays normal.
    QCOMPARE(fx.FormatAt(6).fontWeight(), int(QFont::Bold));
    QCOMPARE(fx.FormatAt(2).fontWeight(), int(QFont::Normal));
    QCOMPARE(fx.Editor()->textCursor().position(), 9);
    QVERIFY(first.next().textList() != nullptr);
    // One step of Undo takes the paste back.
    fx.Click("UndoButton");
    // first is a QTextBlock value, still valid after Undo, and reads the paragraph as it is now.
    QCOMPARE(first.text(), QStringLiteral("plain"));

    // Two whole paragraphs are pasted as paragraphs.
    fx.In<QAction>("SelectAll1")->trigger();
    fx.Click("CopyButton");
    fx.Caret(0);
    fx.Click("PasteButton");
    QCOMPARE(document->blockCount(), 3);
}

}  // namespace dovrel

// QTEST_MAIN makes the application object and runs every test slot of the class in order.
QTEST_MAIN(dovrel::TextPageTest)
#include "text_page_test.moc"
