// Small files of the program's own state beside the settings store: a JSON
// object of texts by name (the spelling choice of each diary, the folder
// each file dialog was last used in).
#pragma once

#include <QHash>
#include <QString>

namespace dovrel {

// The file's texts; a missing or unreadable file holds none.
QHash<QString, QString> ReadTextMap(const QString& path);

// Replaces the file whole, making its folder when needed; false when it
// cannot be written, with the old file left as it was.
bool WriteTextMap(const QString& path, const QHash<QString, QString>& texts);

}  // namespace dovrel
