// Boxes bound to record text keep to the characters a diary can store.
#pragma once

#include <QChar>
#include <QValidator>

class QLineEdit;
class QTextEdit;
class QWidget;

namespace dovrel {

// Shown at a box the first time it refuses a character.
inline constexpr char kCodePageRefusal[] =
    "Diaries keep text in the Western (Windows-1252) character set;\n"
    "characters outside it cannot be stored.";

// Drops every character the diary's code page cannot hold from what is typed,
// pasted or set, so that no character silently becomes "?" on saving. The
// first refusal says why at the box. Subclasses may change each kept
// character first (one for one).
class CodePageValidator : public QValidator {
public:
    explicit CodePageValidator(QWidget* box);
    State validate(QString& input, int& position) const override;

protected:
    virtual QChar Adjust(QChar ch) const { return ch; }

private:
    QWidget* box_;
};

// Says why a character was refused, once per box: a tooltip at the caret,
// which stays as the box's tooltip.
void ExplainCodePageRefusal(QWidget* box);

// A line edit bound to record text.
void LimitToCodePage(QLineEdit* edit);
// A plain-text box bound to record text: characters the code page cannot hold
// are removed as they come in.
void LimitToCodePage(QTextEdit* edit);

}  // namespace dovrel
