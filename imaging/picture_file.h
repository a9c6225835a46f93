// Picture files of every format Qt reads, turned into what an image
// attachment stores: one baseline JPEG stream at the diary's quality.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>
#include <string_view>

#include "imaging/jpeg.h"

namespace dovrel::imaging {

// A file that no picture reader takes, or a picture refused for its size.
class PictureFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an import stores from a picture file's bytes. A JPEG stream is turned
// upright and re-encoded as ReencodeUpright does, with libjpeg's messages for
// a damaged one. Any other picture Qt reads (PNG, BMP, GIF, and WebP or TIFF
// with the image format plugins) is decoded, turned upright by its own
// orientation, laid on white where it is transparent and encoded at quality.
// `name` is the file as the messages name it; `suffix` helps formats that
// cannot be told from their content.
std::string ImportPicture(std::string_view bytes, const QString& name, const QString& suffix, int quality);

// A picture as 24-bit RGB; transparent parts are laid on white.
RgbImage RgbFromImage(const QImage& picture);

// Patterns of every picture file the import reads, "*.bmp", "*.gif", ...,
// sorted, each once.
QStringList PictureFilePatterns();

// The import's file filter: all those pictures first, then JPEG alone.
QString PictureImportFilter();

}  // namespace dovrel::imaging
