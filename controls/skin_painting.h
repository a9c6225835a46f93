// Drawing helpers shared by the skinned controls.
#pragma once

#include <QColor>
#include <QImage>

class QWidget;

namespace dovrel {

// The colour the user sees behind `widget`: that of the nearest ancestor
// that paints its own background.
QColor ParentBackground(const QWidget* widget);

// `image` drawn over a `width` wide area of `background`, its pure green
// pixels left out.
QImage ComposeOver(const QImage& image, int width, const QColor& background);

}  // namespace dovrel
