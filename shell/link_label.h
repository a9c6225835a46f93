// A label that acts as a link: underlined, hand cursor, a click notification.
#pragma once

#include <QLabel>

namespace dovrel {

class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& text, const QColor& colour, QWidget* parent);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace dovrel
