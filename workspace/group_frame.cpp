/*
 * Draws a captioned group box by hand: a thin frame whose top edge runs through the middle of the
 * caption, with a white body widget inside. The layout's top margin keeps the body clear of the
 * caption, and it is recomputed whenever the font changes.
 */
#include "workspace/group_frame.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/window_style.h"

namespace dovrel {
namespace {

const QColor kFrame(0xC4, 0xCA, 0xD6);
constexpr int kCaptionIndent = 8;

}  // namespace

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    auto* layout = new QVBoxLayout(this);
    body_ = new QWidget(this);
    PaintBackground(body_, Qt::white);
    layout->addWidget(body_);
    UpdateMargins();
}

void GroupFrame::UpdateMargins() {
    // The caption sits on the top line; the inside starts below it.
    layout()->setContentsMargins(1, fontMetrics().height() + 1, 1, 1);
}

void GroupFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMargins();
    }
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // With a font 14 px high, line is 7: the frame's top edge is drawn at y 7, through the middle
    // of the caption text.
    const int line = metrics.height() / 2;
    const QRect frame(0, line, width() - 1, height() - line - 1);
    painter.fillRect(frame, Qt::white);
    painter.setPen(kFrame);
    painter.drawRect(frame);
    const int textWidth = metrics.horizontalAdvance(title_);
    const QRect caption(kCaptionIndent, 0, textWidth + 6, metrics.height());
    // Whitens only the caption's lower half, from y 7 to 14 in that example, which erases the
    // frame line behind the text; the upper half keeps the parent's background.
    painter.fillRect(caption.adjusted(0, line, 0, 0), Qt::white);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title_);
}

}  // namespace dovrel
