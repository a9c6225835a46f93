/*
 * Collects a title and a description for a new diary and checks them before closing. Create
 * rejects a title with a forbidden or control character, then asks before overwriting an existing
 * file of that name in the data folder's Diaries folder; only after both checks does it store the
 * title and the description and accept. The description box trims text beyond its limit each time
 * it changes, and the title box is capped by its maximum length.
 */
#include "shell/new_diary_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "controls/code_page_box.h"
#include "controls/skinned_button.h"
#include "controls/window_style.h"
#include "platform/dialog_service.h"
#include "platform/file_system.h"
#include "richtext/editor_text.h"

namespace dovrel {

QString ForbiddenCharactersMessage() {
    QStringList characters;
    // Each character becomes its own list entry, so the join lists them one space apart.
    for (const QChar ch : kForbiddenTitleCharacters) {
        characters.append(QString(ch));
    }
    return QStringLiteral("Your title cannot contain the following characters\r\n\r\n") + characters.join(u' ');
}

TForm9::TForm9(DialogService& dialogs, const QString& appPath, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      appPath_(appPath) {
    SetUpFixedDialog(this, "TForm9", QStringLiteral("Create new diary"), QSize(430, 171));

    auto* titleCaption = new QLabel(QStringLiteral("Title :"), this);
    titleCaption->setGeometry(8, 10, 60, 21);
    Edit1 = new QLineEdit(QStringLiteral("MyDiary"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kTitleLimit);
    LimitToCodePage(Edit1);
    Edit1->setGeometry(65, 9, 357, 23);

    auto* descriptionCaption = new QLabel(QStringLiteral("Description :"), this);
    descriptionCaption->setGeometry(8, 40, 96, 21);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setGeometry(105, 40, 317, 89);
    RichEdit1->setPlainText(QStringLiteral("What is your name?\n\nWhat is the purpose of this diary?"));
    LimitToCodePage(RichEdit1);
    connect(RichEdit1, &QTextEdit::textChanged, this, &TForm9::LimitDescription);

    Button1 = MakeCommandButton(QStringLiteral("Cancel"), "Button1", this);
    Button1->move(266, 139);
    Button2 = MakeCommandButton(QStringLiteral("Create"), "Button2", this);
    Button2->move(347, 139);
    connect(Button1, &TbrButtonV2::OnClick, this, &TForm9::Button1Click);
    connect(Button2, &TbrButtonV2::OnClick, this, &TForm9::Button2Click);
}

QString TForm9::DiariesFolder() const { return appPath_ + QStringLiteral("/Diaries"); }

QString TForm9::DiaryPath(const QString& title) const {
    // Example: the title "Trip" with the data folder /d gives /d/Diaries/Trip.brd.
    return DiariesFolder() + u'/' + title + QStringLiteral(".brd");
}

void TForm9::Button2Click() {
    // A folder that cannot be made shows up as the error of writing the file.
    CreateDirectory(DiariesFolder());

    const QString title = Edit1->text();
    // The title names the file: line breaks and other control characters
    // would make a file that cannot be opened again, and an empty title a
    // hidden ".brd".
    const bool forbidden = title.isEmpty() || std::any_of(title.begin(), title.end(), [](QChar ch) {
                               // Code points below 0x20 and 0x7F are the ASCII control characters;
                               // Other_Control adds the other Unicode ones, such as 0x80 to 0x9F.
                               return kForbiddenTitleCharacters.contains(ch) || ch.unicode() < 0x20 ||
                                      ch.unicode() == 0x7F || ch.category() == QChar::Other_Control;
                           });
    if (forbidden) {
        dialogs_.ShowInfoDialog(this, ForbiddenCharactersMessage(), ibOk);
        return;
    }
    // Any answer but mrYes leaves the dialog open with its input as it is.
    if (FileExists(DiaryPath(title))) {
        const int answer = dialogs_.ShowInfoDialog(
            this, QStringLiteral("A diary by this name already exists. \r\nDo you wish to overwrite?"), ibYesNo);
        if (answer != mrYes) {
            return;
        }
    }
    title_ = title;
    // Set only after the checks, so a refused title leaves Title() and Description() unchanged.
    description_ = richtext::PlainTextWithCrLf(*RichEdit1->document());
    accept();
}

void TForm9::LimitDescription() {
    QTextDocument* document = RichEdit1->document();
    // characterCount includes the final paragraph separator, hence the minus one.
    const int length = document->characterCount() - 1;
    if (length <= kDescriptionLimit) {
        return;
    }
    // Drop what was just typed or pasted beyond the limit: it ends at the
    // cursor.
    const int excess = length - kDescriptionLimit;
    QTextCursor cursor = RichEdit1->textCursor();
    const int end = cursor.position();
    // Example: with a limit of 500, a paste that brings the text to 510 with the cursor at 300
    // gives an excess of 10, so characters 290 to 300, the tail of the paste, are removed. When
    // the cursor is nearer the start than the excess, the cut begins at 0.
    const int start = std::max(0, end - excess);
    QTextCursor cut(document);
    cut.setPosition(start);
    cut.setPosition(start + excess, QTextCursor::KeepAnchor);
    // Blocks textChanged, so that the removal does not re-enter this handler.
    const QSignalBlocker blocker(RichEdit1);
    cut.removeSelectedText();
}

void TForm9::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

}  // namespace dovrel
