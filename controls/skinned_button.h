// TbrButtonV2: the push button drawn from the "ID_1_*" bitmaps.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

class QKeyEvent;
class QPainter;

namespace dovrel {

enum class TbrButtonV2State { bsUp, bsHighlight, bsDown };

// A bitmap image fitted to `width`: the source's first and last 10 columns
// at both ends and its middle column repeated between them. Rows are copied
// one to one.
QImage FitButtonImage(const QImage& source, int width);

// Whether a key press works a skinned control as a click: Space, Enter or
// Return, not repeated.
bool IsActivationKey(const QKeyEvent& event);

// The dotted keyboard-focus frame of a skinned control, inside `rect`.
void DrawFocusFrame(QPainter& painter, const QRect& rect);

// Drawn on its parent's surface. The mouse works it without moving the
// keyboard focus; Tab reaches it (a dotted frame shows the focus), and Space
// or Enter then clicks it. The height is always that of the "ID_1_UP" image.
class TbrButtonV2 : public QWidget {
    Q_OBJECT

public:
    explicit TbrButtonV2(QWidget* parent = nullptr);
    TbrButtonV2(const QString& caption, QWidget* parent);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    TbrButtonV2State ButtonState() const { return state_; }
    void SetButtonState(TbrButtonV2State state);

    // Sets the state back to bsUp and gives the click notification.
    void Click();

    // The image shown for `state` at the current width; built on first use.
    const QImage& FittedImage(TbrButtonV2State state);

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnClick();
    void OnMouseDown();
    void OnMouseUp();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void BuildFittedImages();
    void ReleaseStep();

    QString caption_ = QStringLiteral("TbrButtonV2");
    TbrButtonV2State state_ = TbrButtonV2State::bsUp;
    std::array<QImage, 3> sources_;  // up, highlight, down
    std::array<QImage, 3> fitted_;
    bool fittedBuilt_ = false;
    bool pointerOutside_ = false;
    bool pressed_ = false;
    bool doublePress_ = false;
};

// A command button in the windows' font, named `name` for tests, `width`
// pixels wide and as high as its images.
TbrButtonV2* MakeCommandButton(const QString& caption, const char* name, QWidget* parent, int width = 75);

}  // namespace dovrel
