// A date box that takes dates typed whole, as well as its arrows and its
// calendar.
#pragma once

#include <QDateEdit>

namespace dovrel {

// Qt's date box inserts a typed digit at the caret, so a click into a field
// followed by digits changes nothing. Here a digit typed into a field that
// is not being typed already replaces the field; once a field is full the
// box moves on by itself, and the separator the user types next is then
// passed over instead of skipping a second field.
class DateBox : public QDateEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Section typing_ = NoSection;
    bool movedOn_ = false;
};

}  // namespace dovrel
