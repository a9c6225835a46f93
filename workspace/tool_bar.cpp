#include "workspace/tool_bar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>

#include "workspace/workspace_ui.h"

namespace dovrel {
namespace {

// The toolbar on white, with a drag handle of two engraved lines.
class ToolBarStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorToolBarHandle) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QRect r = option->rect;
        const bool horizontalBar = option->state & State_Horizontal;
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
            painter->fillRect(option->rect, Qt::white);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

QToolBar* MakeControlsToolBar(QWidget* parent) {
    auto* toolBar = new QToolBar(QStringLiteral("Controls"), parent);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(true);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea);
    toolBar->setIconSize(QSize(20, 20));
    toolBar->setContentsMargins(0, 0, 0, 0);
    auto* style = new ToolBarStyle;
    style->setParent(toolBar);
    toolBar->setStyle(style);
    PaintWhite(toolBar);
    return toolBar;
}

}  // namespace dovrel
