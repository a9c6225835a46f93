// TForm3: the New Entry dialog, which names a new entry and adds it.
#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace dovrel {

class TbrButtonV2;
class TForm2;

class TForm3 : public QDialog {
    Q_OBJECT

public:
    // The new entry is dated when "Add" is pressed.
    explicit TForm3(TForm2& workspace);
    // The new entry gets `date` (a diary date-time): a day the calendar
    // offered.
    TForm3(TForm2& workspace, double date);

    // "Add", or Enter in the title box: adds the entry and closes.
    void Button2Click();
    // "Cancel": closes without a change.
    void Button1Click();

    QLineEdit* Edit3 = nullptr;
    QLabel* Label3 = nullptr;  // when the dialog was opened
    TbrButtonV2* Button2 = nullptr;
    TbrButtonV2* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TForm3(TForm2& workspace, std::optional<double> date);

    TForm2& workspace_;
    std::optional<double> date_;
};

}  // namespace dovrel
