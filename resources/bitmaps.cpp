/*
 * Loads the program's images and icons from the Qt resource root by name, adding the file
 * extension. Skin bitmaps are converted to 32-bit RGB, and the program icon bundles the 16, 32 and
 * 64 pixel diary pictures.
 */
#include "resources/bitmaps.h"

namespace dovrel {

QImage SkinBitmap(const QString& name) {
    return QImage(QStringLiteral(":/") + name + QStringLiteral(".bmp")).convertToFormat(QImage::Format_RGB32);
}

QPixmap ProgramPicture() { return QPixmap(QStringLiteral(":/program.png")); }

QIcon DiaryIcon() { return QIcon(QStringLiteral(":/diary16.png")); }

QIcon ProgramIcon() {
    QIcon icon;
    for (const char* name : {":/diary16.png", ":/diary32.png", ":/diary64.png"}) {
        icon.addFile(QString::fromLatin1(name));
    }
    return icon;
}

QIcon WorkspaceIcon(const QString& name) {
    // QIcon finds the "@2x" file beside the named one by itself.
    return QIcon(QStringLiteral(":/") + name + QStringLiteral(".png"));
}

QIcon ImageToolIcon(const QString& name) { return WorkspaceIcon(name); }

}  // namespace dovrel
