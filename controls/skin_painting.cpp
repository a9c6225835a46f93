/*
 * Lets skinned controls look as if drawn straight onto their parent. ParentBackground finds the
 * colour behind a widget, and ComposeOver lays a bitmap over that colour with its pure green
 * pixels left see-through. Both paint methods call the first and pass its result to the second.
 */
#include "controls/skin_painting.h"

#include <QPalette>
#include <QWidget>

namespace dovrel {

QColor ParentBackground(const QWidget* widget) {
    const QWidget* owner = widget->parentWidget();
    // Skips ancestors that neither fill their own background nor are a window. It stops at a
    // window or at the topmost parent, so the result is never null when the widget has a parent.
    while (owner && !owner->autoFillBackground() && !owner->isWindow() && owner->parentWidget()) {
        owner = owner->parentWidget();
    }
    if (!owner) {
        owner = widget;
    }
    return owner->palette().color(QPalette::Active, owner->backgroundRole());
}

QImage ComposeOver(const QImage& image, int width, const QColor& background) {
    QImage out(width, image.height(), QImage::Format_RGB32);
    out.fill(background);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int columns = std::min(width, source.width());
    for (int y = 0; y < source.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            // The alpha byte is masked off, so only the colour decides whether a pixel is green.
            if ((from[x] & 0xFFFFFF) != 0x00FF00) {
                to[x] = from[x];
            }
        }
    }
    return out;
}

}  // namespace dovrel
