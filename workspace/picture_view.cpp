#include "workspace/picture_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cstring>
#include <memory>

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

imaging::RgbImage ToRgbImage(const QImage& picture) {
    QImage rgb;
    if (picture.hasAlphaChannel()) {
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    } else {
        rgb = picture.convertToFormat(QImage::Format_RGB888);
    }
    imaging::RgbImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    const std::size_t row = std::size_t(out.width) * 3;
    out.pixels.resize(row * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels.data() + row * std::size_t(y), rgb.constScanLine(y), row);
    }
    return out;
}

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
