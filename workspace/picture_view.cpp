#include "workspace/picture_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <memory>

#include "imaging/picture_file.h"

namespace dovrel {

QImage ToQImage(imaging::RgbImage&& picture) {
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.empty()) {
        return {};
    }
    // The image owns the moved buffer and frees it with its last copy.
    auto* pixels = new std::vector<std::uint8_t>(std::move(picture.pixels));
    return QImage(
        pixels->data(), picture.width, picture.height, qsizetype(picture.width) * 3, QImage::Format_RGB888,
        [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
}

imaging::RgbImage ToRgbImage(const QImage& picture) { return imaging::RgbFromImage(picture); }

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void PictureView::SetPicture(const QImage& picture) {
    picture_ = picture;
    scaled_ = QImage();
    update();
}

void PictureView::SetStretched(bool stretched) {
    if (stretched_ == stretched) {
        return;
    }
    stretched_ = stretched;
    scaled_ = QImage();
    update();
}

QRect PictureView::PictureRect() const {
    if (picture_.isNull()) {
        return {};
    }
    if (stretched_) {
        return rect();
    }
    // Centred; a picture larger than the area starts left of or above it, so
    // the middle of the picture is what shows.
    return QRect(QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2), picture_.size());
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (picture_.isNull()) {
        return;
    }
    if (!stretched_) {
        // Only the part inside the dirty region is converted and drawn.
        const QRect target = PictureRect().intersected(event->rect());
        if (!target.isEmpty()) {
            painter.drawImage(target, picture_, target.translated(-PictureRect().topLeft()));
        }
        return;
    }
    if (scaled_.size() != size()) {
        scaled_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(QPoint(0, 0), scaled_);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    scaled_ = QImage();
    QWidget::resizeEvent(event);
}

}  // namespace dovrel
