/*
 * A check box painted from two skin bitmaps, the box image at the left over the parent's colour
 * with the caption beside it. Press toggles checked_, unchecks grouped siblings and emits OnClick
 * at once. A left release over the box emits OnClick again. Key activation runs Press then Click,
 * giving the same two notifications. SetChecked changes only this box and emits nothing.
 */
#include "controls/skinned_check.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "controls/skin_painting.h"
#include "controls/skinned_button.h"
#include "resources/bitmaps.h"

namespace dovrel {

TbrCheckV2::TbrCheckV2(QWidget* parent)
    : QWidget(parent),
      unchecked_(SkinBitmap(QStringLiteral("CHK_0"))),
      checkedImage_(SkinBitmap(QStringLiteral("CHK_1"))) {
    // Tab reaches the box; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // Falls back to 21 pixels when the unchecked bitmap is null.
    const int height = unchecked_.isNull() ? 21 : unchecked_.height();
    setFixedHeight(height);
    resize(90, height);
}

TbrCheckV2::TbrCheckV2(const QString& caption, QWidget* parent) : TbrCheckV2(parent) { caption_ = caption; }

void TbrCheckV2::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TbrCheckV2::SetChecked(bool checked) {
    checked_ = checked;
    // repaint draws at once, where the other setters queue an update.
    repaint();
}

void TbrCheckV2::SetButtonState(TbrCheckV2State state) {
    if (state_ != state) {
        state_ = state;
        update();
    }
}

void TbrCheckV2::Click() {
    SetButtonState(TbrCheckV2State::bsUp);
    Q_EMIT OnClick();
}

QSize TbrCheckV2::sizeHint() const { return {90, height()}; }

void TbrCheckV2::paintEvent(QPaintEvent*) {
    const QImage& box = checked_ ? checkedImage_ : unchecked_;
    QPainter painter(this);
    // The image is composed over the whole width, so the area right of the box shows the parent's
    // colour before the caption is drawn on it.
    painter.drawImage(0, 0, ComposeOver(box, width(), ParentBackground(this)));

    const QFontMetrics metrics(font());
    const int x = box.width() + 3;
    // The caption starts 3 pixels right of the box image, centred on its height and lifted by 1.
    const int y = box.height() / 2 - metrics.height() / 2 - 1;
    painter.setFont(font());
    // A box that cannot be used now says so with its greyed caption.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(x, y + metrics.ascent(), caption_);
    if (hasFocus()) {
        const int textWidth = metrics.horizontalAdvance(caption_);
        // The frame reaches 2 pixels beyond the caption on each side, clipped at the widget's
        // right edge.
        DrawFocusFrame(painter, QRect(x - 2, y, std::min(textWidth + 4, width() - x + 2), metrics.height() + 2));
    }
}

void TbrCheckV2::keyPressEvent(QKeyEvent* event) {
    if (!IsActivationKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // As a click: the press toggles and notifies, the release notifies again.
    const QPointer<TbrCheckV2> self(this);
    Press();
    if (self) {
        Click();
    }
}

void TbrCheckV2::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TbrCheckV2::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TbrCheckV2::enterEvent(QEnterEvent*) {
    pointerOutside_ = false;
    Q_EMIT OnMouseEnter();
}

void TbrCheckV2::leaveEvent(QEvent*) {
    pointerOutside_ = true;
    Q_EMIT OnMouseLeave();
}

void TbrCheckV2::Press() {
    SetButtonState(TbrCheckV2State::bsDown);
    // The toggle is unconditional, so pressing the checked box of a group leaves none checked.
    checked_ = !checked_;
    update();
    if (group_ && checked_ && parentWidget()) {
        // Only direct children of the same parent are searched. Siblings are cleared through
        // SetChecked, which emits nothing, so only this box notifies.
        for (TbrCheckV2* sibling : parentWidget()->findChildren<TbrCheckV2*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != this && sibling->Group() && sibling->Checked()) {
                sibling->SetChecked(false);
            }
        }
    }
    Click();
}

void TbrCheckV2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true;
    const QPointer<TbrCheckV2> self(this);
    Q_EMIT OnMouseDown();
    if (self) {
        Press();
    }
}

void TbrCheckV2::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click toggles the box again.
    mousePressEvent(event);
}

void TbrCheckV2::mouseReleaseEvent(QMouseEvent* event) {
    // A release with no press seen by this box is ignored.
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    const QPointer<TbrCheckV2> self(this);
    pointerOutside_ = !rect().contains(event->position().toPoint());
    Q_EMIT OnMouseUp();
    // This is the second OnClick of a click. A release outside the box gives none.
    if (self && !pointerOutside_) {
        Click();
    }
    if (self) {
        SetButtonState(pointerOutside_ ? TbrCheckV2State::bsUp : TbrCheckV2State::bsHighlight);
    }
}

}  // namespace dovrel
