/*
 * Builds the information dialog: a read-only text area over three hidden buttons, each closing the
 * dialog with its own result. RunInfoDialog sets the text, shows the buttons named in the flags
 * and runs the dialog modally. On showing, the default button takes the focus, and Enter presses
 * that same button; both follow DefaultButton's rule of OK before Yes.
 */
#include "shell/message_dialog.h"

#include <QKeyEvent>
#include <QTextEdit>

#include "controls/skinned_button.h"
#include "controls/window_style.h"
#include "richtext/editor_text.h"

namespace dovrel {

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    SetUpFixedDialog(this, "TForm8", QStringLiteral("For your information"), QSize(361, 107));
    PaintBackground(this, Qt::white);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(4, 4, 349, 69);
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->document()->setDocumentMargin(10);
    RichEdit1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A disabled editor cannot take the focus, so Tab moves only among the buttons.
    RichEdit1->setEnabled(false);
    // Disabled, yet the message stays as readable as enabled text.
    QPalette palette = RichEdit1->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    RichEdit1->setPalette(palette);

    const QFont tahoma = NamedFont(QStringLiteral("Tahoma"), 8);
    auto makeButton = [&](const QString& caption, const char* name, int left) {
        auto* button = new TbrButtonV2(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(tahoma);
        // All buttons share the row at y 78; their lefts of 216, 264 and 312 are 48 apart, so
        // 45-wide buttons leave 3 pixels between them and OK sits rightmost.
        button->setGeometry(left, 78, 45, button->height());
        button->hide();
        return button;
    };
    yes = makeButton(QStringLiteral("Yes"), "yes", 216);
    no = makeButton(QStringLiteral("No"), "no", 264);
    ok = makeButton(QStringLiteral("OK"), "ok", 312);
    connect(yes, &TbrButtonV2::OnClick, this, &TForm8::yesClick);
    connect(no, &TbrButtonV2::OnClick, this, &TForm8::noClick);
    connect(ok, &TbrButtonV2::OnClick, this, &TForm8::okClick);
}

void TForm8::SetMessage(const QString& text) { RichEdit1->setPlainText(richtext::ToEditorLines(text)); }

void TForm8::ShowButtons(InfoButtons buttons) {
    // ibYesNo shows Yes and No together; a value holding both flags shows all three buttons.
    yes->setVisible((buttons & ibYesNo) != 0);
    no->setVisible((buttons & ibYesNo) != 0);
    ok->setVisible((buttons & ibOk) != 0);
}

TbrButtonV2* TForm8::DefaultButton() const {
    // isHidden reflects the explicit hide and show calls, so the choice already holds before the
    // dialog is on screen.
    if (!ok->isHidden()) {
        return ok;
    }
    return yes->isHidden() ? nullptr : yes;
}

void TForm8::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    // The default button starts with the focus, so Enter and Space answer
    // with it and Tab moves on to the others.
    if (TbrButtonV2* button = DefaultButton()) {
        button->setFocus(Qt::TabFocusReason);
    }
}

void TForm8::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    TbrButtonV2* button = DefaultButton();
    // Auto-repeat is ignored so that holding Enter answers only once, and the handled key is not
    // passed on to QDialog.
    if (enter && button && !event->isAutoRepeat()) {
        button->Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

int RunInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons) {
    TForm8 dialog(parent);
    dialog.SetMessage(text);
    dialog.ShowButtons(buttons);
    // exec returns the code given to done, e.g. mrNo after a click on No, or mrCancel from reject.
    return dialog.exec();
}

}  // namespace dovrel
