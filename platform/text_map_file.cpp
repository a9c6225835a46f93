/*
 * Reads and writes a flat JSON object of strings. Reading is lenient: an empty path, a file that
 * cannot be opened, or text that is not a JSON object gives an empty map, and values that are not
 * strings are skipped. Writing goes through QSaveFile, so the old file is replaced only when the
 * commit succeeds.
 */
#include "platform/text_map_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace dovrel {

QHash<QString, QString> ReadTextMap(const QString& path) {
    QHash<QString, QString> texts;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return texts;
    // Text that does not parse gives an empty object, so a damaged file reads as no texts at all.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString()) texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

bool WriteTextMap(const QString& path, const QHash<QString, QString>& texts) {
    if (path.isEmpty()) return false;
    QJsonObject object;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) object.insert(it.key(), it.value());
    const QByteArray bytes = QJsonDocument(object).toJson();
    // The result of mkpath is not checked; a folder that cannot be made shows up as a failed open
    // and a false return.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace dovrel
