// TbrCheckV2: the check box drawn from the "CHK_0" and "CHK_1" bitmaps.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace dovrel {

enum class TbrCheckV2State { bsUp, bsHighlight, bsDown };

// Drawn on its parent's surface. The mouse works it without moving the
// keyboard focus; Tab reaches it (a dotted frame shows the focus), and Space
// or Enter then works it as a click. With Group set it is one of a set of
// exclusive options among its siblings. Every click gives the click
// notification twice, once on the press and once on the release.
class TbrCheckV2 : public QWidget {
    Q_OBJECT

public:
    explicit TbrCheckV2(QWidget* parent = nullptr);
    TbrCheckV2(const QString& caption, QWidget* parent);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    bool Checked() const { return checked_; }
    // Never changes other boxes, even in a group.
    void SetChecked(bool checked);

    bool Group() const { return group_; }
    void SetGroup(bool group) { group_ = group; }

    TbrCheckV2State ButtonState() const { return state_; }
    void SetButtonState(TbrCheckV2State state);

    void Click();

    QSize sizeHint() const override;

Q_SIGNALS:
    void OnClick();
    void OnMouseDown();
    void OnMouseUp();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Press();

    QString caption_ = QStringLiteral("TbrCheckV2");
    bool checked_ = false;
    bool group_ = false;
    TbrCheckV2State state_ = TbrCheckV2State::bsUp;
    QImage unchecked_;
    QImage checkedImage_;
    bool pointerOutside_ = false;
    bool pressed_ = false;
};

}  // namespace dovrel
