#include "controls/password_box.h"

#include <QLineEdit>
#include <QProxyStyle>

#include "controls/code_page_box.h"
#include "platform/code_page.h"

namespace dovrel {
namespace {

// Capitals where the code page has them; a character the code page cannot
// hold is refused, so two passwords never differ only in what is lost when
// stored.
class UpperCaseValidator : public CodePageValidator {
public:
    using CodePageValidator::CodePageValidator;

protected:
    QChar Adjust(QChar ch) const override {
        if (ch.isLower()) {
            const QChar upper = ch.toUpper();
            if (upper.isUpper() && InCodePage(upper)) {
                return upper;
            }
        }
        return ch;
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
