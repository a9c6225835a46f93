// The Text page: the title and the rich-text body of a text attachment,
// with its formatting toolbar, the editor and the page's "Save".
#pragma once

#include <QTextCharFormat>
#include <QWidget>
#include <QtGlobal>

#include "workspace/workspace_page.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTextEdit;

namespace dovrel {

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
    void BuildMenu();
    void UpdateMenu();

    WorkspaceContext& context_;
    QLineEdit* Edit1 = nullptr;
    TextToolBar* ToolBar2 = nullptr;
    QTextEdit* Editor = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TbrButtonV2* browse = nullptr;
    // The attachment the page last loaded.
    qint32 shownKey_ = -1;
};

}  // namespace dovrel
