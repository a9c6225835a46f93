// Fonts, colours and small building blocks the workspace's pages share.
#pragma once

#include <QFont>

class QLineEdit;
class QString;
class QWidget;

namespace dovrel {

void PaintWhite(QWidget* widget);
QFont Verdana(int points, bool bold = false);
// Verdana with a character height in pixels.
QFont VerdanaPixels(int pixels);

// A strip 33 pixels high with the bold right-aligned label "Title :" and a
// title box, which is created and stored in `titleBox`.
QWidget* TitleStrip(QWidget* parent, QLineEdit*& titleBox, const char* boxName);
// Puts a loaded title into its box, showing the title's start.
void ShowTitle(QLineEdit* titleBox, const QString& title);

}  // namespace dovrel
