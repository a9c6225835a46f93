// The Text page's formatting toolbar: document commands, clipboard, font
// name and size, styles, alignment, bullets, text colour and spell checking. It only holds
// the controls; the page connects them to its commands.
#pragma once

#include <QToolBar>

class QAction;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace dovrel {

// The arrows beside the font size box: each click steps the box's number by
// one within 0 to 100, as do the Up and Down keys in the box.
class SizeArrows : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 100;

    SizeArrows(QLineEdit* box, QWidget* parent = nullptr);

    // Steps the box's number by `delta`; a box without a number starts from
    // the last number it held.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    int position_ = 0;
};

class TextToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit TextToolBar(QWidget* parent = nullptr);

    QAction* ToolButton1 = nullptr;  // "Clear Document"
    QAction* OpenButton = nullptr;   // "Import Document"
    QAction* SaveButton = nullptr;   // "Export Document to File"
    QAction* PrintButton = nullptr;
    QAction* CutButton = nullptr;
    QAction* CopyButton = nullptr;
    QAction* PasteButton = nullptr;
    QAction* UndoButton = nullptr;
    QComboBox* FontName = nullptr;
    QLineEdit* FontSize = nullptr;
    SizeArrows* UpDown1 = nullptr;
    QAction* BoldButton = nullptr;
    QAction* ItalicButton = nullptr;
    QAction* UnderlineButton = nullptr;
    QAction* LeftAlign = nullptr;
    QAction* CenterAlign = nullptr;
    QAction* RightAlign = nullptr;
    QAction* BulletsButton = nullptr;
    QAction* ToolButton19 = nullptr;  // text colour
    // Spell checking on and off, and its language.
    QAction* SpellCheck = nullptr;
    QComboBox* SpellLanguage = nullptr;
    // The languages as a submenu of the overflow menu, when the box is in it.
    QAction* SpellLanguageItem = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddButton(const char* name, const char* icon, const char* tip, bool toggle = false);
    void AddGap();
};

}  // namespace dovrel
