#include "controls/password_box.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QValidator>

namespace dovrel {
namespace {

class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& ch : input) {
            if (ch.isLower()) {
                const QChar upper = ch.toUpper();
                if (upper.isUpper()) {
                    ch = upper;
                }
            }
        }
        return Acceptable;
    }
};

class BulletStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return 0x2022;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void MakeUpperCaseBox(QLineEdit* edit) { edit->setValidator(new UpperCaseValidator(edit)); }

void MakePasswordBox(QLineEdit* edit, int maxLength) {
    MakeUpperCaseBox(edit);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    edit->setEchoMode(QLineEdit::Password);
    auto* style = new BulletStyle;
    style->setParent(edit);
    edit->setStyle(style);
}

}  // namespace dovrel
