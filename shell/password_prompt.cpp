/*
 * Builds the password dialog: an explanation, a text box set up by MakePasswordBox and an OK
 * button. Both the button and Enter in the box run Button1Click, which stores the typed text,
 * clears the box and accepts; the caller then reads AcceptedPassword. Each showing centres the
 * dialog and puts the focus in the box.
 */
#include "shell/password_prompt.h"

#include <QLabel>
#include <QLineEdit>

#include "controls/password_box.h"
#include "controls/skinned_button.h"
#include "controls/window_style.h"

namespace dovrel {

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    SetUpFixedDialog(this, "TForm5", QStringLiteral("Password"), QSize(334, 106));
    PaintBackground(this, Qt::white);

    auto* explanation = new QLabel(QStringLiteral("You must enter a password to gain access to this diary."), this);
    explanation->setObjectName(QStringLiteral("Label1"));
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    explanation->setGeometry(12, 10, 310, 30);

    auto* caption = new QLabel(QStringLiteral("Password : "), this);
    caption->setObjectName(QStringLiteral("Label2"));
    caption->setFont(NamedFont(QStringLiteral("Verdana"), 8, true));
    caption->setGeometry(12, 45, 84, 21);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(NamedFont(QStringLiteral("Arial"), 8));
    Edit1->setGeometry(98, 44, 224, 23);
    MakePasswordBox(Edit1, 10);
    // Enter in the box acts as "OK".
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm5::Button1Click);

    Button1 = MakeCommandButton(QStringLiteral("OK"), "Button1", this);
    Button1->move(247, 75);
    connect(Button1, &TbrButtonV2::OnClick, this, &TForm5::Button1Click);
}

void TForm5::Button1Click() {
    if (!Edit1->text().isEmpty()) {
        // The text is copied before the box is cleared, so AcceptedPassword keeps it after the box
        // empties.
        accepted_ = Edit1->text();
        Edit1->clear();
    } else {
        accepted_ = QStringLiteral("a");
    }
    accept();
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
    // Done on every showing, since the same object is shown again for each protected diary.
    Edit1->setFocus();
}

}  // namespace dovrel
