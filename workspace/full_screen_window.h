// TForm4: one picture alone on the whole screen, with its title in a bar at
// the top and a close button at each end of the bar.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QToolButton;

namespace dovrel {

class PictureView;

class TForm4 : public QDialog {
    Q_OBJECT

public:
    // Borderless, white and on top of other windows; `picture` may be null
    // (an empty white screen).
    TForm4(const QImage& picture, const QString& title, QWidget* parent = nullptr);

    // Places the window over the whole screen it is opened on.
    void FitToScreen();

    // Both close buttons.
    void ToolButton1Click();
    // Sees every key before the window's controls; Esc closes the window.
    bool FormKeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    PictureView* Image1 = nullptr;
};

}  // namespace dovrel
