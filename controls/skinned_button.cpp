/*
 * A push button painted from three skin bitmaps (up, highlight, down), each stretched to the
 * button's width by FitButtonImage and composed over the parent's colour. Mouse and keyboard
 * events move state_ between the three states and emit signals. OnClick comes only from a left
 * release over the button after a single press, or from an activation key. The fitted images are
 * built lazily and rebuilt when the width changes. IsActivationKey and DrawFocusFrame are shared
 * with the check box.
 */
#include "controls/skinned_button.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/skin_painting.h"
#include "controls/window_style.h"
#include "resources/bitmaps.h"

namespace dovrel {
namespace {

constexpr int kEndColumns = 10;

std::size_t IndexOf(TbrButtonV2State state) { return static_cast<std::size_t>(state); }

}  // namespace

bool IsActivationKey(const QKeyEvent& event) {
    // Only the keypad modifier is masked out, so keypad Enter counts. Shift, Ctrl or any other
    // modifier, and auto-repeat, make the key press no activation.
    if (event.isAutoRepeat() || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

void DrawFocusFrame(QPainter& painter, const QRect& rect) {
    painter.save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the pen's right and bottom lines inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

QImage FitButtonImage(const QImage& source, int width) {
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    QImage fitted(std::max(width, 0), src.height(), QImage::Format_RGB32);
    // Unwritten pixels stay pure green, which ComposeOver shows as the parent's colour. A width of
    // zero or less gives an empty image, and an empty source gives an all-green one.
    fitted.fill(QColor(0, 255, 0));
    if (width <= 0 || src.width() == 0) {
        return fitted;
    }
    // For a 141-wide source the middle is column 70. At width 85, columns 0-9 copy source 0-9,
    // 75-84 copy source 131-140, and 10-74 all repeat column 70.
    const int middle = src.width() / 2;
    for (int y = 0; y < src.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(fitted.scanLine(y));
        for (int x = 0; x < kEndColumns && x < width && x < src.width(); ++x) {
            to[x] = from[x];
        }
        // The right end piece goes over the left one on a narrow button.
        for (int i = 0; i < kEndColumns; ++i) {
            // At width 15, targets 5-14 take source 131-140 and overwrite columns 5-9 of the left
            // piece. Negative targets (width under 10) and columns of a source narrower than 10
            // are skipped.
            const int target = width - kEndColumns + i;
            const int column = src.width() - kEndColumns + i;
            if (target >= 0 && column >= 0) {
                to[target] = from[column];
            }
        }
        // The loop is empty when width is under 21, so no middle column shows.
        for (int x = kEndColumns; x <= width - kEndColumns - 1; ++x) {
            to[x] = from[middle];
        }
    }
    return fitted;
}

TbrButtonV2::TbrButtonV2(QWidget* parent) : QWidget(parent) {
    sources_ = {SkinBitmap(QStringLiteral("ID_1_UP")), SkinBitmap(QStringLiteral("ID_1_OVR")),
                SkinBitmap(QStringLiteral("ID_1_DWN"))};
    // Tab reaches the button; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, false);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    // Falls back to 24 pixels when the up bitmap is null. The fixed height leaves only the width
    // open to layouts and resize.
    const int height = sources_[0].isNull() ? 24 : sources_[0].height();
    setFixedHeight(height);
    resize(85, height);
}

TbrButtonV2::TbrButtonV2(const QString& caption, QWidget* parent) : TbrButtonV2(parent) { caption_ = caption; }

void TbrButtonV2::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TbrButtonV2::SetButtonState(TbrButtonV2State state) {
    if (state_ != state) {
        state_ = state;
        update();
    }
}

void TbrButtonV2::Click() {
    SetButtonState(TbrButtonV2State::bsUp);
    // The state is reset before the signal, so a handler sees the button unpressed.
    Q_EMIT OnClick();
}

// The hint is 85 wide whatever the caption, and as high as the fixed height.
QSize TbrButtonV2::sizeHint() const { return {85, height()}; }

void TbrButtonV2::BuildFittedImages() {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        fitted_[i] = FitButtonImage(sources_[i], width());
    }
    fittedBuilt_ = true;
}

const QImage& TbrButtonV2::FittedImage(TbrButtonV2State state) {
    // A hidden button gets its resize event only when shown; the width
    // decides as well.
    if (!fittedBuilt_ || fitted_[0].width() != width()) {
        BuildFittedImages();
    }
    return fitted_[IndexOf(state)];
}

void TbrButtonV2::paintEvent(QPaintEvent*) {
    const QImage& image = FittedImage(state_);
    QPainter painter(this);
    // The fitted image is already at the button's width, so ComposeOver only replaces its green.
    painter.drawImage(0, 0, ComposeOver(image, image.width(), ParentBackground(this)));

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(caption_);
    const int textHeight = metrics.height();
    int x = width() / 2 - textWidth / 2;
    // The caption is centred on the width and on the up image's height, lifted by 3. When down it
    // moves 2 right and drops the lift, using the down image's height instead.
    int y = sources_[0].height() / 2 - textHeight / 2 - 3;
    if (state_ == TbrButtonV2State::bsDown) {
        x += 2;
        y = sources_[2].height() / 2 - textHeight / 2;
    }
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(x, y + metrics.ascent(), caption_);
    if (hasFocus()) {
        // The frame is inset 4 pixels from the up image's outline.
        DrawFocusFrame(painter, QRect(4, 4, width() - 8, sources_[0].height() - 8));
    }
}

void TbrButtonV2::keyPressEvent(QKeyEvent* event) {
    if (!IsActivationKey(*event)) {
        // Escape, Tab and the rest go on to the window.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    Click();
}

void TbrButtonV2::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TbrButtonV2::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TbrButtonV2::resizeEvent(QResizeEvent*) {
    if (fittedBuilt_) {
        BuildFittedImages();
    }
}

void TbrButtonV2::enterEvent(QEnterEvent*) {
    pointerOutside_ = false;
    SetButtonState(TbrButtonV2State::bsHighlight);
    Q_EMIT OnMouseEnter();
}

void TbrButtonV2::leaveEvent(QEvent*) {
    pointerOutside_ = true;
    SetButtonState(TbrButtonV2State::bsUp);
    Q_EMIT OnMouseLeave();
}

void TbrButtonV2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true;
    doublePress_ = false;
    SetButtonState(TbrButtonV2State::bsDown);
    Q_EMIT OnMouseDown();
}

void TbrButtonV2::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    // The second press of a double click gives no further click.
    doublePress_ = true;
}

void TbrButtonV2::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Handlers of OnMouseUp or OnClick may delete the button. The guard turns null then, and no
    // member is touched after that.
    const QPointer<TbrButtonV2> self(this);
    pointerOutside_ = !rect().contains(event->position().toPoint());
    // For example, a press at (10,10) and release at (200,10) on an 85-wide button gives no click
    // and ends in bsUp.
    const bool click = pressed_ && !doublePress_ && !pointerOutside_;
    // Both flags are cleared before any signal, so a handler that presses again starts fresh.
    pressed_ = false;
    doublePress_ = false;
    Q_EMIT OnMouseUp();
    if (click && self) {
        Click();
    }
    if (self) {
        ReleaseStep();
    }
}

void TbrButtonV2::ReleaseStep() {
    SetButtonState(pointerOutside_ ? TbrButtonV2State::bsUp : TbrButtonV2State::bsHighlight);
}

// The window font replaces the constructor's Tahoma. The fixed width keeps layouts from stretching
// the button.
TbrButtonV2* MakeCommandButton(const QString& caption, const char* name, QWidget* parent, int width) {
    auto* button = new TbrButtonV2(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(WindowFont());
    button->setFixedWidth(width);
    return button;
}

}  // namespace dovrel
