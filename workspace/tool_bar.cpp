/*
 * Builds the entry panel left of the pages and its movable "Controls" toolbar. A QMainWindow
 * embedded as a plain child widget supplies the toolbar's top and left docks, the tree sits in its
 * central area, and a calendar bar can go below at the panel's foot. The toolbar is drawn through
 * a proxy style that paints it white and draws a handle of two line pairs. After a drag is
 * released or the orientation flips, a zero-delay timer clears hover frames on buttons the pointer
 * has left, once the layout has moved them.
 */
#include "workspace/tool_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "resources/bitmaps.h"
#include "workspace/entry_tree.h"
#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The toolbar on white, with a drag handle of two engraved lines.
class ToolBarStyle : public QProxyStyle {
public:
    // Only the toolbar handle is drawn here; every other primitive goes to the base style
    // unchanged.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorToolBarHandle) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        // A horizontal bar has its handle at one end, so the engraved lines run vertically across
        // the bar's height.
        const bool horizontalBar = option->state & State_Horizontal;
        // Saved and restored so the pen changes below do not carry into later drawing with this
        // painter.
        painter->save();
        for (int line = 0; line < 2; ++line) {
            const int offset = line * 3 - 2;
            if (horizontalBar) {
                const int x = r.center().x() + offset;
                painter->setPen(QColor(0xA4, 0xAC, 0xBE));
                painter->drawLine(x, r.top() + 3, x, r.bottom() - 3);
                painter->setPen(Qt::white);
                painter->drawLine(x + 1, r.top() + 3, x + 1, r.bottom() - 3);
            } else {
                const int y = r.center().y() + offset;
                painter->setPen(QColor(0xA4, 0xAC, 0xBE));
                painter->drawLine(r.left() + 3, y, r.right() - 3, y);
                painter->setPen(Qt::white);
                painter->drawLine(r.left() + 3, y + 1, r.right() - 3, y + 1);
            }
        }
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ToolBar) {
            // Fills the whole bar white in place of the base style's toolbar background.
            painter->fillRect(option->rect, Qt::white);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// A button left under the pointer when the toolbar was dragged to another
// place keeps its hover frame: the pointer's leaving never reached it. Clear
// it on every button the pointer is no longer over.
void ClearStaleHover(QToolBar* toolBar) {
    const QPoint pointer = QCursor::pos();
    for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
        // Buttons not marked as under the mouse, and those the pointer is really still over, keep
        // their state.
        if (!button->testAttribute(Qt::WA_UnderMouse) || button->rect().contains(button->mapFromGlobal(pointer))) {
            continue;
        }
        // Clearing the attribute alone leaves the hover look; the Leave event lets the button drop
        // its hover state, and update repaints it.
        button->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        button->update();
    }
}

// Docking ends with the release of the handle; the buttons have their new
// places once the layout has run.
class DockWatch : public QObject {
public:
    // Parented to the toolbar, so it is deleted with it.
    explicit DockWatch(QToolBar* toolBar) : QObject(toolBar), toolBar_(toolBar) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == toolBar_ && event->type() == QEvent::MouseButtonRelease) {
            // Deferred to the event loop so the check runs after the new layout has placed the
            // buttons.
            QTimer::singleShot(0, toolBar_, [toolBar = toolBar_] { ClearStaleHover(toolBar); });
        }
        // Returning false lets the release still reach the toolbar, which finishes the move.
        return false;
    }

private:
    QToolBar* toolBar_;
};

}  // namespace

QToolBar* MakeControlsToolBar(QWidget* parent) {
    auto* toolBar = new QToolBar(QStringLiteral("Controls"), parent);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(true);
    toolBar->setFloatable(false);
    // Only the top and left docks are allowed, and with floating off the toolbar always stays
    // docked.
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea);
    toolBar->setIconSize(QSize(20, 20));
    toolBar->setContentsMargins(0, 0, 0, 0);
    // Parented to the toolbar because setStyle does not take ownership of the style.
    auto* style = new ToolBarStyle;
    style->setParent(toolBar);
    toolBar->setStyle(style);
    PaintWhite(toolBar);
    toolBar->installEventFilter(new DockWatch(toolBar));
    QObject::connect(toolBar, &QToolBar::orientationChanged, toolBar,
                     [toolBar] { QTimer::singleShot(0, toolBar, [toolBar] { ClearStaleHover(toolBar); }); });
    return toolBar;
}

EntryPanel MakeEntryPanel() {
    EntryPanel entry;
    entry.panel = new QWidget;
    entry.panel->setObjectName(QStringLiteral("LeftPanel"));
    PaintWhite(entry.panel);
    entry.panel->setMinimumWidth(120);
    auto* layout = new QVBoxLayout(entry.panel);
    layout->setContentsMargins(0, 0, 0, 0);

    // A main window inside the panel gives the toolbar its docks: the top
    // one and the one down the left edge of the tree.
    entry.dock = new QMainWindow(entry.panel);
    entry.dock->setObjectName(QStringLiteral("Dock97"));
    // Qt::Widget makes the main window an ordinary child of the panel rather than a window of its
    // own.
    entry.dock->setWindowFlags(Qt::Widget);
    // Stops the menu a main window offers for hiding its toolbars.
    entry.dock->setContextMenuPolicy(Qt::PreventContextMenu);
    PaintWhite(entry.dock);
    layout->addWidget(entry.dock);
    entry.toolBar = MakeControlsToolBar(entry.dock);
    entry.dock->addToolBar(Qt::TopToolBarArea, entry.toolBar);

    // The tree keeps a 10-pixel white margin inside its area.
    auto* treeArea = new QWidget(entry.dock);
    treeArea->setObjectName(QStringLiteral("TreeArea"));
    PaintWhite(treeArea);
    auto* treeLayout = new QVBoxLayout(treeArea);
    treeLayout->setContentsMargins(10, 10, 10, 10);
    entry.tree = new EntryTree(treeArea);
    treeLayout->addWidget(entry.tree);
    entry.dock->setCentralWidget(treeArea);
    // Kept so callers can add widgets below the tree, inside the same white margin.
    entry.treeArea = treeArea;
    return entry;
}

QToolButton* AddCalendarBar(const EntryPanel& entry, QAction* toggle) {
    auto* bar = new QToolButton(entry.panel);
    bar->setObjectName(QStringLiteral("CalendarBar"));
    bar->setDefaultAction(toggle);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setAutoRaise(true);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->setFixedHeight(20);
    // Down arrow while the toggle is checked (calendar open), up while unchecked; set now for the
    // current state, then on every toggle.
    const auto pointArrow = [bar](bool open) { bar->setArrowType(open ? Qt::DownArrow : Qt::UpArrow); };
    pointArrow(toggle->isChecked());
    QObject::connect(toggle, &QAction::toggled, bar, pointArrow);
    // Added after the dock in the panel's column, so it sits at the panel's foot.
    entry.panel->layout()->addWidget(bar);
    return bar;
}

QAction* AddToolButton(QToolBar* toolBar, const char* name, const char* icon, const char* tip) {
    QAction* action = toolBar->addAction(WorkspaceIcon(QString::fromLatin1(icon)), QString::fromLatin1(tip));
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QString::fromLatin1(tip));
    // The toolbar's own button for the action; named so it can be found by name, 30 x 30 around
    // the 20 x 20 icons.
    QWidget* button = toolBar->widgetForAction(action);
    button->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    button->setFixedSize(30, 30);
    return action;
}

}  // namespace dovrel
