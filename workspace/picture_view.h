// The picture area of the Image page and of the full-screen window, and the
// meeting point of the JPEG library's pictures and Qt's.
#pragma once

#include <QImage>
#include <QWidget>

#include "imaging/jpeg.h"

namespace dovrel {

// The decoded picture as a QImage over the same pixels: the buffer moves into
// the image, nothing is copied.
QImage ToQImage(imaging::RgbImage&& picture);
// A picture from elsewhere (the clipboard) as 24-bit RGB; transparent parts
// are laid on white.
imaging::RgbImage ToRgbImage(const QImage& picture);

// A white area that shows a picture centred at its own size (a larger one
// shows its middle and is cut off at the edges), or scaled to fill the whole
// area while stretched.
class PictureView : public QWidget {
    Q_OBJECT

public:
    explicit PictureView(QWidget* parent = nullptr);

    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool Stretched() const { return stretched_; }
    void SetStretched(bool stretched);

    // Where the picture is drawn in the area's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    bool stretched_ = false;
    // The stretched picture at the area's size, drawn again only when the
    // size or the picture changes.
    QImage scaled_;
};

}  // namespace dovrel
