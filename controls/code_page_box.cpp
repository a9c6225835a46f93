/*
 * Keeps Qt text boxes to the characters InCodePage accepts. Line edits get a CodePageValidator,
 * which rebuilds the input from the kept characters, each passed through Adjust, and moves the
 * caret back once for each character dropped before it. Text edits get a textChanged handler that
 * deletes refused characters from the document, working from the end. Both paths call
 * ExplainCodePageRefusal, which marks the box with a dynamic property so that its tooltip is shown
 * only at the first refusal.
 */
#include "controls/code_page_box.h"

#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <memory>

#include "platform/code_page.h"

namespace dovrel {
namespace {

// A dynamic property on the box itself, so the "explained once" mark lives and dies with the
// widget.
constexpr char kExplainedProperty[] = "dovrelCodePageExplained";

// A paragraph or line break of a text box is stored as CR LF.
bool KeptInTextBox(QChar ch) { return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator || InCodePage(ch); }

}  // namespace

CodePageValidator::CodePageValidator(QWidget* box) : QValidator(box), box_(box) {}

QValidator::State CodePageValidator::validate(QString& input, int& position) const {
    QString kept;
    kept.reserve(input.size());
    // For example, with input "aXbY" where X and Y are refused and the caret at 3, the result is
    // "ab" with the caret at 2: only X lies before the caret.
    int newPosition = position;
    bool refused = false;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar ch = input[i];
        if (InCodePage(ch)) {
            kept.append(Adjust(ch));
        } else {
            refused = true;
            if (i < position) {
                --newPosition;
            }
        }
    }
    input = kept;
    position = newPosition;
    if (refused) {
        ExplainCodePageRefusal(box_);
    }
    // Always Acceptable, because every refused character has already been removed from input.
    return Acceptable;
}

void ExplainCodePageRefusal(QWidget* box) {
    // A null box, or one already explained, gets nothing.
    if (!box || box->property(kExplainedProperty).toBool()) {
        return;
    }
    box->setProperty(kExplainedProperty, true);
    const QString text = QString::fromLatin1(kCodePageRefusal);
    box->setToolTip(text);
    // Where the eye is: under the caret.
    const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Without a valid caret rectangle, the tip goes below the box's left edge.
    const QPoint at = caret.isValid() ? caret.bottomLeft() : QPoint(0, box->height());
    QToolTip::showText(box->mapToGlobal(at), text, box);
}

void LimitToCodePage(QLineEdit* edit) { edit->setValidator(new CodePageValidator(edit)); }

void LimitToCodePage(QTextEdit* edit) {
    // The box's own change runs the check again: the guard stops it there.
    auto busy = std::make_shared<bool>(false);
    QObject::connect(edit, &QTextEdit::textChanged, edit, [edit, busy] {
        if (*busy) {
            return;
        }
        QTextDocument* document = edit->document();
        // Raw text keeps paragraph and line separators as single characters, which KeptInTextBox
        // accepts.
        const QString text = document->toRawText();
        bool refused = false;
        *busy = true;
        QTextCursor cursor(document);
        // The edit block makes all removals a single undo step.
        cursor.beginEditBlock();
        // From the end, so earlier positions stay where they are.
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (KeptInTextBox(text[i])) {
                continue;
            }
            qsizetype start = i;
            // A surrogate pair is removed as one character, and i moves to its first half so the
            // loop continues before the pair.
            if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
                start = i - 1;
            }
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            refused = true;
            i = start;
        }
        cursor.endEditBlock();
        *busy = false;
        if (refused) {
            ExplainCodePageRefusal(edit);
        }
    });
}

}  // namespace dovrel
