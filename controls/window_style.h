// Small helpers the windows share for their fonts, colours and placement.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace dovrel {

// The font by name at `points`; the platform substitutes a missing face.
QFont NamedFont(const QString& family, int points, bool bold = false);
// "Verdana" 8 points, the windows' font.
QFont WindowFont();

// The widget paints `colour` behind its children (window and base roles).
void PaintBackground(QWidget* widget, const QColor& colour);

// Moves a top-level window to the middle of its screen.
void CentreOnScreen(QWidget* window);

}  // namespace dovrel
