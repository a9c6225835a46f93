// TForm6: the About window with the program's version and its web page.
#pragma once

#include <QDialog>

class QLabel;

namespace dovrel {

class DialogService;
class LinkLabel;
class TbrButtonV2;

inline constexpr char kProductPage[] = "https://dovrel.example.org/";

class TForm6 : public QDialog {
    Q_OBJECT

public:
    TForm6(DialogService& dialogs, QWidget* parent = nullptr);

    void Button1Click() { close(); }
    // Opens the product page in the user's web browser, without waiting.
    void Label9Click();

    LinkLabel* Label9 = nullptr;
    TbrButtonV2* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogService& dialogs_;
};

}  // namespace dovrel
