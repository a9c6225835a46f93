/*
 * A diary record's rich-text attachment is edited here: a title box, a formatting toolbar, the
 * editor and a Save button that stores the attachment back into the diary. LoadRTF fills the title
 * and editor from the record table by key, and browseClick writes the editor's RTF and the title
 * back through StoreTextAttachment before saving the diary file. Toolbar buttons and menu items
 * reach their handlers through Handle, so what a handler throws goes to RunReported with the
 * dialog service. EditorSelectionChange copies the caret's format into the toolbar with FUpdating
 * set, and each format handler returns early while that flag is set, so the copying never comes
 * back as an edit. The spelling choice is read once per diary and applied through StartSpelling,
 * and SnapshotEdits and RestoreEdits carry unsaved edits out of the page and back in.
 */
#include "workspace/text_page.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "controls/skinned_button.h"
#include "platform/code_page.h"
#include "platform/dialog_service.h"
#include "platform/error_report.h"
#include "richtext/document_snapshot.h"
#include "richtext/rtf.h"
#include "store/diary_records.h"
#include "workspace/spell_highlighter.h"
#include "workspace/text_toolbar.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

namespace dovrel {

namespace {

// Sizes above this cannot be stored (RTF counts half points in 16 bits).
constexpr int kLargestFontSize = 1638;

// Handlers fail by throwing this with the message in the local 8-bit encoding; since they run
// through Handle, the throw ends the handler and goes to RunReported.
[[noreturn]] void Fail(const QString& text) { throw std::runtime_error(text.toLocal8Bit().toStdString()); }

// Only disc, circle and square lists count as bullets: a numbered list, or a paragraph in no list
// at all, gives false, so the Bullets button shows unchecked there.
bool IsBullet(const QTextList* list) {
    if (list == nullptr) {
        return false;
    }
    const QTextListFormat::Style style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

// The editor, refusing to paste or drop more text than a document may hold.
class DocumentEditor final : public QTextEdit {
public:
    // refuse receives the message when a paste or drop is too large; the page passes a call that
    // shows it as an error dialog.
    DocumentEditor(QWidget* parent, std::function<void(const QString&)> refuse)
        : QTextEdit(parent),
          refuse_(std::move(refuse)) {}

protected:
    // The length measured is that of the HTML when the source has any, else that of its plain
    // text. A source over the limit inserts nothing at all.
    void insertFromMimeData(const QMimeData* source) override {
        // What QTextEdit takes from it: HTML, else plain text.
        const qsizetype size = source->hasHtml() ? source->html().size() : source->text().size();
        if (static_cast<std::size_t>(size) > richtext::kMaxDocumentBytes) {
            refuse_(QStringLiteral("The text to paste is larger than %1, the largest document the editor takes.")
                        .arg(richtext::MaxDocumentSizeText()));
            return;
        }
        // HTML that holds a single paragraph goes in through InsertWithinParagraph; anything else,
        // or a piece that function declines, takes QTextEdit's own insertion.
        if (source->hasHtml() && InsertWithinParagraph(source)) return;
        QTextEdit::insertFromMimeData(source);
    }

private:
    // A piece of one paragraph goes in at the caret as text with its
    // character formats: it does not bring its paragraph's list or format
    // along, nor start a paragraph of its own. (Qt copies a piece of a
    // list item as an empty paragraph and the item.)
    bool InsertWithinParagraph(const QMimeData* source) {
        // The piece counts as one paragraph only if no line break follows the leading ones:
        // "\nword" passes the test, "one\ntwo" makes the function decline.
        const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; };
        const QString plain = source->text();
        qsizetype start = 0;
        while (start < plain.size() && isBreak(plain[start])) ++start;
        if (std::any_of(plain.begin() + start, plain.end(), isBreak)) return false;
        // The HTML is parsed into a throwaway document so its blocks can be inspected; a table or
        // any other child frame makes the function decline.
        QTextDocument pasted;
        pasted.setHtml(source->html());
        if (!pasted.rootFrame()->childFrames().isEmpty()) return false;
        QTextBlock content;
        // A block of length 1 holds only its paragraph end, so it is skipped as empty; a second
        // block with text makes the function decline, and so does a document with no text block at
        // all.
        for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
            if (block.length() <= 1) continue;
            if (content.isValid()) return false;
            content = block;
        }
        if (!content.isValid()) return false;
        // Removing the selection first makes the paste replace it, as typing does, and the edit
        // block makes the removal and every inserted run a single undo step.
        QTextCursor caret = textCursor();
        caret.beginEditBlock();
        caret.removeSelectedText();
        // Each fragment is a run of one character format: pictures go in with their image format,
        // so they keep their name and size, and text goes in with its format. No block format is
        // applied, so the caret's paragraph keeps its list and alignment.
        for (auto it = content.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (piece.charFormat().isImageFormat()) {
                caret.insertImage(piece.charFormat().toImageFormat());
            } else {
                caret.insertText(piece.text(), piece.charFormat());
            }
        }
        caret.endEditBlock();
        // The caret is left after the inserted text and scrolled into view.
        setTextCursor(caret);
        ensureCursorVisible();
        return true;
    }

    std::function<void(const QString&)> refuse_;
};

}  // namespace

// Format and Merge both act on the editor this wraps; Format gives the character format at the
// caret as QTextEdit tracks it.
QTextCharFormat TextAttributes::Format() const { return editor_.currentCharFormat(); }

void TextAttributes::Merge(const QTextCharFormat& change) {
    // With a selection this formats the selection; without one, what is
    // typed next at the caret.
    editor_.mergeCurrentCharFormat(change);
}

// The page is stacked top to bottom: the title strip, the formatting toolbar, the editor on a
// white panel, and the strip with the Save button.
TextPage::TextPage(WorkspaceContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("TextPage"));
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(TitleStrip(this, Edit1, "Edit1"));
    // Titles are limited to 100 characters as typed into the box.
    Edit1->setMaxLength(100);

    ToolBar2 = new TextToolBar(this);
    pageLayout->addWidget(ToolBar2);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("EditorPanel"));
    PaintWhite(panel);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(5, 5, 5, 5);
    // The editor's refusals to paste go to the error dialog, parented to the page.
    Editor =
        new DocumentEditor(panel, [this](const QString& message) { context_.Dialogs().ReportError(this, message); });
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setFrameShape(QFrame::NoFrame);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection stays visible when the editor loses the focus.
    QPalette palette = Editor->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    Editor->setPalette(palette);
    panelLayout->addWidget(Editor);
    // Stretch 1 gives the editor panel all the spare height; the title strip, toolbar and save
    // strip keep their own heights.
    pageLayout->addWidget(panel, 1);

    auto* saveStrip = new QWidget(this);
    saveStrip->setObjectName(QStringLiteral("SaveStrip"));
    saveStrip->setFixedHeight(26);
    auto* saveRow = new QHBoxLayout(saveStrip);
    saveRow->setContentsMargins(4, 1, 4, 1);
    // This Save button stores the text into the diary (browseClick); the toolbar's SaveButton
    // writes an RTF file instead.
    browse = MakeCommandButton(QStringLiteral("Save"), "browse", saveStrip);
    saveRow->addStretch(1);
    saveRow->addWidget(browse);
    pageLayout->addWidget(saveStrip);
    connect(browse, &TbrButtonV2::OnClick, this, [this] { Handle(&TextPage::browseClick); });
    // Both signals also fire while the page loads text or a title itself, not only when the user
    // types.
    connect(Editor->document(), &QTextDocument::contentsChanged, this, [this] { context_.EditsChanged(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { context_.EditsChanged(); });

    // BuildMenu adds each of its actions to the editor, so it must come after the editor is made.
    BuildMenu();

    // Every toolbar action goes through Handle, so what a handler throws is reported instead of
    // leaving the event loop.
    auto connectAction = [this](QAction* action, void (TextPage::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Handle(handler); });
    };
    connectAction(ToolBar2->ToolButton1, &TextPage::ToolButton1Click);
    connectAction(ToolBar2->OpenButton, &TextPage::OpenButtonClick);
    connectAction(ToolBar2->SaveButton, &TextPage::SaveButtonClick);
    connectAction(ToolBar2->PrintButton, &TextPage::PrintButtonClick);
    connectAction(ToolBar2->CutButton, &TextPage::CutButtonClick);
    connectAction(ToolBar2->CopyButton, &TextPage::CopyButtonClick);
    connectAction(ToolBar2->PasteButton, &TextPage::PasteButtonClick);
    connectAction(ToolBar2->UndoButton, &TextPage::UndoButtonClick);
    connectAction(ToolBar2->BoldButton, &TextPage::BoldButtonClick);
    connectAction(ToolBar2->ItalicButton, &TextPage::ItalicButtonClick);
    connectAction(ToolBar2->UnderlineButton, &TextPage::UnderlineButtonClick);
    connectAction(ToolBar2->LeftAlign, &TextPage::LeftAlignClick);
    connectAction(ToolBar2->CenterAlign, &TextPage::CenterAlignClick);
    connectAction(ToolBar2->RightAlign, &TextPage::RightAlignClick);
    connectAction(ToolBar2->BulletsButton, &TextPage::BulletsButtonClick);
    connectAction(ToolBar2->ToolButton19, &TextPage::ToolButton19Click);
    connectAction(ToolBar2->SpellCheck, &TextPage::SpellCheckClick);
    // activated fires only on a choice the user makes, never on the setCurrentIndex in
    // ShowSpellingChoice.
    connect(ToolBar2->SpellLanguage, &QComboBox::activated, this, [this] { Handle(&TextPage::SpellLanguageChange); });
    // The highlighter works on the editor; LoadRTF, OpenButtonClick and StartSpelling attach or
    // detach it to match the spelling choice.
    spelling_ = new SpellHighlighter(Editor);
    // A family chosen from the list, or a typed one confirmed with Enter.
    connect(ToolBar2->FontName, &QComboBox::activated, this, [this] { Handle(&TextPage::FontNameChange); });
    connect(ToolBar2->FontName->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Handle(&TextPage::FontNameChange); });
    // Every change of the size box's text, typed or stepped.
    connect(ToolBar2->FontSize, &QLineEdit::textChanged, this, [this] { Handle(&TextPage::FontSizeChange); });

    // A new selection, a caret move and a changed format at the caret can each change what the
    // toolbar should show; calling the refresh again for the same state only sets the same values.
    auto refresh = [this] { EditorSelectionChange(); };
    connect(Editor, &QTextEdit::selectionChanged, this, refresh);
    connect(Editor, &QTextEdit::cursorPositionChanged, this, refresh);
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, refresh);
}

TextPage::~TextPage() = default;

void TextPage::BuildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each item is both in the menu and on the editor, so its shortcut works from the editor with
    // the WidgetShortcut context.
    auto item = [this](const char* name, const char* caption, QKeySequence::StandardKey key,
                       void (TextPage::*handler)()) {
        QAction* action = PopupMenu1->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // The editor handles these keys itself, the same way, while it has
        // the focus; the menu shows them.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [this, handler] { Handle(handler); });
        Editor->addAction(action);
    };
    item("Undo1", "Undo", QKeySequence::Undo, &TextPage::Undo1Click);
    PopupMenu1->addSeparator();
    item("Cut1", "Cut", QKeySequence::Cut, &TextPage::CutButtonClick);
    item("Copy1", "Copy", QKeySequence::Copy, &TextPage::CopyButtonClick);
    item("Paste1", "Paste", QKeySequence::Paste, &TextPage::PasteButtonClick);
    item("Delete1", "Delete", QKeySequence::Delete, &TextPage::Delete1Click);
    PopupMenu1->addSeparator();
    item("SelectAll1", "Select All", QKeySequence::SelectAll, &TextPage::SelectAll1Click);

    // A menu of the page's own is shown so that spelling items can be added for the word under the
    // click.
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QTextEdit::customContextMenuRequested, this, &TextPage::ShowMenu);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TextPage::UpdateMenu);
    // Taken out after the chosen item has run.
    connect(PopupMenu1, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, &TextPage::RemoveSpellingItems); });
    // A change of the clipboard can enable or disable Paste.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TextPage::UpdateMenu);
    // Sets the items' first states before the menu is ever shown.
    UpdateMenu();
}

// Cut, Copy and Delete need a selection, Paste something the editor takes.
void TextPage::UpdateMenu() {
    // Calls that come while the menu is not built yet do nothing.
    if (PopupMenu1 == nullptr) return;
    const bool selected = Editor->textCursor().hasSelection();
    const bool editable = !Editor->isReadOnly();
    for (const auto& [name, enabled] :
         {std::pair{"Cut1", selected && editable}, std::pair{"Copy1", selected},
          std::pair{"Delete1", selected && editable}, std::pair{"Paste1", editable && Editor->canPaste()}}) {
        // The four names are set in BuildMenu on actions that addAction makes children of the
        // menu, so findChild finds each of them.
        PopupMenu1->findChild<QAction*>(QString::fromLatin1(name))->setEnabled(enabled);
    }
}

void TextPage::Handle(void (TextPage::*handler)()) {
    // Any handler's exception ends inside RunReported, with the page as the dialog's parent.
    RunReported(context_.Dialogs(), this, [this, handler] { (this->*handler)(); });
}

void TextPage::LoadRTF(qint32 key) {
    // The attachment shown again (a second click on its node, a key such as
    // Escape released in the tree) keeps the page's edits.
    if (key == shownKey_ && HasUnsavedEdits()) {
        return;
    }
    shownKey_ = key;
    // A key with no record gives an empty title and an empty document.
    const auto record = ReadRecord(context_.Table(), key);
    ShowTitle(Edit1, record ? FromCodePage(record->title) : QString());
    // The highlighter is detached while the text is replaced; StartSpelling at the end attaches it
    // again when the choice is on.
    spelling_->Detach();
    richtext::LoadRtf(record ? std::string_view(record->data) : std::string_view(), *Editor->document());
    Editor->moveCursor(QTextCursor::Start);
    // The load itself counts as no edit: HasUnsavedEdits stays false until the user changes
    // something.
    Editor->document()->setModified(false);
    EditorSelectionChange();
    // The spelling choice and language list are read on the first load and again whenever the
    // diary path differs from the one last read.
    if (!spellingRead_ || spellingDiary_ != context_.DiaryPath()) ReadSpellingChoice();
    StartSpelling();
}

// Private families are left out; the names are sorted without regard to case, and removeDuplicates
// drops only exact repeats.
void TextPage::GetFontNames() {
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(family)) {
            names.append(family);
        }
    }
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    QComboBox* box = ToolBar2->FontName;
    const QString shown = box->currentText();
    // The flag is saved and put back, so a call made during an update does not end it early.
    const bool updating = FUpdating;
    FUpdating = true;
    box->clear();
    box->addItems(names);
    // After the refill no item is selected, and the box keeps showing the text it showed before.
    box->setCurrentIndex(-1);
    box->setEditText(shown);
    FUpdating = updating;
}

// Family and size are set on the widget, as the document's default, and merged at the caret, so
// text typed next uses them even where the caret's format names another font.
void TextPage::SetDefaultFont(const QFont& font) {
    Editor->setFont(font);
    Editor->document()->setDefaultFont(font);
    QTextCharFormat change;
    change.setFontFamilies(QStringList{font.family()});
    change.setFontPointSize(font.pointSizeF());
    CurrText().Merge(change);
}

TextAttributes TextPage::CurrText() { return TextAttributes(*Editor); }

void TextPage::EditorSelectionChange() {
    UpdateMenu();
    FUpdating = true;
    // Done clears FUpdating on every exit from this function, an exception included, so the format
    // handlers work again afterwards.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FUpdating};

    const QTextCharFormat format = CurrText().Format();
    // resolve fills in what the character format leaves unset from the document's default font, so
    // a run with no size of its own shows the default size.
    const QFont font = format.font().resolve(Editor->document()->defaultFont());
    ToolBar2->BoldButton->setChecked(font.bold());
    ToolBar2->ItalicButton->setChecked(font.italic());
    ToolBar2->UnderlineButton->setChecked(font.underline());

    const QTextCursor cursor = Editor->textCursor();
    ToolBar2->BulletsButton->setChecked(IsBullet(cursor.currentList()));

    const qreal points = font.pointSizeF();
    // Sizes are shown rounded: 10.5 points shows as 11; a font with no point size shows 0. The
    // text is set only when it differs, which avoids a needless textChanged.
    const QString size = QString::number(points > 0 ? qRound(points) : 0);
    if (ToolBar2->FontSize->text() != size) {
        ToolBar2->FontSize->setText(size);
    }
    const QStringList families = format.fontFamilies().toStringList();
    // The first family the format names is shown, else that of the resolved font.
    const QString family = families.isEmpty() ? font.family() : families.constFirst();
    QComboBox* box = ToolBar2->FontName;
    if (box->currentText() != family) {
        box->setEditText(family);
    }

    // Centre is tested first, then right or trailing; justified text leaves the three buttons as
    // they were, and any other alignment (left, leading or none) checks Left.
    const Qt::Alignment alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter) {
        ToolBar2->CenterAlign->setChecked(true);
    } else if (alignment & (Qt::AlignRight | Qt::AlignTrailing)) {
        ToolBar2->RightAlign->setChecked(true);
    } else if (!(alignment & Qt::AlignJustify)) {
        ToolBar2->LeftAlign->setChecked(true);
    }
}

void TextPage::DisableCopyButton() { ToolBar2->CopyButton->setEnabled(false); }

bool TextPage::HasUnsavedEdits() const {
    // Selecting another node drops the page's edits: only a shown page can
    // hold any.
    return !isHidden() && (Editor->document()->isModified() || Edit1->isModified());
}

QString TextPage::EditsTitle() const { return Edit1->text(); }

EditsSnapshot TextPage::SnapshotEdits() const {
    // With nothing unsaved the result is empty; otherwise it is a call that yields the recovered
    // edits.
    if (!HasUnsavedEdits()) return {};
    // The copy is quick; making its RTF is not, so that waits for the
    // keeper's thread.
    auto copy = std::make_shared<richtext::DocumentSnapshot>(richtext::DocumentSnapshot::Take(*Editor->document()));
    RecoveredEdits edits;
    edits.kind = RecoveredEdits::kText;
    // The key is the one last loaded into the page, and the time is taken at the snapshot, not
    // when the call runs.
    edits.key = shownKey_;
    edits.title = ToCodePage(Edit1->text());
    edits.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    // The call is mutable and moves its edits out, so only its first run returns the full edits.
    return [copy = std::move(copy), edits = std::move(edits)]() mutable {
        edits.body = copy->ToRtf();
        return std::move(edits);
    };
}

void TextPage::RestoreEdits(const RecoveredEdits& edits) {
    // LoadRTF first sets the shown key, the record's title and the spelling choice; the recovered
    // body and title then replace its text and title.
    LoadRTF(static_cast<qint32>(edits.key));
    spelling_->Detach();
    richtext::LoadRtf(edits.body, *Editor->document());
    Editor->moveCursor(QTextCursor::Start);
    // Both are marked modified, so HasUnsavedEdits holds and LoadRTF for the same key keeps these
    // edits.
    Editor->document()->setModified(true);
    Edit1->setText(FromCodePage(edits.title));
    Edit1->setCursorPosition(0);
    Edit1->setModified(true);
    EditorSelectionChange();
    StartSpelling();
}

void TextPage::ToolButton1Click() {
    // One step the user can undo; the paragraph loses its list and layout.
    QTextCursor cursor(Editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // After the clearing one empty paragraph remains and may still be in a list; taking it out and
    // resetting its block format drops the list, indent and alignment.
    if (QTextList* list = cursor.currentList()) {
        list->remove(cursor.block());
    }
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
    Editor->setTextCursor(cursor);
    EditorSelectionChange();
    // The context learns the edits were thrown away; the modified flags are left as the clearing
    // set them.
    context_.EditsDiscarded();
}

void TextPage::OpenButtonClick() {
    FileDialogOptions options;
    // The filter is written as pairs of a description and its pattern, separated by bars.
    options.filter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF|Text Files (*.TXT)|*.TXT");
    const QString path = context_.Dialogs().GetOpenFileName(this, options);
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // The size is checked before anything is read; each failure throws through Fail and leaves the
    // editor unchanged.
    if (static_cast<std::uint64_t>(file.size()) > richtext::kMaxDocumentBytes) {
        Fail(QStringLiteral("The file \"%1\" is larger than %2, the largest document the editor takes.")
                 .arg(QDir::toNativeSeparators(path), richtext::MaxDocumentSizeText()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail(QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // The highlighter is detached while the text is replaced, and StartSpelling attaches it again
    // when the choice is on.
    spelling_->Detach();
    ReplaceDocument(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    Editor->moveCursor(QTextCursor::Start);
    EditorSelectionChange();
    StartSpelling();
}

void TextPage::ReplaceDocument(std::string_view bytes) {
    // The file is read into a document of its own and then takes the place
    // of the editor's text in one edit, so that Undo brings the text back.
    QTextDocument imported;
    // The imported text starts from the editor's default font, so runs with no font of their own
    // match the rest.
    imported.setDefaultFont(Editor->document()->defaultFont());
    richtext::LoadRtf(bytes, imported);
    QTextDocument& document = *Editor->document();
    // The pictures the text shows live beside it in the document, under
    // names each reading counts from 1: the imported ones get names of
    // their own, so Undo shows the old text with its own pictures.
    ++imports_;
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    // Every picture's position and format is collected first, so the walk never runs over
    // fragments that are being rewritten.
    for (QTextBlock block = imported.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (piece.charFormat().isImageFormat())
                pictures.push_back({piece.position(), piece.length(), piece.charFormat().toImageFormat()});
        }
    }
    for (Picture& picture : pictures) {
        const QUrl renamed(QStringLiteral("%1#import%2").arg(picture.format.name()).arg(imports_));
        // The picture's data is copied into the editor's document under the new name before the
        // imported text refers to that name.
        document.addResource(QTextDocument::ImageResource, renamed,
                             imported.resource(QTextDocument::ImageResource, QUrl(picture.format.name())));
        picture.format.setName(renamed.toString());
        // The picture's one run in the imported document gets the format with the new name.
        QTextCursor one(&imported);
        one.setPosition(picture.position);
        one.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        one.setCharFormat(picture.format);
    }
    const QTextBlock first = imported.begin();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Clearing leaves one empty paragraph that may still be in the old list; taking it out keeps
    // that list off the new text.
    if (QTextList* list = cursor.currentList()) list->remove(cursor.block());
    // The first paragraph's own formats: inserting text into a paragraph
    // keeps that paragraph's.
    cursor.setBlockFormat(first.blockFormat());
    cursor.setBlockCharFormat(first.charFormat());
    // The removal and the insertion are one edit block, so a single Undo brings the whole old text
    // back.
    cursor.insertFragment(QTextDocumentFragment(&imported));
    cursor.endEditBlock();
}

void TextPage::SaveButtonClick() {
    FileDialogOptions options;
    options.filter = QStringLiteral("Rich Text Files (*.RTF)|*.RTF");
    options.defaultExtension = QStringLiteral("rtf");
    const QString path = context_.Dialogs().GetSaveFileName(this, options);
    if (path.isEmpty()) {
        return;
    }
    // An existing file is replaced only if the user answers Yes.
    if (QFileInfo::exists(path) &&
        context_.Dialogs().AskQuestion(this, QStringLiteral("Confirm"), QStringLiteral("OK to overwrite %1").arg(path),
                                       true) != Answer::Yes) {
        return;
    }
    // The file holds the editor's text only; the diary and the modified flags are left unchanged.
    const std::string rtf = richtext::WriteRtf(*Editor->document());
    // A failed write leaves the file that was there as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf.data(), static_cast<qint64>(rtf.size())) < 0 ||
        !file.commit()) {
        // Any of open, write or commit failing reports the save file's own error text.
        Fail(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void TextPage::PrintButtonClick() {
    // HighResolution lays out and draws in the printer's full resolution.
    QPrinter printer(QPrinter::HighResolution);
    if (!context_.Dialogs().ConfirmPrint(this, printer)) {
        return;
    }
    printer.setDocName(Edit1->text());
    // Laid out on the printer's page: its printable area within the page
    // setup's margins, in the printer's own pixels, with no margins, headers
    // or page numbers of our own. The layout ends each page between two
    // lines, and each page shows exactly its own part of the layout.
    const std::unique_ptr<QTextDocument> copy(Editor->document()->clone());
    copy->documentLayout()->setPaintDevice(&printer);
    // The page size is the printable area in device pixels, so the layout breaks pages exactly
    // where the paper does.
    const QSizeF page = printer.pageRect(QPrinter::DevicePixel).size();
    copy->setPageSize(page);
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    frame.setMargin(0);
    copy->rootFrame()->setFrameFormat(frame);
    const int pages = copy->pageCount();
    // One point in device pixels: at 600 dpi it is 600 / 72, about 8.3 pixels.
    const qreal edge = printer.resolution() / 72.0;
    // A range chosen in the print dialog, else every page.
    const int first = printer.fromPage() > 0 ? std::min(printer.fromPage(), pages) : 1;
    const int last = printer.toPage() > 0 ? std::min(printer.toPage(), pages) : pages;
    QPainter painter;
    if (!painter.begin(&printer)) Fail(QStringLiteral("The document could not be printed."));
    for (int number = first; number <= last; ++number) {
        if (number > first) printer.newPage();
        // Page n is the strip of the layout from (n − 1) × height down; with pages 1000 pixels
        // high, page 2 spans 1000 to 2000, and the translation moves it to the top of the paper.
        const QRectF view(QPointF(0, (number - 1) * page.height()), page);
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every line that touches the clip, and the line
        // that ends a page may reach past its foot by its leading: a point
        // less at each edge keeps each line to its own page, and its text
        // out of the next page's (where it would be clipped from sight but
        // still found by a search of the printed file).
        context.clip = view.adjusted(0, edge, 0, -edge);
        // Black on paper, whatever the screen's colours.
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    // Drawing reports no error of its own; a printer left in its Error state is reported as a
    // failure after the job ends.
    if (printer.printerState() == QPrinter::Error) {
        Fail(QStringLiteral("The document could not be printed."));
    }
}

void TextPage::CutButtonClick() { Editor->cut(); }

void TextPage::CopyButtonClick() { Editor->copy(); }

// Paste goes through DocumentEditor's insertFromMimeData, with its size limit and its handling of
// a single paragraph.
void TextPage::PasteButtonClick() { Editor->paste(); }

void TextPage::UndoButtonClick() { Editor->undo(); }

void TextPage::FontNameChange() {
    if (FUpdating) {
        return;
    }
    QComboBox* box = ToolBar2->FontName;
    // A typed name counts when it names an installed family, in any case.
    const int index = box->findText(box->currentText().trimmed(), Qt::MatchFixedString);
    if (index >= 0) {
        QTextCharFormat change;
        change.setFontFamilies(QStringList{box->itemText(index)});
        CurrText().Merge(change);
        Editor->setFocus();
    }
    // A name that matches no family changes nothing, and the refresh shows the caret's family in
    // the box again.
    EditorSelectionChange();
}

void TextPage::FontSizeChange() {
    if (FUpdating) {
        return;
    }
    const QString text = ToolBar2->FontSize->text();
    bool number = false;
    // Every edit of the box lands here: an empty box or "12a" reports an error, "12" applies 12
    // points, and "0" or "2000" is ignored without a message.
    const int size = text.trimmed().toInt(&number);
    if (!number) {
        context_.Dialogs().ReportError(this, QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    // Text of no size cannot be shown, nor sizes RTF cannot hold.
    if (size < 1 || size > kLargestFontSize) {
        return;
    }
    QTextCharFormat change;
    change.setFontPointSize(size);
    CurrText().Merge(change);
}

void TextPage::BoldButtonClick() {
    if (FUpdating) {
        return;
    }
    QTextCharFormat change;
    // The click has already toggled the button, so isChecked gives the new state; the same holds
    // for Italic and Underline.
    change.setFontWeight(ToolBar2->BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    CurrText().Merge(change);
}

void TextPage::ItalicButtonClick() {
    if (FUpdating) {
        return;
    }
    QTextCharFormat change;
    change.setFontItalic(ToolBar2->ItalicButton->isChecked());
    CurrText().Merge(change);
}

void TextPage::UnderlineButtonClick() {
    if (FUpdating) {
        return;
    }
    QTextCharFormat change;
    change.setFontUnderline(ToolBar2->UnderlineButton->isChecked());
    CurrText().Merge(change);
}

void TextPage::SetAlignment(Qt::Alignment alignment) {
    if (FUpdating) {
        return;
    }
    // AlignAbsolute makes left and right mean the page's left and right in either layout
    // direction; the refresh checks the button that matches.
    Editor->setAlignment(alignment);
    EditorSelectionChange();
}

void TextPage::LeftAlignClick() { SetAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }

void TextPage::CenterAlignClick() { SetAlignment(Qt::AlignHCenter); }

void TextPage::RightAlignClick() { SetAlignment(Qt::AlignRight | Qt::AlignAbsolute); }

void TextPage::BulletsButtonClick() {
    if (FUpdating) {
        return;
    }
    const bool bullets = ToolBar2->BulletsButton->isChecked();
    QTextCursor cursor = Editor->textCursor();
    cursor.beginEditBlock();
    // Every paragraph the selection touches leaves the list it was in.
    QTextDocument* document = Editor->document();
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    // The walk runs from the paragraph where the selection starts to the one where it ends, both
    // included; numbered lists are left too, and the indent goes back to 0.
    for (QTextBlock block = document->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList()) {
            list->remove(block);
            QTextCursor paragraph(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            paragraph.setBlockFormat(format);
        }
        if (block == last) {
            break;
        }
    }
    // Checked, the selected paragraphs go into one new disc list; unchecked, they stay in none.
    // The whole change is one undo step.
    if (bullets) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        list.setIndent(1);
        cursor.createList(list);
    }
    cursor.endEditBlock();
    EditorSelectionChange();
}

void TextPage::ToolButton19Click() {
    if (FUpdating) {
        return;
    }
    const QTextCharFormat format = CurrText().Format();
    // The dialog opens on the current text colour, or black when the format sets none; a cancelled
    // dialog gives an invalid colour and changes nothing.
    const QColor current = format.foreground().style() != Qt::NoBrush ? format.foreground().color() : QColor(Qt::black);
    const QColor chosen = context_.Dialogs().ChooseColor(this, current);
    if (!chosen.isValid()) {
        return;
    }
    QTextCharFormat change;
    change.setForeground(chosen);
    CurrText().Merge(change);
}

void TextPage::ReadSpellingChoice() {
    spellingRead_ = true;
    // The path is kept so that LoadRTF reads the choice again once another diary is open.
    spellingDiary_ = context_.DiaryPath();
    SpellingService& service = context_.Spelling();
    spellingChoice_ = service.ChoiceFor(spellingDiary_, context_.Locale());
    const bool updating = FUpdating;
    FUpdating = true;
    QComboBox* box = ToolBar2->SpellLanguage;
    box->clear();
    for (const spelling::Dictionary& dictionary : service.Dictionaries()) {
        const QString code = QString::fromStdString(dictionary.code);
        // Each item shows the language name and holds the dictionary code as its data;
        // ShowSpellingChoice selects by that code.
        box->addItem(SpellingService::LanguageName(code), code);
    }
    FUpdating = updating;
    ShowSpellingChoice();
}

void TextPage::ShowSpellingChoice() {
    const bool updating = FUpdating;
    FUpdating = true;
    QComboBox* box = ToolBar2->SpellLanguage;
    const bool any = box->count() > 0;
    box->setEnabled(any);
    // A code that is not in the list selects no item.
    box->setCurrentIndex(box->findData(spellingChoice_.code));
    ToolBar2->SpellCheck->setEnabled(any);
    // The check button shows the stored choice even while it is disabled for want of dictionaries.
    ToolBar2->SpellCheck->setChecked(spellingChoice_.on);
    const QString tip = any ? QStringLiteral("Check Spelling") : QStringLiteral("No spelling dictionary is installed");
    ToolBar2->SpellCheck->setToolTip(tip);
    ToolBar2->SpellCheck->setStatusTip(tip);
    FUpdating = updating;
}

void TextPage::KeepSpellingChoice() {
    // A store without the key (made before spell checking existed) keeps
    // nothing; the choice still holds until the diary closes.
    context_.Spelling().Keep(spellingDiary_, spellingChoice_);
}

void TextPage::StartSpelling() {
    // Spelling switched off, or no language chosen, leaves the highlighter detached.
    if (!spellingChoice_.on || spellingChoice_.code.isEmpty()) {
        spelling_->Detach();
        return;
    }
    SpellingService& service = context_.Spelling();
    const QString code = spellingChoice_.code;
    try {
        // When the dictionary will not open, spelling is switched off for the session and the
        // toolbar shows it, and the error is thrown again for Handle to report.
        service.Open(code);
    } catch (const std::exception&) {
        spellingChoice_.on = false;
        spelling_->Detach();
        ShowSpellingChoice();
        throw;
    }
    // The checker holds the service and a copy of the code, so a change of language needs a new
    // Attach, which this function makes.
    spelling_->Attach([&service, code](const QString& word) { return service.IsCorrect(code, word); });
}

void TextPage::SpellCheckClick() {
    if (FUpdating) {
        return;
    }
    // Spelling is on only when the button is checked and a language is chosen; with no
    // dictionaries installed the code stays empty and spelling stays off.
    spellingChoice_.on = ToolBar2->SpellCheck->isChecked() && !spellingChoice_.code.isEmpty();
    KeepSpellingChoice();
    StartSpelling();
}

void TextPage::SpellLanguageChange() {
    if (FUpdating) {
        return;
    }
    const QString code = ToolBar2->SpellLanguage->currentData().toString();
    // Choosing the language already in use, or an item with no code, does nothing.
    if (code.isEmpty() || code == spellingChoice_.code) return;
    spellingChoice_.code = code;
    KeepSpellingChoice();
    StartSpelling();
}

void TextPage::ShowMenu(const QPoint& at) {
    // Items left from an earlier menu are taken out first, in case the timed removal has not run
    // yet.
    RemoveSpellingItems();
    if (spelling_->Attached() && !Editor->isReadOnly()) {
        // The word is found at the click point, not at the caret, and only while the highlighter
        // is attached and the editor can be edited.
        if (const auto marked = spelling_->MarkedWordAt(Editor->cursorForPosition(at).position())) {
            AddSpellingItems(marked->start, marked->word);
        }
    }
    PopupMenu1->popup(Editor->viewport()->mapToGlobal(at));
}

void TextPage::AddSpellingItems(int start, const QString& word) {
    // New items go in before the menu's first item, so suggestions come first, then the two word
    // items between separators.
    QAction* first = PopupMenu1->actions().value(0);
    auto add = [&](const QString& caption, const QString& name) {
        auto* action = new QAction(caption, PopupMenu1);
        action->setObjectName(name);
        action->setSeparator(caption.isEmpty());
        PopupMenu1->insertAction(first, action);
        // Each added item is recorded so that RemoveSpellingItems can take it out again.
        spellingItems_.append(action);
        return action;
    };
    const QStringList suggestions = context_.Spelling().Suggest(spellingChoice_.code, word);
    for (qsizetype i = 0; i < suggestions.size(); ++i) {
        // Suggestions are named Suggestion1, Suggestion2 and so on, and shown in bold.
        QAction* action = add(suggestions[i], QStringLiteral("Suggestion%1").arg(i + 1));
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
        const QString replacement = suggestions[i];
        // The start, the word and the replacement are captured by value; ReplaceWord checks that
        // the word is still there.
        connect(action, &QAction::triggered, this,
                [this, start, word, replacement] { ReplaceWord(start, word, replacement); });
    }
    if (suggestions.isEmpty())
        add(QStringLiteral("(no suggestions)"), QStringLiteral("NoSuggestions"))->setEnabled(false);
    // An empty caption makes a separator.
    add(QString(), QString());
    connect(add(QStringLiteral("Add to dictionary"), QStringLiteral("AddToDictionary")), &QAction::triggered, this,
            [this, word] {
                // Adding a word runs through RunReported like the page's handlers; both word items
                // then recheck the text, so the word's mark goes away.
                RunReported(context_.Dialogs(), this, [this, word] {
                    context_.Spelling().AddWord(word);
                    spelling_->Recheck();
                });
            });
    connect(add(QStringLiteral("Ignore"), QStringLiteral("IgnoreWord")), &QAction::triggered, this, [this, word] {
        context_.Spelling().Ignore(word);
        spelling_->Recheck();
    });
    add(QString(), QString());
}

void TextPage::RemoveSpellingItems() {
    for (QAction* action : std::as_const(spellingItems_)) {
        PopupMenu1->removeAction(action);
        // deleteLater, because the removal can come while an item's handler is still on the stack.
        action->deleteLater();
    }
    spellingItems_.clear();
}

void TextPage::ReplaceWord(int start, const QString& word, const QString& replacement) {
    QTextCursor cursor(Editor->document());
    cursor.setPosition(start);
    // With start 10 and the word "teh", the cursor selects positions 10 to 13.
    cursor.setPosition(start + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
    // The text changed since the menu opened: nothing to replace.
    if (cursor.selectedText() != word) return;
    // The replacement takes the format of the word's first letter.
    QTextCursor firstLetter(Editor->document());
    // A cursor at start + 1 gives the format of the character before it, the word's first letter.
    firstLetter.setPosition(start + 1);
    cursor.beginEditBlock();
    cursor.insertText(replacement, firstLetter.charFormat());
    cursor.endEditBlock();
    // The caret is left after the replacement, with nothing selected; the change is one undo step.
    Editor->setTextCursor(cursor);
}

void TextPage::Undo1Click() { Editor->undo(); }

void TextPage::Delete1Click() {
    // The selection, or else the character after the caret, as the Del key.
    QTextCursor cursor = Editor->textCursor();
    // deleteChar removes the selection when there is one, else the character after the caret.
    cursor.deleteChar();
    Editor->setTextCursor(cursor);
}

void TextPage::SelectAll1Click() { Editor->selectAll(); }

void TextPage::browseClick() {
    const std::string rtf = richtext::WriteRtf(*Editor->document());
    // The attachment is stored under the context's current key, and only a successful store saves
    // the diary file and clears both modified flags.
    if (StoreTextAttachment(context_.Table(), context_.CurrentKey(), ToCodePage(Edit1->text()), rtf)) {
        context_.SaveDiaryFile();
        Editor->document()->setModified(false);
        Edit1->setModified(false);
    }
    // The entry list is refreshed whether or not the store succeeded.
    context_.ListEntries();
}

}  // namespace dovrel
