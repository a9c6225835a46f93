// A group of controls: a frame in the light 3-D colour with the group's
// caption on its top line, white inside.
#pragma once

#include <QString>
#include <QWidget>

namespace dovrel {

class GroupFrame : public QWidget {
    Q_OBJECT

public:
    GroupFrame(const QString& title, QWidget* parent = nullptr);

    QString Title() const { return title_; }
    // The white inside, below the caption, where the group's controls go.
    QWidget* Body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateMargins();

    QString title_;
    QWidget* body_ = nullptr;
};

}  // namespace dovrel
