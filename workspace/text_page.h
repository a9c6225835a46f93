// The Text page: the title and the rich-text body of a text attachment,
// with its formatting toolbar, the editor and the page's "Save".
#pragma once

#include <QTextCharFormat>
#include <QWidget>
#include <QtGlobal>
#include <string_view>

#include "workspace/spelling_service.h"
#include "workspace/workspace_page.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTextEdit;

namespace dovrel {

class SpellHighlighter;
class TbrButtonV2;
class TextToolBar;
class WorkspaceContext;

// The character attributes the formatting commands change: those of the
// selection when text is selected, else the editor's attributes for what is
// typed next.
class TextAttributes {
public:
    explicit TextAttributes(QTextEdit& editor) : editor_(editor) {}

    QTextCharFormat Format() const;
    // Sets the properties `change` holds and keeps the others.
    void Merge(const QTextCharFormat& change);

private:
    QTextEdit& editor_;
};

class TextPage : public QWidget, public WorkspacePage {
    Q_OBJECT

public:
    explicit TextPage(WorkspaceContext& context, QWidget* parent = nullptr);
    ~TextPage() override;

    // Fills the page from the text attachment with this key: its title, and
    // its body read as RTF, or as plain text when it is not RTF.
    void LoadRTF(qint32 key);
    void ShowRecord(qint32 key) override { LoadRTF(key); }
    // Fills the font name list with the installed families, sorted; once,
    // when the diary opens.
    void GetFontNames();
    // The editor's font for new text (the diary opens with Verdana 8).
    void SetDefaultFont(const QFont& font);
    TextAttributes CurrText();
    // Sets the toolbar from the selection: styles, bullets, size, font name
    // and alignment. The formatting commands do nothing meanwhile.
    void EditorSelectionChange();
    // "Add Image" turns the toolbar's Copy button off for good.
    void DisableCopyButton();
    // True after an edit of the title or the body that "Save" has not stored,
    // while the page is shown (selecting another node drops the edits).
    bool HasUnsavedEdits() const override;
    // "Save" of the page's own toolbar.
    void SaveEdits() override { browseClick(); }
    QString EditsTitle() const override;
    EditsSnapshot SnapshotEdits() const override;
    void RestoreEdits(const RecoveredEdits& edits) override;

    // Toolbar.
    void ToolButton1Click();  // "Clear Document"
    void OpenButtonClick();   // "Import Document"
    void SaveButtonClick();   // "Export Document to File"
    void PrintButtonClick();
    void CutButtonClick();
    void CopyButtonClick();
    void PasteButtonClick();
    void UndoButtonClick();
    void FontNameChange();
    void FontSizeChange();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void LeftAlignClick();
    void CenterAlignClick();
    void RightAlignClick();
    void BulletsButtonClick();
    void ToolButton19Click();  // text colour
    // Spell checking on or off, another language: kept for the diary.
    void SpellCheckClick();
    void SpellLanguageChange();
    // Context menu.
    void Undo1Click();
    void Delete1Click();
    void SelectAll1Click();
    // "Save": the title and the body as RTF into the record, then the file.
    void browseClick();

    bool FUpdating = false;

private:
    void Handle(void (TextPage::*handler)());
    void SetAlignment(Qt::Alignment alignment);
    // Puts the document in these bytes (RTF, else plain text) in place of
    // the editor's text, as one step Undo takes back.
    void ReplaceDocument(std::string_view bytes);
    void BuildMenu();
    void UpdateMenu();
    // The context menu at this point of the editor: over a marked word with
    // the word's suggestions, "Add to dictionary" and "Ignore" first.
    void ShowMenu(const QPoint& at);
    void AddSpellingItems(int start, const QString& word);
    void RemoveSpellingItems();
    void ReplaceWord(int start, const QString& word, const QString& replacement);
    // The diary's spelling choice, read when the page shows a diary it has
    // not shown before; the toolbar follows it.
    void ReadSpellingChoice();
    void ShowSpellingChoice();
    void KeepSpellingChoice();
    // Checks the editor's document as the choice says; after a load.
    void StartSpelling();

    WorkspaceContext& context_;
    QLineEdit* Edit1 = nullptr;
    TextToolBar* ToolBar2 = nullptr;
    QTextEdit* Editor = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TbrButtonV2* browse = nullptr;
    // Imports so far: their pictures' names tell them apart.
    int imports_ = 0;
    // The attachment the page last loaded.
    qint32 shownKey_ = -1;
    SpellHighlighter* spelling_ = nullptr;
    SpellingService::Choice spellingChoice_;
    // The diary the choice belongs to; null before the first load.
    QString spellingDiary_;
    bool spellingRead_ = false;
    QList<QAction*> spellingItems_;
};

}  // namespace dovrel
