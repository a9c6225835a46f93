// TForm5: the password prompt shown before a protected diary opens.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

namespace dovrel {

class TbrButtonV2;

// Created once and reused; it keeps its typed text when closed without "OK".
class TForm5 : public QDialog {
    Q_OBJECT

public:
    explicit TForm5(QWidget* parent = nullptr);

    // "OK": takes the typed text (or "a" for an empty box, which no stored
    // password can match), empties the box and closes with the result OK.
    void Button1Click();

    // The text taken by the last "OK".
    const QString& AcceptedPassword() const { return accepted_; }

    QLineEdit* Edit1 = nullptr;
    TbrButtonV2* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString accepted_;
};

}  // namespace dovrel
