// The workspace's "Controls" toolbar: movable between the top and the tree's
// left edge, on white, with a handle of two engraved lines.
#pragma once

class QAction;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

namespace dovrel {

class EntryTree;

QToolBar* MakeControlsToolBar(QWidget* parent);

// The panel left of the pages: a main window whose docks hold the toolbar
// (at the top, or down the tree's left edge) around the entry tree.
struct EntryPanel {
    QWidget* panel = nullptr;
    QMainWindow* dock = nullptr;
    QToolBar* toolBar = nullptr;
    EntryTree* tree = nullptr;
    // The white area around the tree; what goes below the tree is added to
    // its layout.
    QWidget* treeArea = nullptr;
};
EntryPanel MakeEntryPanel();

// A one-line bar across the foot of the panel that shows `toggle`'s text
// and switches it; its arrow points the way the calendar above it opens.
QToolButton* AddCalendarBar(const EntryPanel& entry, QAction* toggle);

// A 30 x 30 button of the toolbar, named `name` (its button `name` +
// "Button"), with the workspace icon `icon` and the tooltip `tip`.
QAction* AddToolButton(QToolBar* toolBar, const char* name, const char* icon, const char* tip);

}  // namespace dovrel
