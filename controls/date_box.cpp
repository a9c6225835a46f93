/*
 * DateBox changes how typed digits reach QDateEdit. A digit typed into a field that is not being
 * typed selects the whole field first, so the digit replaces it. typing_ holds the field being
 * typed, and movedOn_ records that the box advanced by itself, so the one separator that follows
 * is swallowed. Focus and mouse presses reset both.
 */
#include "controls/date_box.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace dovrel {

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {}

void DateBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.front().isDigit();
    // A separator is any single printable character that is neither a letter nor a digit.
    const bool separator = text.size() == 1 && !text.front().isLetterOrNumber() && text.front().isPrint();
    if (separator && movedOn_) {
        // The field was full and the box has moved on already.
        movedOn_ = false;
        event->accept();
        return;
    }
    movedOn_ = false;
    if (!digit) {
        typing_ = NoSection;
        QDateEdit::keyPressEvent(event);
        return;
    }
    const Section field = currentSection();
    // The field is selected only when it is not already selected whole, so an existing selection
    // of it is kept.
    if (field != typing_ && lineEdit()->selectedText() != sectionText(field)) {
        setSelectedSection(field);
    }
    QDateEdit::keyPressEvent(event);
    // A change of section during the key press means the field filled up and the box advanced by
    // itself.
    movedOn_ = currentSection() != field;
    typing_ = movedOn_ ? NoSection : currentSection();
}

void DateBox::focusInEvent(QFocusEvent* event) {
    typing_ = NoSection;
    movedOn_ = false;
    QDateEdit::focusInEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent* event) {
    typing_ = NoSection;
    movedOn_ = false;
    QDateEdit::mousePressEvent(event);
}

}  // namespace dovrel
