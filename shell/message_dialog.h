// TForm8: the message dialog, the one way the program speaks to the user.
#pragma once

#include <QDialog>

#include "platform/dialog_service.h"

class QTextEdit;

namespace dovrel {

class TbrButtonV2;

// Shows the message with the buttons of `buttons` (none hidden until asked
// for) and closes with mrYes, mrNo, mrOk, or mrCancel for the close box.
class TForm8 : public QDialog {
    Q_OBJECT

public:
    explicit TForm8(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    void ShowButtons(InfoButtons buttons);

    void yesClick() { done(mrYes); }
    void noClick() { done(mrNo); }
    void okClick() { done(mrOk); }
    // The close box and Escape close with mrCancel, with or without buttons.
    void reject() override { done(mrCancel); }

    QTextEdit* RichEdit1 = nullptr;
    TbrButtonV2* yes = nullptr;
    TbrButtonV2* no = nullptr;
    TbrButtonV2* ok = nullptr;

    // The button Enter answers with: "OK" when shown, else "Yes"; none
    // without buttons.
    TbrButtonV2* DefaultButton() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Creates a message dialog, shows it modally and returns its result.
int RunInfoDialog(QWidget* parent, const QString& text, InfoButtons buttons);

}  // namespace dovrel
