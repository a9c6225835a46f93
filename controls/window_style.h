// Small helpers the windows share for their fonts, colours and placement.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QDialog;
class QSize;
class QWidget;

namespace dovrel {

// The font by name at `points`; the platform substitutes a missing face.
QFont NamedFont(const QString& family, int points, bool bold = false);
// "Verdana" 8 points, the windows' font.
QFont WindowFont();

// The widget paints `colour` behind its children (window and base roles).
void PaintBackground(QWidget* widget, const QColor& colour);

// A small fixed-size dialog in the windows' font, with a title bar
// and a close box only.
void SetUpFixedDialog(QDialog* dialog, const char* name, const QString& title, QSize size);

// Moves a top-level window to the middle of its screen.
void CentreOnScreen(QWidget* window);

}  // namespace dovrel
