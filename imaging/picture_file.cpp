/*
 * Brings picture files of any format Qt reads to the stored JPEG form. JPEG bytes, told apart by
 * their start-of-image marker, go straight to ReencodeUpright. Anything else is read by
 * QImageReader over the caller's bytes, checked against the JPEG size limits, decoded with Qt's
 * orientation applied, flattened to RGB by RgbFromImage and encoded with EncodeJpeg. The pattern
 * and filter functions list the formats that the same reader offers.
 */
#include "imaging/picture_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <cstring>

namespace dovrel::imaging {
namespace {

// Only the first two bytes, the SOI marker FF D8, are looked at. A file that starts with them but
// is damaged fails in the JPEG path with libjpeg's message instead of going to Qt.
bool IsJpeg(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

[[noreturn]] void NotAPicture(const QString& name) {
    throw PictureFileError(QStringLiteral("'%1' is not a picture Dovrel can read.").arg(name).toStdString());
}

}  // namespace

RgbImage RgbFromImage(const QImage& picture) {
    QImage rgb;
    // Painting onto an RGB888 canvas filled with white gives transparent parts a white background.
    if (picture.hasAlphaChannel()) {
        rgb = QImage(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, picture);
    } else {
        rgb = picture.convertToFormat(QImage::Format_RGB888);
    }
    RgbImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    const std::size_t row = std::size_t(out.width) * 3;
    out.pixels.resize(row * std::size_t(out.height));
    // The copy goes row by row because QImage scan lines are padded to a multiple of four bytes.
    // For example, a width of 5 gives 15 bytes of pixels in a 16-byte line.
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.pixels.data() + row * std::size_t(y), rgb.constScanLine(y), row);
    }
    return out;
}

std::string ImportPicture(std::string_view bytes, const QString& name, const QString& suffix, int quality) {
    if (IsJpeg(bytes)) {
        return ReencodeUpright(bytes, quality);
    }
    // The reader works on the file's bytes in place. The content tells the
    // format first (a PNG named .jpg is still a PNG); the suffix serves
    // formats without a signature.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // seek(0) rewinds the buffer after canRead has looked at it, so the forced format reads from
    // the start.
    if (!bytes.empty() && !reader.canRead() && !suffix.isEmpty()) {
        buffer.seek(0);
        reader.setFormat(suffix.toLower().toLatin1());
    }
    reader.setAutoTransform(true);
    if (bytes.empty() || !reader.canRead()) {
        NotAPicture(name);
    }
    // The size is refused before any pixel memory is taken, by the limits
    // a JPEG import has.
    const QSize size = reader.size();
    // An invalid size means the reader cannot tell the size without decoding. In that case only
    // Qt's allocation limit below bounds the read.
    if (size.isValid() && (size.width() > kMaxJpegDimension || size.height() > kMaxJpegDimension ||
                           std::int64_t{size.width()} * size.height() > kMaxDecodedPixels)) {
        throw PictureFileError(QStringLiteral("Picture too large to import: %1 x %2 pixels")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .toStdString());
    }
    // Qt's own cap on a decoded picture is lower than those limits.
    const int oldLimit = QImageReader::allocationLimit();
    // The limit is in megabytes: 2^28 pixels at four bytes each is 2^30 bytes, which shifted right
    // by 20 gives 1024. It is a process-wide setting, so the old value is put back right after the
    // read.
    QImageReader::setAllocationLimit(int((kMaxDecodedPixels * 4) >> 20));
    QImage picture = reader.read();
    QImageReader::setAllocationLimit(oldLimit);
    if (picture.isNull()) {
        NotAPicture(name);
    }
    RgbImage rgb = RgbFromImage(picture);
    // Frees the decoded QImage before encoding, so only the RGB copy and the encoded stream
    // remain.
    picture = QImage();
    return EncodeJpeg(rgb, quality);
}

QStringList PictureFilePatterns() {
    QStringList patterns;
    // Lower-casing can map two reported formats to one pattern. Sorting and then removing
    // duplicates yields each pattern once, in order.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format).toLower());
    }
    patterns.sort();
    patterns.removeDuplicates();
    return patterns;
}

QString PictureImportFilter() {
    const QStringList patterns = PictureFilePatterns();
    // Each part is a description and its patterns separated by '|'. The all-pictures list appears
    // both in the label and in the pattern part.
    return QStringLiteral("All Pictures (%1)|%2;|JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg;")
        .arg(patterns.join(u';'), patterns.join(u';'));
}

}  // namespace dovrel::imaging
