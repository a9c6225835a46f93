// Draws the program's bitmaps: the skinned button and check box images, the
// program picture, the small diary icon, the workspace's tree icons and
// toolbar glyphs, the text editor's and the Image page's toolbar glyphs. Run
// it to redraw them:
//   dovrel-draw-bitmaps <resources/images>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// Pure green is the key colour of the 24-bit skin bitmaps. Flatten writes it for every clear pixel
// and moves any drawn pixel off it.
const QColor kGreen(0, 255, 0);
// The dark blue used for ticks, text lines and letters, and for the border of the hover and
// pressed buttons.
const QColor kInk(0x35, 0x43, 0x73);
// Edge pixels are blended towards a light face colour, so they suit both the
// white and the grey windows.
const QColor kEdgeBlend(0xEE, 0xEE, 0xEE);

// A fully transparent premultiplied canvas, so Flatten can tell drawn pixels from clear ones by
// their alpha alone.
QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Turns the drawing into a 24-bit image with pure green where it is clear.
QImage Flatten(const QImage& drawing) {
    // The output has no alpha channel: every pixel ends up either key green or an opaque colour.
    QImage out(drawing.size(), QImage::Format_RGB888);
    // Non-premultiplied ARGB gives the true colour of each pixel, separate from its alpha, which
    // the blend below needs.
    const QImage argb = drawing.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            // Faint antialiased edge pixels, with alpha under 110 of 255, become key green.
            // Stronger ones are kept and blended.
            if (c.alpha() < 110) {
                out.setPixelColor(x, y, kGreen);
                continue;
            }
            // For example, a kInk pixel at alpha 0.5 gets red qRound(53 × 0.5 + 238 × 0.5) =
            // qRound(145.5) = 146.
            const double a = c.alphaF();
            QColor mixed(qRound(c.red() * a + kEdgeBlend.red() * (1 - a)),
                         qRound(c.green() * a + kEdgeBlend.green() * (1 - a)),
                         qRound(c.blue() * a + kEdgeBlend.blue() * (1 - a)));
            // A drawn pixel that blended to exactly the key colour would read as transparent, so
            // its green is lowered by one.
            if (mixed == kGreen) {
                mixed.setGreen(254);
            }
            out.setPixelColor(x, y, mixed);
        }
    }
    return out;
}

// The face is always a 140 × 20 rounded bar on a canvas 24 high. main draws the pressed image at
// offset (1, 3) on a 142-wide canvas, so its bar sits one pixel right and three down from the
// other two states.
QImage Button(int width, QPointF offset, QColor top, QColor bottom, QColor border) {
    QImage image = Canvas(width, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset centres the 1-pixel outline on pixel rows, so antialiasing does not
    // spread it over two rows.
    const QRectF bar(offset.x() + 0.5, offset.y() + 0.5, 140.0, 20.0);
    QLinearGradient face(bar.topLeft(), bar.bottomLeft());
    face.setColorAt(0.0, top);
    face.setColorAt(0.45, top.lighter(103));
    face.setColorAt(1.0, bottom);
    QPainterPath path;
    path.addRoundedRect(bar, 6, 6);
    // The fill comes first, then the highlight, and the border last, so the border covers the
    // edges of both.
    p.fillPath(path, face);
    // A thin highlight under the top edge.
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(QPointF(bar.left() + 5, bar.top() + 1.5), QPointF(bar.right() - 5, bar.top() + 1.5));
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    // Painting is ended before Flatten reads the image.
    p.end();
    return Flatten(image);
}

// A 22 × 21 canvas with a 16 × 16 rounded box. The tick is drawn only for the checked image.
QImage CheckBox(bool checked) {
    QImage image = Canvas(22, 21);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2.5, 2.5, 16, 16);
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    face.setColorAt(1.0, QColor(0xD3, 0xDB, 0xEC));
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    p.fillPath(path, face);
    p.setPen(QPen(QColor(0x5A, 0x6B, 0x99), 1));
    p.drawPath(path);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(6.0, 10.5);
        tick.lineTo(9.5, 14.5);
        tick.lineTo(16.5, 5.5);
        // Round caps and joins keep the 2.6-wide tick free of sharp corners at its ends and bend.
        p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    p.end();
    return Flatten(image);
}

// A closed diary with a strap and a small lock, seen slightly from the side.
void DrawDiary(QPainter& p, const QRectF& r) {
    // Every point is a fraction of `r`, taken through `at`, so one drawing serves the 16-pixel
    // icon and the 96 grid alike. Pen widths grow with `w` but never drop below 1.
    const double w = r.width();
    const double h = r.height();
    // With r = (10, 4, 76, 84) from ProgramPicture, at(0.10, 0.04) is (10 + 7.6, 4 + 3.36) =
    // (17.6, 7.36).
    auto at = [&](double x, double y) { return QPointF(r.left() + x * w, r.top() + y * h); };

    // Page block, showing at the right and bottom.
    QPainterPath pages;
    // The page block reaches 0.90 across and 0.95 down, past the cover's 0.86 and 0.91, so it
    // shows at the right and bottom once the cover is painted over it.
    pages.addRoundedRect(QRectF(at(0.16, 0.08), at(0.90, 0.95)), 0.03 * w, 0.03 * w);
    p.fillPath(pages, QColor(0xF7, 0xF1, 0xE1));
    // For w = 76, w / 96 is under 1, so the pen is 1 unit. Only a `w` above 96 thickens it.
    p.setPen(QPen(QColor(0xC9, 0xBC, 0x9A), std::max(1.0, w / 96)));
    // Three page-edge lines at 0.918, 0.906 and 0.894 of the height. The outline drawn after them
    // covers their ends.
    for (int i = 1; i <= 3; ++i) {
        const double y = 0.93 - i * 0.012;
        p.drawLine(at(0.20, y), at(0.88, y));
    }
    p.drawPath(pages);

    // Cover.
    const QRectF cover(at(0.10, 0.04), at(0.86, 0.91));
    QLinearGradient leather(cover.topLeft(), cover.bottomRight());
    leather.setColorAt(0.0, QColor(0x4A, 0x5C, 0x9A));
    leather.setColorAt(1.0, QColor(0x25, 0x30, 0x5A));
    QPainterPath coverPath;
    coverPath.addRoundedRect(cover, 0.05 * w, 0.05 * w);
    p.fillPath(coverPath, leather);
    p.setPen(QPen(QColor(0x1A, 0x22, 0x44), std::max(1.0, w / 64)));
    p.drawPath(coverPath);

    // Spine band.
    p.fillRect(QRectF(at(0.10, 0.04), at(0.20, 0.91)), QColor(0x1E, 0x27, 0x4C, 180));

    // Gold frame on the cover.
    p.setPen(QPen(QColor(0xE0, 0xB9, 0x4F), std::max(1.0, w / 80)));
    // With no brush, the rounded rectangle is drawn as a frame only.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(at(0.27, 0.13), at(0.79, 0.55)), 0.03 * w, 0.03 * w);
    // Title lines inside the frame.
    p.setPen(QPen(QColor(0xE0, 0xB9, 0x4F), std::max(1.0, w / 48), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at(0.35, 0.27), at(0.71, 0.27));
    p.drawLine(at(0.40, 0.38), at(0.66, 0.38));

    // Strap across the front edge.
    const QRectF strap(at(0.62, 0.60), at(0.95, 0.72));
    // A vertical gradient, lighter at the strap's top edge.
    QLinearGradient strapFace(strap.topLeft(), strap.bottomLeft());
    strapFace.setColorAt(0.0, QColor(0x8C, 0x5A, 0x2E));
    strapFace.setColorAt(1.0, QColor(0x5E, 0x3A, 0x1A));
    p.setPen(Qt::NoPen);
    p.setBrush(strapFace);
    p.drawRoundedRect(strap, 0.02 * w, 0.02 * w);

    // Lock on the strap.
    const QRectF lock(at(0.70, 0.58), at(0.84, 0.75));
    // The gradient radius equals the lock's width, so the brass is lightest at the centre and
    // darkens towards the corners.
    QRadialGradient brass(lock.center(), lock.width());
    brass.setColorAt(0.0, QColor(0xFF, 0xE2, 0x8A));
    brass.setColorAt(1.0, QColor(0xB8, 0x86, 0x1E));
    p.setBrush(brass);
    p.setPen(QPen(QColor(0x7A, 0x56, 0x10), std::max(1.0, w / 96)));
    p.drawRoundedRect(lock, 0.02 * w, 0.02 * w);
    p.setBrush(QColor(0x3A, 0x2A, 0x08));
    p.setPen(Qt::NoPen);
    // The 1.5 floor keeps the keyhole visible in small icons: 0.018 × w passes 1.5 only when w is
    // above about 83.
    const double keyhole = std::max(1.5, 0.018 * w);
    // A circle above the centre and a slot below it together make the keyhole shape.
    p.drawEllipse(QPointF(lock.center().x(), lock.center().y() - keyhole * 0.6), keyhole, keyhole);
    p.drawRect(
        QRectF(lock.center().x() - keyhole * 0.45, lock.center().y() - keyhole * 0.4, keyhole * 0.9, keyhole * 2.2));
}

// Drawn on a 96 x 96 grid and scaled to `size`.
QImage ProgramPicture(int size = 96, QColor background = Qt::white) {
    // Drawn on a 96 grid that is scaled to `size`. At size 256, each grid unit is about 2.67
    // pixels.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The background is white for program.png and transparent for the larger app icons.
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 96.0, size / 96.0);
    // A soft shadow under the book.
    QRadialGradient shadow(QPointF(48, 88), 40);
    // The shadow fades from 70 alpha at its centre to none at radius 40, drawn as a flat 40 × 6
    // ellipse under the book.
    shadow.setColorAt(0.0, QColor(0, 0, 0, 70));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(48, 88), 40, 6);
    // The book is drawn before the quill, so the quill lies over it.
    DrawDiary(p, QRectF(10, 4, 76, 84));
    // A quill resting against the book.
    QPainterPath feather;
    feather.moveTo(88, 8);
    feather.cubicTo(70, 18, 60, 42, 56, 66);
    feather.cubicTo(66, 46, 80, 26, 88, 8);
    p.setBrush(QColor(0xFA, 0xFA, 0xFA));
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 1));
    p.drawPath(feather);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    p.drawLine(QPointF(86, 11), QPointF(55, 70));
    p.end();
    return image;
}

QImage DiaryIcon(int size) {
    // The book alone fills the square, with no shadow or quill, on a transparent ground.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawDiary(p, QRectF(0, 0, size, size));
    p.end();
    return image;
}

// Tree icons and toolbar glyphs are drawn on a 20 x 20 grid and saved at 20
// and 40 pixels, the second for screens with twice the pixel density.
using IconDrawing = void (*)(QPainter&);

// Maps the 20 grid onto `size`. At 40, each grid unit is 2 pixels.
QImage Icon(int size, IconDrawing draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale is set before `draw` runs, so each drawing function works in grid units only.
    p.scale(size / 20.0, size / 20.0);
    draw(p);
    p.end();
    return image;
}

// Round caps and joins soften line ends and corners at these small sizes.
QPen Outline(QColor colour, double width = 1.0) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// One book lying flat: cover, page edge and a band on the spine.
void FlatBook(QPainter& p, const QRectF& r, QColor cover) {
    // A cover, then a cream page strip 2 units wide near the right end, and a lighter band 1 unit
    // wide near the left end.
    p.setPen(Outline(cover.darker(170), 0.8));
    p.setBrush(cover);
    p.drawRoundedRect(r, 0.8, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFB, 0xF6, 0xE8));
    p.drawRect(QRectF(r.right() - 2.6, r.top() + 0.9, 2.0, r.height() - 1.8));
    p.setBrush(cover.lighter(150));
    p.drawRect(QRectF(r.left() + 2.0, r.top() + 0.8, 1.0, r.height() - 1.6));
}

void DrawBooks(QPainter& p) {
    // Each book is 4.5 high, at y 13.5, 9.0 and 4.5, so the three touch. Later books are drawn
    // over earlier ones.
    FlatBook(p, QRectF(2.5, 13.5, 15.5, 4.5), QColor(0x3B, 0x55, 0x9E));
    FlatBook(p, QRectF(1.5, 9.0, 15.0, 4.5), QColor(0xA8, 0x3A, 0x32));
    FlatBook(p, QRectF(3.5, 4.5, 14.0, 4.5), QColor(0x3E, 0x8A, 0x4E));
    // A ribbon marker hanging from the top book.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xB9, 0x4F));
    QPainterPath ribbon;
    // The ribbon's two tails end at y 2.0, with a notch up to 2.7 between them.
    ribbon.moveTo(12.0, 4.5);
    ribbon.lineTo(13.4, 4.5);
    ribbon.lineTo(13.4, 2.0);
    ribbon.lineTo(12.7, 2.7);
    ribbon.lineTo(12.0, 2.0);
    ribbon.closeSubpath();
    p.drawPath(ribbon);
}

void DrawTools(QPainter& p) {
    // Screwdriver from top left to bottom right.
    p.save();
    // Translating before rotating turns the shapes about the icon's centre (10, 10). The save and
    // restore around each tool keep one tool's rotation from reaching the other.
    p.translate(10, 10);
    p.rotate(45);
    p.setPen(Outline(QColor(0x55, 0x5B, 0x66), 0.7));
    p.setBrush(QColor(0xC8, 0xCD, 0xD6));
    p.drawRect(QRectF(-0.9, -9.0, 1.8, 10.0));
    p.setPen(Outline(QColor(0x8E, 0x2A, 0x1E), 0.8));
    p.setBrush(QColor(0xD9, 0x4B, 0x32));
    p.drawRoundedRect(QRectF(-2.0, 1.0, 4.0, 8.0), 1.4, 1.4);
    p.restore();
    // Wrench from top right to bottom left.
    p.save();
    p.translate(10, 10);
    p.rotate(-45);
    QPainterPath wrench;
    // The round head spans y -10.1 to -3.5. The jaw rectangle, from -10.8 to -6.4, cuts an open
    // slot down to just past the head's centre.
    wrench.addRoundedRect(QRectF(-1.3, -5.5, 2.6, 13.5), 1.2, 1.2);
    wrench.addEllipse(QPointF(0, -6.8), 3.3, 3.3);
    QPainterPath jaw;
    jaw.addRect(QRectF(-1.2, -10.8, 2.4, 4.4));
    // subtracted returns a new path, leaving `wrench` unchanged.
    const QPainterPath shape = wrench.subtracted(jaw);
    p.setPen(Outline(QColor(0x4A, 0x50, 0x5C), 0.8));
    QLinearGradient steel(QPointF(-3, 0), QPointF(3, 0));
    steel.setColorAt(0.0, QColor(0xE8, 0xEB, 0xF0));
    steel.setColorAt(1.0, QColor(0x9A, 0xA2, 0xB0));
    p.setBrush(steel);
    p.drawPath(shape);
    p.restore();
}

void DrawFolder(QPainter& p) {
    // The back piece steps up at x 7.5 to 9.0, which makes the tab.
    QPainterPath back;
    back.moveTo(1.5, 4.5);
    back.lineTo(7.5, 4.5);
    back.lineTo(9.0, 6.0);
    back.lineTo(18.0, 6.0);
    back.lineTo(18.0, 16.5);
    back.lineTo(1.5, 16.5);
    back.closeSubpath();
    p.setPen(Outline(QColor(0xA0, 0x74, 0x18), 0.9));
    p.setBrush(QColor(0xE9, 0xB4, 0x3C));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(1.5, 16.5);
    front.lineTo(3.5, 8.5);
    front.lineTo(19.0, 8.5);
    front.lineTo(18.0, 16.5);
    front.closeSubpath();
    // The gradient runs from y 8.5 to 16.5, the front's top and bottom.
    QLinearGradient face(QPointF(0, 8.5), QPointF(0, 16.5));
    face.setColorAt(0.0, QColor(0xFF, 0xDE, 0x7A));
    face.setColorAt(1.0, QColor(0xF2, 0xC1, 0x4E));
    p.setBrush(face);
    // The front keeps the pen set for the back, so both halves share one outline.
    p.drawPath(front);
}

// A sheet with its top right corner folded over.
void Sheet(QPainter& p) {
    // The outline cuts the corner from (12.5, 1.5) to (16.5, 5.5). The fold triangle fills the
    // space under that cut.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(12.5, 1.5);
    sheet.lineTo(16.5, 5.5);
    sheet.lineTo(16.5, 18.5);
    sheet.lineTo(3.5, 18.5);
    sheet.closeSubpath();
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.9));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(12.5, 1.5);
    fold.lineTo(12.5, 5.5);
    fold.lineTo(16.5, 5.5);
    fold.closeSubpath();
    p.setBrush(QColor(0xD8, 0xDE, 0xEA));
    p.drawPath(fold);
}

void DrawTextPage(QPainter& p) {
    Sheet(p);
    p.setPen(Outline(QColor(0x35, 0x43, 0x73), 1.0));
    const double ends[] = {10.5, 14.0, 14.0, 14.0, 11.0};
    for (int i = 0; i < 5; ++i) {
        const double y = 5.0 + i * 2.6;
        p.drawLine(QPointF(5.5, y), QPointF(ends[i], y));
    }
}

void DrawPicturePage(QPainter& p) {
    // The sky, sun and hills are filled first. The frame is outlined last, over their edges.
    Sheet(p);
    const QRectF frame(5.0, 7.0, 10.0, 9.0);
    QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
    sky.setColorAt(0.0, QColor(0x7E, 0xB8, 0xEE));
    sky.setColorAt(1.0, QColor(0xD4, 0xEA, 0xFF));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(frame);
    p.setBrush(QColor(0xF5, 0xC2, 0x2E));
    p.drawEllipse(QPointF(12.3, 9.5), 1.3, 1.3);
    QPainterPath hills;
    hills.moveTo(5.0, 16.0);
    hills.lineTo(5.0, 13.5);
    hills.lineTo(8.0, 10.5);
    hills.lineTo(10.5, 13.0);
    hills.lineTo(12.0, 11.8);
    hills.lineTo(15.0, 14.5);
    hills.lineTo(15.0, 16.0);
    hills.closeSubpath();
    p.setBrush(QColor(0x3E, 0x8A, 0x4E));
    p.drawPath(hills);
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
}

// A green plus in a round badge at the bottom right, for the "add" glyphs.
void PlusBadge(QPainter& p) {
    // The badge is centred at (15, 15) with radius 4.3. Each arm of the plus reaches 2.6 from the
    // centre.
    p.setPen(Outline(QColor(0x1E, 0x6B, 0x2A), 0.8));
    p.setBrush(QColor(0x3C, 0xB0, 0x4A));
    p.drawEllipse(QPointF(15.0, 15.0), 4.3, 4.3);
    p.setPen(Outline(Qt::white, 1.8));
    p.drawLine(QPointF(15.0, 12.4), QPointF(15.0, 17.6));
    p.drawLine(QPointF(12.4, 15.0), QPointF(17.6, 15.0));
}

void DrawNewEntry(QPainter& p) {
    p.save();
    // Moves the folder one unit up and left. The restore keeps the shift off the badge, which is
    // drawn last, on top.
    p.translate(-1.0, -1.0);
    DrawFolder(p);
    p.restore();
    PlusBadge(p);
}

void DrawAddText(QPainter& p) {
    // Moves the page two units left, with the badge drawn on top afterwards.
    p.save();
    p.translate(-2.0, 0.0);
    DrawTextPage(p);
    p.restore();
    PlusBadge(p);
}

void DrawAddImage(QPainter& p) {
    // The same two-unit shift as DrawAddText, for the picture page.
    p.save();
    p.translate(-2.0, 0.0);
    DrawPicturePage(p);
    p.restore();
    PlusBadge(p);
}

void DrawSearch(QPainter& p) {
    // A funnel behind a magnifying glass.
    QPainterPath funnel;
    // The funnel is drawn first, so the handle and lens cover it.
    funnel.moveTo(1.5, 2.0);
    funnel.lineTo(12.5, 2.0);
    funnel.lineTo(8.5, 7.0);
    funnel.lineTo(8.5, 11.0);
    funnel.lineTo(5.5, 12.5);
    funnel.lineTo(5.5, 7.0);
    funnel.closeSubpath();
    p.setPen(Outline(QColor(0x5A, 0x6B, 0x99), 0.8));
    p.setBrush(QColor(0xC9, 0xD6, 0xF2));
    p.drawPath(funnel);
    // The handle runs from (14.8, 14.8) outwards. The lens, drawn next, reaches 4.2 / √2 ≈ 2.97
    // along the diagonal to about (14.97, 14.97), which covers the handle's inner end.
    p.setPen(Outline(QColor(0x5E, 0x3A, 0x1A), 2.6));
    p.drawLine(QPointF(14.8, 14.8), QPointF(18.2, 18.2));
    p.setPen(Outline(QColor(0x35, 0x43, 0x73), 1.4));
    QRadialGradient glass(QPointF(11.5, 10.5), 5.0);
    // An alpha of 230 lets the funnel show faintly through the lens.
    glass.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF, 230));
    glass.setColorAt(1.0, QColor(0xB8, 0xD8, 0xF5, 230));
    p.setBrush(glass);
    p.drawEllipse(QPointF(12.0, 12.0), 4.2, 4.2);
}

void DrawDelete(QPainter& p) {
    // Each stroke is drawn twice: wide and dark, then narrower and bright on top. This leaves a
    // dark rim of (4.2 − 2.6) / 2 = 0.8 units on each side.
    p.setPen(Outline(QColor(0x8E, 0x1C, 0x14), 4.2));
    p.drawLine(QPointF(5.0, 5.0), QPointF(15.0, 15.0));
    p.drawLine(QPointF(15.0, 5.0), QPointF(5.0, 15.0));
    p.setPen(Outline(QColor(0xE0, 0x3E, 0x2E), 2.6));
    p.drawLine(QPointF(5.0, 5.0), QPointF(15.0, 15.0));
    p.drawLine(QPointF(15.0, 5.0), QPointF(5.0, 15.0));
}

void DrawCalendar(QPainter& p) {
    // A wall-calendar leaf: a red band with two rings, days in rows below,
    // one of them picked out.
    const QRectF leaf(2.5, 3.5, 15.0, 14.0);
    // The band, rings and day squares are all laid over the white leaf.
    p.setPen(Outline(QColor(0x5A, 0x6B, 0x99), 0.9));
    p.setBrush(Qt::white);
    p.drawRoundedRect(leaf, 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x3C, 0x30));
    QPainterPath band;
    // The band is inset 0.45 units, so the leaf's border stays visible around it.
    band.addRoundedRect(QRectF(leaf.left() + 0.45, leaf.top() + 0.45, leaf.width() - 0.9, 3.6), 0.9, 0.9);
    p.drawPath(band);
    p.setPen(Outline(QColor(0x35, 0x43, 0x73), 1.4));
    // The ring lines run from y 2.0 to 5.0, across the leaf's top edge at 3.5.
    p.drawLine(QPointF(6.5, 2.0), QPointF(6.5, 5.0));
    p.drawLine(QPointF(13.5, 2.0), QPointF(13.5, 5.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x6B, 0x99));
    // Three rows of four day squares, 3.2 apart across and 2.6 apart down.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            p.drawRect(QRectF(4.3 + column * 3.2, 9.3 + row * 2.6, 1.8, 1.5));
        }
    }
    // This outline encloses the square in the third column of the second row, at x 10.7 to 12.5
    // and y 11.9 to 13.4.
    p.setPen(Outline(QColor(0xC8, 0x3C, 0x30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(9.8, 11.3, 3.6, 3.1));
}

struct NamedIcon {
    const char* name;
    IconDrawing draw;
};

// Drawn through Icon on the 20 grid, at 20 and 40 pixels.
const NamedIcon kIcons[] = {
    {"tree_diary", DrawBooks},      {"tree_settings", DrawTools},     {"tree_entry", DrawFolder},
    {"tree_text", DrawTextPage},    {"tree_image", DrawPicturePage},  {"tool_new_entry", DrawNewEntry},
    {"tool_add_text", DrawAddText}, {"tool_add_image", DrawAddImage}, {"tool_search", DrawSearch},
    {"tool_delete", DrawDelete},    {"tool_calendar", DrawCalendar},
};

// The text editor's toolbar glyphs, drawn on a 16 x 16 grid and saved at 16
// and 32 pixels.
QImage SmallIcon(int size, IconDrawing draw) {
    // The same as Icon on a 16 grid, with text antialiasing added for the style letters.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    return image;
}

// The outline colour shared by the sheets and paper in the editor glyphs.
const QColor kPaperEdge(0x6B, 0x76, 0x8C);

// A small sheet with a folded corner, for the document commands.
void SmallSheet(QPainter& p, double left = 2.5) {
    // A sheet 10.5 units wide starting at `left`, with its corner cut 3 units each way. DrawImport
    // and DrawExport shift it to leave room for the arrow.
    QPainterPath sheet;
    sheet.moveTo(left, 1.5);
    sheet.lineTo(left + 7.5, 1.5);
    sheet.lineTo(left + 10.5, 4.5);
    sheet.lineTo(left + 10.5, 14.5);
    sheet.lineTo(left, 14.5);
    sheet.closeSubpath();
    p.setPen(Outline(kPaperEdge, 0.8));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(0xD8, 0xDE, 0xEA));
    QPainterPath fold;
    fold.moveTo(left + 7.5, 1.5);
    fold.lineTo(left + 7.5, 4.5);
    fold.lineTo(left + 10.5, 4.5);
    fold.closeSubpath();
    p.drawPath(fold);
}

// Odd-numbered lines end 1.5 short of `right`, so three lines come out full, short, full.
void SmallLines(QPainter& p, double left, double right, double top, int count, double step = 2.2) {
    p.setPen(Outline(kInk, 0.9));
    for (int i = 0; i < count; ++i) {
        p.drawLine(QPointF(left, top + i * step), QPointF(right - (i % 2) * 1.5, top + i * step));
    }
}

// An arrow from `from` to `to` with a filled head.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
    // The shaft stops 2 units before `to`, so its round cap stays under the head. The head's base
    // is 3.2 back from the tip and 2.4 each side of the shaft.
    p.setPen(Outline(colour, 1.6));
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    const QPointF unit = d / length;
    const QPointF normal(-unit.y(), unit.x());
    // The normal is the unit direction turned 90 degrees, and it spreads the head's base to either
    // side.
    p.drawLine(from, to - unit * 2.0);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - unit * 3.2 + normal * 2.4);
    head.lineTo(to - unit * 3.2 - normal * 2.4);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

void DrawClear(QPainter& p) {
    // The eraser is turned −35 degrees about (9.5, 10.5), with the pink part from −5 to 1 and the
    // blue sleeve from 1 to 5.
    SmallSheet(p);
    // An eraser across the sheet.
    p.save();
    p.translate(9.5, 10.5);
    p.rotate(-35);
    p.setPen(Outline(QColor(0x8E, 0x2A, 0x1E), 0.8));
    p.setBrush(QColor(0xF2, 0x8C, 0x8C));
    p.drawRoundedRect(QRectF(-5.0, -2.2, 6.0, 4.4), 0.8, 0.8);
    p.setBrush(QColor(0x5A, 0x7F, 0xC8));
    p.drawRoundedRect(QRectF(1.0, -2.2, 4.0, 4.4), 0.8, 0.8);
    p.restore();
}

void DrawImport(QPainter& p) {
    // The sheet starts at 4.5, and the arrow ends at 7.5, just inside its left edge.
    SmallSheet(p, 4.5);
    SmallLines(p, 6.5, 12.5, 7.0, 3);
    Arrow(p, QPointF(0.8, 4.0), QPointF(7.5, 4.0), QColor(0x2E, 0x8B, 0x3A));
}

// Mirrors DrawImport: the sheet starts at 1.0, and the arrow leaves it to the right.
void DrawExport(QPainter& p) {
    SmallSheet(p, 1.0);
    SmallLines(p, 3.0, 9.0, 7.0, 3);
    Arrow(p, QPointF(7.5, 11.5), QPointF(15.5, 11.5), QColor(0x2F, 0x5F, 0xB8));
}

// The paper going in is drawn first, so the printer body covers its lower part.
void DrawPrint(QPainter& p) {
    p.setPen(Outline(kPaperEdge, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7.0, 5.0));
    QLinearGradient body(QPointF(0, 6), QPointF(0, 12));
    body.setColorAt(0.0, QColor(0xE4, 0xE8, 0xF0));
    body.setColorAt(1.0, QColor(0xA8, 0xB0, 0xC0));
    p.setPen(Outline(QColor(0x4A, 0x50, 0x5C), 0.8));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 6.0, 13.0, 6.0), 1.2, 1.2);
    p.setBrush(Qt::white);
    // The paper coming out is drawn after the body, so it lies in front of it.
    p.drawRect(QRectF(4.5, 10.0, 7.0, 4.5));
    SmallLines(p, 5.8, 10.2, 11.6, 2, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xB0, 0x4A));
    p.drawEllipse(QPointF(12.6, 7.8), 0.8, 0.8);
}

// Two crossing blades, with ring handles below their lower ends.
void DrawCut(QPainter& p) {
    p.setPen(Outline(QColor(0x55, 0x5B, 0x66), 1.1));
    p.drawLine(QPointF(5.0, 1.5), QPointF(10.2, 10.0));
    p.drawLine(QPointF(11.0, 1.5), QPointF(5.8, 10.0));
    p.setPen(Outline(QColor(0xB0, 0x2A, 0x22), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.6, 12.2), 2.3, 2.3);
    p.drawEllipse(QPointF(11.4, 12.2), 2.3, 2.3);
}

// A back sheet at 0.8, then a plain front rectangle drawn over its lower right part.
void DrawCopy(QPainter& p) {
    SmallSheet(p, 0.8);
    p.save();
    p.translate(0.0, 0.0);
    QPainterPath front;
    front.addRect(QRectF(5.5, 5.0, 9.0, 10.0));
    p.setPen(Outline(kPaperEdge, 0.8));
    p.setBrush(Qt::white);
    p.drawPath(front);
    p.restore();
    SmallLines(p, 7.0, 13.0, 7.5, 3);
}

// The clipboard, then its clip, then a sheet over its lower right.
void DrawPaste(QPainter& p) {
    p.setPen(Outline(QColor(0x7A, 0x52, 0x24), 0.8));
    p.setBrush(QColor(0xC8, 0x92, 0x4E));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10.0, 12.0), 1.0, 1.0);
    p.setBrush(QColor(0xC8, 0xCD, 0xD6));
    p.setPen(Outline(QColor(0x55, 0x5B, 0x66), 0.8));
    p.drawRoundedRect(QRectF(4.0, 1.0, 5.0, 3.0), 0.8, 0.8);
    p.setPen(Outline(kPaperEdge, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 6.5, 8.0, 8.5));
    SmallLines(p, 8.0, 13.0, 9.0, 3);
}

// The curve ends near (4.5, 6.5). The head's tip is at (1.5, 7.8), past that end on the left.
void DrawUndo(QPainter& p) {
    QPainterPath bend;
    bend.moveTo(13.5, 13.0);
    bend.cubicTo(14.5, 6.0, 9.0, 4.0, 4.5, 6.5);
    p.setPen(Outline(QColor(0x2F, 0x5F, 0xB8), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    QPainterPath head;
    head.moveTo(1.5, 7.8);
    head.lineTo(6.6, 3.2);
    head.lineTo(7.0, 10.0);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x5F, 0xB8));
    p.drawPath(head);
}

// A letter in the style it stands for, with an optional line under it.
void Letter(QPainter& p, const QString& letter, bool bold, bool italic, bool underline) {
    // A 13-pixel serif letter. When the named family is not installed, Qt substitutes another.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(kInk);
    // The text box is raised one unit and 14 high, which leaves room for the underline at y 14.5.
    p.drawText(QRectF(0, -1.0, 16, 14), Qt::AlignCenter, letter);
    if (underline) {
        p.setPen(Outline(kInk, 1.2));
        p.drawLine(QPointF(3.5, 14.5), QPointF(12.5, 14.5));
    }
}

void DrawBold(QPainter& p) { Letter(p, QStringLiteral("B"), true, false, false); }
void DrawItalic(QPainter& p) { Letter(p, QStringLiteral("I"), false, true, false); }
void DrawUnderline(QPainter& p) { Letter(p, QStringLiteral("U"), false, false, true); }

// Five lines of text set left, centred or right.
void AlignedLines(QPainter& p, int side) {
    // side < 0 starts each line at 2, side 0 centres it on 8, and side > 0 ends it at 14. For
    // example, a width-8 line centred runs from 4 to 12.
    p.setPen(Outline(kInk, 1.2));
    const double widths[] = {12.0, 8.0, 12.0, 8.0, 12.0};
    for (int i = 0; i < 5; ++i) {
        const double y = 2.5 + i * 2.75;
        const double w = widths[i];
        const double left = side < 0 ? 2.0 : side == 0 ? 8.0 - w / 2 : 14.0 - w;
        p.drawLine(QPointF(left, y), QPointF(left + w, y));
    }
}

void DrawAlignLeft(QPainter& p) { AlignedLines(p, -1); }
void DrawAlignCenter(QPainter& p) { AlignedLines(p, 0); }
void DrawAlignRight(QPainter& p) { AlignedLines(p, 1); }

void DrawBullets(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        // Three rows at y 3.5, 8.0 and 12.5, each a dot and a line.
        const double y = 3.5 + i * 4.5;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2F, 0x5F, 0xB8));
        p.drawEllipse(QPointF(3.0, y), 1.4, 1.4);
        p.setPen(Outline(kInk, 1.2));
        p.drawLine(QPointF(6.5, y), QPointF(14.5, y));
    }
}

void DrawColour(QPainter& p) {
    // A painter's palette with four dabs of colour.
    QPainterPath board;
    // The thumb hole is subtracted from the board, so it stays transparent rather than painted.
    board.addEllipse(QRectF(1.0, 2.5, 14.0, 11.5));
    QPainterPath thumb;
    thumb.addEllipse(QPointF(10.2, 10.6), 1.6, 1.6);
    p.setPen(Outline(QColor(0x7A, 0x52, 0x24), 0.8));
    p.setBrush(QColor(0xE8, 0xC8, 0x90));
    p.drawPath(board.subtracted(thumb));
    p.setPen(Qt::NoPen);
    const QColor dabs[] = {QColor(0xD9, 0x3B, 0x2E), QColor(0xF5, 0xC2, 0x2E), QColor(0x3C, 0xB0, 0x4A),
                           QColor(0x2F, 0x5F, 0xB8)};
    const QPointF places[] = {QPointF(4.2, 7.0), QPointF(7.2, 5.0), QPointF(10.8, 5.6), QPointF(4.8, 10.6)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dabs[i]);
        p.drawEllipse(places[i], 1.5, 1.5);
    }
}

const NamedIcon kSmallIcons[] = {
    {"edit_clear", DrawClear},
    {"edit_import", DrawImport},
    {"edit_export", DrawExport},
    {"edit_print", DrawPrint},
    {"edit_cut", DrawCut},
    {"edit_copy", DrawCopy},
    {"edit_paste", DrawPaste},
    {"edit_undo", DrawUndo},
    {"edit_bold", DrawBold},
    {"edit_italic", DrawItalic},
    {"edit_underline", DrawUnderline},
    {"edit_align_left", DrawAlignLeft},
    {"edit_align_center", DrawAlignCenter},
    {"edit_align_right", DrawAlignRight},
    {"edit_bullets", DrawBullets},
    {"edit_colour", DrawColour},
};

// The Image page's toolbar glyphs and the full-screen window's close
// button, drawn on a 16 x 16 grid and saved at 16 and 32 pixels.
namespace image_glyphs {

// A small landscape picture in a frame.
void SmallPicture(QPainter& p, const QRectF& frame) {
    // Names in image_glyphs hide the outer functions of the same name. So Arrow, SmallSheet and
    // DrawClear called here are this namespace's versions. Positions are fractions of `frame`. For
    // example, in DrawFullScreen the sun sits at (10.73, 4.82) with radius 1.49.
    QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
    sky.setColorAt(0.0, QColor(0x7E, 0xB8, 0xEE));
    sky.setColorAt(1.0, QColor(0xD4, 0xEA, 0xFF));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(frame);
    p.setBrush(QColor(0xF5, 0xC2, 0x2E));
    p.drawEllipse(QPointF(frame.right() - frame.width() * 0.28, frame.top() + frame.height() * 0.3),
                  frame.width() * 0.12, frame.width() * 0.12);
    QPainterPath hills;
    // The hills start and end at the frame's bottom corners, so they close along its lower edge.
    hills.moveTo(frame.left(), frame.bottom());
    hills.lineTo(frame.left(), frame.top() + frame.height() * 0.7);
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.38);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.65);
    hills.lineTo(frame.left() + frame.width() * 0.75, frame.top() + frame.height() * 0.52);
    hills.lineTo(frame.right(), frame.top() + frame.height() * 0.78);
    hills.lineTo(frame.right(), frame.bottom());
    hills.closeSubpath();
    p.setBrush(QColor(0x3E, 0x8A, 0x4E));
    p.drawPath(hills);
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
}

// A filled arrow from `from` to `to`.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
    // QLineF angles are in degrees, counter-clockwise. Each barb leaves the tip at angle ± 145,
    // which is 35 degrees off the line pointing back, and is 3.2 units long.
    const QLineF line(from, to);
    const double angle = line.angle();
    QLineF left = QLineF::fromPolar(3.2, angle + 145).translated(to);
    QLineF right = QLineF::fromPolar(3.2, angle - 145).translated(to);
    p.setPen(Outline(colour.darker(140), 2.2));
    // The 2.2-wide shaft stops at 85 % of the way, so its round cap stays under the head.
    p.drawLine(QLineF(from, line.pointAt(0.85)));
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(left.p2());
    head.lineTo(right.p2());
    head.closeSubpath();
    p.setPen(Outline(colour.darker(140), 0.7));
    p.setBrush(colour);
    p.drawPath(head);
}

void DrawClear(QPainter& p) {
    // An empty frame with an eraser over its corner.
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.9));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 11.0, 9.0));
    p.save();
    // The eraser is turned −40 degrees about (10.5, 10.5), over the frame's lower right corner.
    p.translate(10.5, 10.5);
    p.rotate(-40);
    p.setPen(Outline(QColor(0x8E, 0x2A, 0x1E), 0.8));
    p.setBrush(QColor(0xF0, 0x8A, 0x8A));
    p.drawRoundedRect(QRectF(-4.5, -2.2, 5.0, 4.4), 0.8, 0.8);
    p.setBrush(QColor(0x5B, 0x7F, 0xD0));
    p.drawRoundedRect(QRectF(0.5, -2.2, 4.0, 4.4), 0.8, 0.8);
    p.restore();
}

void DrawImport(QPainter& p) {
    // A picture and a green arrow coming into it from the left.
    SmallPicture(p, QRectF(5.5, 3.5, 9.5, 9.0));
    // The arrow's tip, at x 8.0, lands inside the picture, which starts at 5.5.
    Arrow(p, QPointF(0.8, 8.0), QPointF(8.0, 8.0), QColor(0x3C, 0xB0, 0x4A));
}

void DrawExport(QPainter& p) {
    // A picture and a blue arrow leaving it to the right.
    SmallPicture(p, QRectF(1.0, 3.5, 9.5, 9.0));
    Arrow(p, QPointF(8.0, 8.0), QPointF(15.3, 8.0), QColor(0x3A, 0x78, 0xD8));
}

// Paper in, the body over it, then paper out over the body with two text lines.
void DrawPrint(QPainter& p) {
    // Paper in, a printer body, paper out.
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.0, 1.0, 8.0, 5.0));
    QLinearGradient body(QPointF(0, 5.5), QPointF(0, 12.0));
    body.setColorAt(0.0, QColor(0xE4, 0xE8, 0xF0));
    body.setColorAt(1.0, QColor(0xA4, 0xAC, 0xBE));
    p.setPen(Outline(QColor(0x4A, 0x50, 0x5C), 0.9));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.0, 5.5, 14.0, 6.5), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xB0, 0x4A));
    p.drawEllipse(QPointF(12.5, 7.7), 0.8, 0.8);
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.0, 10.0, 8.0, 5.0));
    p.setPen(Outline(QColor(0x35, 0x43, 0x73), 0.7));
    p.drawLine(QPointF(5.5, 12.0), QPointF(10.5, 12.0));
    p.drawLine(QPointF(5.5, 13.6), QPointF(9.0, 13.6));
}

// A small sheet with lines, for copy and paste.
void SmallSheet(QPainter& p, const QRectF& r) {
    // Lines start 2 units below the top and continue while they are more than 1 above the bottom.
    // A sheet at y 1.5 and 9.5 high gets lines at 3.5, 5.3, 7.1 and 8.9.
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Outline(QColor(0x35, 0x43, 0x73), 0.7));
    for (double y = r.top() + 2.0; y < r.bottom() - 1.0; y += 1.8) {
        p.drawLine(QPointF(r.left() + 1.5, y), QPointF(r.right() - 1.5, y));
    }
}

// The second sheet is drawn over the first's lower right.
void DrawCopy(QPainter& p) {
    SmallSheet(p, QRectF(1.5, 1.5, 8.0, 9.5));
    SmallSheet(p, QRectF(6.5, 5.0, 8.0, 9.5));
}

void DrawPaste(QPainter& p) {
    // A clipboard with a sheet over it.
    p.setPen(Outline(QColor(0x7A, 0x52, 0x1E), 0.9));
    p.setBrush(QColor(0xC8, 0x8E, 0x4A));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10.0, 12.5), 1.0, 1.0);
    p.setPen(Outline(QColor(0x4A, 0x50, 0x5C), 0.7));
    p.setBrush(QColor(0xC8, 0xCD, 0xD6));
    p.drawRoundedRect(QRectF(4.0, 1.0, 5.0, 3.0), 0.8, 0.8);
    SmallSheet(p, QRectF(6.5, 5.5, 8.0, 9.5));
}

// Each arrow starts 1.5 from the centre (8, 8) and points to a corner 2 units inside the frame.
void DrawStretch(QPainter& p) {
    // Arrows from the middle out to the four corners of a frame.
    p.setPen(Outline(QColor(0x6B, 0x76, 0x8C), 0.8));
    p.setBrush(QColor(0xEE, 0xF3, 0xFB));
    p.drawRect(QRectF(0.5, 0.5, 15.0, 15.0));
    const QColor blue(0x3A, 0x78, 0xD8);
    Arrow(p, QPointF(6.5, 6.5), QPointF(2.0, 2.0), blue);
    Arrow(p, QPointF(9.5, 6.5), QPointF(14.0, 2.0), blue);
    Arrow(p, QPointF(6.5, 9.5), QPointF(2.0, 14.0), blue);
    Arrow(p, QPointF(9.5, 9.5), QPointF(14.0, 14.0), blue);
}

// The picture is inset 1.3 units inside the dark screen, and the stand is drawn below it.
void DrawFullScreen(QPainter& p) {
    // A screen on a stand, showing a picture edge to edge.
    p.setPen(Outline(QColor(0x30, 0x34, 0x3C), 0.9));
    p.setBrush(QColor(0x50, 0x56, 0x62));
    p.drawRoundedRect(QRectF(0.5, 1.0, 15.0, 11.0), 1.0, 1.0);
    SmallPicture(p, QRectF(1.8, 2.3, 12.4, 8.4));
    p.setPen(Outline(QColor(0x30, 0x34, 0x3C), 1.2));
    p.drawLine(QPointF(8.0, 12.0), QPointF(8.0, 14.0));
    p.drawLine(QPointF(5.0, 14.5), QPointF(11.0, 14.5));
}

// Like DrawDelete on the smaller grid, with a dark rim of (3.4 − 2.0) / 2 = 0.7.
void DrawClose(QPainter& p) {
    p.setPen(Outline(QColor(0x8E, 0x1C, 0x14), 3.4));
    p.drawLine(QPointF(4.0, 4.0), QPointF(12.0, 12.0));
    p.drawLine(QPointF(12.0, 4.0), QPointF(4.0, 12.0));
    p.setPen(Outline(QColor(0xE0, 0x3E, 0x2E), 2.0));
    p.drawLine(QPointF(4.0, 4.0), QPointF(12.0, 12.0));
    p.drawLine(QPointF(12.0, 4.0), QPointF(4.0, 12.0));
}

// Separate from the outer kSmallIcons. main reaches this list only through its qualified name.
const NamedIcon kSmallIcons[] = {
    {"image_clear", DrawClear},     {"image_import", DrawImport},
    {"image_export", DrawExport},   {"image_print", DrawPrint},
    {"image_copy", DrawCopy},       {"image_paste", DrawPaste},
    {"image_stretch", DrawStretch}, {"image_full_screen", DrawFullScreen},
    {"image_close", DrawClose},
};

}  // namespace image_glyphs

// QImage::save picks the format from the extension, .bmp or .png. On failure it prints the path
// and returns false, and main goes on to the next file.
bool Save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 is for wrong usage. Exit code 1 means at least one file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dovrel-draw-bitmaps <output folder>\n");
        return 2;
    }
    // The letters of the style glyphs need the font database, which needs a
    // Gui session; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Set only when empty, so a platform chosen in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Constructed after the variable is set, because the platform is chosen when the application
    // is created.
    QGuiApplication application(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Every file is attempted even after one fails. `ok` only records that something failed.
    bool ok = true;
    // The up and hover buttons use a 141-wide canvas at offset 0. The pressed one uses 142 wide at
    // (1, 3).
    ok &= Save(Button(141, {0, 0}, QColor(0xFF, 0xFF, 0xFF), QColor(0xCF, 0xD8, 0xEA), QColor(0x5A, 0x6B, 0x99)), dir,
               "ID_1_UP.bmp");
    ok &= Save(Button(141, {0, 0}, QColor(0xFF, 0xFF, 0xFF), QColor(0x9C, 0xB8, 0xF0), kInk), dir, "ID_1_OVR.bmp");
    ok &= Save(Button(142, {1, 3}, QColor(0xC2, 0xCD, 0xE6), QColor(0xF2, 0xF4, 0xFA), kInk), dir, "ID_1_DWN.bmp");
    ok &= Save(CheckBox(false), dir, "CHK_0.bmp");
    ok &= Save(CheckBox(true), dir, "CHK_1.bmp");
    ok &= Save(ProgramPicture(), dir, "program.png");
    ok &= Save(DiaryIcon(16), dir, "diary16.png");
    ok &= Save(DiaryIcon(32), dir, "diary32.png");
    ok &= Save(DiaryIcon(64), dir, "diary64.png");
    // The desktop's icon of the program in the usual sizes; the smallest
    // show the plain book, which stays clear at a few pixels.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Sizes 16 and 24 use the bare book. Sizes from 32 up use the full picture on a
        // transparent ground.
        const QImage icon = size < 32 ? DiaryIcon(size) : ProgramPicture(size, Qt::transparent);
        // For example, size 48 gives "app-48.png". The temporary QByteArray lives until the end of
        // the statement, so its constData stays valid through Save.
        ok &= Save(icon, dir, QStringLiteral("app-%1.png").arg(size).toLatin1().constData());
    }
    // Each tree and toolbar icon is saved at 20 and at 40 pixels, the second with the "@2x"
    // suffix.
    for (const NamedIcon& icon : kIcons) {
        const QByteArray name(icon.name);
        ok &= Save(Icon(20, icon.draw), dir, (name + ".png").constData());
        ok &= Save(Icon(40, icon.draw), dir, (name + "@2x.png").constData());
    }
    // The editor glyphs, at 16 and 32 pixels.
    for (const NamedIcon& icon : kSmallIcons) {
        const QByteArray name(icon.name);
        ok &= Save(SmallIcon(16, icon.draw), dir, (name + ".png").constData());
        ok &= Save(SmallIcon(32, icon.draw), dir, (name + "@2x.png").constData());
    }
    // The Image page glyphs, the same way.
    for (const NamedIcon& icon : image_glyphs::kSmallIcons) {
        const QByteArray name(icon.name);
        ok &= Save(SmallIcon(16, icon.draw), dir, (name + ".png").constData());
        ok &= Save(SmallIcon(32, icon.draw), dir, (name + "@2x.png").constData());
    }
    return ok ? 0 : 1;
}
