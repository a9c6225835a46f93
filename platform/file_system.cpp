/*
 * Wraps Qt file calls for the rest of the program: existence tests, making folders, copying
 * without overwriting, finding a path without regard to case, and locating the program's folders.
 * The folder functions read environment variables on each call. ProgramDataFolder uses
 * FindWithoutCase to choose between the program's own folder and ../share/dovrel.
 */
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dovrel {

bool FileExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool CreateDirectory(const QString& path) {
    if (DirectoryExists(path)) {
        return true;
    }
    // Only one level is made, since QDir::mkdir fails when the parent folder is missing.
    return !path.isEmpty() && QDir().mkdir(path);
}

bool CopyFileNoOverwrite(const QString& from, const QString& to) {
    // Any existing entry at the target, whether file or folder, stops the copy, so nothing is
    // replaced.
    if (QFileInfo::exists(to)) {
        return false;
    }
    return QFile::copy(from, to);
}

QString FindWithoutCase(const QString& base, const QString& relative) {
    QString current = base;
    // Backslashes count as separators and empty parts are dropped, so "a\\b//c" walks a, b and c.
    const QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString match = part;
        const QDir dir(current);
        // Case is only looked at when the exact name is missing; the first entry that matches
        // ignoring case wins, and with none the part is kept as given, so the result may name a
        // path that does not exist.
        if (!QFileInfo::exists(dir.filePath(part))) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
        }
        // Each step builds on the name just matched, so later parts are looked for inside the
        // folder that the earlier match found.
        current = dir.filePath(match);
    }
    return current;
}

// Gives the path in the file system's encoding, for calls that take bytes.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

// DOVREL_CONFIG_DIR is used as it stands; otherwise the folder is Dovrel under XDG_CONFIG_HOME,
// else ~/.config/Dovrel.
QString ConfigFolder() {
    const QString own = qEnvironmentVariable("DOVREL_CONFIG_DIR");
    if (!own.isEmpty()) {
        return own;
    }
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) {
        return QDir(xdg).filePath(QStringLiteral("Dovrel"));
    }
    return QDir::home().filePath(QStringLiteral(".config/Dovrel"));
}

QString UserDataFolder() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) {
        return QDir(xdg).filePath(QStringLiteral("Dovrel"));
    }
    return QDir::home().filePath(QStringLiteral(".local/share/Dovrel"));
}

QString ProgramDataFolder() {
    const QString program = ProgramFolder();
    const QDir installed(program + QStringLiteral("/../share/dovrel"));
    // The share folder is used only when no Samples folder, in any case, sits beside the program
    // and ../share/dovrel exists; its canonical path drops the "..".
    if (!DirectoryExists(FindWithoutCase(program, QStringLiteral("Samples"))) && installed.exists()) {
        return installed.canonicalPath();
    }
    return program;
}

}  // namespace dovrel
